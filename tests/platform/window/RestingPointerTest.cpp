#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Sorvan::Test {
namespace {

// A pointer warped into a window is found in its client, before and after the window is sized under it,
// though the X server's whole-screen position of it may be known only from the last device input. The
// window hears of the pointer at its place once its new size is told, as if it had moved there: what now
// lies under the pointer learns of it without waiting for a move or a click (the X server reports no
// motion for a pointer that stays still). A pointer the smaller window no longer holds is not reported.
TEST(RestingPointer, AWindowSizedUnderTheRestingPointerHearsOfItsPlace) {
    for (const char* tool : {"xvfb-run", "Xvfb"})
        if (!OnPath(tool)) GTEST_SKIP() << tool << " is needed for this test";
    const char* bin = std::getenv("SORVAN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    XvfbRunFolder folder;
    const std::string script = "unset SDL_VIDEODRIVER; export XDG_RUNTIME_DIR='" + (folder / "run") + "'; '" +
                               bin + "/bin/sorvan-test-resting-pointer' > '" + (folder / "out") +
                               "'; echo $? > '" + (folder / "status") + "'";
    ASSERT_EQ(RunUnderXvfb(script, folder / "log", 120), 0) << ReadText(folder / "log");
    EXPECT_EQ(ReadText(folder / "status"), "0\n") << ReadText(folder / "log");
    EXPECT_EQ(ReadText(folder / "out"), "starts: outside the window\n"
                                        "rests: in the client\n"
                                        "sized 360 x 270: move 300,200, in the client\n"
                                        "sized 240 x 180: no move, not in the client\n")
        << ReadText(folder / "log");
}

} // namespace
} // namespace Sorvan::Test
