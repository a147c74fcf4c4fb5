#include "platform/os/ThreadPriority.h"

#include <algorithm>
#include <gtest/gtest.h>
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

} // namespace
} // namespace Sorvan::Platform
