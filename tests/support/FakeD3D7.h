#pragma once
// The capability test's Direct3D 7 device, scripted: each EndScene writes the next scripted picture into
// the render surface (what a real device would have drawn for that stage), the texture formats and the
// adapter's identity are set by the test, and every call goes to a CallLog ("DrawPrimitive 4",
// "SetRenderState 19 5"). Installed as DirectDraw's provider for the fake's lifetime.
#include "platform/ddraw/Direct3D7.h"
#include "tests/support/CallLog.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Sorvan::Test {

// A 100 x 100 picture in 0xAARRGGBB.
using Capture7 = std::vector<uint32_t>;

class FakeD3D7 : public Direct3D7Provider {
public:
    explicit FakeD3D7(CallLog& log);
    ~FakeD3D7() override;

    static Capture7 Uniform(uint32_t argb);
    // Odd columns white, even ones black: what the clipping stage draws.
    static Capture7 Stripes();
    static Capture7 WithPixel(Capture7 picture, int x, int y, uint32_t argb);

    // The pictures a device passing every stage leaves: four blends and the stripes.
    void ScriptPassingStages();

    HRESULT CreateDirect3D7(DirectDraw* owner, Direct3D7** out) override;
    HRESULT GetDeviceIdentifier(DDDeviceIdentifier* out) override;

    CallLog& log;
    std::vector<D3D7TextureFormat> formats;
    DDDeviceIdentifier identity;
    std::deque<Capture7> captures;
    HRESULT createDeviceResult = DD_OK;

    static const D3D7TextureFormat kA8R8G8B8, kA4R4G4B4, kR5G6B5;

private:
    Direct3D7Provider* mPrevious;
};

} // namespace Sorvan::Test
