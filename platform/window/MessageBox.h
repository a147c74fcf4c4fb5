#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace Sorvan {

class Window;

struct MessageBoxRequest {
    // The window the box belongs to; whatever its place, the box is centred on the first display.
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
//
// The box's text is first fitted to the screen (FitMessageBoxText), so that the box and its button are on
// it; a text that had to be cut goes whole to standard error as well. A box shown by a process of its own
// ends with the program that asked for it.
int ShowSystemMessageBox(const MessageBoxRequest& request, bool* shown = nullptr);

// The system box sizes itself to its longest line and its number of lines, however large. Its text is
// broken into lines of at most the characters a screen of this size holds, each taken as 10 pixels wide
// (wider than the fonts the box finds), at a space where there is one, anywhere in a longer word; lines
// after the last the screen holds with the button below them give way to one "...".
// `cut` tells whether lines gave way.
std::wstring FitMessageBoxText(const std::wstring& text, int screenWidth, int screenHeight,
                               bool* cut = nullptr);

// Replaces the boxes by a script (tests); null restores the real boxes.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace Sorvan
