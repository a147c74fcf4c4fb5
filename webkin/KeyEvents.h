#pragma once
// Raw keyboard window messages (Windows numbering) turned into the
// browser's key events.

#include "webkin/DevToolsProtocol.h"

#include <cstdint>

namespace Webkin {

struct KeyNames {
    const char* key;  // e.g. "Enter"; null: the letter or digit itself
    const char* code; // e.g. "Enter", "KeyA"
};

// key/code for a virtual-key code; both null for a key the table lacks.
KeyNames NamesOfVirtualKey(uint32_t virtualKey, bool shift);

class KeyboardTranslator {
public:
    // The parameters of Input.dispatchKeyEvent for one message; false when
    // the message gives no event (another message, half a surrogate pair,
    // a control character).
    bool Translate(unsigned message, uint32_t wParam, int32_t lParam, Json& params);
    // Input.dispatchKeyEvent modifier bits: 1 Alt, 2 Ctrl, 8 Shift.
    int Modifiers() const { return (mAlt ? 1 : 0) | (mControl ? 2 : 0) | (mShift ? 8 : 0); }

private:
    void Track(uint32_t virtualKey, bool down);

    bool mShift = false;
    bool mControl = false;
    bool mAlt = false;
    uint16_t mHighSurrogate = 0;
};

} // namespace Webkin
