#include "framework/graphics/Image.h"

#include "framework/core/StringUtil.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RenderDevice3D.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Sorvan {

void AnimInfo::SetPerFrameDelay(int value, int index) {
    if (index < 0) return;
    if (static_cast<int>(mPerFrameDelay.size()) < index + 1) mPerFrameDelay.resize(index + 1, 0);
    mPerFrameDelay[index] = value;
}

void AnimInfo::Compute(int celCount, int beginDelay, int endDelay) {
    mNumCels = celCount > 0 ? celCount : 1;
    if (mFrameDelay <= 0) mFrameDelay = 1;
    if (mAnimType == ANIM_PINGPONG && mNumCels > 1) {
        mFrameMap.assign(2 * mNumCels - 2, 0);
        int k = 0;
        for (int i = 0; i < mNumCels; ++i)
            mFrameMap[k++] = i;
        for (int i = mNumCels - 2; i >= 1; --i)
            mFrameMap[k++] = i;
    }
    if (!mFrameMap.empty()) mNumCels = static_cast<int>(mFrameMap.size());
    if (beginDelay > 0) SetPerFrameDelay(beginDelay, 0);
    if (endDelay > 0) SetPerFrameDelay(endDelay, mNumCels - 1);
    // Delays come from resource files: their sum is held within an int, however large they are.
    int64_t total = 0;
    if (!mPerFrameDelay.empty()) {
        mPerFrameDelay.resize(mNumCels, 0);
        for (int& d : mPerFrameDelay) {
            if (d < 1) d = mFrameDelay;
            total += d;
        }
    } else {
        total = static_cast<int64_t>(mNumCels) * mFrameDelay;
    }
    mTotalAnimTime = static_cast<int>(std::min<int64_t>(total, std::numeric_limits<int>::max()));
    if (!mFrameMap.empty()) mFrameMap.resize(mNumCels);
}

Image::Image(const Image& o)
    : mFlags(o.mFlags), mWidth(o.mWidth), mHeight(o.mHeight), mNumRows(o.mNumRows), mNumCols(o.mNumCols),
      mAnimInfo(o.mAnimInfo ? new AnimInfo(*o.mAnimInfo) : nullptr) {}

Image::~Image() {
    delete mAnimInfo;
}

Rect Image::GetCelRect(int cel) const {
    int cw = GetCelWidth(), ch = GetCelHeight();
    int cols = mNumCols ? mNumCols : 1;
    return Rect(cw * (cel % cols), ch * (cel / cols), cw, ch);
}

void Image::CopyAttributes(const Image* from) {
    mNumCols = from->mNumCols;
    mNumRows = from->mNumRows;
    delete mAnimInfo;
    mAnimInfo = from->mAnimInfo ? new AnimInfo(*from->mAnimInfo) : nullptr;
}

void Image::PrepareTexture() {
    MemoryImage* mi = AsMemoryImage();
    if (!mi) return;
    GraphicsHost* host = mi->mApp;
    if (!host) return;
    if (RenderDevice3D* dev = host->Get3DDevice()) dev->PrepareImage(mi);
}

static void MaskInfo(uint32_t mask, uint32_t& bits, uint32_t& shift) {
    bits = shift = 0;
    if (!mask) return;
    while (!(mask & (1u << shift)))
        ++shift;
    uint32_t top = 31;
    while (!(mask & (1u << top)))
        --top;
    bits = top - shift + 1;
}

void NativeDisplay::SetMasks(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue) {
    mRGBBits = bits;
    mRedMask = red;
    mGreenMask = green;
    mBlueMask = blue;
    MaskInfo(red, mRedBits, mRedShift);
    MaskInfo(green, mGreenBits, mGreenShift);
    MaskInfo(blue, mBlueBits, mBlueShift);
}

void Image::ToStringProxy(char* buffer, int size) const {
    CopyDebugText(buffer, size, ToString());
}

} // namespace Sorvan
