#include "platform/window/MessageBox.h"

#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <mutex>
#include <vector>

namespace Sorvan {

std::string UnitsToUtf8(const std::wstring& text);

namespace {
std::mutex gMutex;
MessageBoxHandler gHandler;
} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(gMutex);
    gHandler = std::move(handler);
}

int ShowSystemMessageBox(const MessageBoxRequest& r) {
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
    uint32_t icon = r.type & 0xF0;
    uint32_t flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                     : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    std::string text = UnitsToUtf8(r.text), caption = UnitsToUtf8(r.caption);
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
        SDL_Log("%s: %s", caption.c_str(), text.c_str());
        return first;
    }
    return answer;
}

} // namespace Sorvan
