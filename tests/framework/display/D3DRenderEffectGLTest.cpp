// Render effects on the OpenGL device (Mesa's EGL surfaceless platform): a technique written with
// sorvan-effectdef whose GLSL shaders turn a coloured render target grey, and a pass whose Direct3D
// bytecode the device refuses.
#include "framework/display/D3DRenderEffect.h"
#include "framework/display/RenderEffectPass.h"
#include "platform/d3d/gl/GLBackend.h"
#include "tests/support/D3DDeviceFixture.h"
#include "tests/support/SurfacelessGL.h"
#include "tools/effectdef/EffectDefinitionWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace Sorvan;
using namespace Sorvan::Test;

namespace {

class D3DRenderEffectGLTest : public SurfacelessGLTest {
protected:
    void SetUp() override {
        SurfacelessGLTest::SetUp();
        if (IsSkipped()) return;
        Platform::RegisterSurfacelessGLBackend();
        ResetD3DProcessValues();
        display = std::make_unique<DDInterface>(&host);
        display->mWidth = display->mHeight = 16;
        display->mDesktopWidth = 1024;
        display->mDesktopHeight = 768;
        device = std::make_unique<D3D9Interface>();
        int code = 0;
        bool recommended = true;
        ASSERT_TRUE(device->Init(display.get(), &code, false, &recommended)) << LastD3DError;
    }
    void TearDown() override {
        device.reset();
        display.reset();
        ResetD3DProcessValues();
        Platform::UnregisterGLBackend();
        SurfacelessGLTest::TearDown();
    }

    RenderEffectDefinition* WriterMadeDefinition() {
        const std::string folder = std::string(std::getenv("SORVAN_SOURCE_DIR")) + "/tests/fixtures/effects";
        std::ifstream in(folder + "/grey.effect");
        std::stringstream text;
        text << in.rdbuf();
        EffectDefinition parsed;
        std::string error, bytes;
        EXPECT_TRUE(ParseEffectDescription(text.str(), folder, &parsed, &error)) << error;
        // Direct3D bytecode where the device wants GLSL text.
        parsed.mTechniques[2].mPasses[0].mPixelShader.mBytecode = {0x00, 0x02, 0xFF, 0xFF,
                                                                   0xFF, 0xFF, 0x00, 0x00};
        EXPECT_TRUE(WriteEffectDefinition(parsed, &bytes));
        return display->AddRenderEffectDefinition(static_cast<int>(bytes.size()),
                                                  reinterpret_cast<const uint8_t*>(bytes.data()),
                                                  "effects\\grey.fx");
    }

    void DrawQuad(int size) {
        ASSERT_TRUE(device->EnsureInScene());
        const float s = static_cast<float>(size) - 0.5f;
        ScreenVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                             {s, -0.5f, 0, 1, 0xFFFFFFFF, 0, 1, 0},
                             {-0.5f, s, 0, 1, 0xFFFFFFFF, 0, 0, 1},
                             {s, s, 0, 1, 0xFFFFFFFF, 0, 1, 1}};
        device->DrawBatched(D3DPT_TRIANGLESTRIP, 2, v);
        device->FlushBatch();
    }

    // The target's pixels as 32-bit values; the targets have the back buffer's X8R8G8B8 format.
    std::vector<uint32_t> ReadBack(D3DResource* target, int size) {
        std::vector<uint32_t> pixels;
        EXPECT_EQ(device->mBackBufferFormat, static_cast<uint32_t>(D3DFMT_X8R8G8B8));
        D3DSurface* copy = nullptr;
        HRESULT hr = device->CreateOffscreenSurface(size, size, 16, &copy);
        EXPECT_EQ(hr, S_OK);
        if (hr < 0) return pixels;
        D3DLockedRect locked;
        hr = device->GetRenderTargetData(static_cast<D3DSurface*>(target), copy);
        EXPECT_EQ(hr, S_OK);
        if (hr >= 0 && copy->LockRect(&locked, nullptr, 0) >= 0) {
            for (int y = 0; y < size; ++y) {
                const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
                for (int x = 0; x < size; ++x)
                    pixels.push_back(reinterpret_cast<const uint32_t*>(row)[x]);
            }
            copy->UnlockRect();
        }
        copy->Release();
        return pixels;
    }

