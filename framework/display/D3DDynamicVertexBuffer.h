#pragma once
#include "platform/d3d/D3DResource.h"

#include <cstdint>

namespace Sorvan {

class D3DInterface;

// One device vertex buffer that 2-D batches are written into one after another; when a batch does not fit
// behind the last one the buffer is discarded and writing starts again at its front.
class D3DDynamicVertexBuffer {
public:
    static constexpr uint32_t kCapacity = 1024; // screen vertices of 32 bytes
    virtual ~D3DDynamicVertexBuffer() { Release(); }

    bool Create(D3DInterface* device);
    void Release();
    // The index of the first vertex written, or -1 when the buffer could not be locked.
    int Write(D3DInterface* device, uint32_t count, const void* vertices);
    void Bind(D3DInterface* device);
    uint32_t Capacity() const { return mCapacity; }

    D3DVertexBuffer* mBuffer = nullptr;
    uint32_t mPosition = 0;
    uint32_t mCapacity = kCapacity;
};

} // namespace Sorvan
