#pragma once
// The byte queue an archive body is inflated into, with blocks drawn from a
// process-wide pool so that repeated loads reuse memory.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace DiffArchive {

// A block's bytes, zero where nothing was written.
using Block = std::vector<uint8_t>;

class BlockPool {
public:
    BlockPool() = default;
    ~BlockPool() { DestroyBlockPool(); }
    // The pool the library fills when it is loaded and empties when unloaded.
    static BlockPool& Global();

    void InitBlockPool();
    void DestroyBlockPool();
    bool IsActive();
    // The first pooled block of at least n bytes, or a new one of n zero bytes.
    std::unique_ptr<Block> AcquireBlock(size_t n);
    // Back into the pool while it is active; freed otherwise.
    void GiveBack(std::unique_ptr<Block> block);
    size_t FreeCount();

private:
    std::mutex mLock; // apply workers load archives at the same time
    bool mActive = false;
    std::list<std::unique_ptr<Block>> mFree;
};

class CircularBuffer {
public:
    explicit CircularBuffer(BlockPool& pool = BlockPool::Global());
    CircularBuffer(const CircularBuffer&) = delete;
    CircularBuffer& operator=(const CircularBuffer&) = delete;
    virtual ~CircularBuffer();

    void Write(const void* source, size_t n);
    // Copies n queued bytes without removing them; the caller makes sure they
    // are there and then calls Consume.
    void Read(void* destination, size_t n) const;
    // Appends n queued bytes to out without removing them.
    void ReadAppend(std::vector<uint8_t>& out, size_t n) const;
    // The queued bytes that follow the read position without wrapping: where and how many.
    std::pair<const uint8_t*, size_t> Front() const;
    void Consume(size_t n);
    void Linearize();
    size_t Queued() const;
    size_t BlockSize() const { return mBlock->size(); }

private:
    std::unique_ptr<Block> FreshBlock() const;
    void MoveInto(std::unique_ptr<Block> fresh);
    void Grow(size_t n);

    BlockPool& mPool;
    std::unique_ptr<Block> mBlock;
    size_t mRead = 0;
    size_t mWrite = 0;
};

} // namespace DiffArchive
