#pragma once
#include <functional>
#include <string>

namespace Sorvan {

class SorvanAppBase;
class WidgetManager;

// What the widgets need of the application beyond its base class, until the
// application offers it itself: the clipboard, its string table and its flags.
struct WidgetServices {
    std::function<void(const std::string&)> mCopyToClipboard;
    std::function<std::string()> mGetClipboardText;
    std::function<std::wstring(const std::string& name, const std::wstring& fallback)> mGetString;
    bool mExtendedChars = true; // typed characters up to 255, else up to 127
    // The application's KillDialog (id); without it a dialog removes itself and defers its own deletion.
    std::function<bool(int id)> mKillDialog;
};
WidgetServices& GetWidgetServices();

// The application's cursor kind (0 arrow, 1 hand, 2 drag, 3 text), when there is an application.
void SetAppCursorKind(WidgetManager* manager, int kind);
// The application's window has the focus (true without an application).
bool AppWindowHasFocus(WidgetManager* manager);
// The string property of that name, or the fallback.
std::wstring GetAppString(const std::string& name, const std::wstring& fallback);

} // namespace Sorvan
