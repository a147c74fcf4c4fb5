#include "platform/window/EventTranslator.h"
#include "platform/window/MessageIds.h"
#include "platform/window/VirtualKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace Sorvan::Test {
namespace {

// The table is stored in demo files: these codes may never change.
TEST(VirtualKeysTest, FixedCodes) {
    const struct {
        SDL_Keycode key;
        SDL_Scancode scan;
        int vk;
    } cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 0x41},
        {SDLK_z, SDL_SCANCODE_Z, 0x5A},
        {SDLK_0, SDL_SCANCODE_0, 0x30},
        {SDLK_9, SDL_SCANCODE_9, 0x39},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 9},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, 18},
        {SDLK_RALT, SDL_SCANCODE_RALT, 18},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
        {SDLK_END, SDL_SCANCODE_END, 35},
        {SDLK_HOME, SDL_SCANCODE_HOME, 36},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
        {SDLK_F1, SDL_SCANCODE_F1, 0x70},
        {SDLK_F4, SDL_SCANCODE_F4, 0x73},
        {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0x6B},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0x6D},
        {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0x13},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0xBA},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 0xBB},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, 0xBC},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 0xBD},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0xBE},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 0xBF},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0xC0},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0xDB},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0xDC},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0xDD},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 0xDE},
        // A letter key whose character is not on a US layout falls back to its position.
        {0x00E9, SDL_SCANCODE_2, '2'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromSdl(c.key, c.scan), c.vk) << SDL_GetScancodeName(c.scan);
}

SDL_Event KeyEvent(bool down, SDL_Keycode key, SDL_Scancode scan, uint16_t mod, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = 3;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scan;
    e.key.keysym.mod = mod;
    return e;
}

std::vector<RawMessage> Translate(EventTranslator& t, const std::vector<SDL_Event>& events) {
    std::vector<RawMessage> out;
    for (const auto& e : events)
        t.Translate(e, out);
    return out;
}

TEST(TranslatorTest, KeysWithAltBecomeSystemKeys) {
    EventTranslator t;
    auto out = Translate(t, {KeyEvent(true, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_NONE),
                             KeyEvent(true, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT),
                             KeyEvent(false, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT),
                             KeyEvent(false, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT),
                             KeyEvent(true, SDLK_a, SDL_SCANCODE_A, KMOD_NONE),
                             KeyEvent(true, SDLK_a, SDL_SCANCODE_A, KMOD_NONE, true)});
    ASSERT_EQ(out.size(), 6u);
    const struct {
        uint32_t msg;
        uint64_t vk;
        uint32_t flags; // bits 29..31 of lParam
    } expected[] = {{WM_SYSKEYDOWN, 18, 1}, {WM_SYSKEYDOWN, 0x73, 1}, {WM_SYSKEYUP, 0x73, 7},
                    {WM_SYSKEYUP, 18, 7},   {WM_KEYDOWN, 'A', 0},     {WM_KEYDOWN, 'A', 2}};
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].windowId, 3u);
        EXPECT_EQ(out[i].message, expected[i].msg);
        EXPECT_EQ(out[i].wParam, expected[i].vk);
        EXPECT_EQ((static_cast<uint64_t>(out[i].lParam) >> 29) & 7, expected[i].flags);
        EXPECT_EQ(out[i].lParam & 0xFFFF, 1); // repeat count
    }
    EXPECT_EQ((out[4].lParam >> 16) & 0xFF, SDL_SCANCODE_A);
}

TEST(TranslatorTest, ControlCharactersComeFromKeyDowns) {
    EventTranslator t;
    auto out = Translate(t, {KeyEvent(true, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE),
                             KeyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE),
                             KeyEvent(true, SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL),
                             KeyEvent(true, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT)});
    std::vector<std::pair<uint32_t, uint64_t>> got;
    for (const auto& m : out)
        got.emplace_back(m.message, m.wParam);
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, uint64_t>>{{WM_KEYDOWN, 8},
                                                               {WM_CHAR, 8},
                                                               {WM_KEYDOWN, 13},
                                                               {WM_CHAR, 13},
                                                               {WM_KEYDOWN, 'C'},
                                                               {WM_CHAR, 3},
                                                               {WM_SYSKEYDOWN, 13}}));
}

