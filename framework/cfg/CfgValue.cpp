#include "framework/cfg/CfgValue.h"

#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"

#include <climits>

namespace Sorvan {

int32_t CfgDoubleToInt(double value) {
    // Casting an out-of-range double is undefined; give what the x86 conversion gives.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return int32_t(value);
}

namespace {

std::wstring FormatFloat(double value) {
    return StringToWString(FormatString("%f", value));
}

std::wstring FormatInt(int32_t value) {
    return StringToWString(FormatString("%d", int(value)));
}

int ParseInt(const std::wstring& text) {
    int value = 0;
    return WStringToInt(text, &value) ? value : 0;
}

double ParseDouble(const std::wstring& text) {
    double value = 0.0;
    return WStringToDouble(text, &value) ? value : 0.0;
}

bool StringIsTrue(const std::wstring& s) {
    return s == L"1" || s == L"true";
}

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
    case CfgType_String:
        return ParseInt(mStringValue);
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
    case CfgType_String:
        return ParseDouble(mStringValue);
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
    case CfgType_Int:
        mIntValue = ParseInt(value);
        break;
    case CfgType_Float:
        mFloatValue = ParseDouble(value);
        break;
    case CfgType_String:
        mStringValue = value;
        break;
    default:
        break;
    }
}

} // namespace Sorvan
