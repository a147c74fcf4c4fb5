#pragma once
#include "platform/os/Clock.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Sorvan::Test {

// A clock the test moves by hand. Sleep on the thread that installed it moves
// the clock by the time asked; other threads sleep briefly in real time so
// that they cannot move the test's time.
class FakeClock : public Platform::ClockHost {
public:
    explicit FakeClock(uint32_t start = 100000);
    ~FakeClock() override;

    uint32_t NowMs() override { return mNow.load(); }
    void SleepMs(uint32_t ms) override;

    void Advance(uint32_t ms) { mNow += ms; }
    void Set(uint32_t ms) { mNow = ms; }

    // Sleeps made on the owning thread, in order.
    std::vector<uint32_t> Sleeps();
    void ClearSleeps();

private:
    std::atomic<uint32_t> mNow;
    std::thread::id mOwner;
    Platform::ClockHost* mPrevious;
    std::mutex mMutex;
    std::vector<uint32_t> mSleeps;
};

} // namespace Sorvan::Test
