#include "framework/display/RTPool.h"

#include "framework/core/FormatString.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/DDImage.h"
#include "platform/d3d/D3DResource.h"

namespace Sorvan {

namespace {

// Every pooled image is a render target of the device.
constexpr int kRenderTargetFlag = 0x10;

RTPool* ApplicationPool() {
    DDInterface* display = DDInterface::Current();
    return display && display->mApp ? display->mApp->GetRTPool() : nullptr;
}

} // namespace

RTPool::~RTPool() {
    for (RTPoolEntry& e : mEntries) {
        // A holder that outlives the pool must not reach back into it.
        if (e.mOwner) {
            e.mOwner->mImage = nullptr;
            e.mOwner->mSurface = nullptr;
            e.mOwner->mIndex = 0;
            e.mOwner->mPool = nullptr;
        }
        delete e.mImage;
        if (e.mSurface) e.mSurface->Release();
    }
}

RTPoolEntry* RTPool::HeldEntry(const RTPoolRef& ref) {
    if (ref.mPool != this || ref.mIndex < 1 || static_cast<size_t>(ref.mIndex) > mEntries.size())
        return nullptr;
    RTPoolEntry& e = mEntries[static_cast<size_t>(ref.mIndex) - 1];
    return e.mOwner == &ref ? &e : nullptr;
}

void RTPool::Claim(RTPoolRef& ref, int width, int height, int flags, const char* ownerName) {
    size_t index = 0;
    while (index < mEntries.size()) {
        const RTPoolEntry& e = mEntries[index];
        if (!e.mOwner && e.mImage->mWidth == width && e.mImage->mHeight == height &&
            e.mImage->mFlags == static_cast<uint32_t>(flags))
            break;
        ++index;
    }
    if (index == mEntries.size()) {
        RTPoolEntry e;
        e.mImage = DDImage::DDImageForDisplay(GetImageDisplayHost());
        e.mImage->mFlags |= static_cast<uint32_t>(flags);
        e.mImage->Create(width, height);
        e.mImage->SetTransparencyFlags(false, false);
        e.mImage->PrepareTexture();
        mEntries.push_back(e);
    }
    RTPoolEntry& e = mEntries[index];
    ref.mImage = e.mImage;
    ref.mSurface = e.mSurface;
    ref.mIndex = static_cast<int32_t>(index + 1);
    ref.mPool = this;
    e.mOwner = &ref;
    e.mOwnerName = ownerName ? ownerName : "NULL";
}

void RTPool::StoreSurface(RTPoolRef& ref) {
    RTPoolEntry* e = HeldEntry(ref);
    if (!e || e->mSurface == ref.mSurface) return;
    if (e->mSurface) e->mSurface->Release();
    e->mSurface = ref.mSurface;
    if (e->mSurface) e->mSurface->AddRef();
}

void RTPool::Unclaim(RTPoolRef& ref) {
    if (RTPoolEntry* e = HeldEntry(ref)) {
        e->mOwner = nullptr;
        e->mOwnerName.clear();
    }
    ref.mImage = nullptr;
    ref.mSurface = nullptr;
    ref.mIndex = 0;
    ref.mPool = nullptr;
}

void RTPool::ForgetSurfaces() {
    for (RTPoolEntry& e : mEntries) {
        if (e.mSurface) e.mSurface->Release();
        e.mSurface = nullptr;
        if (e.mOwner) e.mOwner->mSurface = nullptr;
    }
}

std::string RTPool::GetStatsText(int screenWidth, int screenHeight) const {
    int full = 0, half = 0, quarter = 0, other = 0, locked = 0;
    for (const RTPoolEntry& e : mEntries) {
        int w = e.mImage->mWidth, h = e.mImage->mHeight;
        if (w == screenWidth && h == screenHeight)
            ++full;
        else if (w == screenWidth / 2 && h == screenHeight / 2)
            ++half;
        else if (w == screenWidth / 4 && h == screenHeight / 4)
            ++quarter;
        else
            ++other;
        if (e.mOwner) ++locked;
    }
    return FormatString("Total:%d (%d Full, %d Half, %d Quarter, %d Other); Locked:%d",
                        static_cast<int>(mEntries.size()), full, half, quarter, other, locked);
}

DDImage* RTPoolRef::Acquire(int flags, int width, int height, const char* ownerName) {
    Release();
    RTPool* pool = ApplicationPool();
    // A size no image can have gives nothing rather than a broken entry.
    if (!pool || width <= 0 || height <= 0) return nullptr;
    pool->Claim(*this, width, height, flags | kRenderTargetFlag, ownerName);
    return mImage;
}

DDImage* RTPoolRef::AcquireScreenCopy(const char* ownerName) {
    DDInterface* display = DDInterface::Current();
    DDImage* screen = display ? display->GetScreenImage() : nullptr;
    if (!screen || !Acquire(0, screen->mWidth, screen->mHeight, ownerName)) return nullptr;
    // With a 3-D device the screen's picture moves to the pooled image and the screen draws on in the
    // entry's surface (made on first use); the 2-D display has none, so the pooled image keeps what was last
    // drawn into it.
    if (display->Is3DMode()) {
        D3DResource* surface = mSurface; // the entry's; the display takes this reference over
        if (surface) surface->AddRef();
        if (!display->mD3DInterface->SwapScreenTarget(&mImage, &surface)) {
            if (surface) surface->Release();
            return mImage;
        }
        mSurface = surface; // the screen's former target, with the display's reference
        mPool->StoreSurface(*this);
        if (surface) surface->Release();
        return mImage;
    }
    mPool->StoreSurface(*this);
    return mImage;
}

bool RTPoolRef::Release() {
    if (mIndex == 0 || !mPool) return false;
    mPool->Unclaim(*this);
    return true;
}

} // namespace Sorvan
