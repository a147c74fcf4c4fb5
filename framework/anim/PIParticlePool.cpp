#include "framework/anim/PIParticle.h"

#include <cstddef>
#include <new>

namespace Sorvan {

void PIParticleGroup::PushFront(PIParticle* p) {
    p->prev = nullptr;
    p->next = head;
    if (head)
        head->prev = p;
    else
        tail = p;
    head = p;
    ++count;
}

void PIParticleGroup::PushBack(PIParticle* p) {
    p->next = nullptr;
    p->prev = tail;
    if (tail)
        tail->next = p;
    else
        head = p;
    tail = p;
    ++count;
}

void PIParticleGroup::Unlink(PIParticle* p) {
    if (p->prev)
        p->prev->next = p->next;
    else
        head = p->next;
    if (p->next)
        p->next->prev = p->prev;
    else
        tail = p->prev;
    p->prev = p->next = nullptr;
    --count;
}

PIParticlePool::PIParticlePool(bool emitterParticles)
    : mSlotSize(static_cast<int>(emitterParticles ? sizeof(PIEmitterParticle) : sizeof(PIParticle))),
      mPerBlock(kBlockBytes / mSlotSize), mEmitterParticles(emitterParticles) {
    static_assert(alignof(PIEmitterParticle) <= alignof(std::max_align_t));
    // Slots must stay aligned inside a block.
    static_assert(sizeof(PIParticle) % alignof(PIParticle) == 0);
}

void PIParticlePool::Grow() {
    int b = mBlockCount;
    mFreeCount += mPerBlock;
    mBlockCount = b + 1;
    mBlocks.push_back(static_cast<uint8_t*>(::operator new(kBlockBytes)));
    mFreeLists.push_back(new int[static_cast<size_t>(mPerBlock)]);
    // The stack was empty: its first perBlock positions (in freeLists[0]) get the new slots in order.
    for (int k = 0; k < mPerBlock; ++k)
        mFreeLists[0][k] = b * mPerBlock + k;
}

PIParticle* PIParticlePool::Alloc() {
    if (mFreeCount == 0) Grow();
    --mFreeCount;
    int index = mFreeLists[mFreeCount / mPerBlock][mFreeCount % mPerBlock];
    uint8_t* at = mBlocks[index / mPerBlock] + static_cast<size_t>(index % mPerBlock) * mSlotSize;
    if (mEmitterParticles) return new (at) PIEmitterParticle();
    return new (at) PIParticle();
}

int PIParticlePool::SlotIndexOf(const PIParticle* particle) const {
    const uint8_t* a = reinterpret_cast<const uint8_t*>(particle);
    for (int i = mBlockCount - 1; i >= 0; --i) {
        const uint8_t* block = mBlocks[i];
        if (a >= block && a < block + kBlockBytes)
            return i * mPerBlock + static_cast<int>((a - block) / mSlotSize);
    }
    return -1;
}

void PIParticlePool::Free(PIParticle* particle) {
    int index = SlotIndexOf(particle);
    if (index < 0) return;
    if (mEmitterParticles)
        static_cast<PIEmitterParticle*>(particle)->~PIEmitterParticle();
    else
        particle->~PIParticle();
    mFreeLists[mFreeCount / mPerBlock][mFreeCount % mPerBlock] = index;
    ++mFreeCount;
}

void PIParticlePool::Destroy() {
    for (uint8_t* block : mBlocks)
        ::operator delete(block);
    for (int* list : mFreeLists)
        delete[] list;
    mBlocks.clear();
    mFreeLists.clear();
    mBlockCount = 0;
    mFreeCount = 0;
}

} // namespace Sorvan
