#include "framework/curves/CurveHost.h"
#include "framework/curves/CurveTables.h"
#include "framework/curves/CurvedVal.h"
#include "framework/core/ModVal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace Sorvan;

namespace {

// An update counter the test sets, installed for the test's lifetime.
struct TestCurveHost : CurveHost {
    TestCurveHost() { SetCurveHost(this); }
    ~TestCurveHost() override { SetCurveHost(nullptr); }
    int GetUpdateCount() override { return mUpdateCount; }
    int mUpdateCount = 0;
};

struct CurvedValTest : ::testing::Test {
    TestCurveHost host;
};

int Flags(const CurvedVal& c) {
    return (c.mNoClamp ? 1 : 0) | (c.mKeepRunning ? 2 : 0) | (c.mLinkGivesValue ? 4 : 0) |
           (c.mUseSpline ? 8 : 0) | (c.mTimeDriven ? 16 : 0);
}

TEST_F(CurvedValTest, TimeDrivenSplineFollowsTheUpdateCounter) {
    host.mUpdateCount = 1000;
    CurvedVal c;
    c.SetDefinition("b;0,1,0.002,1,####         ~~###");
    EXPECT_EQ(Flags(c), 24);
    EXPECT_EQ(c.mValue0, 0);
    EXPECT_EQ(c.mValue1, 1);
    EXPECT_EQ(c.mStep, static_cast<double>(0.002f));
    EXPECT_EQ(c.mRangeEnd, 1);
    host.mUpdateCount = 1100;
    EXPECT_NEAR(c.GetValue(), 0.104, 1e-6);
    host.mUpdateCount = 1250;
    EXPECT_NEAR(c.GetValue(), 0.5, 1e-6);
    host.mUpdateCount = 1499;
    EXPECT_FALSE(c.IsFinished());
    host.mUpdateCount = 1500;
    EXPECT_TRUE(c.IsFinished());
    EXPECT_NEAR(c.GetValue(), 1, 1e-6);
}

TEST_F(CurvedValTest, TableCurveReadsItsSamples) {
    CurvedVal c;
    c.SetDefinition("b30,1,0.002,1,#         ~~");
    EXPECT_EQ(Flags(c), 16);
    const float* T = c.GetCurveTable();
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T[0], 0);
    EXPECT_EQ(T[kCurveSamples - 1], 1);
    host.mUpdateCount = 100;
    double x = 100 * static_cast<double>(0.002f);
    EXPECT_NEAR(c.GetValue(), 0.2, 1e-4) << "x and y follow one spline: the samples make a straight line";
    EXPECT_NEAR(c.GetValue(), x, 1e-4);
    host.mUpdateCount = 500;
    EXPECT_EQ(c.GetValue(), 1.0) << "the end reads T[8191]";
}

TEST_F(CurvedValTest, FlagCharacters) {
    std::pair<char, int> cases[] = {{'+', 8}, {'-', 10}, {'3', 16}, {'=', 26}, {'#', 0}, {'$', 1}};
    for (auto [ch, flags] : cases) {
        CurvedVal c;
        c.SetDefinition(std::string("b") + ch + "0,1,0.01,1,#  ~~");
        EXPECT_EQ(Flags(c), flags) << ch;
    }
    EXPECT_EQ(DecodeCurveDigit('\\'), 56);
    EXPECT_EQ(DecodeCurveDigit('['), 56);
    EXPECT_EQ(DecodeCurveDigit(']'), 57);
    EXPECT_EQ(DecodeCurveDigit('~'), 90);
    EXPECT_FLOAT_EQ(DecodeCurveAngle('#', '#', '$'), 360.0f / 729000);
}

TEST_F(CurvedValTest, DefinitionsDifferingOnlyInNumbersShareOneEntry) {
    CurvedVal a, b;
    a.SetDefinition("b$0,1,0.01,1,#  ~~  ~~   ~#");
    size_t before = CurveTableCount();
    b.SetDefinition("b#5,7,0.03,1,#  ~~  ~~   ~#");
    EXPECT_EQ(CurveTableCount(), before);
    EXPECT_EQ(a.mCurveTable, b.mCurveTable);
    EXPECT_TRUE(a.mNoClamp);
    EXPECT_FALSE(b.mNoClamp);
    // The entry was sampled with the first definition's noClamp: the overshoot of the spline stays.
    const float* T = a.GetCurveTable();
    float highest = 0;
    for (int i = 0; i < kCurveSamples; ++i)
        highest = std::max(highest, T[i]);
    EXPECT_GT(highest, 1.0f);
}

