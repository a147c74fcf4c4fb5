#include "webkin/KeyEvents.h"
#include "platform/window/MessageIds.h"
#include "platform/text/Utf16.h"

#include <string>

namespace Webkin {

namespace {

struct KeyEntry {
    uint32_t virtualKey;
    KeyNames names;
};

constexpr KeyEntry kKeys[] = {
    {Sorvan::VK_BACK, {"Backspace", "Backspace"}},
    {Sorvan::VK_TAB, {"Tab", "Tab"}},
    {Sorvan::VK_RETURN, {"Enter", "Enter"}},
    {Sorvan::VK_SHIFT, {"Shift", "ShiftLeft"}},
    {Sorvan::VK_CONTROL, {"Control", "ControlLeft"}},
    {Sorvan::VK_MENU, {"Alt", "AltLeft"}},
    {Sorvan::VK_PAUSE, {"Pause", "Pause"}},
    {Sorvan::VK_CAPITAL, {"CapsLock", "CapsLock"}},
    {Sorvan::VK_ESCAPE, {"Escape", "Escape"}},
    {Sorvan::VK_SPACE, {" ", "Space"}},
    {Sorvan::VK_PRIOR, {"PageUp", "PageUp"}},
    {Sorvan::VK_NEXT, {"PageDown", "PageDown"}},
    {Sorvan::VK_END, {"End", "End"}},
    {Sorvan::VK_HOME, {"Home", "Home"}},
    {Sorvan::VK_LEFT, {"ArrowLeft", "ArrowLeft"}},
    {Sorvan::VK_UP, {"ArrowUp", "ArrowUp"}},
    {Sorvan::VK_RIGHT, {"ArrowRight", "ArrowRight"}},
    {Sorvan::VK_DOWN, {"ArrowDown", "ArrowDown"}},
    {Sorvan::VK_INSERT, {"Insert", "Insert"}},
    {Sorvan::VK_DELETE, {"Delete", "Delete"}},
    {Sorvan::VK_LWIN, {"Meta", "MetaLeft"}},
    {Sorvan::VK_RWIN, {"Meta", "MetaRight"}},
    {Sorvan::VK_APPS, {"ContextMenu", "ContextMenu"}},
    {Sorvan::VK_MULTIPLY, {"*", "NumpadMultiply"}},
    {Sorvan::VK_ADD, {"+", "NumpadAdd"}},
    {Sorvan::VK_SUBTRACT, {"-", "NumpadSubtract"}},
    {Sorvan::VK_DECIMAL, {".", "NumpadDecimal"}},
    {Sorvan::VK_DIVIDE, {"/", "NumpadDivide"}},
    {Sorvan::VK_NUMLOCK, {"NumLock", "NumLock"}},
    {Sorvan::VK_SCROLL, {"ScrollLock", "ScrollLock"}},
    {0xA0, {"Shift", "ShiftLeft"}},
    {0xA1, {"Shift", "ShiftRight"}},
    {0xA2, {"Control", "ControlLeft"}},
    {0xA3, {"Control", "ControlRight"}},
    {0xA4, {"Alt", "AltLeft"}},
    {0xA5, {"Alt", "AltRight"}},
    {Sorvan::VK_OEM_1, {";", "Semicolon"}},
    {Sorvan::VK_OEM_PLUS, {"=", "Equal"}},
    {Sorvan::VK_OEM_COMMA, {",", "Comma"}},
    {Sorvan::VK_OEM_MINUS, {"-", "Minus"}},
    {Sorvan::VK_OEM_PERIOD, {".", "Period"}},
    {Sorvan::VK_OEM_2, {"/", "Slash"}},
    {Sorvan::VK_OEM_3, {"`", "Backquote"}},
    {Sorvan::VK_OEM_4, {"[", "BracketLeft"}},
    {Sorvan::VK_OEM_5, {"\\", "Backslash"}},
    {Sorvan::VK_OEM_6, {"]", "BracketRight"}},
    {Sorvan::VK_OEM_7, {"'", "Quote"}},
};

const char* const kFunctionCodes[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                      "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                      "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

const char* const kLetters[2][26] = {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                      "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"},
                                     {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                      "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"}};
const char* const kLetterCodes[26] = {"KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
                                      "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
                                      "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
const char* const kDigits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const kDigitCodes[10] = {"Digit0", "Digit1", "Digit2", "Digit3", "Digit4",
                                     "Digit5", "Digit6", "Digit7", "Digit8", "Digit9"};
const char* const kNumpadCodes[10] = {"Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
                                      "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9"};

} // namespace

KeyNames NamesOfVirtualKey(uint32_t virtualKey, bool shift) {
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return {kLetters[shift ? 1 : 0][virtualKey - 'A'], kLetterCodes[virtualKey - 'A']};
    if (virtualKey >= '0' && virtualKey <= '9')
        return {kDigits[virtualKey - '0'], kDigitCodes[virtualKey - '0']};
    if (virtualKey >= uint32_t(Sorvan::VK_NUMPAD0) && virtualKey < uint32_t(Sorvan::VK_NUMPAD0) + 10)
        return {kDigits[virtualKey - Sorvan::VK_NUMPAD0], kNumpadCodes[virtualKey - Sorvan::VK_NUMPAD0]};
    if (virtualKey >= uint32_t(Sorvan::VK_F1) && virtualKey <= uint32_t(Sorvan::VK_F24))
        return {kFunctionCodes[virtualKey - Sorvan::VK_F1], kFunctionCodes[virtualKey - Sorvan::VK_F1]};
    for (const KeyEntry& entry : kKeys)
        if (entry.virtualKey == virtualKey) return entry.names;
    return {nullptr, nullptr};
}

void KeyboardTranslator::Track(uint32_t virtualKey, bool down) {
    switch (virtualKey) {
    case Sorvan::VK_SHIFT:
    case 0xA0:
    case 0xA1:
        mShift = down;
        break;
    case Sorvan::VK_CONTROL:
    case 0xA2:
    case 0xA3:
        mControl = down;
        break;
    case Sorvan::VK_MENU:
    case 0xA4:
    case 0xA5:
        mAlt = down;
        break;
    default:
        break;
    }
}

bool KeyboardTranslator::Translate(unsigned message, uint32_t wParam, int32_t lParam, Json& params) {
    params = Json::object();
    switch (message) {
    case Sorvan::WM_KEYDOWN:
    case Sorvan::WM_SYSKEYDOWN:
    case Sorvan::WM_KEYUP:
    case Sorvan::WM_SYSKEYUP: {
        bool down = message == Sorvan::WM_KEYDOWN || message == Sorvan::WM_SYSKEYDOWN;
        uint32_t virtualKey = wParam & 0xFF;
        Track(virtualKey, down);
        KeyNames names = NamesOfVirtualKey(virtualKey, mShift);
        params["type"] = down ? "rawKeyDown" : "keyUp";
        params["windowsVirtualKeyCode"] = virtualKey;
        params["nativeVirtualKeyCode"] = virtualKey;
        params["modifiers"] = Modifiers();
        if (names.key) params["key"] = names.key;
        if (names.code) params["code"] = names.code;
        if (down && (lParam & 0x40000000)) params["autoRepeat"] = true;
        if (message == Sorvan::WM_SYSKEYDOWN || message == Sorvan::WM_SYSKEYUP) params["isSystemKey"] = true;
        return true;
    }
    case Sorvan::WM_CHAR: {
        uint16_t unit = uint16_t(wParam);
        std::wstring text;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            mHighSurrogate = unit;
            return false;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (!mHighSurrogate) return false;
            text = {wchar_t(mHighSurrogate), wchar_t(unit)};
        } else {
            // Control characters act through their key-down; Enter alone also types.
            if ((unit < 0x20 && unit != '\r') || unit == 0x7F) {
                mHighSurrogate = 0;
                return false;
            }
            text = {wchar_t(unit)};
        }
        mHighSurrogate = 0;
        std::string utf8 = Sorvan::Platform::Utf16ToUtf8(text);
        params["type"] = "char";
        params["text"] = utf8;
        params["unmodifiedText"] = utf8;
        params["key"] = unit == '\r' ? "Enter" : utf8;
        params["modifiers"] = Modifiers();
        return true;
    }
    default:
        return false;
    }
}

} // namespace Webkin
