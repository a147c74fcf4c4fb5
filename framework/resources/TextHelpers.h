#pragma once

// Small text conversions the parsers need. Interim copies kept private to the
// file layer until the shared string utilities are available to it.

#include <cstdint>
#include <cwctype>
#include <string>

namespace Sorvan {
namespace TextDetail {

// Each byte widened to one character.
inline std::wstring WidenBytes(const std::string& s) {
    std::wstring out;
    out.reserve(s.size());
    for (unsigned char c : s) out.push_back(wchar_t(c));
    return out;
}

// Each character truncated to its low byte.
inline std::string NarrowBytes(const std::wstring& s) {
    std::string out;
    out.reserve(s.size());
    for (wchar_t c : s) out.push_back(char(uint32_t(c) & 0xFF));
    return out;
}

inline std::wstring UpperCaseW(const std::wstring& s) {
    std::wstring out = s;
    for (wchar_t& c : out) c = wchar_t(std::towupper(wint_t(c)));
    return out;
}

// Optional '-', then decimal digits or "0x"/"0X" and hex digits.
inline bool WStringToInt(const std::wstring& s, int* out) {
    *out = 0;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == L'-') {
        negative = true;
        ++i;
    }
    if (i >= s.size()) return false;
    int base = 10;
    if (i + 1 < s.size() && s[i] == L'0' && (s[i + 1] == L'x' || s[i + 1] == L'X')) {
        base = 16;
        i += 2;
        if (i >= s.size()) return false;
    }
    uint32_t value = 0;
    for (; i < s.size(); ++i) {
        wchar_t c = s[i];
        uint32_t d;
        if (c >= L'0' && c <= L'9')
            d = uint32_t(c - L'0');
        else if (base == 16 && c >= L'a' && c <= L'f')
            d = uint32_t(c - L'a' + 10);
        else if (base == 16 && c >= L'A' && c <= L'F')
            d = uint32_t(c - L'A' + 10);
        else
            return false;
        value = value * uint32_t(base) + d;
    }
    *out = negative ? int(0u - value) : int(value);
    return true;
}

// Optional '-', digits, optional '.' and digits; no exponent.
inline bool WStringToDouble(const std::wstring& s, double* out) {
    *out = 0;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == L'-') {
        negative = true;
        ++i;
    }
    if (i >= s.size()) return false;
    double value = 0, scale = 0.1;
    bool fraction = false;
    for (; i < s.size(); ++i) {
        wchar_t c = s[i];
        if (c == L'.' && !fraction) {
            fraction = true;
        } else if (c >= L'0' && c <= L'9') {
            if (fraction) {
                value += (c - L'0') * scale;
                scale /= 10;
            } else {
                value = value * 10 + (c - L'0');
            }
        } else {
            return false;
        }
    }
    *out = negative ? -value : value;
    return true;
}

// Replaces each entity (an ampersand followed later by a semicolon) by one
// character; unknown names leave a lone ampersand.
inline std::wstring XMLDecodeString(const std::wstring& s) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(L';', i + 1);
        if (semi == std::wstring::npos) {
            out += s[i];
            continue;
        }
        std::wstring name = s.substr(i + 1, semi - i - 1);
        i = semi;
        if (name == L"lt") out += L'<';
        else if (name == L"amp") out += L'&';
        else if (name == L"gt") out += L'>';
        else if (name == L"quot") out += L'"';
        else if (name == L"apos") out += L'\'';
        else if (name == L"nbsp") out += L' ';
        else if (name == L"cr") out += L'\n';
        else if (name.size() >= 2 && name[0] == L'#') {
            uint32_t value = 0;
            bool ok = true, hex = name[1] == L'x';
            size_t j = hex ? 2 : 1;
            if (j >= name.size()) ok = false;
            for (; ok && j < name.size(); ++j) {
                wchar_t c = name[j];
                if (c >= L'0' && c <= L'9') value = value * (hex ? 16 : 10) + uint32_t(c - L'0');
                else if (hex && c >= L'a' && c <= L'f') value = value * 16 + uint32_t(c - L'a' + 10);
                else if (hex && c >= L'A' && c <= L'F') value = value * 16 + uint32_t(c - L'A' + 10);
                else ok = false;
            }
            out += ok ? wchar_t(value & 0xFFFF) : L'&';
        } else {
            out += L'&';
        }
    }
    return out;
}

} // namespace TextDetail

} // namespace Sorvan
