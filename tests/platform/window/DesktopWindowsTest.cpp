#include "platform/window/DesktopWindows.h"

#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {
namespace {

// Where no X server shows our window (the offscreen driver the tests run with, or a message-only window),
// no other program's window can be seen: the list is empty and nothing is brought forward.
TEST(DesktopWindows, WithoutAnXServerNothingIsListedOrBroughtForward) {
    ASSERT_TRUE(WindowSystem::Init());
    Window* ours =
        Window::Create(L"ours", 0, WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, &WindowSystem::DefWindowProc);
    ASSERT_NE(ours, nullptr);
    for (Window* window : {ours, static_cast<Window*>(nullptr)}) {
        DesktopWindowsHost& desktop = GetDesktopWindows();
        EXPECT_TRUE(desktop.ListTopLevelWindows(window, 255).empty());
        EXPECT_EQ(desktop.ProcessOf(window, 1), 0);
        EXPECT_FALSE(desktop.BringForward(window));
    }
    Window::Destroy(ours);
}

} // namespace
} // namespace Sorvan::Test
