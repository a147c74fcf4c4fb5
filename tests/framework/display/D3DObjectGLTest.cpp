// The default content's temple, loaded and drawn lit and depth-tested by the Direct3D 9 device on the OpenGL
// backend (Mesa's EGL surfaceless platform).
#include "content/ContentFiles.h"
#include "framework/display/D3DObject.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/d3d/gl/GLContext.h"
#include "tests/support/D3DDeviceFixture.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {
namespace {

class TempleFiles : public FontHost {
public:
    TempleFiles() : mPrevious(GetFontHost()) { SetFontHost(this); }
    ~TempleFiles() override { SetFontHost(mPrevious); }
    SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool*, bool) override {
        SharedImageRef found = mStore.FindSharedImage(name, variant);
        if (found.GetMemoryImage()) return found;
        auto* image = new MemoryImage();
        image->Create(8, 8);
        uint32_t* bits = image->GetBits();
        for (int i = 0; i < 64; ++i)
            bits[i] = 0xFFC0A080;
        return mStore.SetSharedImage(name, variant, image);
    }
    bool ReadBufferFromFile(const std::string& path, std::vector<uint8_t>* out, bool) override {
        if (path != "temple.p3d") return false;
        std::string bytes = Content::MakeTemple();
        out->assign(bytes.begin(), bytes.end());
        return true;
    }
    FontHost* mPrevious;
    SharedImageStore mStore;
};

// Draws each mesh in its lit vertex colour alone, as a game's listener may set its own stages per mesh.
class VertexColourListener : public D3DObjectListener {
public:
    explicit VertexColourListener(D3DInterface* device) : mDevice(device) {}
    void OnBeforeDrawMesh(D3DObject*, const std::string&, const std::string&, bool) override {
        mDevice->mStateManager->SetTextureStageState(D3DTSS_COLOROP, 0, D3DTOP_SELECTARG2);
        ++mMeshes;
    }
    D3DInterface* mDevice;
    int mMeshes = 0;
};

TEST(D3DObjectGL, TheTempleLoadsAndDrawsLit) {
    std::string why;
    if (!Platform::CreateSurfacelessContext(&why))
        GTEST_SKIP() << "no EGL device for the OpenGL backend (" << why << ")";
    ResetD3DProcessValues();
    Platform::RegisterSurfacelessGLBackend();
    {
        ScriptedHost host;
        DDInterface display(&host);
        display.mWidth = 320;
        display.mHeight = 240;
        TempleFiles files;
        D3D9Interface device;
        int code = -1;
        ASSERT_TRUE(device.Init(&display, &code, false, nullptr)) << LastD3DError;

        VertexColourListener listener(&device);
        D3DObject temple(&display);
        temple.SetListener(&listener);
        temple.mName = "temple.p3d";
        ASSERT_TRUE(device.LoadObject(&temple));
        ASSERT_NE(temple.mFrame, nullptr);
        EXPECT_EQ(temple.mFrame->mMeshes.size(), 5u);

        ASSERT_TRUE(device.EnsureInScene());
        device.ClearColor(Color(0, 0, 0, 255));
        // The temple is z up with its depth along y: up becomes y, 1.5 below the eye, and the depth runs 3 to
        // 10 in front of it, mirrored as the default view mirrors depth, so that the faces keep their
        // winding.
        const float world[16] = {-1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -1.5f, -1.4f, 1};
        Matrix4 m = Matrix4::Matrix4Values(world);
        device.DrawObject(&temple, &m, Color(255, 255, 255, 255), true);
        EXPECT_EQ(LastD3DError, "");
        EXPECT_EQ(listener.mMeshes, 5);
        device.Flush(D3DInterface::FLUSH_END_SCENE);
        for (auto& mesh : temple.mFrame->mMeshes) {
            EXPECT_EQ(mesh->mVertexData, nullptr);
            EXPECT_NE(mesh->mVertexBuffer, nullptr);
        }

        std::vector<uint32_t> pixels;
        ASSERT_TRUE(device.ReadRenderTargetPixels(static_cast<D3DSurface*>(display.mDeviceDrawSurface), 320,
                                                  240, &pixels));
        int lit = 0, upper = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                if ((pixels[static_cast<size_t>(y) * 320 + x] & 0xFFFFFF) == 0) continue;
                ++lit;
                upper += y < 120;
            }
        // The pillars the light falls on rise from below into the upper half of the view.
        EXPECT_GT(lit, 320 * 240 / 100);
        EXPECT_GT(upper, 0);
        temple.ReleaseFrame();
    }
    Platform::UnregisterGLBackend();
    ResetD3DProcessValues();
}

} // namespace
} // namespace Sorvan::Test
