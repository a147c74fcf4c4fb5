#pragma once
// A piece of work run in a forked copy of this process, for work that may crash, hang or load large
// libraries the program itself should not keep: only the bytes the work returns come back.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace Sorvan::Platform {

enum class ForkedCallResult {
    Ok,         // the work returned; its bytes are in the output
    NotStarted, // no pipe or no fork
    Crashed,    // the child died or exited before its whole answer arrived
    TimedOut,   // killed after the time allowed
};

// The time a child is allowed is counted in its own processor time (all its threads), so a machine busy
// with other work makes a child slower but never makes it fail. A child that uses less than a millisecond
// of processor time over as long as the limit (blocked on something that never comes, while a runtime's
// own background thread, a sanitizer's say, ticks over now and then) is taken as hung as well; that time
// counts only while the child neither runs nor waits for a processor, so a starved child is not hung.
//
// The child runs `work` and leaves at once with _exit, running no exit handlers and flushing no streams
// it shares with us. Only async-signal-safe state is certain in the child of a threaded process, so the
// work should touch nothing another thread may hold locked. The child ends with the thread that started it
// (the process killed included): nobody would be left to hold it to its limit.
class ForkedCall {
public:
    ForkedCall() = default;
    ForkedCall(const ForkedCall&) = delete;
    ForkedCall& operator=(const ForkedCall&) = delete;
    // A child still running is killed and reaped.
    ~ForkedCall();

    // Forks and starts `work` in the child, to be allowed `limit`; false (and nothing started) without a
    // pipe or a fork.
    bool Start(const std::function<std::string()>& work, std::chrono::milliseconds limit);
    bool Started() const { return mPid > 0; }
    // Takes what the child has sent so far without waiting: the result once the child has finished or
    // passed its limit, else nothing. NotStarted when Start failed or the result was taken.
    std::optional<ForkedCallResult> Poll(std::string* output);
    // Waits for the result: the whole answer, or the child's end. A child that has sent its whole answer
    // is not waited for to end; it is reaped beside the caller.
    ForkedCallResult Finish(std::string* output);

private:
    // Reads what arrived within `wait` and checks the limit; true once the child is done with.
    bool Step(std::chrono::milliseconds wait);
    ForkedCallResult Conclude(std::string* output);

    pid_t mPid = -1;
    int mFd = -1;
    std::chrono::milliseconds mLimit{0};
    std::chrono::nanoseconds mUsed{0};
    std::chrono::nanoseconds mUsedAtProgress{0}; // mUsed when progress was last seen
    std::chrono::nanoseconds mStalled{0};        // since then, neither running nor ready to run
    std::chrono::nanoseconds mQueued{0};         // the child's waits for a processor so far
    std::chrono::steady_clock::time_point mLastStep;
    bool mTimedOut = false;
    std::string mBytes;
};

// Start and Finish in one.
ForkedCallResult RunForked(const std::function<std::string()>& work, std::chrono::milliseconds limit,
                           std::string* output);

} // namespace Sorvan::Platform
