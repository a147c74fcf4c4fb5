#include "tests/support/SdlInput.h"

#include "platform/window/MessageIds.h"

#include <SDL.h>

namespace Sorvan::Test {

void PushPointerMove(Window* window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window->SdlId();
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void PushLeftButton(Window* window, int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window->SdlId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

bool PointerMessageAt(Window* window, int x, int y, int& gotX, int& gotY) {
    PushPointerMove(window, x, y);
    bool found = false;
    Message m;
    while (WindowSystem::PeekMessage(m))
        if (!found && m.message == WM_MOUSEMOVE && m.window == window) {
            gotX = LowWordSigned(m.lParam);
            gotY = HighWordSigned(m.lParam);
            found = true;
        }
    return found;
}

} // namespace Sorvan::Test
