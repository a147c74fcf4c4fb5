// How long the crashed process has waited on its report process counts only that process's own progress:
// time spent waiting for a processor on a busy machine is not charged, time spent running or blocked is.
#include "platform/crash/CrashState.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Sorvan::Platform {
namespace {

int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// A child that spins on the given processor, or sleeps when cpu < 0.
pid_t StartChild(int cpu) {
    pid_t pid = fork();
    if (pid == 0) {
        if (cpu < 0) {
            for (;;)
                pause();
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        volatile unsigned spin = 0;
        for (;;)
            spin = spin + 1;
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(ReporterWait, OnlyTheReportProcesssOwnTimeIsCharged) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &allowed))
        ++cpu;
    struct Case {
        const char* name;
        int spinners;       // processes sharing one processor, the watched one first; 0: a sleeping one
        double least, most; // the charged share of the elapsed time
    } cases[] = {
        {"four spinning on one processor", 4, 0.0, 0.6},
        // A busy machine may keep the new process waiting a while before it first sleeps.
        {"asleep", 0, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t start = NowNs();
        std::vector<pid_t> children;
        if (c.spinners == 0) children.push_back(StartChild(-1));
        for (int i = 0; i < c.spinners; ++i)
            children.push_back(StartChild(cpu));
        for (pid_t pid : children)
            ASSERT_GT(pid, 0);
        timespec second{1, 0};
        nanosleep(&second, nullptr);
        int64_t elapsed = NowNs() - start;
        int64_t charged = ChargedWaitNs(children[0], elapsed);
        for (pid_t pid : children)
            Stop(pid);
        EXPECT_GE(double(charged), c.least * double(elapsed)) << charged << " of " << elapsed;
        EXPECT_LE(double(charged), c.most * double(elapsed)) << charged << " of " << elapsed;
    }
}

} // namespace
} // namespace Sorvan::Platform
