#pragma once
#include <string>

namespace Sorvan {

class Widget;
class DialogListener;
class Image;

// The application's pictures that the stock check box and slider draw by default.
enum class StockImage { CheckboxBlank, CheckboxChecked, SliderBar, SliderHandle };

// What the widgets need of the application: the clipboard, its string table,
// cursors, focus, the dialog map, the main loop and deferred deletion. The
// application installs itself (SetWidgetHost) and hands itself to its widget
// manager. Without a host the widgets run on their own: no clipboard, the
// fallback strings, and dialogs remove themselves.
class WidgetHost {
public:
    virtual ~WidgetHost() = default;
    virtual void CopyToClipboard(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;
    virtual std::wstring GetString(const std::string& name, const std::wstring& defaultValue) = 0;
    // 0 arrow, 1 hand, 2 drag, 3 text.
    virtual void SetCursorKind(int kind) = 0;
    virtual bool WindowHasFocus() = 0;
    // The application's KillDialog; false when it holds no dialog of that id.
    virtual bool KillDialog(int id) = 0;
    // One step of the main loop, for a dialog waiting for its answer.
    virtual bool LoopStep(bool* updated) = 0;
    virtual void DeferDelete(Widget* widget) = 0;
    // Who hears the buttons of a dialog made without a listener of its own.
    virtual DialogListener* GetDialogListener() = 0;
    // Typed characters up to 255; otherwise up to 127.
    virtual bool AllowsExtendedChars() { return true; }
    // The picture as the application holds it now; null when it has none (yet).
    virtual Image* GetStockImage(StockImage) { return nullptr; }
};

// The process's host; null when there is no application.
void SetWidgetHost(WidgetHost* host);
WidgetHost* GetWidgetHost();

// The host's string of that name, or the fallback without a host.
std::wstring GetAppString(const std::string& name, const std::wstring& fallback);

// The host's stock picture; null without a host.
Image* GetAppStockImage(StockImage which);

} // namespace Sorvan
