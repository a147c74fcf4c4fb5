#pragma once
#include "framework/anim/PointD.h"
#include "framework/graphics/Transform.h"

#include <cstdint>
#include <vector>

namespace Sorvan {

struct PIParticleType;
struct PIEmitterType;
struct PIParticle;

// Emission bookkeeping of one particle type (or extra emitter type) of an emitter or emitter particle.
struct PIEmissionState {
    float accumulator = 0;
    float numberVariation = 0;
    int32_t emitted = 0;
    int32_t updates = 0;
};

// A doubly linked list of pooled particles, head to tail in update and drawing order.
struct PIParticleGroup {
    PIParticle* head = nullptr;
    PIParticle* tail = nullptr;
    int count = 0;
    bool holdsEmitters = false;
    bool belongsToParticle = false;

    void PushFront(PIParticle* p);
    void PushBack(PIParticle* p);
    void Unlink(PIParticle* p);
};

struct PIParticle {
    PIParticle* prev = nullptr;
    PIParticle* next = nullptr;
    const PIParticleType* particleType = nullptr; // none for an emitter particle
    const PIEmitterType* emitterType = nullptr;
    int32_t index = 0;
    PIParticle* parent = nullptr;
    PointD position;
    PointD offset;
    PointD origin;
    PointD currentOrigin;
    PointD velocity;
    float rotation = 0;
    float lifeVariation = 0, sizeVariation = 0, sizeYVariation = 0, velocityVariation = 0,
          weightVariation = 0, spinVariation = 0, motionRandVariation = 0, bounceVariation = 0,
          zoomVariation = 0;
    float zoom = 1;
    float sizeX = 1, sizeY = 1;
    float colorPosition = 0;
    float birthAngle = 0;
    int32_t firstFrame = 0;
    Transform transform;
    float areaScale = 1;
    int32_t frame = 0;
    float deflectorFactor = 0;
    float age = 0, life = 0;
    float lifeFraction = 0;
    bool drawn = false;
    uint32_t imageColor = 0xFFFFFFFF;
};

// A particle that emits particles of its own.
struct PIEmitterParticle : PIParticle {
    std::vector<PIEmissionState> states;
    PIParticleGroup particles;
    PIEmitterParticle() { particles.belongsToParticle = true; }
};

// Fixed-size slots from 32,768-byte blocks; the free slots are a stack of slot indexes. Grows by one
// block when empty and never shrinks until destroyed.
class PIParticlePool {
public:
    static constexpr int kBlockBytes = 32768;

    explicit PIParticlePool(bool emitterParticles);
    ~PIParticlePool() { Destroy(); }
    PIParticlePool(const PIParticlePool&) = delete;
    PIParticlePool& operator=(const PIParticlePool&) = delete;

    PIParticle* Alloc();
    void Free(PIParticle* particle);
    void Grow();
    void Destroy();

    int PerBlock() const { return mPerBlock; }
    int SlotSize() const { return mSlotSize; }
    int BlockCount() const { return mBlockCount; }
    int FreeCount() const { return mFreeCount; }
    int LiveCount() const { return mBlockCount * mPerBlock - mFreeCount; }
    // Slot index of a particle of this pool, -1 for any other address.
    int SlotIndexOf(const PIParticle* particle) const;

private:
    int mBlockCount = 0;
    int mFreeCount = 0;
    std::vector<uint8_t*> mBlocks;
    std::vector<int*> mFreeLists;
    int mSlotSize;
    int mPerBlock;
    bool mEmitterParticles;
};

} // namespace Sorvan
