#include "framework/core/ModVal.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace Sorvan {
namespace {

// Every test starts from an empty registry, so the suite also passes when run twice in one process.
struct ModVal : ::testing::Test {
    void SetUp() override { ResetModValRegistry(); }
};

TEST_F(ModVal, GettersReturnTheDefaultUntilOverridden) {
    const char* m = "SORVAN_SORVANMODVAL.\\Board.cpp0,10";
    EXPECT_FALSE(IsModValRegistered(m));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(GetModValInt(m, 42), 42);
        EXPECT_EQ(GetModValDouble("SORVAN_SORVANMODVAL.\\Board.cpp1,11", 2.5), 2.5);
        EXPECT_EQ(GetModValFloat("SORVAN_SORVANMODVAL.\\Board.cpp2,12", 0.25f), 0.25f);
        EXPECT_STREQ(GetModValString("SORVAN_SORVANMODVAL.\\Board.cpp3,13", "text"), "text");
    }
    EXPECT_TRUE(IsModValRegistered(m));

    SetModValInt(m, 7);
    EXPECT_EQ(GetModValInt(m, 42), 7);
    ClearModValOverride(m);
    EXPECT_EQ(GetModValInt(m, 42), 42);
}

TEST_F(ModVal, EqualMarkerTextsShareOneRecordWhateverTheirAddress) {
    char copyA[] = "SORVAN_SORVANMODVAL.\\Shared.cpp0,5";
    char copyB[sizeof copyA];
    std::memcpy(copyB, copyA, sizeof copyA);
    EXPECT_EQ(GetModValInt(copyA, 1), 1);
    SetModValInt(copyB, 99);
    EXPECT_EQ(GetModValInt(copyA, 1), 99);
    // The marker text itself is never written.
    EXPECT_STREQ(copyA, "SORVAN_SORVANMODVAL.\\Shared.cpp0,5");
}

// A marker built in a buffer that is later reused for another marker's text: the second text is a
// marker of its own, not registered by the first and blind to its override, whichever call comes first.
TEST_F(ModVal, AReusedBufferHoldsTheMarkerOfItsPresentText) {
    char buffer[64];
    std::strcpy(buffer, "SORVAN_SORVANMODVAL.\\Views.cpp9,177");
    SetModValInt(buffer, 5);
    EXPECT_EQ(GetModValInt(buffer, 0), 5);
    std::strcpy(buffer, "SORVAN_SORVANMODVAL.\\Views.cpp9,1");
    EXPECT_FALSE(IsModValRegistered(buffer));
    EXPECT_EQ(GetModValInt(buffer, 7), 7);
    SetModValInt(buffer, 8);
    std::strcpy(buffer, "SORVAN_SORVANMODVAL.\\Views.cpp9,177");
    EXPECT_EQ(GetModValInt(buffer, 0), 5);
    EXPECT_EQ(GetModValInt("SORVAN_SORVANMODVAL.\\Views.cpp9,1", 0), 8);
}

TEST_F(ModVal, CurvesWithEqualDefaultsShareOneStableText) {
    const char* def = "b;0,1,0.01,1,~###  ~####";
    const char* const* a = GetModValCurve(def, "SORVAN_SORVANMODVAL.\\Curves.cpp0,1");
    const char* const* b = GetModValCurve(def, "SORVAN_SORVANMODVAL.\\Curves.cpp1,2");
    ASSERT_NE(a, b);
    EXPECT_EQ(*a, *b);
    EXPECT_STREQ(*a, def);
    EXPECT_NE(*a, def); // a copy that lives for the run
    EXPECT_EQ(GetModValCurve("other", "SORVAN_SORVANMODVAL.\\Curves.cpp0,1"), a);
    EXPECT_STREQ(*a, def); // the first default stays

    SetModValCurve("SORVAN_SORVANMODVAL.\\Curves.cpp0,1", "b;0,2");
    EXPECT_STREQ(*a, "b;0,2");
    EXPECT_STREQ(*b, def);
}

TEST_F(ModVal, SourcePathsComeFromTheMarkerTail) {
    GetModValInt("SORVAN_SORVANMODVAL.\\Background.cpp2,212", 0);
    GetModValInt("SORVAN_SORVANMODVAL.\\Odd.cpp,", 0);
    GetModValInt("SORVAN_SORVANMODVAL.\\NoLine.cpp7", 0);
    GetModValInt("SORVAN_SORVANMODVAL123,45", 0);
    GetModValInt(SORVAN_MODVAL_MARKER(3), 0);
    std::map<std::string, bool> paths = GetModValSourcePaths();
    EXPECT_TRUE(paths.count(".\\Background.cpp"));
    EXPECT_TRUE(paths.count(".\\Odd.cpp,"));    // tail not "index,line": whole text
    EXPECT_TRUE(paths.count(".\\NoLine.cpp7")); // likewise
    EXPECT_TRUE(paths.count("123,45"));         // the scan reached the first character
    EXPECT_TRUE(paths.count(__FILE__));
    EXPECT_FALSE(GetFirstModValMarker().empty());
}

TEST_F(ModVal, FetchesFromManyThreadsRegisterOnce) {
    std::vector<std::thread> threads;
    std::vector<int> results(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &results] {
            for (int i = 0; i < 200; ++i)
                results[t] += GetModValInt("SORVAN_SORVANMODVAL.\\Threads.cpp0,1", 1);
        });
    for (std::thread& th : threads)
        th.join();
    for (int r : results)
        EXPECT_EQ(r, 200);
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

TEST_F(ModVal, ResetForgetsMarkersButKeepsCurveTextsAlive) {
    const char* m = "SORVAN_SORVANMODVAL.\\Reset.cpp0,1";
    SetModValInt(m, 5);
    const char* const* curve = GetModValCurve("b;0,1", "SORVAN_SORVANMODVAL.\\Reset.cpp1,2");
    ResetModValRegistry();
    EXPECT_FALSE(IsModValRegistered(m));
    EXPECT_TRUE(GetFirstModValMarker().empty());
    EXPECT_TRUE(GetModValSourcePaths().empty());
    EXPECT_EQ(GetModValInt(m, 42), 42);
    EXPECT_STREQ(*curve, "b;0,1");
}

} // namespace
} // namespace Sorvan
