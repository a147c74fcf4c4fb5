#pragma once
#include "framework/graphics/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

class MemoryImage;

// How the cels of an animated image are shown: order and per-frame delays.
struct AnimInfo {
    enum { ANIM_NONE = 0, ANIM_ONCE = 1, ANIM_PINGPONG = 2, ANIM_LOOP = 3 };

    int mAnimType = ANIM_NONE;
    int mFrameDelay = 1;
    int mNumCels = 1;
    std::vector<int> mPerFrameDelay;
    std::vector<int> mFrameMap;
    int mTotalAnimTime = 0;

    void SetPerFrameDelay(int value, int index);
    void Compute(int celCount, int beginDelay = 0, int endDelay = 0);
};

// Base of every picture: size, source path, cel grid and animation; pixels live in derived classes.
class Image {
public:
    uint32_t mFlags = 0;
    void* mRenderData = nullptr; // the 3-D device's texture record; owned by that device
    bool mDrawn = false;
    std::string mFilePath;
    int mWidth = 0;
    int mHeight = 0;
    int mNumRows = 1;
    int mNumCols = 1;
    AnimInfo* mAnimInfo = nullptr;

    Image() = default;
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    virtual MemoryImage* AsMemoryImage() { return nullptr; }

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetCelWidth() const { return mNumCols ? mWidth / mNumCols : 0; }
    int GetCelHeight() const { return mNumRows ? mHeight / mNumRows : 0; }
    int GetCelCount() const { return mNumRows * mNumCols; }
    Rect GetCelRect(int cel) const;
    void CopyAttributes(const Image* from);
    void PrepareTexture();
    std::string ToString() const { return "\"" + mFilePath + "\""; }
    // ToString copied into a debugging tool's buffer of `size` bytes.
    void ToStringProxy(char* buffer, int size) const;
};

// The screen's pixel format, filled by the display when it sets its mode.
class NativeDisplay {
public:
    virtual ~NativeDisplay() = default;

    uint32_t mRGBBits = 0;
    uint32_t mRedMask = 0, mGreenMask = 0, mBlueMask = 0;
    uint32_t mRedBits = 0, mGreenBits = 0, mBlueBits = 0;
    uint32_t mRedShift = 0, mGreenShift = 0, mBlueShift = 0;

    // Fills the bit counts and shifts from the masks.
    void SetMasks(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue);
};

} // namespace Sorvan
