// A program killed while a child it forked still runs: the child must neither hold the program's instance
// lock (the next start would take itself for a second copy and leave) nor, when it is the program's own
// helper, run on.
#include "platform/os/ForkedCall.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/TiedForks.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sorvan::Test {
namespace {

enum class Forker { Plain, UnderTiedForks, ForkedCall };

// A grandchild left behind: its parent took the lock `lockName` (when given), forked it and ended as a killed
// program does, running nothing more.
class Orphan {
public:
    Orphan(Forker forker, const std::string& lockName) {
        int alive[2], ready[2], report[2];
        if (pipe(alive) != 0 || pipe(ready) != 0 || pipe(report) != 0) return;
        const pid_t parent = fork();
        if (parent == 0) {
            close(alive[0]);
            close(report[0]);
            Platform::InstanceLock lock;
            if (!lockName.empty() && !lock.Acquire(lockName)) _exit(2);
            // The grandchild says it runs, then waits for ever; its end closes `alive`.
            auto wait = [&] {
                const pid_t me = getpid();
                if (write(ready[1], &me, sizeof me) != sizeof me) _exit(3);
                for (;;)
                    pause();
            };
            std::optional<Platform::TiedForks> tied;
            if (forker == Forker::UnderTiedForks) tied.emplace();
            Platform::ForkedCall call;
            if (forker == Forker::ForkedCall) {
                call.Start(
                    [&] {
                        wait();
                        return std::string();
                    },
                    std::chrono::hours(1));
            } else if (fork() == 0) {
                wait();
            }
            pid_t grandchild = -1;
            if (read(ready[0], &grandchild, sizeof grandchild) != sizeof grandchild) _exit(4);
            if (write(report[1], &grandchild, sizeof grandchild) != sizeof grandchild) _exit(5);
            _exit(0);
        }
        close(alive[1]);
        close(ready[0]);
        close(ready[1]);
        close(report[1]);
        int status = 0;
        waitpid(parent, &status, 0);
        mParentExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (read(report[0], &mPid, sizeof mPid) != sizeof mPid) mPid = -1;
        close(report[0]);
        mAlive = alive[0];
    }
    ~Orphan() {
        if (mPid > 0) kill(mPid, SIGKILL);
        if (mAlive >= 0) close(mAlive);
    }
    int ParentExit() const { return mParentExit; }
    // Whether the grandchild has ended within `wait` (its end of the pipe closes with it).
    bool EndedWithin(std::chrono::milliseconds wait) {
        pollfd p{mAlive, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
        char byte;
        return read(mAlive, &byte, 1) == 0;
    }

private:
    pid_t mPid = -1;
    int mAlive = -1;
    int mParentExit = -1;
};

class OrphanedChildTest : public ::testing::Test {
protected:
    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", scratch.Path().c_str()};
};

TEST_F(OrphanedChildTest, AChildOfADeadHolderDoesNotKeepTheInstanceLock) {
    Orphan orphan(Forker::Plain, "ProductMutex");
    ASSERT_EQ(orphan.ParentExit(), 0);
    ASSERT_FALSE(orphan.EndedWithin(std::chrono::milliseconds(0))) << "the child still runs";
    Platform::InstanceLock next;
    EXPECT_TRUE(next.Acquire("ProductMutex")) << "the next start is the first copy";
    EXPECT_FALSE(next.AlreadyExists());
}

// A library's own fork under TiedForks (a message box's process) and a forked call both end with the
// program; the bound is only there so a failure does not hang the run.
TEST_F(OrphanedChildTest, AChildTiedToItsParentEndsWithIt) {
    for (Forker forker : {Forker::UnderTiedForks, Forker::ForkedCall}) {
        SCOPED_TRACE(static_cast<int>(forker));
        Orphan orphan(forker, "");
        ASSERT_EQ(orphan.ParentExit(), 0);
        EXPECT_TRUE(orphan.EndedWithin(std::chrono::seconds(20)));
    }
}

} // namespace
} // namespace Sorvan::Test
