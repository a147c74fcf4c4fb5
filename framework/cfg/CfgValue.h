#pragma once

#include <cstdint>
#include <string>

namespace Sorvan {

// Type codes of script values; a larger code wins when two values meet.
enum CfgType : int32_t {
    CfgType_None = 0,
    CfgType_Bool = 1,
    CfgType_Int = 2,
    CfgType_Float = 3,
    CfgType_String = 4
};

// A small tagged value crossing between the program and the configuration script.
// Wide text holds one 16-bit unit per wchar_t.
class CfgValue {
public:
    explicit CfgValue(int32_t type = CfgType_None) { SetType(type); }
    CfgValue(const CfgValue&) = default;
    CfgValue& operator=(const CfgValue&) = default;
    ~CfgValue() = default;

    // Changes the type and clears the contents to that type's zero value.
    void SetType(int32_t type);

    bool ToBool() const;
    int32_t ToInt() const;
    double ToDouble() const;
    std::wstring ToString() const;

    // Setters keep the value's own type; a value of type none ignores them.
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetDouble(double value);
    void SetFromString(const std::wstring& value);

    int32_t mType = CfgType_None;
    int32_t mIntValue = 0;
    double mFloatValue = 0.0;
    std::wstring mStringValue;
};

// Truncation toward zero; values outside the int range (and NaN) give INT_MIN, as the
// processor's conversion does, instead of undefined behaviour.
int32_t CfgDoubleToInt(double value);

} // namespace Sorvan
