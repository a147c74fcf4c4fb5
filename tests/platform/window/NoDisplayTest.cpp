// Video without a display: SDL falls back to a driver that shows nothing, which counts only when the
// caller named it. Each case runs in a fresh process (the video system starts once per process).
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Sorvan::Test {
namespace {

// A display number no X server listens on, as a file socket or an abstract one.
std::string DeadDisplay() {
    std::ifstream in("/proc/net/unix");
    const std::string sockets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int n = 7301;; ++n) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        if (!std::filesystem::exists(path) && sockets.find(path + "\n") == std::string::npos)
            return ":" + std::to_string(n);
    }
}

// Starts the video system with the environment given (null: unset), says what it found on standard
// error and exits 10 with video, 11 without.
[[noreturn]] void InitWith(const char* display, const char* driver) {
    ::unsetenv("WAYLAND_DISPLAY");
    display ? ::setenv("DISPLAY", display, 1) : ::unsetenv("DISPLAY");
    driver ? ::setenv("SDL_VIDEODRIVER", driver, 1) : ::unsetenv("SDL_VIDEODRIVER");
    const bool video = WindowSystem::Init();
    std::fprintf(stderr, "video %d, reason <%s>\n", WindowSystem::HasVideo() ? 1 : 0,
                 WindowSystem::NoVideoReason().c_str());
    std::exit(video ? 10 : 11);
}

TEST(NoDisplay, ADriverThatShowsNothingIsTakenOnlyWhenNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string dead = DeadDisplay();
    const struct {
        const char* what;
        const char* display;
        const char* driver;
        int code;
        std::string said;
    } cases[] = {
        {"no display", nullptr, nullptr, 11, "video 0, reason <DISPLAY is not set>"},
        {"an empty DISPLAY", "", nullptr, 11, "video 0, reason <DISPLAY is not set>"},
        {"a display nobody answers on", dead.c_str(), nullptr, 11,
         "video 0, reason <the display \"" + dead + "\" does not answer>"},
        {"the offscreen driver named", nullptr, "offscreen", 10, "video 1, reason <>"},
        {"the dummy driver named", dead.c_str(), "dummy", 10, "video 1, reason <>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(InitWith(c.display, c.driver), ::testing::ExitedWithCode(c.code), c.said);
    }
}

} // namespace
} // namespace Sorvan::Test
