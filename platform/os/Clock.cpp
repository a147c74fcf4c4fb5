#include "platform/os/Clock.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace Sorvan {

namespace {

class SteadyClock : public ClockSource {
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

std::atomic<ClockSource*> gSource{nullptr};

} // namespace

ClockSource& SystemClockSource() {
    static SteadyClock clock;
    return clock;
}

ClockSource* SetClockSource(ClockSource* source) {
    ClockSource* old = gSource.exchange(source);
    return old ? old : &SystemClockSource();
}

static ClockSource& Active() {
    ClockSource* s = gSource.load();
    return s ? *s : SystemClockSource();
}

uint32_t timeGetTime() {
    return Active().NowMs();
}
uint32_t GetTickCount() {
    return Active().NowMs();
}
void Sleep(uint32_t ms) {
    Active().SleepMs(ms);
}

double ThreadUserSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
}

} // namespace Sorvan
