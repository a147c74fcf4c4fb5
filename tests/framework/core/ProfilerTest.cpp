#include "framework/core/PathUtils.h"
#include "framework/core/Profiler.h"
#include "platform/os/ProcessLauncher.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace Sorvan {
namespace {

using Test::FakeTicks;

// Starts of the viewer are recorded instead of made.
class ProfilerTest : public ::testing::Test {
protected:
    ProfilerTest() {
        SetAppDataFolder(folder.Path() + "/");
        Platform::SetSpawnFunction([this](const std::vector<std::string>& argv) {
            spawned.push_back(argv);
            return true;
        });
    }
    ~ProfilerTest() override {
        if (ProfilerIsActive()) ProfilerStop();
        Platform::SetSpawnFunction(nullptr);
        SetAppDataFolder("");
    }
    // Sections: begin, `ms` later end.
    void Section(const char* name, double ms) {
        ProfilerBegin(name);
        ticks.AdvanceMs(ms);
        ProfilerEnd();
    }
    int FilesInFolder() {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(folder.Path())) {
            (void)e;
            ++n;
        }
        return n;
    }

    FakeTicks ticks;
    Testing::ScratchFolder folder;
    std::vector<std::vector<std::string>> spawned;
};

TEST_F(ProfilerTest, ReportListsSectionsInNameOrderAndMergesCase) {
    static const char kLowerA[] = "a";
    ProfilerStart(false);
    ProfilerBegin("B");
    ticks.AdvanceMs(1);
    Section("A", 2); // inside B
    ticks.AdvanceMs(1);
    ProfilerEnd();
    Section(kLowerA, 4); // a later "a" adds to "A"
    ticks.AdvanceMs(2);
    ProfilerStop();
    EXPECT_FALSE(ProfilerIsActive());
    EXPECT_EQ(ProfilerGetReport(), "Total Time: 10.00\n"
                                   "A (2 calls, 60.00% time): 6.000 (3.000 avg, 4.000 longest)\n"
                                   "B (1 calls, 40.00% time): 4.000 (4.000 avg, 4.000 longest)\n");
    // Without a dump there is no file and no viewer.
    EXPECT_EQ(FilesInFolder(), 0);
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(ProfilerLastDumpPath().empty());
}

TEST_F(ProfilerTest, UnmatchedEndsAndRecursion) {
    ProfilerStart(false);
    ProfilerEnd();       // nothing open: ignored
    ProfilerEnd("Lone"); // likewise
    ProfilerBegin("R");
    ticks.AdvanceMs(1);
    Section("R", 3); // the same name inside itself: counted, timed once
    ticks.AdvanceMs(1);
    ProfilerEnd();
    ProfilerEnd(); // one too many
    ProfilerStop();
    EXPECT_EQ(ProfilerGetReport(), "Total Time: 5.00\n"
                                   "R (2 calls, 100.00% time): 5.000 (2.500 avg, 5.000 longest)\n");
}

TEST_F(ProfilerTest, SmallTimesHaveSixDecimals) {
    ProfilerStart(false);
    ProfilerBegin("Tiny");
    ticks.AdvanceNs(5000); // 0.005 ms
    ProfilerEnd();
    ProfilerBegin("Big");
    ticks.AdvanceNs(20000);
    ProfilerEnd();
    ProfilerStop();
    EXPECT_EQ(ProfilerGetReport(),
              "Total Time: 0.03\n"
              "Big (1 calls, 80.00% time): 0.020 (0.020 avg, 0.020 longest)\n"
              "Tiny (1 calls, 20.00% time): 0.005000 (0.005000 avg, 0.005000 longest)\n");
}

TEST_F(ProfilerTest, SectionsOfOtherThreadsAreIgnored) {
    ProfilerStart(false);
    std::thread other([&] { Section("Other", 1); });
    other.join();
    Section("Mine", 1);
    ProfilerStop();
    EXPECT_EQ(ProfilerGetReport().find("Other"), std::string::npos);
    EXPECT_NE(ProfilerGetReport().find("Mine (1 calls"), std::string::npos);
}

// Little-endian pieces of an expected dump.
struct Bytes {
    std::vector<uint8_t> v;
    template <typename T> Bytes& operator<<(T x) {
        uint8_t b[sizeof(T)];
        std::memcpy(b, &x, sizeof(T));
        v.insert(v.end(), b, b + sizeof(T));
        return *this;
    }
    Bytes& Text(const std::string& s) {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
};

TEST_F(ProfilerTest, DumpFileBytesModeAndViewer) {
    static const std::string longName(200, 'x');
    static const char kOuter[] = "Outer";
    static const char kInner[] = "Inner";
    ProfilerStart(true);
    EXPECT_TRUE(ProfilerHasDump());
    // Frame 0: Outer 4 ms holding Inner 1 ms twice; the frame is folded when Outer closes after a mark.
    ProfilerBegin(kOuter);
    ticks.AdvanceMs(1);
    Section(kInner, 1);
    Section(kInner, 1);
    ticks.AdvanceMs(1);
    ProfilerMarkFrame();
    ProfilerEnd();
    // Frame 1 (starting at 4 ms): the long name, 2 ms.
    Section(longName.c_str(), 2);
    ProfilerStop();
    EXPECT_FALSE(ProfilerHasDump());

    Bytes names;
    names << uint8_t(5);
    names.Text("Outer") << 4.0 << 4.0f << int32_t(1);
    names << uint8_t(5);
    names.Text("Inner") << 2.0 << 1.0f << int32_t(2);
    names << uint8_t(0xC8) << uint8_t(0x01);
    names.Text(longName) << 2.0 << 2.0f << int32_t(1);
    Bytes expected;
    expected.Text("QLVD") << uint32_t(1) << uint32_t(3) << uint32_t(32) << uint32_t(2)
                          << uint32_t(32 + names.v.size()) << uint32_t(3)
                          << uint32_t(32 + names.v.size() + 40);
    expected.v.insert(expected.v.end(), names.v.begin(), names.v.end());
    expected << 0.0 << 4.0f << int32_t(0) << uint16_t(2) << uint16_t(0);   // frame 0: Outer, Inner
    expected << 0.004 << 2.0f << int32_t(2) << uint16_t(1) << uint16_t(0); // frame 1
    expected << 4.0f << int16_t(0) << int16_t(-1) << int32_t(1);           // Outer, top level
    expected << 2.0f << int16_t(1) << int16_t(0) << int32_t(2);            // Inner under Outer
    expected << 2.0f << int16_t(2) << int16_t(-1) << int32_t(1);           // the long name
    EXPECT_EQ(ProfilerLastDump(), expected.v);

    std::string path = ProfilerLastDumpPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder.Path()));
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("qlvtemp", 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, expected.v);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"Pulsegrip", path, "-t"}));
}

TEST_F(ProfilerTest, IntervalTimer) {
    HighResTimer t;
    EXPECT_EQ(t.GetDuration(), 0);
    t.Start();
    ticks.AdvanceMs(12.5);
    EXPECT_DOUBLE_EQ(t.GetDuration(), 12.5); // still running
    ticks.AdvanceMs(1);
    EXPECT_DOUBLE_EQ(t.GetDuration(), 13.5);
    FrameRateTimer().Start();
    ticks.AdvanceMs(3);
    StopFrameRateTimer();
    EXPECT_FALSE(FrameRateTimer().mRunning);
    ticks.AdvanceMs(3);
    EXPECT_DOUBLE_EQ(FrameRateTimer().GetDuration(), 3);
    EXPECT_EQ(GetCpuTicksPerSecond(), 1000000000);
}

} // namespace
} // namespace Sorvan
