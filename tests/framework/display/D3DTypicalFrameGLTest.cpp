// The game's typical frame (an opaque 800 x 600 background, 64 alpha gems, 200 additive sparks and a line of
// colourised glyphs) drawn by the Direct3D 9 device on the OpenGL backend (Mesa's EGL surfaceless platform)
// against the same frame drawn in software.
#include "bench/display/TypicalFrame.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/d3d/gl/GLContext.h"
#include "tests/support/D3DDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace Sorvan::Test {
namespace {

using BenchFrame::kHeight;
using BenchFrame::kWidth;

// The largest difference of the red, green and blue channels.
int ChannelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(
            worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return worst;
}

TEST(TypicalFrameGL, TheDeviceDrawsWhatTheSoftwareDraws) {
    std::string why;
    if (!Platform::CreateSurfacelessContext(&why))
        GTEST_SKIP() << "no EGL device for the OpenGL backend (" << why << ")";
    BenchFrame::Scene scene;
    // The software frame first, while no display offers a 3-D device to Graphics.
    MemoryImage software;
    software.Create(kWidth, kHeight);
    BenchFrame::OurFrame(scene).Draw(&software);

    ResetD3DProcessValues();
    Platform::RegisterSurfacelessGLBackend();
    {
        ScriptedHost host;
        DDInterface display(&host);
        display.mWidth = kWidth;
        display.mHeight = kHeight;
        D3D9Interface device;
        int code = -1;
        ASSERT_TRUE(device.Init(&display, &code, false, nullptr)) << LastD3DError;
        BenchFrame::OurFrame frame(scene);
        ASSERT_TRUE(device.EnsureInScene());
        frame.DrawOn(&device);
        device.Flush(D3DInterface::FLUSH_END_SCENE);
        EXPECT_EQ(LastD3DError, "");

        std::vector<uint32_t> drawn;
        ASSERT_TRUE(device.ReadRenderTargetPixels(static_cast<D3DSurface*>(display.mDeviceDrawSurface),
                                                  kWidth, kHeight, &drawn));
        int close = 0, worst = 0;
        const uint32_t* expected = software.GetBits();
        for (size_t i = 0; i < drawn.size(); ++i) {
            const int d = ChannelDistance(drawn[i], expected[i]);
            close += d <= 8;
            worst = std::max(worst, d);
        }
        EXPECT_GE(close, kWidth * kHeight * 99 / 100) << "largest channel difference " << worst;
        for (MemoryImage* image :
             {frame.background.get(), frame.gem.get(), frame.spark.get(), frame.glyph.get()})
            device.RemoveImageTextures(image);
    }
    Platform::UnregisterGLBackend();
    ResetD3DProcessValues();
}

} // namespace
} // namespace Sorvan::Test
