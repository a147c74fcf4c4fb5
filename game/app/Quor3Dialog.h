#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/widget/Dialog.h"

#include <string>

namespace Sorvan {

class Checkbox;
class CheckboxListener;

// Every dialog of the game: the framed look with magenta outlined fonts, buttons that fade and click,
// an opening that grows out of the centre with a small overshoot and a closing that shrinks it away
// before the application removes it. The mouse is ignored while it grows or shrinks.
class Quor3Dialog : public Dialog {
public:
    Quor3Dialog(Image* componentImage, Image* buttonComponentImage, int id, bool isModal,
                const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
                int buttonMode);

    // Starts the closing once, from wherever the opening stands.
    virtual void BeginClose();

    void Update() override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    void KeyDown(int key) override;
    using Dialog::MouseDown;
    void MouseDown(int x, int y, int button, int clickCount) override;
    int GetPreferredHeight(int width) override;
    void ButtonPress(int id) override;
    void ButtonDepress(int id) override;

    int mOverlayPriority = -1; // overlays up to this priority are drawn before the dialog
    CurvedVal mOpenCurve;      // the size factor; above 1 during the overshoot
    bool mClosing = false;
    bool mEscapeAnswers = false; // Escape presses the last button
    bool mDraggable = true;

private:
    void SetMouseTaken(bool taken);
    void RemoveSelf();
};

// A check box in the dialogs' look at (x, y), the size of its ticked picture; not yet added.
Checkbox* MakeDialogCheckbox(int id, CheckboxListener* listener, int x, int y);

} // namespace Sorvan
