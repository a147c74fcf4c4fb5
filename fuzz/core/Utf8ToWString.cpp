// Decodes arbitrary bytes as UTF-8 and checks the decoder's promises: one 16-bit unit per
// character, the whole-string decoder equal to the one-character decoder, a failed step
// leaving the cursor alone, and re-encoding giving back the bytes of sequences of up to three
// bytes.
#include "framework/core/StringUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::wstring whole = Sorvan::UTF8ToWString(input);

    std::wstring stepped;
    const char* cursor = input.data();
    const char* end = cursor + input.size();
    bool shortSequencesOnly = true;
    while (cursor < end) {
        const char* before = cursor;
        wchar_t c = L'\xFFFF';
        int used = Sorvan::UTF8DecodeChar(&cursor, int(end - cursor), &c);
        if (used == 0) {
            if (cursor != before || c != L'\xFFFF') abort();
            break;
        }
        if (used < 1 || used > 5 || cursor != before + used || unsigned(c) > 0xFFFF) abort();
        if (used > 3) shortSequencesOnly = false;
        stepped.push_back(c);
    }
    if (stepped != whole) abort();
    const size_t consumed = size_t(cursor - input.data());
    if (shortSequencesOnly && Sorvan::WStringToUTF8(whole) != input.substr(0, consumed)) abort();
    // Encoding any units and decoding them again is lossless for units the decoder accepts.
    std::wstring units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        unsigned u = unsigned(data[i]) | unsigned(data[i + 1]) << 8;
        if ((u < 0xD800 || u > 0xDFFF) && u != 0xFFFE && u != 0xFFFF) units.push_back(wchar_t(u));
    }
    if (Sorvan::UTF8ToWString(Sorvan::WStringToUTF8(units)) != units) abort();
    return 0;
}