TEST(TranslatorTest, TextInputBecomesSixteenBitUnits) {
    EventTranslator t;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = 1;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    auto out = Translate(t, {e});
    std::vector<uint64_t> units;
    for (const auto& m : out) {
        EXPECT_EQ(m.message, WM_CHAR);
        units.push_back(m.wParam);
    }
    EXPECT_EQ(units, (std::vector<uint64_t>{'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
}

SDL_Event FocusEvent(uint32_t window, Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = event;
    return e;
}

TEST(TranslatorTest, MouseMessages) {
    EventTranslator t;
    Translate(t,
              {FocusEvent(2, SDL_WINDOWEVENT_FOCUS_GAINED)}); // the presses below come to the active window
    std::vector<SDL_Event> ev(7);
    ev[0].type = SDL_MOUSEMOTION;
    ev[0].motion.x = -7;
    ev[0].motion.y = 40000 - 65536; // negative after 16 bits
    ev[1].type = SDL_MOUSEBUTTONDOWN;
    ev[1].button = {SDL_MOUSEBUTTONDOWN, 0, 2, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 10, 20};
    ev[2].type = SDL_MOUSEBUTTONUP;
    ev[2].button = {SDL_MOUSEBUTTONUP, 0, 2, 0, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, 10, 20};
    ev[3].type = SDL_MOUSEBUTTONDOWN;
    ev[3].button = {SDL_MOUSEBUTTONDOWN, 0, 2, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 2, 0, 10, 20};
    ev[4].type = SDL_MOUSEBUTTONDOWN;
    ev[4].button = {SDL_MOUSEBUTTONDOWN, 0, 2, 0, SDL_BUTTON_RIGHT, SDL_PRESSED, 1, 0, 11, 21};
    ev[5].type = SDL_MOUSEBUTTONDOWN;
    ev[5].button = {SDL_MOUSEBUTTONDOWN, 0, 2, 0, SDL_BUTTON_MIDDLE, SDL_PRESSED, 2, 0, 12, 22};
    ev[6].type = SDL_MOUSEWHEEL;
    ev[6].wheel.windowID = 2;
    ev[6].wheel.y = -2;
    auto out = Translate(t, ev);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(LowWordSigned(out[0].lParam), -7);
    EXPECT_EQ(HighWordSigned(out[0].lParam), 40000 - 65536);
    const uint32_t msgs[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                             WM_MBUTTONDBLCLK};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i + 1].message, msgs[i]) << i;
    EXPECT_EQ(out[4].wParam, MK_LBUTTON | MK_RBUTTON);
    EXPECT_EQ(LowWordSigned(out[4].lParam), 11);
    EXPECT_EQ(HighWordSigned(out[4].lParam), 21);
    EXPECT_EQ(out[6].message, WM_MOUSEWHEEL);
    EXPECT_EQ(static_cast<int16_t>(HighWord(out[6].wParam)), -240);
}

// A press in a window that is not the active one activates it first and gives it the keyboard's focus, as
// the program's system does; the presses of an active window come alone, and a window that lost the focus
// is activated again by its next press.
TEST(TranslatorTest, APressActivatesAnInactiveWindowBeforeItArrives) {
    struct Host : EventTranslatorHost {
        bool ClientSize(uint32_t, int&, int&) override { return false; }
        uint32_t QuitTarget() override { return 0; }
        void TakeInputFocus(uint32_t window) override { focused.push_back(window); }
        std::vector<uint32_t> focused;
    } host;
    EventTranslator t;
    t.SetEventTranslatorHost(&host);
    auto button = [](bool down, uint32_t window) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.clicks = 1;
        return e;
    };
    auto messages = [&](const std::vector<SDL_Event>& events) {
        std::vector<std::pair<uint32_t, uint64_t>> got; // message, wParam of an activation
        for (const RawMessage& m : Translate(t, events))
            got.push_back({m.message, m.message == WM_ACTIVATEAPP ? m.wParam : 0});
        return got;
    };
    using M = std::vector<std::pair<uint32_t, uint64_t>>;
    EXPECT_EQ(messages({button(true, 2), button(false, 2)}),
              (M{{WM_ACTIVATEAPP, 1}, {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}));
    EXPECT_EQ(host.focused, std::vector<uint32_t>{2});
    EXPECT_EQ(messages({button(true, 2), button(false, 2)}), (M{{WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}));
    EXPECT_EQ(messages({FocusEvent(2, SDL_WINDOWEVENT_FOCUS_GAINED)}), (M{{WM_ACTIVATEAPP, 1}}));
    EXPECT_EQ(messages({FocusEvent(2, SDL_WINDOWEVENT_FOCUS_LOST), button(true, 2)}),
              (M{{WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}, {WM_LBUTTONDOWN, 0}}));
    EXPECT_EQ(host.focused, (std::vector<uint32_t>{2, 2}));
    // Focus gone to another of the program's windows: a press in this one takes it back.
    EXPECT_EQ(messages({button(false, 2), FocusEvent(5, SDL_WINDOWEVENT_FOCUS_GAINED), button(true, 2)}),
              (M{{WM_LBUTTONUP, 0}, {WM_ACTIVATEAPP, 1}, {WM_ACTIVATEAPP, 1}, {WM_LBUTTONDOWN, 0}}));
    EXPECT_EQ(host.focused, (std::vector<uint32_t>{2, 2, 2}));
}

TEST(TranslatorTest, WindowEvents) {
    // Every window is 800 x 600; a quit goes to window 9.
    struct Host : EventTranslatorHost {
        bool ClientSize(uint32_t, int& w, int& h) override {
            w = 800;
            h = 600;
            return true;
        }
        uint32_t QuitTarget() override { return 9u; }
    } host;
    EventTranslator t;
    t.SetEventTranslatorHost(&host);
    const struct {
        Uint8 event;
        uint32_t msg;
        uint64_t wParam;
        int64_t lParam;
    } cases[] = {
        {SDL_WINDOWEVENT_FOCUS_GAINED, WM_ACTIVATEAPP, 1, 0},
        {SDL_WINDOWEVENT_FOCUS_LOST, WM_ACTIVATEAPP, 0, 0},
        {SDL_WINDOWEVENT_MINIMIZED, WM_SIZE, SIZE_MINIMIZED, 0},
        {SDL_WINDOWEVENT_MAXIMIZED, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(800, 600)},
        {SDL_WINDOWEVENT_RESTORED, WM_SIZE, SIZE_RESTORED, MakeLParam(800, 600)},
        {SDL_WINDOWEVENT_MOVED, WM_MOVE, 0, MakeLParam(-20, 30)},
        {SDL_WINDOWEVENT_CLOSE, WM_CLOSE, 0, 0},
        {SDL_WINDOWEVENT_EXPOSED, WM_PAINT, 0, 0},
    };
    for (const auto& c : cases) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = 4;
        e.window.event = c.event;
        e.window.data1 = -20;
        e.window.data2 = 30;
        auto out = Translate(t, {e});
        ASSERT_EQ(out.size(), 1u) << int(c.event);
        EXPECT_EQ(out[0].message, c.msg);
        EXPECT_EQ(out[0].wParam, c.wParam);
        EXPECT_EQ(out[0].lParam, c.lParam);
        EXPECT_EQ(out[0].windowId, 4u);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto out = Translate(t, {quit});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_CLOSE);
    EXPECT_EQ(out[0].windowId, 9u);
}

} // namespace
} // namespace Sorvan::Test
