#pragma once
#include "framework/widget/ButtonWidget.h"

namespace Sorvan {

// The button at the top right of a full-screen game that returns to a window (id 1001, the
// application listens). It fades in with the menu's window controls.
class WindowedButtonWidget : public ButtonWidget {
public:
    static constexpr int kId = 1001;
    explicit WindowedButtonWidget(ButtonListener* listener);
    void Update() override;
    void Draw(Graphics* g) override;

private:
    int mShownAlpha = -1; // the window controls' alpha when last marked for drawing
};

// The alpha of the window controls: they stay hidden for the first moments of the menu, then fade in.
int WindowControlsAlpha();
// True once the window controls' alpha has moved from `shown`, which takes the new value.
bool WindowControlsAlphaMoved(int& shown);

} // namespace Sorvan
