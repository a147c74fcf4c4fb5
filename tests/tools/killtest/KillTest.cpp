#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Outcome {
    int status;
    std::string output;
};

Outcome RunKillTest(const std::string& scenario, int kills) {
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    // The limit counts processor time, which a busy machine does not stretch: 300 s for the killer and
    // for each writer it starts (a whole run takes about a quarter of that). The test's wall-clock
    // timeout only guards against a hang.
    std::string command = "ulimit -t 300 && " + std::string(bin ? bin : ".") + "/bin/sorvan-killtest " +
                          scenario + " " + std::to_string(kills) + " 2>&1";
    Outcome run{-1, ""};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, got);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Each writer killed at 25 random moments: no torn file, nothing left once the next run has
// written, and an interrupted update apply entirely old or entirely new after its journal ran. One
// test per writer, so that ctest runs them side by side.
class KillTest : public ::testing::TestWithParam<const char*> {};

TEST_P(KillTest, LeavesWholeFilesAndNoLeftovers) {
    const std::string scenario = GetParam();
    Outcome run = RunKillTest(scenario, 25);
    EXPECT_EQ(run.status, 0) << run.output;
    size_t line = run.output.find(scenario + ": ");
    ASSERT_NE(line, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("25 kills", line), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Writers, KillTest,
                         ::testing::Values("settings", "appfile", "fonthost", "demo", "apply"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
