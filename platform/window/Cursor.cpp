#include "platform/window/Cursor.h"

#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <map>
#include <vector>

namespace Sorvan {

struct CursorHandleRec {
    SDL_Cursor* cursor = nullptr;
    bool system = false;
};

namespace {

CursorHandle gCurrent = nullptr;

SDL_SystemCursor SystemShape(int idc) {
    switch (idc) {
    case IDC_IBEAM:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT:
        return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO:
        return SDL_SYSTEM_CURSOR_NO;
    case IDC_HAND:
        return SDL_SYSTEM_CURSOR_HAND;
    default:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
}

} // namespace

CursorHandle LoadSystemCursor(int idc) {
    static std::map<int, CursorHandleRec> cache;
    auto it = cache.find(idc);
    if (it != cache.end()) return &it->second;
    CursorHandleRec rec;
    rec.system = true;
    if (WindowSystem::HasVideo()) rec.cursor = SDL_CreateSystemCursor(SystemShape(idc));
    return &cache.emplace(idc, rec).first->second;
}

CursorHandle CreateMonochromeCursor(int hotX, int hotY, int w, int h, const uint8_t* andPlane,
                                    const uint8_t* xorPlane) {
    auto* rec = new CursorHandleRec();
    if (!WindowSystem::HasVideo() || w <= 0 || h <= 0 || (w % 8) != 0) return rec;
    // SDL's data/mask pair: data 1 = black, mask 1 = opaque; data 1 mask 0 = inverted.
    size_t n = static_cast<size_t>(w / 8) * static_cast<size_t>(h);
    std::vector<uint8_t> data(n), mask(n);
    for (size_t i = 0; i < n; ++i) {
        uint8_t a = andPlane[i], x = xorPlane[i];
        for (int b = 0; b < 8; ++b) {
            uint8_t bit = static_cast<uint8_t>(0x80 >> b);
            bool andBit = a & bit, xorBit = x & bit;
            bool d = false, m = false;
            if (!andBit && !xorBit) {
                d = true;
                m = true;
            } // black
            else if (!andBit && xorBit) {
                d = false;
                m = true;
            } // white
            else if (andBit && xorBit) {
                d = true;
                m = false;
            } // inverted
            if (d) data[i] |= bit;
            if (m) mask[i] |= bit;
        }
    }
    rec->cursor = SDL_CreateCursor(data.data(), mask.data(), w, h, hotX, hotY);
    return rec;
}

void DestroyCursor(CursorHandle c) {
    if (!c || c->system) return;
    if (gCurrent == c) SetCursor(LoadSystemCursor(IDC_ARROW));
    if (c->cursor) SDL_FreeCursor(c->cursor);
    delete c;
}

void SetCursor(CursorHandle c) {
    gCurrent = c;
    if (!WindowSystem::HasVideo()) return;
    if (!c) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (c->cursor) SDL_SetCursor(c->cursor);
    SDL_ShowCursor(SDL_ENABLE);
}

CursorHandle GetCursor() {
    return gCurrent;
}

} // namespace Sorvan
