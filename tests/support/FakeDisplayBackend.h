#pragma once
#include "framework/display/DDInterface.h"
#include "platform/ddraw/DDFaults.h"
#include "platform/ddraw/DirectDraw.h"

#include <memory>

#include <vector>

namespace Sorvan::Test {

// A screen in memory: a chosen desktop, and a copy of the primary surface at every present.
class FakeDisplayBackend : public DisplayBackend {
public:
    void DesktopMode(int& width, int& height, int& bitCount) override {
        width = mDesktopWidth;
        height = mDesktopHeight;
        bitCount = mDesktopBits;
    }
    int MonitorFrequency() override { return mHz; }
    void ClientSize(Window*, int& width, int& height) override {
        width = mClientWidth;
        height = mClientHeight;
    }
    void ClientOrigin(Window*, int& x, int& y) override { x = y = 0; }
    bool SetMode(Window*, int width, int height, int bitCount) override {
        mModeW = width, mModeH = height, mModeBits = bitCount;
        return true;
    }
    void RestoreMode(Window*) override { mModeW = mModeH = mModeBits = 0; }
    void Present(Window*, const DDSurface& primary) override {
        ++mPresents;
        mShownW = primary.Width();
        mShownH = primary.Height();
        mShown.assign(static_cast<size_t>(mShownW) * mShownH, 0);
        for (int y = 0; y < mShownH; ++y)
            for (int x = 0; x < mShownW; ++x)
                mShown[static_cast<size_t>(y) * mShownW + x] = primary.ReadARGB(x, y);
    }
    uint32_t Shown(int x, int y) const { return mShown[static_cast<size_t>(y) * mShownW + x]; }

    int mDesktopWidth = 1024, mDesktopHeight = 768, mDesktopBits = 32;
    int mClientWidth = 640, mClientHeight = 480;
    int mHz = 60;
    int mModeW = 0, mModeH = 0, mModeBits = 0;
    int mPresents = 0;
    int mShownW = 0, mShownH = 0;
    std::vector<uint32_t> mShown;
};

// Installs a fake backend for the life of a test.
struct ScopedBackend {
    FakeDisplayBackend backend;
    DisplayBackend* previous;
    ScopedBackend() : previous(GetDisplayBackend()) { SetDisplayBackend(&backend); }
    ~ScopedBackend() { SetDisplayBackend(previous); }
};

// A display over a fake in-memory desktop of the given depth (15 is the 5-5-5 layout), w x h.
struct DisplayAt {
    ScopedBackend scope;
    std::unique_ptr<DDInterface> display;
    explicit DisplayAt(int bits, int w = 64, int h = 48) {
        DDFaults::Clear();
        scope.backend.mDesktopBits = bits;
        scope.backend.mClientWidth = w;
        scope.backend.mClientHeight = h;
        display = std::make_unique<DDInterface>(nullptr);
        display->mWidth = w;
        display->mHeight = h;
        result = display->Init(nullptr, true);
    }
    int result;
};

} // namespace Sorvan::Test
