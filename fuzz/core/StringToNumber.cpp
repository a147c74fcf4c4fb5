// Parses arbitrary text as int and double: the narrow and wide parsers must agree, a refusal
// must leave 0, and plain decimal texts must give what the C library gives.
#include "framework/core/StringUtil.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool PlainDecimal(const std::string& s, size_t maxDigits) {
    size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    if (s.size() == i || s.size() - i > maxDigits) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = Sorvan::StringToWString(text);

    int narrowInt = 1, wideInt = 2;
    bool okInt = Sorvan::StringToInt(text, &narrowInt);
    if (okInt != Sorvan::WStringToInt(wide, &wideInt) || narrowInt != wideInt) abort();
    if (!okInt && narrowInt != 0) abort();
    if (PlainDecimal(text, 9) && (!okInt || narrowInt != int(std::strtol(text.c_str(), nullptr, 10))))
        abort();

    double narrowDouble = 1, wideDouble = 2;
    bool okDouble = Sorvan::StringToDouble(text, &narrowDouble);
    if (okDouble != Sorvan::WStringToDouble(wide, &wideDouble)) abort();
    if (std::memcmp(&narrowDouble, &wideDouble, sizeof(double)) != 0) abort();
    if (!okDouble && narrowDouble != 0.0) abort();
    if (okDouble && std::isnan(narrowDouble)) abort();
    if (PlainDecimal(text, 15) && text != "-" && narrowDouble != std::strtod(text.c_str(), nullptr)) abort();
    // Units beyond a byte never parse, even when their low byte is a digit.
    if (!text.empty()) {
        std::wstring shifted = wide;
        shifted[0] = wchar_t(unsigned(shifted[0]) | 0x100);
        int v;
        double d;
        if (Sorvan::WStringToInt(shifted, &v) || Sorvan::WStringToDouble(shifted, &d)) abort();
    }
    return 0;
}
