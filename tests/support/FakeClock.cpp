#include "tests/support/FakeClock.h"

#include <chrono>

namespace Sorvan::Test {

FakeClock::FakeClock(uint32_t start) : mNow(start), mOwner(std::this_thread::get_id()) {
    mPrevious = Platform::GetClockHost();
    Platform::SetClockHost(this);
}

FakeClock::~FakeClock() {
    Platform::SetClockHost(mPrevious);
}

void FakeClock::SleepMs(uint32_t ms) {
    if (std::this_thread::get_id() == mOwner) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mSleeps.push_back(ms);
        }
        mNow += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<uint32_t> FakeClock::Sleeps() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSleeps;
}

void FakeClock::ClearSleeps() {
    std::lock_guard<std::mutex> lock(mMutex);
    mSleeps.clear();
}

} // namespace Sorvan::Test
