#pragma once
#include "framework/core/Profiler.h"

#include <atomic>
#include <cstdint>

namespace Sorvan::Test {

// A tick clock the test moves by hand (nanoseconds, as the real one counts), installed for the object's
// lifetime.
class FakeTicks : public TickSource {
public:
    explicit FakeTicks(int64_t start = 1000000000) : mNow(start) { mPrevious = SetTickSource(this); }
    ~FakeTicks() override { SetTickSource(mPrevious); }
    FakeTicks(const FakeTicks&) = delete;
    FakeTicks& operator=(const FakeTicks&) = delete;

    int64_t Now() override { return mNow.load(); }
    void AdvanceMs(double ms) { mNow += static_cast<int64_t>(ms * 1000000.0); }
    void AdvanceNs(int64_t ns) { mNow += ns; }

private:
    std::atomic<int64_t> mNow;
    TickSource* mPrevious;
};

} // namespace Sorvan::Test
