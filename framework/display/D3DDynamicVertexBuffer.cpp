#include "framework/display/D3DDynamicVertexBuffer.h"

#include "framework/display/D3DInterface.h"

#include <cstring>

namespace Sorvan {

bool D3DDynamicVertexBuffer::Create(D3DInterface* device) {
    Release();
    if (mCapacity == 0) return true;
    device->Flush(D3DInterface::FLUSH_EVICT);
    HRESULT hr =
        device->CreateVertexBuffer(mCapacity * 32, true, D3DFVF_SCREENVERTEX, D3DPOOL_DEFAULT, &mBuffer);
    return !CheckD3DResult("D3DDynamicVertexBuffer CreateVertexBuffer", hr);
}

void D3DDynamicVertexBuffer::Release() {
    if (mBuffer) mBuffer->Release();
    mBuffer = nullptr;
    mPosition = 0;
}

int D3DDynamicVertexBuffer::Write(D3DInterface* device, uint32_t count, const void* vertices) {
    uint32_t flags = D3DLOCK_NOOVERWRITE;
    if (mPosition + count > mCapacity) {
        mPosition = 0;
        flags = D3DLOCK_DISCARD;
    }
    void* data = nullptr;
    HRESULT hr = device->LockVertexBuffer(mBuffer, mPosition * 32, count * 32, &data, flags);
    if (CheckD3DResult("D3DDynamicVertexBuffer::Write Lock", hr) || !data) return -1;
    std::memcpy(data, vertices, static_cast<size_t>(count) * 32);
    device->UnlockVertexBuffer(mBuffer);
    uint32_t start = mPosition;
    mPosition += count;
    return static_cast<int>(start);
}

void D3DDynamicVertexBuffer::Bind(D3DInterface* device) {
    device->SetStreamSource(0, mBuffer, 32);
}

} // namespace Sorvan
