#include "framework/cfg/CfgMachine.h"
#include "framework/cfg/CfgPropertyMap.h"

#include "tests/framework/cfg/CfgTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace Sorvan;

namespace {

using CfgTest::Bool;
using CfgTest::Float;
using CfgTest::Int;
using CfgTest::String;

// A machine holding the given values as constants of the global scope.
struct HandMachine {
    CfgTest::DebugCapture debug;
    CfgPropertyMap host;
    CfgMachine machine{nullptr, host};

    int32_t Constant(const CfgValue& value, int32_t kind = CfgSymbol_Constant) {
        auto* s = new CfgSymbol();
        s->mKind = kind;
        s->mValue = value;
        s->mName = "c" + std::to_string(machine.mGlobalScope->mSymbols.size());
        s->mSlot = int32_t(machine.mGlobalScope->mSymbols.size());
        s->mScope = machine.mGlobalScope;
        machine.mGlobalScope->mSymbols.push_back(s);
        return s->mSlot;
    }
    CfgValue Run(std::vector<int32_t> code) {
        machine.mCode = std::move(code);
        CfgValue result(CfgType_Int);
        result.mIntValue = 12345; // marks "untouched"
        EXPECT_TRUE(machine.MachineCallFunction(nullptr, &result));
        return result;
    }
};

CfgValue Binary(int32_t op, const CfgValue& a, const CfgValue& b) {
    HandMachine h;
    int32_t sa = h.Constant(a), sb = h.Constant(b);
    return h.Run({CfgOp_Load, 0, sa, CfgOp_Load, 0, sb, op, CfgOp_Ret});
}

CfgValue Unary(int32_t op, const CfgValue& a) {
    HandMachine h;
    int32_t sa = h.Constant(a);
    return h.Run({CfgOp_Load, 0, sa, op, CfgOp_Ret});
}

void ExpectValue(const CfgValue& actual, const CfgValue& expected, const std::string& what) {
    EXPECT_EQ(actual.mType, expected.mType) << what;
    switch (expected.mType) {
    case CfgType_Bool:
    case CfgType_Int:
        EXPECT_EQ(actual.mIntValue, expected.mIntValue) << what;
        break;
    case CfgType_Float:
        if (std::isnan(expected.mFloatValue))
            EXPECT_TRUE(std::isnan(actual.mFloatValue)) << what;
        else
            EXPECT_EQ(actual.mFloatValue, expected.mFloatValue) << what;
        break;
    case CfgType_String:
        EXPECT_EQ(actual.mStringValue, expected.mStringValue) << what;
        break;
    default:
        break;
    }
}

struct BinaryCase {
    int32_t op;
    CfgValue left, right, expected;
};

TEST(CfgMachine, ArithmeticTable) {
    const BinaryCase cases[] = {
        {CfgOp_Add, Int(1), Float(2.5), Float(3.5)},
        {CfgOp_Add, Int(1), String(L"a"), String(L"1a")},
        {CfgOp_Add, String(L"x"), Float(0.5), String(L"x0.500000")},
        {CfgOp_Add, Bool(true), String(L"!"), String(L"true!")},
        {CfgOp_Sub, Int(1), String(L"a"), String(L"")},
        {CfgOp_Mul, String(L"ab"), Int(2), String(L"")},
        {CfgOp_Add, Int(2), Bool(true), Int(3)},
        {CfgOp_Add, Bool(true), Bool(true), Bool(false)},
        {CfgOp_Add, CfgValue(), CfgValue(), CfgValue()},
        {CfgOp_Add, Int(INT32_MAX), Int(1), Int(INT32_MIN)},
        {CfgOp_Sub, Int(INT32_MIN), Int(1), Int(INT32_MAX)},
        {CfgOp_Mul, Int(0x10000), Int(0x10001), Int(0x10000)},
        {CfgOp_Div, Int(7), Int(-2), Int(-3)},
        {CfgOp_Mod, Int(-7), Int(2), Int(-1)},
        {CfgOp_Div, Int(7), Int(0), Int(0)},
        {CfgOp_Mod, Int(7), Int(0), Int(0)},
        {CfgOp_Div, Int(INT32_MIN), Int(-1), Int(0)},
        {CfgOp_Mod, Int(INT32_MIN), Int(-1), Int(0)},
        {CfgOp_Div, Int(7), String(L"0"), String(L"")},
        {CfgOp_Div, Float(1.0), Int(0), Float(HUGE_VAL)},
        {CfgOp_Mod, Float(7.5), Int(2), Float(1.5)},
        {CfgOp_Mod, Float(-7.5), Int(2), Float(-1.5)},
        {CfgOp_Sub, Float(0.5), Int(1), Float(-0.5)},
        {CfgOp_Shl, Int(1), Int(33), Int(2)},
        {CfgOp_Shl, Int(1), Int(31), Int(INT32_MIN)},
        {CfgOp_Shl, Int(-1), Int(4), Int(-16)},
        {CfgOp_Shr, Int(-8), Int(1), Int(-4)},
        {CfgOp_Shr, Int(256), Int(-28), Int(16)},
        {CfgOp_Shl, Float(1.0), Int(1), Float(0.0)},
        {CfgOp_BAnd, Int(0xF0F), Int(0xFF), Int(0xF)},
        {CfgOp_BXor, Int(0xF0F), Int(0xFF), Int(0xFF0)},
        {CfgOp_BOr, Int(0xF00), Bool(true), Int(0xF01)},
        {CfgOp_BOr, Float(1.0), Int(1), Float(0.0)},
    };
    for (const BinaryCase& c : cases)
        ExpectValue(Binary(c.op, c.left, c.right), c.expected, "op " + std::to_string(c.op));
}

TEST(CfgMachine, ComparisonTable) {
    const BinaryCase cases[] = {
        {CfgOp_CmpEQ, String(L"ABC"), String(L"abc"), Bool(true)},
        {CfgOp_CmpNE, String(L"ABC"), String(L"abd"), Bool(true)},
        {CfgOp_CmpLT, String(L"a"), String(L"b"), Bool(false)},
        {CfgOp_CmpGE, String(L"b"), String(L"a"), Bool(false)},
        {CfgOp_CmpEQ, Int(1), Float(1.0), Bool(true)},
        {CfgOp_CmpLT, Int(1), Float(1.5), Bool(true)},
        {CfgOp_CmpEQ, Int(1), String(L"1"), Bool(true)},
        {CfgOp_CmpEQ, Int(1), Bool(true), Bool(true)},
        {CfgOp_CmpEQ, Int(2), Bool(true), Bool(false)},
        {CfgOp_CmpLT, Int(-1), Int(0), Bool(true)},
        {CfgOp_CmpGT, Int(-1), Int(0), Bool(false)},
        {CfgOp_CmpLE, Int(3), Int(3), Bool(true)},
        {CfgOp_CmpGE, Int(2), Int(3), Bool(false)},
        {CfgOp_CmpNE, Float(0.1), Float(0.1), Bool(false)},
        {CfgOp_CmpEQ, Bool(true), Bool(true), Bool(true)},
        {CfgOp_CmpNE, Bool(true), Bool(false), Bool(true)},
        {CfgOp_CmpLT, Bool(false), Bool(true), Bool(false)},
        {CfgOp_CmpEQ, CfgValue(), CfgValue(), Bool(false)},
        {CfgOp_CmpNE, CfgValue(), CfgValue(), Bool(false)},
    };
    for (const BinaryCase& c : cases)
        ExpectValue(Binary(c.op, c.left, c.right), c.expected, "op " + std::to_string(c.op));
}

TEST(CfgMachine, IntsAndFloatsOrderAlike) {
    // Each operator against a smaller, an equal and a larger right operand.
    struct OrderCase {
        int32_t op;
        bool less, equal, greater;
    };
    const OrderCase cases[] = {
        {CfgOp_CmpLT, false, false, true}, {CfgOp_CmpGT, true, false, false},
        {CfgOp_CmpLE, false, true, true},  {CfgOp_CmpGE, true, true, false},
        {CfgOp_CmpEQ, false, true, false}, {CfgOp_CmpNE, true, false, true},
    };
    for (const OrderCase& c : cases) {
        const std::string what = "op " + std::to_string(c.op);
        ExpectValue(Binary(c.op, Int(5), Int(4)), Bool(c.less), what + " int smaller");
        ExpectValue(Binary(c.op, Int(5), Int(5)), Bool(c.equal), what + " int equal");
        ExpectValue(Binary(c.op, Int(5), Int(6)), Bool(c.greater), what + " int larger");
        ExpectValue(Binary(c.op, Float(2.5), Float(2.25)), Bool(c.less), what + " float smaller");
        ExpectValue(Binary(c.op, Float(2.5), Float(2.5)), Bool(c.equal), what + " float equal");
        ExpectValue(Binary(c.op, Float(2.5), Float(2.75)), Bool(c.greater), what + " float larger");
        // Nothing orders against NaN; only "not equal" holds.
        ExpectValue(Binary(c.op, Float(std::nan("")), Float(1.0)), Bool(c.op == CfgOp_CmpNE), what + " NaN");
    }
}

struct UnaryCase {
    int32_t op;
    CfgValue operand, expected;
};

TEST(CfgMachine, UnaryAndCastTable) {
    const UnaryCase cases[] = {
        {CfgOp_Inc, Int(INT32_MAX), Int(INT32_MIN)},
        {CfgOp_Inc, Float(0.5), Float(1.5)},
        {CfgOp_Dec, Int(0), Int(-1)},
        {CfgOp_Inc, String(L"a"), String(L"a")},
        {CfgOp_Neg, Int(5), Int(-5)},
        {CfgOp_Neg, Int(INT32_MIN), Int(INT32_MIN)},
        {CfgOp_Neg, Float(2.0), Float(-2.0)},
        {CfgOp_Neg, String(L"5"), String(L"5")},
        {CfgOp_BNot, Int(0), Int(-1)},
        {CfgOp_BNot, Float(1.0), Float(1.0)},
        {CfgOp_LNot, Int(5), Int(0)},
        {CfgOp_LNot, Int(0), Int(1)},
        {CfgOp_LNot, Bool(true), Bool(false)},
        {CfgOp_LNot, Float(0.0), Float(0.0)},
        {CfgOp_CastInt, String(L"0x1F"), Int(31)},
        {CfgOp_CastInt, Float(-2.7), Int(-2)},
        {CfgOp_CastBool, String(L"TRUE"), Bool(false)},
        {CfgOp_CastBool, Float(0.1), Bool(true)},
        {CfgOp_CastFloat, String(L"1e3"), Float(0.0)},
        {CfgOp_CastFloat, Bool(true), Float(1.0)},
        {CfgOp_CastString, Float(2.5), String(L"2.500000")},
        {CfgOp_CastString, CfgValue(), String(L"")},
    };
    for (const UnaryCase& c : cases)
        ExpectValue(Unary(c.op, c.operand), c.expected, "op " + std::to_string(c.op));
}

TEST(CfgMachine, EmptyStackReadsAsNone) {
    {
        HandMachine h;
        ExpectValue(h.Run({CfgOp_Pop, CfgOp_Add, CfgOp_Ret}), CfgValue(), "add on empty stack");
    }
    {
        HandMachine h;
        ExpectValue(h.Run({CfgOp_Ret}), CfgValue(), "ret on empty stack");
    }
    {
        HandMachine h;
        int32_t s = h.Constant(Int(3), CfgSymbol_Variable);
        ExpectValue(h.Run({CfgOp_Store, 0, s, CfgOp_Jf, 9, CfgOp_Copy, CfgOp_Neg, CfgOp_Log, CfgOp_Nop,
                           CfgOp_Load, 0, s, CfgOp_Ret}),
                    CfgValue(), "store from empty stack");
        EXPECT_EQ(h.debug.text, "");
    }
}

TEST(CfgMachine, UnknownWordsArePassedOverAndEndStopsTheRun) {
    HandMachine h;
    int32_t s = h.Constant(Int(4));
    ExpectValue(h.Run({99, -5, CfgOp_Load, 0, s, CfgOp_Ret}), Int(4), "unknown words");
    HandMachine e;
    ExpectValue(e.Run({CfgOp_End, CfgOp_Ret}), Int(12345), "End leaves the result untouched");
    HandMachine c;
    int32_t one = c.Constant(Int(1));
    ExpectValue(c.Run({CfgOp_Load, 0, one, CfgOp_Load, 0, one, CfgOp_Clear, CfgOp_Ret}), CfgValue(), "Clear");
}

TEST(CfgMachine, LogWritesTheNarrowedText) {
    HandMachine h;
    int32_t s = h.Constant(String(L"caf\x00e9 \x263a"));
    h.Run({CfgOp_Load, 0, s, CfgOp_Log, CfgOp_End});
    EXPECT_EQ(h.debug.text, "CFGLOG: caf\xe9 :\n");
}

TEST(CfgMachine, DumpMarksBadInstructions) {
    HandMachine h;
    int32_t none = h.Constant(CfgValue());
    int32_t constant = h.Constant(Int(1));
    int32_t odd = h.Constant(Int(1), 7);
    h.machine.mCode = {CfgOp_Load, 0,           none, CfgOp_Store, 0,        constant, CfgOp_Load, 0,
                       odd,        CfgOp_Store, 0,    9,           CfgOp_Jt, 4,        CfgOp_End,  CfgOp_Nop};
    EXPECT_EQ(h.machine.DumpCode(), "0:**BAD**\tLoad Const UNKNOWN\r\n"
                                    "3:**BAD**\tStore CONSTANT\r\n"
                                    "6:**BAD**\tLoad UNKNOWN\r\n"
                                    "9:**BAD**\tStore UNKNOWN\r\n"
                                    "12:\tJt @4\r\n");
    HandMachine empty;
    EXPECT_FALSE(empty.machine.MachineDumpCode("unused.txt"));
}

TEST(CfgMachine, CallDepthIsCapped) {
    CfgTest::Engine engine;
    auto m = engine.Compile("function f { call f(); }\nfunction (int) g { return 1; }\ncall f();");
    ASSERT_TRUE(m) << engine.error;
    EXPECT_FALSE(m->MachineCallFunction(nullptr, nullptr));
    CfgValue result;
    EXPECT_FALSE(m->MachineCallFunction("f", &result));
    EXPECT_EQ(result.mType, CfgType_None);
    // The machine stays usable after a cut-off run.
    EXPECT_TRUE(m->MachineCallFunction("g", &result));
    EXPECT_EQ(result.ToInt(), 1);
}

TEST(CfgMachine, CallsByName) {
    CfgTest::Engine engine;
    auto m = engine.Compile("var int count;\n"
                            "function (int) Bump { count = count + 1; return count; }\n"
                            "function Nothing { }\n"
                            "function (int) Echo(int a) { return a; }\n"
                            "return;\n"
                            "log(1);\n");
    ASSERT_TRUE(m) << engine.error;
    CfgValue top(CfgType_Int);
    top.mIntValue = 9;
    EXPECT_TRUE(m->MachineCallFunction(nullptr, &top));
    ExpectValue(top, Bool(false), "top-level return");
    EXPECT_EQ(engine.debug.text, "");

    CfgValue r;
    EXPECT_TRUE(m->MachineCallFunction("Bump", &r));
    EXPECT_TRUE(m->MachineCallFunction("Bump", &r));
    ExpectValue(r, Int(2), "globals persist");
    EXPECT_TRUE(m->MachineCallFunction("Nothing", &r));
    ExpectValue(r, Bool(false), "falling off the end");
    EXPECT_TRUE(m->MachineCallFunction("Echo", &r));
    ExpectValue(r, CfgValue(), "parameter without argument");
    EXPECT_TRUE(m->MachineCallFunction("Bump", nullptr));

    CfgValue untouched(CfgType_String);
    untouched.mStringValue = L"keep";
    EXPECT_FALSE(m->MachineCallFunction("bump", &untouched));
    EXPECT_FALSE(m->MachineCallFunction("Missing", &untouched));
    ExpectValue(untouched, String(L"keep"), "undefined name");
}

TEST(CfgMachine, PropertiesFollowTheHostMaps) {
    CfgTest::Engine engine;
    auto m = engine.Compile("property int p;\n"
                            "property bool b;\n"
                            "property string s;\n"
                            "property float f;\n"
                            "property int w = 5;\n"
                            "function Show { log(p); log(b); log(s); log(f); }\n"
                            "function MakeFloat { p = 1.5; }\n"
                            "function Read { log(p); }\n");
    ASSERT_TRUE(m) << engine.error;
    m->MachineCallFunction(nullptr, nullptr);
    EXPECT_EQ(engine.host.mInts.at("w"), 5);
    engine.debug.text.clear();
    m->MachineCallFunction("Show", nullptr);
    EXPECT_EQ(engine.debug.text, "CFGLOG: 0\nCFGLOG: false\nCFGLOG: \nCFGLOG: 0.000000\n");

    engine.host.mInts["p"] = 42;
    engine.host.mBools["b"] = true;
    engine.host.mStrings["s"] = L"GeForce";
    engine.host.mDoubles["f"] = 2.0;
    engine.debug.text.clear();
    m->MachineCallFunction("Show", nullptr);
    EXPECT_EQ(engine.debug.text, "CFGLOG: 42\nCFGLOG: true\nCFGLOG: GeForce\nCFGLOG: 2.000000\n");

    // Storing a float turns the int property into a float: it now lives in the double map.
    m->MachineCallFunction("MakeFloat", nullptr);
    EXPECT_EQ(engine.host.mDoubles.at("p"), 1.5);
    EXPECT_EQ(engine.host.mInts.at("p"), 42);
    engine.host.mDoubles["p"] = 7.25;
    engine.debug.text.clear();
    m->MachineCallFunction("Read", nullptr);
    EXPECT_EQ(engine.debug.text, "CFGLOG: 7.250000\n");
}

} // namespace

namespace {

// A script that doubles a string ends with the engine's error once the string passes its limit,
// instead of stalling; shorter strings are built as before.
TEST(CfgMachine, StringLengthIsCapped) {
    CfgTest::Engine engine;
    auto m = engine.Compile("function (string) Double(string s, int n) {\n"
                            "  if (n <= 0) return s;\n"
                            "  return call Double(s + s, n - 1);\n"
                            "}\n"
                            "var string big;\n"
                            "function Huge { big = call Double(\"ab\", 40); }\n"
                            "function Fits { big = call Double(\"ab\", 19); }\n");
    ASSERT_TRUE(m) << engine.error;
    EXPECT_TRUE(m->MachineCallFunction(nullptr, nullptr));
    EXPECT_FALSE(m->MachineCallFunction("Huge", nullptr));
    EXPECT_TRUE(m->MachineCallFunction("Fits", nullptr)); // 2^20 characters: at the limit
    EXPECT_EQ(CfgMachine::kMaxStringLength, size_t(1) << 20);
}

} // namespace
