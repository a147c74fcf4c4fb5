#include "novaloft/CircularBuffer.h"

#include <cstring>

namespace DiffArchive {

BlockPool& BlockPool::Global() {
    static BlockPool* pool = [] {
        static BlockPool instance;
        instance.InitBlockPool();
        return &instance;
    }();
    return *pool;
}

namespace {
// The pool is filled when the library is loaded; the instance's destructor empties it at unload.
[[maybe_unused]] const bool kPoolFilledAtLoad = (BlockPool::Global(), true);
} // namespace

void BlockPool::InitBlockPool() {
    std::lock_guard<std::mutex> hold(mLock);
    mActive = true;
    for (int i = 0; i < 256; ++i)
        mFree.push_back(std::make_unique<Block>(1024, 0));
}

void BlockPool::DestroyBlockPool() {
    std::lock_guard<std::mutex> hold(mLock);
    mActive = false;
    mFree.clear();
}

bool BlockPool::IsActive() {
    std::lock_guard<std::mutex> hold(mLock);
    return mActive;
}

std::unique_ptr<Block> BlockPool::AcquireBlock(size_t n) {
    {
        std::lock_guard<std::mutex> hold(mLock);
        for (auto it = mFree.begin(); it != mFree.end(); ++it)
            if ((*it)->size() >= n) {
                std::unique_ptr<Block> block = std::move(*it);
                mFree.erase(it);
                return block;
            }
    }
    return std::make_unique<Block>(n);
}

void BlockPool::GiveBack(std::unique_ptr<Block> block) {
    std::lock_guard<std::mutex> hold(mLock);
    if (mActive && block) mFree.push_back(std::move(block));
}

size_t BlockPool::FreeCount() {
    std::lock_guard<std::mutex> hold(mLock);
    return mFree.size();
}

CircularBuffer::CircularBuffer(BlockPool& pool) : mPool(pool) {
    mBlock = mPool.IsActive() ? mPool.AcquireBlock(1024) : std::make_unique<Block>(1024, 0);
}

CircularBuffer::~CircularBuffer() {
    mPool.GiveBack(std::move(mBlock));
}

size_t CircularBuffer::Queued() const {
    size_t size = mBlock->size();
    return (size + mWrite - mRead) % size;
}

// A block of at least the current size: from the pool while it is active.
std::unique_ptr<Block> CircularBuffer::FreshBlock() const {
    return mPool.IsActive() ? mPool.AcquireBlock(mBlock->size()) : std::make_unique<Block>(mBlock->size());
}

// The queued bytes, in queue order, to the start of fresh, which becomes the block.
void CircularBuffer::MoveInto(std::unique_ptr<Block> fresh) {
    size_t queued = Queued();
    Read(fresh->data(), queued);
    mPool.GiveBack(std::move(mBlock));
    mBlock = std::move(fresh);
    mRead = 0;
    mWrite = queued;
}

void CircularBuffer::Linearize() {
    if (mRead != 0) MoveInto(FreshBlock());
}

// Linearize, then the block grows to twice its size and the incoming bytes, plus one.
void CircularBuffer::Grow(size_t n) {
    Linearize();
    mBlock->resize(2 * (mBlock->size() + n) + 1);
}

void CircularBuffer::Write(const void* source, size_t n) {
    if (n == 0) return;
    if (n + Queued() >= mBlock->size()) Grow(n);
    size_t size = mBlock->size();
    const uint8_t* p = static_cast<const uint8_t*>(source);
    size_t first = n < size - mWrite ? n : size - mWrite;
    std::memcpy(mBlock->data() + mWrite, p, first);
    std::memcpy(mBlock->data(), p + first, n - first);
    mWrite = (mWrite + n) % size;
}

void CircularBuffer::Read(void* destination, size_t n) const {
    if (n == 0) return;
    size_t size = mBlock->size();
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t first = n < size - mRead ? n : size - mRead;
    std::memcpy(out, mBlock->data() + mRead, first);
    std::memcpy(out + first, mBlock->data(), n - first);
}

void CircularBuffer::ReadAppend(std::vector<uint8_t>& out, size_t n) const {
    size_t size = mBlock->size();
    size_t first = n < size - mRead ? n : size - mRead;
    out.insert(out.end(), mBlock->begin() + long(mRead), mBlock->begin() + long(mRead + first));
    out.insert(out.end(), mBlock->begin(), mBlock->begin() + long(n - first));
}

std::pair<const uint8_t*, size_t> CircularBuffer::Front() const {
    size_t end = mWrite >= mRead ? mWrite : mBlock->size();
    return {mBlock->data() + mRead, end - mRead};
}

void CircularBuffer::Consume(size_t n) {
    mRead = (mRead + n) % mBlock->size();
}

} // namespace DiffArchive
