#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Sorvan::Testing {

// A point where a thread under test stops until the test lets it go: Arrive() marks the arrival and waits
// for Open(); the test waits for the arrival. Once open it stays open.
class Gate {
public:
    void Arrive() {
        std::unique_lock<std::mutex> lock(mMutex);
        mArrived = true;
        mChanged.notify_all();
        mChanged.wait(lock, [&] { return mOpen; });
    }
    // False when nobody arrived within the limit.
    bool WaitUntilArrived(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, limit, [&] { return mArrived; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mArrived = false, mOpen = false;
};

} // namespace Sorvan::Testing
