#pragma once
#include "framework/widget/Widget.h"

namespace Sorvan {

// The sizing grip in the corner of a 3-D window; it only draws, the window takes the drag.
class ResizeWidget : public Widget {
public:
    void Update() override;
    void Draw(Graphics* g) override;

private:
    int mShownAlpha = -1; // the window controls' alpha when last marked for drawing
};

} // namespace Sorvan
