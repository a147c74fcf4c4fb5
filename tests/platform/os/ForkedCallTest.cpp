#include "platform/os/ForkedCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>
#include <csignal>
#include <sched.h>
#include <sys/resource.h>
#include <poll.h>
#include <unistd.h>

using namespace Sorvan::Platform;
using namespace std::chrono_literals;

namespace {

// Burns about this much of the processor.
void Spin(std::chrono::microseconds amount) {
    timespec start{}, now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    do
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    while ((now.tv_sec - start.tv_sec) * 1'000'000 + (now.tv_nsec - start.tv_nsec) / 1000 < amount.count());
}

} // namespace

// The limit is the child's own processor time: a child that mostly waits may take many times the limit
// in wall time and still finish, while one that spins or blocks for ever is stopped.
TEST(ForkedCall, TheLimitCountsTheChildsProcessorTimeNotTheClock) {
    struct Case {
        const char* name;
        std::function<std::string()> work;
        ForkedCallResult result;
        const char* output;
    };
    const Case cases[] = {
        {"answers", [] { return std::string("answer\nwith lines"); }, ForkedCallResult::Ok,
         "answer\nwith lines"},
        {"waits a lot but keeps working",
         [] {
             // About 1.5 s of the clock and 30 ms of processor time.
             for (int i = 0; i < 60; ++i) {
                 usleep(25'000);
                 Spin(500us);
             }
             return std::string("done");
         },
         ForkedCallResult::Ok, "done"},
        {"spins for ever",
         []() -> std::string {
             for (;;)
                 Spin(1ms);
         },
         ForkedCallResult::TimedOut, ""},
        {"blocks for ever",
         []() -> std::string {
             for (;;)
                 pause();
         },
         ForkedCallResult::TimedOut, ""},
        {"blocks for ever beside a thread that ticks over",
         []() -> std::string {
             // As a sanitizer's own thread does in a forked child: a little processor time now and then.
             std::thread([] {
                 for (;;) {
                     usleep(50'000);
                     Spin(20us);
                 }
             }).detach();
             for (;;)
                 pause();
         },
         ForkedCallResult::TimedOut, ""},
        {"is killed",
         []() -> std::string {
             raise(SIGKILL);
             return "never";
         },
         ForkedCallResult::Crashed, ""},
        {"exits early", []() -> std::string { _exit(0); }, ForkedCallResult::Crashed, ""},
        {"throws", []() -> std::string { throw 1; }, ForkedCallResult::Crashed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = "stale";
        EXPECT_EQ(RunForked(c.work, 300ms, &output), c.result);
        EXPECT_EQ(output, c.output);
    }
}

// A child that works a little between waits and is starved of a processor: it runs at the lowest priority
// on a processor that twelve busy threads of ours keep, where its share is about a thousandth, so each of
// its bits of work waits there for its turn longer than the limit allows for a stall. It is slow, not hung:
// its waits for the processor are no stall, and it finishes.
TEST(ForkedCall, AChildStarvedOfTheProcessorIsSlowNotHung) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    ASSERT_LT(cpu, CPU_SETSIZE);
    auto pinTo = [](int where) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(where, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    };
    constexpr int kBusy = 12;
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    std::atomic<bool> allPinned{true};
    std::vector<std::thread> busy;
    for (int i = 0; i < kBusy; ++i)
        busy.emplace_back([&] {
            if (!pinTo(cpu)) allPinned = false;
            ++started;
            while (!stop)
                Spin(1ms);
        });
    while (started < kBusy)
        usleep(1'000);
    std::string output = "stale";
    const ForkedCallResult result = RunForked(
        [&] {
            if (!pinTo(cpu) || setpriority(PRIO_PROCESS, 0, 19) != 0) return std::string("not starved");
            for (int i = 0; i < 2; ++i) {
                usleep(25'000);
                Spin(500us);
            }
            return std::string("done");
        },
        300ms, &output);
    stop = true;
    for (std::thread& t : busy)
        t.join();
    ASSERT_TRUE(allPinned);
    EXPECT_EQ(result, ForkedCallResult::Ok);
    EXPECT_EQ(output, "done");
}

// Started at once and collected later, the child works while the caller does something else; polling
// never waits for it.
TEST(ForkedCall, RunsWhileTheCallerGoesOn) {
    ForkedCall call;
    ASSERT_TRUE(call.Start(
        [] {
            usleep(300'000);
            return std::string("later");
        },
        1s));
    EXPECT_TRUE(call.Started());
    std::string output = "stale";
    const auto polledAt = std::chrono::steady_clock::now();
    EXPECT_EQ(call.Poll(&output), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - polledAt, 250ms);
    EXPECT_EQ(output, "");
    EXPECT_EQ(call.Finish(&output), ForkedCallResult::Ok);
    EXPECT_EQ(output, "later");
    EXPECT_FALSE(call.Started());
    EXPECT_EQ(call.Poll(&output), ForkedCallResult::NotStarted);

    // Polled until it answers, as a main loop does once a frame.
    ASSERT_TRUE(call.Start([] { return std::string("polled"); }, 1s));
    std::optional<ForkedCallResult> result;
    while (!(result = call.Poll(&output)))
        usleep(10'000);
    EXPECT_EQ(*result, ForkedCallResult::Ok);
    EXPECT_EQ(output, "polled");
}

namespace {

// Whether the process is there and not yet reaped (a zombie is still there).
bool Exists(pid_t pid) {
    return kill(pid, 0) == 0;
}

} // namespace

// A child that has sent its whole answer is not waited for to end (taking down a process that loaded a
// large library can take longer than its work), and it is reaped beside the caller once it ends. Here the
// answer comes from the child's own child while the child stays until the test lets it go.
TEST(ForkedCall, AnAnsweredChildIsNotWaitedForToEnd) {
    int release[2];
    ASSERT_EQ(pipe(release), 0);
    ForkedCall call;
    ASSERT_TRUE(call.Start(
        [&] {
            const pid_t stays = getpid();
            if (fork() == 0) return std::to_string(stays);
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != release[0]) close(fd);
            // Without the release the child ends by itself after a while, so a caller that waits for
            // its end still finishes.
            pollfd p{release[0], POLLIN, 0};
            poll(&p, 1, 10'000);
            _exit(0);
            return std::string();
        },
        30s));
    std::string output;
    ASSERT_EQ(call.Finish(&output), ForkedCallResult::Ok);
    const pid_t child = std::stoi(output);
    EXPECT_TRUE(Exists(child)) << "the answered child was waited for";
    close(release[1]);
    close(release[0]);
    // Reaped beside us once it ends: no zombie stays behind.
    for (int i = 0; i < 1000 && Exists(child); ++i)
        usleep(10'000);
    EXPECT_FALSE(Exists(child));
}
