#include "framework/cfg/CfgValue.h"

#include "tests/framework/cfg/CfgTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

using namespace Sorvan;

namespace {

using CfgTest::Bool;
using CfgTest::Float;
using CfgTest::Int;
using CfgTest::String;

struct ReadCase {
    CfgValue value;
    bool asBool;
    int32_t asInt;
    double asDouble;
    std::wstring asString;
};

TEST(CfgValue, ReadingAsEveryType) {
    const ReadCase cases[] = {
        {CfgValue(), false, 0, 0.0, L""},
        {Bool(true), true, 1, 1.0, L"true"},
        {Bool(false), false, 0, 0.0, L"false"},
        {Int(-7), true, -7, -7.0, L"-7"},
        {Int(0), false, 0, 0.0, L"0"},
        {Float(2.5), true, 2, 2.5, L"2.500000"},
        {Float(-2.7), true, -2, -2.7, L"-2.700000"},
        {Float(0.0), false, 0, 0.0, L"0.000000"},
        {Float(1e300), true, INT32_MIN, 1e300, L""},
        {String(L"1"), true, 1, 1.0, L"1"},
        {String(L"true"), true, 0, 0.0, L"true"},
        {String(L"TRUE"), false, 0, 0.0, L"TRUE"},
        {String(L"2"), false, 2, 2.0, L"2"},
        {String(L"0x1F"), false, 31, 0.0, L"0x1F"},
        {String(L"-16"), false, -16, -16.0, L"-16"},
        {String(L"1e3"), false, 0, 0.0, L"1e3"},
        {String(L"-1.25"), false, 0, -1.25, L"-1.25"},
        {String(L".5"), false, 0, 0.5, L".5"},
        {String(L"12abc"), false, 0, 0.0, L"12abc"},
        {String(L""), false, 0, 0.0, L""},
        {String(L"4294967297"), false, 1, 4294967297.0, L"4294967297"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.value.mType << " " << c.value.ToString().size());
        EXPECT_EQ(c.value.ToBool(), c.asBool);
        EXPECT_EQ(c.value.ToInt(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.ToDouble(), c.asDouble);
        if (!c.asString.empty() || c.value.mType != CfgType_Float) {
            EXPECT_EQ(c.value.ToString(), c.asString);
        }
    }
}

struct WriteCase {
    int32_t type;
    std::function<void(CfgValue&)> write;
    CfgValue expected;
};

TEST(CfgValue, WritingKeepsTheValuesType) {
    const WriteCase cases[] = {
        {CfgType_Bool, [](CfgValue& v) { v.SetInt(5); }, Bool(true)},
        {CfgType_Bool, [](CfgValue& v) { v.SetDouble(0.0); }, Bool(false)},
        {CfgType_Bool, [](CfgValue& v) { v.SetFromString(L"true"); }, Bool(true)},
        {CfgType_Bool, [](CfgValue& v) { v.SetFromString(L"yes"); }, Bool(false)},
        {CfgType_Int, [](CfgValue& v) { v.SetBool(true); }, Int(1)},
        {CfgType_Int, [](CfgValue& v) { v.SetDouble(-3.9); }, Int(-3)},
        {CfgType_Int, [](CfgValue& v) { v.SetFromString(L"0x10"); }, Int(16)},
        {CfgType_Int, [](CfgValue& v) { v.SetFromString(L"1.5"); }, Int(0)},
        {CfgType_Float, [](CfgValue& v) { v.SetBool(true); }, Float(1.0)},
        {CfgType_Float, [](CfgValue& v) { v.SetInt(-4); }, Float(-4.0)},
        {CfgType_Float, [](CfgValue& v) { v.SetFromString(L"5."); }, Float(5.0)},
        {CfgType_Float, [](CfgValue& v) { v.SetFromString(L"1e3"); }, Float(0.0)},
        {CfgType_String, [](CfgValue& v) { v.SetBool(false); }, String(L"false")},
        {CfgType_String, [](CfgValue& v) { v.SetInt(-12); }, String(L"-12")},
        {CfgType_String, [](CfgValue& v) { v.SetDouble(0.25); }, String(L"0.250000")},
        {CfgType_String, [](CfgValue& v) { v.SetFromString(L"x"); }, String(L"x")},
        {CfgType_None, [](CfgValue& v) { v.SetInt(3); }, CfgValue()},
        {CfgType_None, [](CfgValue& v) { v.SetFromString(L"3"); }, CfgValue()},
    };
    for (const WriteCase& c : cases) {
        CfgValue v(c.type);
        c.write(v);
        EXPECT_EQ(v.mType, c.expected.mType);
        EXPECT_EQ(v.mIntValue, c.expected.mIntValue);
        EXPECT_EQ(v.mFloatValue, c.expected.mFloatValue);
        EXPECT_EQ(v.mStringValue, c.expected.mStringValue);
    }
}

TEST(CfgValue, SetTypeClearsAndCopiesCopyEverything) {
    CfgValue v = String(L"abc");
    CfgValue copy = v;
    v.SetType(CfgType_Int);
    EXPECT_EQ(v.mIntValue, 0);
    EXPECT_TRUE(v.mStringValue.empty());
    EXPECT_EQ(copy.mStringValue, L"abc");
    EXPECT_EQ(copy.mType, CfgType_String);
}

TEST(CfgValue, OutOfRangeFloatsConvertLikeTheProcessor) {
    EXPECT_EQ(CfgDoubleToInt(2147483647.9), INT32_MAX);
    EXPECT_EQ(CfgDoubleToInt(-2147483648.9), INT32_MIN);
    EXPECT_EQ(CfgDoubleToInt(2147483648.0), INT32_MIN);
    EXPECT_EQ(CfgDoubleToInt(-1e300), INT32_MIN);
    EXPECT_EQ(CfgDoubleToInt(std::nan("")), INT32_MIN);
    CfgValue v(CfgType_Int);
    v.SetDouble(1e10);
    EXPECT_EQ(v.mIntValue, INT32_MIN);
}

} // namespace
