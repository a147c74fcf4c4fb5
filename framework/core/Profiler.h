#pragma once
// The development profiler and the high-resolution timers. Every component marks its costly work with
// ProfilerBegin/ProfilerEnd (or a ProfilerScope); while the profiler is off a mark costs one load of a
// flag. Sections are recorded from the thread that started the profiler only: its tables have no lock,
// so marks made on other threads are ignored.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

// Where ticks come from: CLOCK_MONOTONIC_RAW in nanoseconds, unless a test installs its own source.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual int64_t Now() = 0;
};
// Null restores the system clock; returns the previous source (null for the system clock).
TickSource* SetTickSource(TickSource* source);
int64_t ReadTicks();

// The tick rate of ReadTicks (10^9 a second), which the profiler's times are divided by.
int64_t GetCpuTicksPerSecond();
// The rate of the interval timer's counter: the same clock.
int64_t GetPerformanceFrequency();

namespace ProfilerDetail {
extern std::atomic<bool> gActive;
void Begin(const char* sectionName);
void End(const char* sectionName);
void EndInnermost();
} // namespace ProfilerDetail

inline void ProfilerBegin(const char* sectionName) {
    if (ProfilerDetail::gActive.load(std::memory_order_relaxed)) ProfilerDetail::Begin(sectionName);
}
// Ends the innermost open section of the calling thread; nothing when none is open.
inline void ProfilerEnd() {
    if (ProfilerDetail::gActive.load(std::memory_order_relaxed)) ProfilerDetail::EndInnermost();
}
// Ends a section by name; an end while no section is open is ignored.
inline void ProfilerEnd(const char* sectionName) {
    if (ProfilerDetail::gActive.load(std::memory_order_relaxed)) ProfilerDetail::End(sectionName);
}

// Starts a run on the calling thread; with a dump, the run's sections are also kept per frame for the
// outside viewer.
void ProfilerStart(bool withDump);
// Ends the run: the report, and with a dump the dump file handed to the viewer.
void ProfilerStop();
std::string ProfilerGetReport();
bool ProfilerIsActive();
bool ProfilerHasDump();
// The end of a frame for the dump (the application calls it at the start of every redraw).
void ProfilerMarkFrame();
// The bytes of the last dump the profiler made, whether or not its file could be written.
std::vector<uint8_t> ProfilerLastDump();
// The path of the last dump file written; empty when none was.
std::string ProfilerLastDumpPath();

// Marks a section for the life of a scope.
class ProfilerScope {
public:
    explicit ProfilerScope(const char* sectionName) { ProfilerBegin(sectionName); }
    ~ProfilerScope() { ProfilerEnd(); }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;
};
using ProfileSectionScope = ProfilerScope;

// An interval timer in milliseconds over the tick clock.
class HighResTimer {
public:
    void Start();
    // Takes the time since Start; the timer keeps running.
    void Stop();
    // The time so far (current while running).
    double GetDuration();

    int64_t mStart = 0;
    double mElapsed = 0;
    bool mRunning = false;
};

// The frame-rate display's process-wide timer.
HighResTimer& FrameRateTimer();
// Stops it when it runs, and marks it stopped.
void StopFrameRateTimer();

} // namespace Sorvan