TEST_F(CurvedValTest, ReleasingAfterAMarkFreesOnlyLaterEntries) {
    CurvedVal kept;
    kept.SetDefinition("b#0,1,0.01,1,#  ~3  ~#");
    const CurveTableEntry* keptEntry = kept.mCurveTable;
    size_t before = CurveTableCount();
    size_t mark = CurveTableMark();
    {
        CurvedVal a, b;
        a.SetDefinition("b#0,1,0.01,1,#  ~4  ~#");
        b.SetDefinition("b#0,1,0.01,1,#  ~5  ~#");
        EXPECT_EQ(CurveTableCount(), before + 2);
    }
    ReleaseCurveTablesAfter(mark);
    EXPECT_EQ(CurveTableCount(), before);
    CurvedVal again;
    again.SetDefinition("b#0,1,0.01,1,#  ~3  ~#");
    EXPECT_EQ(again.mCurveTable, keptEntry);
    again.SetDefinition("b#0,1,0.01,1,#  ~4  ~#");
    EXPECT_EQ(CurveTableCount(), before + 1); // built again after its release
}

TEST_F(CurvedValTest, AdvancePastTheEndInClampMode) {
    CurvedVal c;
    c.SetDefinition("b#0,10,0.4,1,#         ~~");
    EXPECT_TRUE(c.Step());
    EXPECT_TRUE(c.Step());
    EXPECT_FALSE(c.Step()) << "the end is reached once";
    EXPECT_TRUE(c.mDone);
    EXPECT_FALSE(c.Step()) << "then keepRunning, which is off";
    CurvedVal k;
    k.SetDefinition("b%0,10,0.4,1,#         ~~"); // flags 2: keepRunning
    EXPECT_FALSE(k.Advance(2));
    EXPECT_TRUE(k.Advance(0.1));
}

TEST_F(CurvedValTest, RepeatWrapsAndStepCount) {
    CurvedVal c;
    c.SetDefinition("b#0,1,0.3,1,#         ~~");
    c.SetRepeat();
    c.SetPosition(0.9);
    EXPECT_TRUE(c.Advance(0.35));
    EXPECT_NEAR(c.mPosition, 0.25, 1e-12);
    EXPECT_EQ(c.StepCount(), 4);
    c.mStep = 0;
    EXPECT_EQ(c.StepCount(), -1);
    EXPECT_FALSE(c.Step());
    CurvedVal w;
    w.SetDefinition("b#0,1,0.3,1,#         ~~");
    w.mMode = CurvedVal::MODE_BOUNCE;
    EXPECT_TRUE(w.SetPosition(1.5)) << "SetPosition wraps in modes 1 and 2";
    EXPECT_NEAR(w.mPosition, 0.5, 1e-12);
}

TEST_F(CurvedValTest, PassedPositionAfterSetPosition) {
    CurvedVal c;
    c.SetDefinition("b#0,1,0.25,1,#         ~~");
    c.SetPosition(0.5);
    for (double x : {0.0, 0.25, 0.5, 0.75})
        EXPECT_FALSE(c.PassedPosition(x));
    c.Step();
    EXPECT_TRUE(c.PassedPosition(0.75));
    EXPECT_FALSE(c.PassedPosition(0.5));
    EXPECT_TRUE(c.IsLastStep()) << "step 3 of 4 (0.75) was passed";
    c.Step();
    EXPECT_FALSE(c.IsLastStep());
}

TEST_F(CurvedValTest, BounceRisesAndFallsTwice) {
    CurvedVal c;
    c.mCurveType = CurvedVal::CURVE_LINEAR;
    c.mMode = CurvedVal::MODE_BOUNCE;
    int turns = 0;
    double prev = c.GetValue(), dir = 0;
    for (int i = 1; i <= 100; ++i) {
        c.mPosition = i / 100.0 * 0.999;
        double v = c.GetValue();
        double d = v > prev ? 1 : (v < prev ? -1 : 0);
        if (d != 0 && dir != 0 && d != dir) ++turns;
        if (d != 0) dir = d;
        prev = v;
    }
    EXPECT_EQ(turns, 3) << "up, down, up, down";
}

TEST_F(CurvedValTest, SetFixedAndEases) {
    CurvedVal c;
    c.SetFixed(5);
    EXPECT_EQ(c.GetValue(), 5);
    EXPECT_FALSE(c.IsActive());
    CurvedVal e;
    e.mCurveType = CurvedVal::CURVE_EASE_IN_OUT;
    EXPECT_NEAR(e.ValueAt(0.5), 0.5, 1e-5);
    e.mCurveType = CurvedVal::CURVE_EASE_OUT;
    EXPECT_NEAR(e.ValueAt(1), 1, 1e-5);
    e.mCurveType = 9;
    e.mValue0 = 3;
    EXPECT_EQ(e.ValueAt(0.4), 3);
    char text[64];
    e.ToStringProxy(text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("CV(", 0), 0u);
}

