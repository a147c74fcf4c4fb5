#pragma once
#include <cstdint>

namespace Sorvan {

// Millisecond clock and sleep used by the whole program. Tests install their
// own source so that frame timing runs on a clock they control.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint32_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// The real source: a monotonic clock counted from the first call.
ClockSource& SystemClockSource();

// Replaces the active source (null restores the system clock); returns the previous one.
ClockSource* SetClockSource(ClockSource* source);

// User CPU time of the calling thread in seconds: how much work a thread did, whatever the load.
double ThreadUserSeconds();

uint32_t timeGetTime();
uint32_t GetTickCount();
void Sleep(uint32_t ms);

// Timer-resolution requests have no effect here.
inline void timeBeginPeriod(uint32_t) {}
inline void timeEndPeriod(uint32_t) {}

} // namespace Sorvan
