#include "platform/window/EventTranslator.h"

#include "platform/text/Utf16.h"

#include "platform/window/MessageIds.h"
#include "platform/window/VirtualKeys.h"

#include <SDL.h>

namespace Sorvan {

uint64_t EventTranslator::ModifierFlags() const {
    return mButtons | (mShift ? MK_SHIFT : 0) | (mCtrl ? MK_CONTROL : 0);
}

void EventTranslator::Key(const SDL_KeyboardEvent& k, bool down, std::vector<RawMessage>& out) {
    int vk = VirtualKeyFromSdl(k.keysym.sym, k.keysym.scancode);
    mShift = (k.keysym.mod & KMOD_SHIFT) != 0;
    mCtrl = (k.keysym.mod & KMOD_CTRL) != 0;
    mAlt = (k.keysym.mod & KMOD_ALT) != 0;
    // SDL reports the modifier's own key with the state from before the press.
    if (vk == VK_SHIFT) mShift = down;
    if (vk == VK_CONTROL) mCtrl = down;
    if (vk == VK_MENU) mAlt = down;
    if (vk == 0) return;
    bool alt = mAlt || (!down && vk == VK_MENU);
    // F10 opens the system menu on Windows and so arrives as a system key.
    bool sys = alt || vk == VK_F10;
    uint32_t scan = static_cast<uint32_t>(k.keysym.scancode) & 0xFF;
    uint64_t l = 1u | (scan << 16);
    if (IsExtendedKey(k.keysym.scancode)) l |= 1u << 24;
    if (alt) l |= 1u << 29;
    if (!down || k.repeat) l |= 1u << 30;
    if (!down) l |= 1u << 31;
    RawMessage m;
    m.windowId = k.windowID;
    m.message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = static_cast<uint64_t>(vk);
    m.lParam = static_cast<int64_t>(l);
    out.push_back(m);
    // Characters that SDL's text input does not produce but a translated key-down does.
    if (down && !mAlt) {
        int ch = 0;
        if (vk == VK_BACK)
            ch = 8;
        else if (vk == VK_TAB)
            ch = 9;
        else if (vk == VK_RETURN)
            ch = 13;
        else if (vk == VK_ESCAPE)
            ch = 27;
        else if (mCtrl && vk >= 'A' && vk <= 'Z')
            ch = vk - 'A' + 1;
        if (ch)
            out.push_back(
                RawMessage{k.windowID, WM_CHAR, static_cast<uint64_t>(ch), static_cast<int64_t>(l)});
    }
}

void EventTranslator::Text(const SDL_TextInputEvent& t, std::vector<RawMessage>& out) {
    if (mCtrl && !mAlt) return; // control characters come from the key-down
    for (wchar_t u : Platform::Utf8ToUtf16(t.text))
        out.push_back(RawMessage{t.windowID, mAlt ? WM_SYSCHAR : WM_CHAR, static_cast<uint64_t>(u), 1});
}

void EventTranslator::Translate(const SDL_Event& e, std::vector<RawMessage>& out) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Key(e.key, e.type == SDL_KEYDOWN, out);
        break;
    case SDL_TEXTINPUT:
        Text(e.text, out);
        break;
    case SDL_MOUSEMOTION:
        out.push_back(
            RawMessage{e.motion.windowID, WM_MOUSEMOVE, ModifierFlags(), MakeLParam(e.motion.x, e.motion.y)});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        bool dbl = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
        uint32_t msg = 0;
        uint64_t flag = 0;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            flag = MK_LBUTTON;
            break;
        case SDL_BUTTON_RIGHT:
            msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
            flag = MK_RBUTTON;
            break;
        case SDL_BUTTON_MIDDLE:
            msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
            flag = MK_MBUTTON;
            break;
        default:
            return;
        }
        if (down)
            mButtons |= flag;
        else
            mButtons &= ~flag;
        // A press in a window that is not the active one activates it before the press arrives, as the
        // program's system does: without a window manager nothing else would (an X server gives no focus
        // on a click), and an inactive program freezes and lets no button answer a release.
        if (down && e.button.windowID != 0 && e.button.windowID != mFocusWindow) {
            out.push_back(RawMessage{e.button.windowID, WM_ACTIVATEAPP, 1, 0});
            mFocusWindow = e.button.windowID;
            if (mHost) mHost->TakeInputFocus(e.button.windowID);
        }
        out.push_back(
            RawMessage{e.button.windowID, msg, ModifierFlags(), MakeLParam(e.button.x, e.button.y)});
        break;
    }
    case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) return;
        uint64_t w = (static_cast<uint64_t>(static_cast<uint16_t>(notches * WHEEL_DELTA)) << 16) |
                     (ModifierFlags() & 0xFFFF);
        int mx = 0, my = 0;
        SDL_GetGlobalMouseState(&mx, &my);
        out.push_back(RawMessage{e.wheel.windowID, WM_MOUSEWHEEL, w, MakeLParam(mx, my)});
        break;
    }
    case SDL_QUIT:
        if (mHost) out.push_back(RawMessage{mHost->QuitTarget(), WM_CLOSE, 0, 0});
        break;
    case SDL_WINDOWEVENT: {
        uint32_t id = e.window.windowID;
        int w = 0, h = 0;
        auto size = [&]() {
            if (mHost) mHost->ClientSize(id, w, h);
            return MakeLParam(w, h);
        };
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            mFocusWindow = id;
            out.push_back(RawMessage{id, WM_ACTIVATEAPP, 1, 0});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (mFocusWindow == id) mFocusWindow = 0;
            out.push_back(RawMessage{id, WM_ACTIVATEAPP, 0, 0});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            out.push_back(RawMessage{id, WM_SIZE, SIZE_MINIMIZED, 0});
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            mMaximized = true;
            out.push_back(RawMessage{id, WM_SIZE, SIZE_MAXIMIZED, size()});
            break;
        case SDL_WINDOWEVENT_RESTORED:
            mMaximized = false;
            out.push_back(RawMessage{id, WM_SIZE, SIZE_RESTORED, size()});
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.push_back(RawMessage{id, WM_SIZE, mMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                                     MakeLParam(e.window.data1, e.window.data2)});
            break;
        case SDL_WINDOWEVENT_MOVED:
            out.push_back(RawMessage{id, WM_MOVE, 0, MakeLParam(e.window.data1, e.window.data2)});
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back(RawMessage{id, WM_CLOSE, 0, 0});
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            out.push_back(RawMessage{id, WM_PAINT, 0, 0});
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace Sorvan
