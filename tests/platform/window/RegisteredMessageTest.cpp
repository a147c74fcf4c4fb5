#include "platform/os/ForkedCall.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <string>

namespace Sorvan {
namespace {

// A name's number does not depend on what a process registered before it: a copy of this process that
// registers other names first still gets the number this one gets.
TEST(RegisteredMessage, ANamesNumberIsTheSameInAnotherProcess) {
    const uint32_t other = WindowSystem::RegisterWindowMessage("RegisteredMessageTestOther");
    std::string out;
    ASSERT_EQ(Platform::RunForked(
                  [] {
                      WindowSystem::RegisterWindowMessage("RegisteredMessageTestFirst");
                      WindowSystem::RegisterWindowMessage("RegisteredMessageTestSecond");
                      return std::to_string(
                          WindowSystem::RegisterWindowMessage("NotifyRegisteredMessageTest"));
                  },
                  std::chrono::seconds(20), &out),
              Platform::ForkedCallResult::Ok);
    const uint32_t mine = WindowSystem::RegisterWindowMessage("NotifyRegisteredMessageTest");
    EXPECT_EQ(out, std::to_string(mine));
    EXPECT_GE(mine, 0xC000u);
    EXPECT_NE(mine, other);
    EXPECT_EQ(WindowSystem::RegisterWindowMessage("NotifyRegisteredMessageTest"), mine);
}

} // namespace
} // namespace Sorvan
