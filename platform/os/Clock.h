#pragma once
#include <cstdint>

namespace Sorvan::Platform {

// Millisecond clock and sleep used by the whole program. Tests install a host
// of their own so that frame timing runs on a clock they control.
class ClockHost {
public:
    virtual ~ClockHost() = default;
    virtual uint32_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// Installs the clock (null restores the system's monotonic clock, counted from the first call).
void SetClockHost(ClockHost* host);
// The installed clock; null while the system clock runs.
ClockHost* GetClockHost();

// User CPU time of the calling thread in seconds: how much work a thread did, whatever the load.
double ThreadUserSeconds();

} // namespace Sorvan::Platform

namespace Sorvan {

uint32_t timeGetTime();
uint32_t GetTickCount();
void Sleep(uint32_t ms);

// Timer-resolution requests have no effect here.
inline void timeBeginPeriod(uint32_t) {}
inline void timeEndPeriod(uint32_t) {}

} // namespace Sorvan
