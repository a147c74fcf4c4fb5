// quorzarn under xvfb-run with fresh data and settings folders runs the 3-D capability test at start,
// stores its texts under "Test3D" and chooses 3-D from them at that start: on Mesa's llvmpipe the script
// refuses the renderer and the game stays in 2-D; with software renderers allowed the test passes and the
// game presents through the OpenGL device by itself from its first start, and a second start runs the
// test again, whose result is new again and decides that start as the first.
#include "platform/registry/RegistryStore.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::OnPath;
using Sorvan::Test::ReadText;

constexpr const char* kTest3D = "SOFTWARE\\Tarnwick\\VantrelZarn\\Test3D";

std::string StoredText(const fs::path& config, const char* name) {
    Sorvan::Platform::RegistryStore store((config / "sorvan" / "registry" / "user.reg").string(), true);
    uint32_t size = 0;
    if (store.QueryValue(kTest3D, name, nullptr, nullptr, &size) != Sorvan::Platform::RegResult::Ok)
        return "(none)";
    std::string raw(size, '\0');
    store.QueryValue(kTest3D, name, nullptr, raw.data(), &size);
    std::string text;
    for (size_t i = 0; i + 1 < raw.size() && raw[i]; i += 2)
        text += raw[i];
    return text;
}

TEST(QuorzarnAuto3D, TheCapabilityTestChoosesThreeDAtStart) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    const fs::path game = fs::path(bin) / "bin" / "quorzarn";
    ASSERT_TRUE(fs::exists(game)) << game;
    const Sorvan::Test::XvfbRunFolder runFolder;
    const fs::path dir = runFolder.Path();

    struct Start {
        const char* name;
        const char* folder; // settings and data; a second start reuses the first's
        bool software;
        const char* failure;
        bool threeD;
        // SORVAN_3D=on: a device is wanted, but the compatibility rules still refuse llvmpipe.
        bool forcedOn = false;
    };
    const Start starts[] = {
        {"llvmpipe refused", "refused", false, "Direct3D 8 and 9 unavailable", false},
        {"software allowed", "allowed", true, "", true},
        {"software allowed, second start", "allowed", true, "", true},
        {"forced on, llvmpipe refused", "forced", false, "Direct3D 8 and 9 unavailable", false, true},
    };
    int n = 0;
    for (const Start& s : starts) {
        SCOPED_TRACE(s.name);
        const fs::path home = dir / s.folder, log = dir / ("game" + std::to_string(n++) + ".log");
        // The game is ended once it has told the 3-D test's result and made its display: the test runs in
        // a process of its own, and a busy machine may take minutes to finish it.
        std::ostringstream script;
        script << "unset SDL_VIDEODRIVER SORVAN_3D; export SDL_AUDIODRIVER=dummy SORVAN_DEBUG_OUTPUT=1 "
               << (s.software ? "SORVAN_SOFTWARE_3D=1" : "SORVAN_SOFTWARE_3D=0")
               << (s.forcedOn ? " SORVAN_3D=on" : "") << " XDG_RUNTIME_DIR='" << (dir / "run").string()
               << "' XDG_DATA_HOME='" << (home / "data").string() << "' XDG_CONFIG_HOME='"
               << (home / "config").string() << "'; '" << game.string() << "' > '" << log.string()
               << "' 2>&1 & G=$!; i=0; while ! { grep -q '3-D test:' '" << log.string()
               << "' && grep -q 'Draw buffer is' '" << log.string()
               << "'; } && [ $i -lt 3000 ]; do sleep 0.1; i=$((i+1)); done; sleep 1; "
               << "kill $G; wait $G; true";
        ASSERT_EQ(Sorvan::Test::RunUnderXvfb(script.str(), dir / "xvfb.log", 420), 0)
            << ReadText(dir / "xvfb.log");
        const std::string text = ReadText(log);
        // Every tested start's result is new.
        const std::string line = std::string("3-D test: failure \"") + s.failure + "\" warning \"\" new";
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_NE(text.find(s.threeD ? "D3D8=0 D3D9=1" : "D3D8=0 D3D9=0"), std::string::npos) << text;
        EXPECT_EQ(StoredText(home / "config", "FailureReason"), s.failure);
        EXPECT_EQ(StoredText(home / "config", "Warning"), "");
        // A new result without 3-D drops the game to its 600-line art in an 800 x 600 window.
        if (!s.threeD) EXPECT_NE(text.find("Window is             800 x  600"), std::string::npos) << text;
    }
    fs::remove_all(dir);
}

} // namespace
