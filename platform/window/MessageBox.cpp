#include "platform/window/MessageBox.h"

#include "platform/text/Utf16.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace Sorvan {

namespace {
std::mutex gMutex;
MessageBoxHandler gHandler;
} // namespace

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
    std::string text = Platform::Utf16ToUtf8(r.text), caption = Platform::Utf16ToUtf8(r.caption);
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = r.owner ? r.owner->Sdl() : nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0) {
        // No box could be shown: say it where someone may read it and take the default.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        if (shown) *shown = false;
        return first;
    }
    return answer;
}

} // namespace Sorvan
