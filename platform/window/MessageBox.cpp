#include "platform/window/MessageBox.h"

#include "platform/os/TiedForks.h"
#include "platform/text/Utf16.h"
#include "platform/window/MessageIds.h"

#include <SDL.h>

#include <cstdio>
#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

namespace Sorvan {

namespace {
std::mutex gMutex;
MessageBoxHandler gHandler;
constexpr int kAssumedCharWidth = 10;
constexpr int kAssumedLineHeight = 20;
constexpr int kSideRoom = 80;    // the box's margins and some screen to either side
constexpr int kButtonRoom = 150; // title bar, margins and the button row
constexpr size_t kMinColumns = 20, kMinRows = 3;

void BreakParagraph(std::wstring_view rest, size_t columns, std::vector<std::wstring>& lines) {
    while (rest.size() > columns) {
        size_t cut = rest.rfind(L' ', columns), next = cut + 1;
        if (cut == std::wstring_view::npos || rest.find_first_not_of(L' ') >= cut) {
            // No space to break at: the word is broken, never between the two halves of a surrogate pair.
            cut = next = (rest[columns - 1] >= 0xD800 && rest[columns - 1] < 0xDC00) ? columns - 1 : columns;
        }
        std::wstring_view line = rest.substr(0, cut);
        line.remove_suffix(line.size() - (line.find_last_not_of(L' ') + 1));
        lines.emplace_back(line);
        rest.remove_prefix(next);
        rest.remove_prefix(std::min(rest.find_first_not_of(L' '), rest.size()));
    }
    lines.emplace_back(rest);
}

// The screen the box appears on, the first display (the box is shown without its owner); 1024 x 768 when
// no display answers.
void ScreenSize(int* width, int* height) {
    *width = 1024;
    *height = 768;
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    SDL_Rect bounds{};
    if ((SDL_GetDisplayUsableBounds(0, &bounds) == 0 || SDL_GetDisplayBounds(0, &bounds) == 0) &&
        bounds.w > 0 && bounds.h > 0) {
        *width = bounds.w;
        *height = bounds.h;
    }
    if (!started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

std::wstring FitMessageBoxText(const std::wstring& text, int screenWidth, int screenHeight, bool* cut) {
    const size_t columns =
        std::max<size_t>(kMinColumns, std::max(screenWidth - kSideRoom, 0) / kAssumedCharWidth);
    const size_t rows =
        std::max<size_t>(kMinRows, std::max(screenHeight - kButtonRoom, 0) / kAssumedLineHeight);
    std::wstring plain;
    plain.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'\r') plain += c;
    std::vector<std::wstring> lines;
    for (size_t start = 0;;) {
        const size_t end = plain.find(L'\n', start);
        BreakParagraph(std::wstring_view(plain).substr(start, end == std::wstring::npos ? end : end - start),
                       columns, lines);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    if (cut) *cut = lines.size() > rows;
    if (lines.size() > rows) {
        lines.resize(rows - 1);
        lines.emplace_back(L"...");
    }
    std::wstring out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? L"\n" : L"") + lines[i];
    return out;
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(gMutex);
    gHandler = std::move(handler);
}

int ShowSystemMessageBox(const MessageBoxRequest& r, bool* shown) {
    if (shown) *shown = true;
    MessageBoxHandler h;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        h = gHandler;
    }
    if (h) return h(r);

    std::vector<SDL_MessageBoxButtonData> buttons;
    int first = IDOK;
    switch (r.type & 0xF) {
    case MB_OKCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"}, {0, IDNO, "No"}};
        first = IDYES;
        break;
    case MB_YESNOCANCEL:
        buttons = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
                   {0, IDNO, "No"},
                   {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
        first = IDYES;
        break;
    default:
        buttons = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
        break;
    }
    if ((r.type & MB_DEFBUTTON2) && buttons.size() > 1) {
        // The second button takes Return, and is the answer when no box can be shown.
        buttons[0].flags &= ~SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons[1].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        first = buttons[1].buttonid;
    }
    uint32_t icon = r.type & 0xF0;
    uint32_t flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(&screenWidth, &screenHeight);
    bool cut = false;
    const std::string text =
        Platform::Utf16ToUtf8(FitMessageBoxText(r.text, screenWidth, screenHeight, &cut));
    const std::string whole = Platform::Utf16ToUtf8(r.text), caption = Platform::Utf16ToUtf8(r.caption);
    // Whatever did not fit is still there to be read.
    if (cut) std::fprintf(stderr, "%s: %s\n", caption.c_str(), whole.c_str());
    SDL_MessageBoxData data{};
    data.flags = flags;
    // No owner for SDL: it places an owned X11 box by the owner's position counted twice, off the screen
    // for a window away from the screen's corner, and even centred on a window larger than the screen a
    // box may run off it; a box of its own is centred on the first display.
    data.window = nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int answer = 0;
    int result;
    {
        // The box may be shown by a process of its own, which is not to outlive a killed program.
        Platform::TiedForks tied;
        result = SDL_ShowMessageBox(&data, &answer);
    }
    if (result != 0 || answer < 0) {
        // No box could be shown: say it where someone may read it and take the default.
        if (!cut) std::fprintf(stderr, "%s: %s\n", caption.c_str(), whole.c_str());
        if (shown) *shown = false;
        return first;
    }
    return answer;
}

} // namespace Sorvan
