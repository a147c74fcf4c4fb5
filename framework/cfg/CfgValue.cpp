#include "framework/cfg/CfgValue.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Sorvan {

// The text helpers below stand in for the framework's string utilities until those
// are linked here; they follow the same rules.

bool CfgParseInt(const std::wstring& text, int32_t& value) {
    value = 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == L'-') {
        negative = true;
        ++i;
    }
    uint32_t acc = 0;
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        i += 2;
        if (i >= text.size())
            return false;
        for (; i < text.size(); ++i) {
            wchar_t c = text[i];
            uint32_t digit;
            if (c >= L'0' && c <= L'9')
                digit = uint32_t(c - L'0');
            else if (c >= L'a' && c <= L'f')
                digit = uint32_t(c - L'a' + 10);
            else if (c >= L'A' && c <= L'F')
                digit = uint32_t(c - L'A' + 10);
            else
                return false;
            acc = acc * 16u + digit;
        }
    } else {
        if (i >= text.size())
            return false;
        for (; i < text.size(); ++i) {
            wchar_t c = text[i];
            if (c < L'0' || c > L'9')
                return false;
            acc = acc * 10u + uint32_t(c - L'0');
        }
    }
    value = int32_t(negative ? 0u - acc : acc);
    return true;
}

bool CfgParseDouble(const std::wstring& text, double& value) {
    value = 0.0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == L'-') {
        negative = true;
        ++i;
    }
    std::string digits;
    bool anyDigit = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        digits += char(text[i]);
        anyDigit = true;
    }
    if (i < text.size() && text[i] == L'.') {
        digits += '.';
        for (++i; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
            digits += char(text[i]);
            anyDigit = true;
        }
    }
    if (i != text.size() || !anyDigit)
        return false;
    // Correctly rounded, so a literal 1.1 equals the 1.1 the program stores.
    double result = 0.0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (error == std::errc::result_out_of_range)
        result = std::strtod(digits.c_str(), nullptr); // overflow or underflow, rounded as the C library does
    else if (error != std::errc() || end != digits.data() + digits.size())
        return false;
    value = negative ? -result : result;
    return true;
}

int32_t CfgDoubleToInt(double value) {
    // Casting an out-of-range double is undefined; give what the x86 conversion gives.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return int32_t(value);
}

std::wstring CfgWiden(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (unsigned char c : text)
        wide += wchar_t(c);
    return wide;
}

std::string CfgNarrow(const std::wstring& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (wchar_t c : text)
        narrow += char(static_cast<unsigned char>(c & 0xFF));
    return narrow;
}

namespace {

std::wstring FormatFloat(double value) {
    char small[64];
    int length = std::snprintf(small, sizeof(small), "%f", value);
    if (length < int(sizeof(small)))
        return CfgWiden(small);
    std::string big(size_t(length) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%f", value);
    big.resize(size_t(length));
    return CfgWiden(big);
}

std::wstring FormatInt(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return CfgWiden(text);
}

bool StringIsTrue(const std::wstring& s) { return s == L"1" || s == L"true"; }

} // namespace

void CfgValue::SetType(int32_t type) {
    mType = type;
    mIntValue = 0;
    mFloatValue = 0.0;
    mStringValue.clear();
}

bool CfgValue::ToBool() const {
    switch (mType) {
    case CfgType_Bool:
    case CfgType_Int:
        return mIntValue != 0;
    case CfgType_Float:
        return mFloatValue != 0.0;
    case CfgType_String:
        return StringIsTrue(mStringValue);
    default:
        return false;
    }
}

int32_t CfgValue::ToInt() const {
    switch (mType) {
    case CfgType_Bool:
        return mIntValue != 0 ? 1 : 0;
    case CfgType_Int:
        return mIntValue;
    case CfgType_Float:
        return CfgDoubleToInt(mFloatValue);
    case CfgType_String: {
        int32_t v = 0;
        return CfgParseInt(mStringValue, v) ? v : 0;
    }
    default:
        return 0;
    }
}

double CfgValue::ToDouble() const {
    switch (mType) {
    case CfgType_Bool:
        return mIntValue != 0 ? 1.0 : 0.0;
    case CfgType_Int:
        return double(mIntValue);
    case CfgType_Float:
        return mFloatValue;
    case CfgType_String: {
        double v = 0.0;
        return CfgParseDouble(mStringValue, v) ? v : 0.0;
    }
    default:
        return 0.0;
    }
}

std::wstring CfgValue::ToString() const {
    switch (mType) {
    case CfgType_Bool:
        return mIntValue != 0 ? L"true" : L"false";
    case CfgType_Int:
        return FormatInt(mIntValue);
    case CfgType_Float:
        return FormatFloat(mFloatValue);
    case CfgType_String:
        return mStringValue;
    default:
        return L"";
    }
}

void CfgValue::SetBool(bool value) {
    switch (mType) {
    case CfgType_Bool:
    case CfgType_Int:
        mIntValue = value ? 1 : 0;
        break;
    case CfgType_Float:
        mFloatValue = value ? 1.0 : 0.0;
        break;
    case CfgType_String:
        mStringValue = value ? L"true" : L"false";
        break;
    default:
        break;
    }
}

void CfgValue::SetInt(int32_t value) {
    switch (mType) {
    case CfgType_Bool:
        mIntValue = value != 0 ? 1 : 0;
        break;
    case CfgType_Int:
        mIntValue = value;
        break;
    case CfgType_Float:
        mFloatValue = double(value);
        break;
    case CfgType_String:
        mStringValue = FormatInt(value);
        break;
    default:
        break;
    }
}

void CfgValue::SetDouble(double value) {
    switch (mType) {
    case CfgType_Bool:
        mIntValue = value != 0.0 ? 1 : 0;
        break;
    case CfgType_Int:
        mIntValue = CfgDoubleToInt(value);
        break;
    case CfgType_Float:
        mFloatValue = value;
        break;
    case CfgType_String:
        mStringValue = FormatFloat(value);
        break;
    default:
        break;
    }
}

void CfgValue::SetFromString(const std::wstring& value) {
    switch (mType) {
    case CfgType_Bool:
        mIntValue = StringIsTrue(value) ? 1 : 0;
        break;
    case CfgType_Int: {
        int32_t v = 0;
        mIntValue = CfgParseInt(value, v) ? v : 0;
        break;
    }
    case CfgType_Float: {
        double v = 0.0;
        mFloatValue = CfgParseDouble(value, v) ? v : 0.0;
        break;
    }
    case CfgType_String:
        mStringValue = value;
        break;
    default:
        break;
    }
}

} // namespace Sorvan
