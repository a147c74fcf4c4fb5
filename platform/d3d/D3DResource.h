#pragma once
#include "platform/ddraw/DDrawTypes.h"

#include <atomic>
#include <cstdint>

namespace Sorvan {

// Results of the device calls, as the 3-D code checks them.
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The kinds of device resource the display handles, numbered as the device numbers them.
enum D3DResourceType : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
};

// A surface or texture owned by a 3-D device: reference-counted, it goes away with its last Release.
// A device backend derives from it to attach its own storage; the framework only passes it around.
class D3DResource {
public:
    D3DResource(D3DResourceType type, int width, int height) : mType(type), mWidth(width), mHeight(height) {}
    D3DResource(const D3DResource&) = delete;
    D3DResource& operator=(const D3DResource&) = delete;

    uint32_t AddRef() { return ++mRefs; }
    // The count left; at zero the resource is deleted.
    uint32_t Release();

    D3DResourceType GetType() const { return mType; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

protected:
    virtual ~D3DResource() = default;

private:
    std::atomic<uint32_t> mRefs{1};
    D3DResourceType mType;
    int mWidth, mHeight;
};

} // namespace Sorvan
