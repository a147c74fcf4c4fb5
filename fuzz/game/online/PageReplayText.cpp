// A page's replay text from outside: taken as base64 into the replay, or ignored with the replay as it
// was. Taken texts decode to 6 bits per digit, whole bytes only.
#include "game/online/FacebookWidget.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sorvan::FacebookWidget* widget = new Sorvan::FacebookWidget();
    // Two bytes per character, so texts reach any 16-bit unit, not only ASCII.
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<wchar_t>(data[i] | data[i + 1] << 8);
    widget->mReplayBlob.SetData("old", 3);
    const bool taken = widget->ShowReplay(text);
    if (!taken) {
        if (widget->mReplayBlob.GetDataLen() != 3) std::abort();
        return 0;
    }
    size_t digits = 0;
    for (wchar_t c : text)
        digits += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '/';
    if (static_cast<size_t>(widget->mReplayBlob.GetDataLen()) != digits * 6 / 8) std::abort();
    return 0;
}
