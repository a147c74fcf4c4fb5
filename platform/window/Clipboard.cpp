#include "platform/window/Clipboard.h"

#include <SDL.h>
#include <mutex>

namespace Sorvan {

namespace {

std::mutex gLock;
std::string gLocal;
bool gLocalSet = false;

bool VideoRunning() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

bool SetClipboardUTF8(const std::string& text) {
    if (VideoRunning()) return SDL_SetClipboardText(text.c_str()) == 0;
    std::lock_guard<std::mutex> lock(gLock);
    gLocal = text;
    gLocalSet = true;
    return true;
}

bool GetClipboardUTF8(std::string& text) {
    if (VideoRunning()) {
        if (!SDL_HasClipboardText()) return false;
        char* s = SDL_GetClipboardText();
        if (!s) return false;
        text = s;
        SDL_free(s);
        return true;
    }
    std::lock_guard<std::mutex> lock(gLock);
    if (!gLocalSet) return false;
    text = gLocal;
    return true;
}

} // namespace Sorvan
