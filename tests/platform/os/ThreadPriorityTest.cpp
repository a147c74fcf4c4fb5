#include "platform/os/ThreadPriority.h"

#include "platform/os/ForkedCall.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace Sorvan::Platform {
namespace {

int CurrentThreadNice() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(ThreadPriority, LoweringIsRelativeToTheProcessAndAffectsOnlyTheCallingThread) {
    int before = CurrentThreadNice(); // the main thread: the process's own value
    int lowered = 0;
    bool ok = false;
    std::thread t([&] {
        ok = SetCurrentThreadPriority(ThreadPriority::Lowest);
        lowered = CurrentThreadNice();
    });
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(lowered, std::min(19, before + 10));
    EXPECT_EQ(CurrentThreadNice(), before);
}

// A main thread that changes its own priority does not move the process's: another thread's request is
// still measured from where the process started. Run in a copy of this process, since a lowered thread
// may not come back up without privileges.
TEST(ThreadPriority, TheMainThreadsOwnChangeDoesNotMoveTheBase) {
    const int before = CurrentThreadNice();
    std::string out;
    ASSERT_EQ(RunForked(
                  [] {
                      // Here the calling thread is the copy's main thread.
                      if (!SetCurrentThreadPriority(ThreadPriority::BelowNormal)) return std::string("main");
                      int lowered = 0;
                      std::thread t([&] {
                          SetCurrentThreadPriority(ThreadPriority::Lowest);
                          lowered = CurrentThreadNice();
                      });
                      t.join();
                      return std::to_string(CurrentThreadNice()) + " " + std::to_string(lowered);
                  },
                  std::chrono::seconds(20), &out),
              ForkedCallResult::Ok);
    EXPECT_EQ(out,
              std::to_string(std::min(19, before + 5)) + " " + std::to_string(std::min(19, before + 10)));
}

TEST(ThreadPriority, TheThreadIdIsTheSystems) {
    EXPECT_EQ(CurrentThreadId(), static_cast<uint32_t>(::getpid())); // the main thread
    uint32_t other = 0;
    std::thread t([&] { other = CurrentThreadId(); });
    t.join();
    EXPECT_NE(other, CurrentThreadId());
    EXPECT_NE(other, 0u);
}

} // namespace
} // namespace Sorvan::Platform
