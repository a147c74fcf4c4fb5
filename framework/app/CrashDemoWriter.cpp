// Runs inside the crash handler: no allocation, no locks, no library calls.
#include "framework/app/CrashDemoWriter.h"

#include "framework/app/SorvanAppBase.h"

namespace Sorvan {

namespace {

// Appends bits lowest first, as the demo stream's Buffer writes them.
class BitTail {
public:
    BitTail(uint8_t* out, size_t capacity) : mOut(out), mCapacity(capacity) {}
    // Continues a partly filled last byte of the stream.
    void Continue(uint8_t partial, int usedBits) {
        if (mCapacity == 0) return;
        mOut[0] = static_cast<uint8_t>(partial & ((1u << usedBits) - 1));
        mBits = static_cast<size_t>(usedBits);
    }
    bool Put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            size_t byte = mBits / 8;
            if (byte >= mCapacity) return false;
            if (mBits % 8 == 0) mOut[byte] = 0;
            if ((value >> i) & 1) mOut[byte] = static_cast<uint8_t>(mOut[byte] | (1u << (mBits % 8)));
            ++mBits;
        }
        return true;
    }
    size_t Bytes() const { return (mBits + 7) / 8; }

private:
    uint8_t* mOut;
    size_t mCapacity;
    size_t mBits = 0;
};

constexpr int kFillerRecord = 31;

} // namespace

bool CrashDemoWriter::DescribeCrashDemo(Platform::CrashDemoView& view) {
    const SorvanAppBase* app = mApp;
    if (!app || !app->mRecordingDemo) return false;
    int64_t bits = app->mDemoBuffer.GetWriteBitPos();
    const uint8_t* data = app->mDemoBuffer.GetDataPtr();
    if (bits < 0 || (bits > 0 && !data)) return false;
    size_t whole = static_cast<size_t>(bits / 8);
    view.length = static_cast<uint32_t>(app->mUpdateCount);
    view.stream = data;
    view.streamBytes = whole;
    BitTail tail(view.tail, view.tailCapacity);
    if (bits % 8 != 0) tail.Continue(data[whole], static_cast<int>(bits % 8));
    // The delta to this update (in steps of at most 15 with filler records), then the end record.
    int next = app->mDemoNextRecordUpdate;
    bool ok = true;
    while (ok && app->mUpdateCount - next > 15) {
        ok = tail.Put(15, 4) && tail.Put(0, 1) && tail.Put(kFillerRecord, 5);
        next += 15;
    }
    ok = ok && tail.Put(static_cast<uint32_t>(app->mUpdateCount - next), 4) && tail.Put(0, 1) &&
         tail.Put(kFillerRecord, 5);
    view.tailBytes = tail.Bytes();
    return ok;
}

} // namespace Sorvan
