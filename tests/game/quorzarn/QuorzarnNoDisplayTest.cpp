// quorzarn started where no display answers: one line on standard error, exit 1, and nothing taken (no
// lock, no settings, no data), so a later start on a display is not sent away by an invisible copy.
#include "platform/os/ChildProcess.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A display number no X server listens on, as a file socket or an abstract one.
std::string DeadDisplay() {
    std::ifstream in("/proc/net/unix");
    const std::string sockets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int n = 7301;; ++n) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!fs::exists(path) && sockets.find(path + "\n") == std::string::npos)
            return ":" + std::to_string(n);
    }
}

TEST(QuorzarnNoDisplay, TheProgramSaysSoAndEndsWithOne) {
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string game = (fs::path(bin) / "bin" / "quorzarn").string();
    const std::string dead = DeadDisplay();
    const struct {
        const char* what;
        std::vector<std::string> display;
        std::string reason;
    } cases[] = {
        {"no DISPLAY", {"-u", "DISPLAY"}, "DISPLAY is not set"},
        {"a display nobody answers on", {"DISPLAY=" + dead}, "the display \"" + dead + "\" does not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sorvan::Testing::ScratchFolder folder;
        for (const char* sub : {"run", "config", "data"})
            folder.MakeFolder(sub);
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "SDL_VIDEODRIVER", "-u", "WAYLAND_DISPLAY"};
        argv.insert(argv.end(), c.display.begin(), c.display.end());
        argv.insert(argv.end(), {"SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + folder / "run",
                                 "XDG_CONFIG_HOME=" + folder / "config", "XDG_DATA_HOME=" + folder / "data",
                                 "HOME=" + folder.Path(), game});
        Sorvan::Platform::ChildProcess child;
        const std::string log = folder / "output.txt";
        ASSERT_TRUE(child.Start(argv, log));
        ASSERT_TRUE(child.Wait(std::chrono::minutes(2))) << "the program runs on unseen";
        ASSERT_TRUE(WIFEXITED(child.Status())) << child.Status();
        EXPECT_EQ(WEXITSTATUS(child.Status()), 1);
        const std::string said = folder.Read("output.txt");
        EXPECT_EQ(said.rfind("Vantrel Zarn v", 0), 0u) << said; // the title, with the build's version
        const size_t at = said.find(" cannot start: ");
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.substr(at),
                  " cannot start: there is no display to show its window on (" + c.reason + ").\n");
        for (const char* sub : {"run", "config", "data"})
            EXPECT_TRUE(fs::is_empty(folder / sub)) << sub << " holds what the start took";
    }
}

} // namespace
