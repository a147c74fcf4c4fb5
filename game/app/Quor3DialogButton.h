#pragma once
#include "framework/widget/Dialog.h"

#include <string>

namespace Sorvan {

// The dialog button of the game's look: fades with its alpha, hums when the mouse comes and goes,
// and shows its tooltip while the mouse rests on it.
class Quor3DialogButton : public DialogButton {
public:
    Quor3DialogButton(ButtonListener* listener, Image* componentImage, int id);

    void Update() override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;

    std::wstring mTooltipTitle;
    std::wstring mTooltipText; // no tooltip while empty
    float mAlpha = 1.0f;
};

// The game's standard dialog button: IMAGE_DIALOG_BUTTON, width x one cel at (0, 0), the dialog
// buttons' fades, hand cursor and font.
Quor3DialogButton* MakeQuor3DialogButton(int id, int width, ButtonListener* listener);

// The look every dialog button of the game shares: over-fade speeds, hand cursor, FONT_DIALOG_BUTTONS.
void StyleQuor3DialogButton(Quor3DialogButton* button);

} // namespace Sorvan