    ScriptedHost host;
    std::unique_ptr<DDInterface> display;
    std::unique_ptr<D3D9Interface> device;
};

TEST_F(D3DRenderEffectGLTest, AWriterMadeGreyTechniqueTurnsARenderTargetGrey) {
    RenderEffectDefinition* definition = WriterMadeDefinition();
    ASSERT_EQ(definition->mTechniques.size(), 3u);
    RenderEffect* effect = device->GetEffect(definition);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetTechniqueName(), "Default"); // validated on the device's own shader caps

    constexpr int kSize = 16;
    D3DResource* source = device->CreateRenderTargetImage(kSize, kSize, true, true);
    D3DResource* target = device->CreateRenderTargetImage(kSize, kSize, true, false);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    D3DSurface* sourceSurface = nullptr;
    ASSERT_EQ(static_cast<D3DTexture*>(source)->GetSurfaceLevel(0, &sourceSurface), S_OK);
    ASSERT_TRUE(device->SetRenderTarget(sourceSurface));
    const Color colour(200, 40, 100, 255);
    device->ClearColor(colour);
    ASSERT_TRUE(device->SetRenderTarget(target));
    device->ClearColor(Color(0, 0, 0, 255));
    device->SetTextureCached(0, static_cast<D3DBaseTexture*>(source));

    const float weights[3] = {0.299f, 0.587f, 0.114f};
    const float offset[2] = {0, 0};
    {
        RenderEffectPass pass(effect, nullptr);
        EXPECT_EQ(pass.mPassCount, 1);
        RenderEffectPass::SetVector(pass.mEffect, "Weights", weights, 3); // uploaded inside the open pass
        RenderEffectPass::SetVector(pass.mEffect, "Offset", offset, 2);
        EXPECT_TRUE(effect->PassHasVertexShader(0));
        EXPECT_TRUE(effect->PassHasPixelShader(0));
        while (pass.mPass < pass.mPassCount) {
            DrawQuad(kSize);
            pass.NextPass();
        }
    }
    device->SetTextureCached(0, nullptr);
    std::vector<uint32_t> pixels = ReadBack(target, kSize);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
    const int grey = static_cast<int>(0.299f * 200 + 0.587f * 40 + 0.114f * 100 + 0.5f);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        for (int shift : {16, 8, 0})
            ASSERT_NEAR(static_cast<int>((p >> shift) & 0xFF), grey, 2)
                << "pixel " << i << " 0x" << std::hex << p;
    }
    sourceSurface->Release();
    source->Release();
    target->Release();
}

TEST_F(D3DRenderEffectGLTest, APassCarryingBytecodeRunsWithoutItsShader) {
    RenderEffect* effect = device->GetEffect(WriterMadeDefinition());
    effect->SelectTechnique("Bytecode", false);
    ASSERT_EQ(effect->GetTechniqueName(), "Bytecode");
    EXPECT_FALSE(effect->PassHasPixelShader(0));
    const float weights[4] = {1, 1, 1, 0};
    ASSERT_TRUE(device->EnsureInScene()); // effects run inside the frame's scene
    device->ClearColor(Color(10, 20, 30, 255));
    RenderEffectPass pass(effect, nullptr);
    RenderEffectPass::SetVector(effect, "Weights", weights, 4);
    ASSERT_EQ(pass.mPassCount, 1);
    DrawQuad(16); // the pass's own stage states draw the white quad
    pass.NextPass();
    // The frame drew into the screen's own target, the display's draw surface.
    std::vector<uint32_t> pixels = ReadBack(display->mDeviceDrawSurface, 16);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[8 * 16 + 8] & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
