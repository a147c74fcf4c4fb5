#include "platform/os/Clock.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace Sorvan::Platform {

namespace {

class SteadyClock : public ClockHost {
public:
    SteadyClock() : mStart(std::chrono::steady_clock::now()) {}
    uint32_t NowMs() override {
        auto d = std::chrono::steady_clock::now() - mStart;
        // Start above zero: a stamp of 0 means "not started" to several callers.
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() + 1000);
    }
    void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    std::chrono::steady_clock::time_point mStart;
};

std::atomic<ClockHost*> gClockHost{nullptr};

ClockHost& SystemClock() {
    static SteadyClock clock;
    return clock;
}

ClockHost& ActiveClock() {
    ClockHost* host = gClockHost.load();
    return host ? *host : SystemClock();
}

} // namespace

void SetClockHost(ClockHost* host) {
    // The system clock counts from the first time the clock is read or replaced.
    SystemClock();
    gClockHost.store(host);
}

ClockHost* GetClockHost() {
    return gClockHost.load();
}

double ThreadUserSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
}

} // namespace Sorvan::Platform

namespace Sorvan {

uint32_t timeGetTime() {
    return Platform::ActiveClock().NowMs();
}
uint32_t GetTickCount() {
    return Platform::ActiveClock().NowMs();
}
void Sleep(uint32_t ms) {
    Platform::ActiveClock().SleepMs(ms);
}

} // namespace Sorvan
