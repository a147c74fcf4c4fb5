#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace Sorvan {

class Window;

struct MessageBoxRequest {
    Window* owner = nullptr;
    std::wstring text;
    std::wstring caption;
    uint32_t type = 0;
};

// Shows a modal box with the buttons of `type` (MB_OK, MB_OKCANCEL,
// MB_YESNO, MB_YESNOCANCEL) and returns the answer (IDOK, IDYES ...). When
// no box can be shown (no display), its caption and text go to standard
// error, `shown` is set false and the answer is the default button (the
// first, or the second with MB_DEFBUTTON2).
int ShowSystemMessageBox(const MessageBoxRequest& request, bool* shown = nullptr);

// Replaces the boxes by a script (tests); null restores the real boxes.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace Sorvan