TEST_F(CurvedValTest, ShortTextsLeaveTheCurveWithoutNumbers) {
    CurvedVal c;
    c.SetDefinition("b#");
    EXPECT_TRUE(c.mUseSpline);
    EXPECT_EQ(c.mCurveTable, nullptr);
    EXPECT_EQ(c.GetValue(), 0);
    CurvedVal d;
    d.SetDefinition("b#2,3");
    EXPECT_EQ(d.mValue0, 2);
    EXPECT_EQ(d.mValue1, 1);
    EXPECT_EQ(d.mCurveTable, nullptr);
}

TEST_F(CurvedValTest, TweakChangesAreParsedAtTheNextGetValue) {
    const char* marker = SORVAN_MODVAL_MARKER(1);
    const char* const* ref = GetModValCurve("b#0,1,0.01,1,#         ~~", marker);
    CurvedVal c;
    c.SetDefinitionRef(nullptr, ref);
    c.SetPosition(0.5);
    int start = c.mStartUpdate;
    double before = c.GetValue();
    SetModValCurve(marker, "b#0,10,0.01,1,#         ~~");
    double after = c.GetValue();
    EXPECT_NEAR(after, before * 10, 1e-9);
    EXPECT_EQ(c.mPosition, 0.5);
    EXPECT_EQ(c.mStartUpdate, start);
    ClearModValOverride(marker);
}

TEST_F(CurvedValTest, BadPointTextsStayInsideTheTable) {
    // '!' moves x below 0; twelve spaces move it past 1. Both used to write outside the samples.
    for (const char* text :
         {"b#0,1,0.01,1,#!~", "b#0,1,0.01,1,#            ~~", "b#0,1,0.01,1,~            !#  ~",
          "b+0,1,0.01,1,#", "b+0,1,0.01,1,#!!!!!!!!!!!!!!!!!!!!!!"}) {
        CurvedVal c;
        c.SetDefinition(text);
        c.mPosition = -0.5;
        EXPECT_TRUE(std::isfinite(c.GetValue())) << text;
        c.mPosition = 0.5;
        EXPECT_TRUE(std::isfinite(c.GetValue())) << text;
        c.mPosition = 3;
        EXPECT_TRUE(std::isfinite(c.GetValue())) << text;
    }
}

TEST_F(CurvedValTest, LinkedCurveTakesThePositionOrTheValue) {
    CurvedVal driver;
    driver.SetDefinition("b#0,0.5,0.1,1,#         ~~");
    driver.SetPosition(1);
    CurvedVal follower;
    follower.SetDefinition("b#0,100,0,1,#         ~~", &driver);
    EXPECT_NEAR(follower.GetValue(), 100, 1e-9);
    CurvedVal valueDriver;
    valueDriver.SetDefinition("b'0,0.5,0.1,1,#         ~~"); // flags 4: linkGivesValue
    valueDriver.SetPosition(1);
    CurvedVal f2;
    f2.SetDefinition("b#0,100,0,1,#         ~~", &valueDriver);
    EXPECT_NEAR(f2.GetPosition(), 0.5, 1e-9);
}

// What a read may change: the kept value and the tweak text last read, of a curve and of its links.
std::vector<std::tuple<double, const char*, double, const CurveTableEntry*>> ReadState(const CurvedVal& c) {
    std::vector<std::tuple<double, const char*, double, const CurveTableEntry*>> state;
    for (const CurvedVal* p = &c; p; p = p->mLinkedCurve)
        state.emplace_back(p->mLastValue, p->mDefinitionSeen, p->mValue1, p->mCurveTable);
    return state;
}

TEST_F(CurvedValTest, PeekGivesTheReadValueAndChangesNothing) {
    const char* marker = SORVAN_MODVAL_MARKER(2);
    const char* const* ref = GetModValCurve("b'0,0.5,0.1,1,#         ~~", marker);
    host.mUpdateCount = 40;
    CurvedVal clock;
    clock.SetDefinition("b3-1,1,0.01,1,#         ~~"); // time-driven
    CurvedVal valueDriver;
    valueDriver.SetDefinitionRef(&clock, ref); // flags 4: its value is the next curve's position
    CurvedVal follower;
    follower.SetDefinition("b#0,100,0,1,#  ~~  ~~   ~#", &valueDriver);
    host.mUpdateCount = 70;
    SetModValCurve(marker, "b'0,0.8,0.1,1,#         ~~"); // a changed tweak text, not read yet
    auto before = ReadState(follower);
    double peeked = follower.PeekValue();
    double peekedPosition = follower.PeekPosition();
    EXPECT_EQ(ReadState(follower), before);
    EXPECT_EQ(valueDriver.mValue1, 0.5) << "the changed text stays unread";
    EXPECT_EQ(follower.GetValue(), peeked);
    EXPECT_EQ(follower.GetPosition(), peekedPosition);
    EXPECT_NE(ReadState(follower), before) << "the mutating read keeps what it read";
    EXPECT_EQ(valueDriver.mValue1, static_cast<double>(0.8f));
    EXPECT_EQ(follower.mLastValue, peeked);
    ClearModValOverride(marker);
}

} // namespace
