#pragma once
// What the application's dialog map asks of a dialog. The widget toolkit's
// dialog answers it, and so can a game's own dialog class; the application
// never needs more of a dialog than this.

namespace Sorvan {

class Widget;
class WidgetManager;

class AppDialog {
public:
    virtual ~AppDialog() = default;

    // The dialog as a widget: handed to deferred deletion and to the modal stack.
    virtual Widget* GetDialogWidget() = 0;
    virtual int GetDialogId() const = 0;
    virtual bool IsDialogModal() const = 0;
    // The id of the button chosen, or -1 while none was chosen.
    virtual int GetDialogResult() const = 0;
    virtual void SetDialogResult(int result) = 0;
    virtual int GetDialogWidth() const = 0;
    virtual int GetDialogPreferredHeight(int width) = 0;
    virtual void ResizeDialog(int x, int y, int width, int height) = 0;
    // Enters the widget tree of the manager / leaves whatever parent holds it.
    virtual void AddToWidgetManager(WidgetManager* manager) = 0;
    virtual void RemoveFromParent() = 0;
    // The dialog stops reporting its buttons (the application is going away).
    virtual void ClearDialogListener() = 0;
};

} // namespace Sorvan
