#include "platform/d3d/D3DModule.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/window/Window.h"
#include "tests/support/D3DModuleDevice.h"

#include <gtest/gtest.h>

using namespace Sorvan;

namespace {

class NoDirect3D7 : public Direct3D7Provider {
public:
    HRESULT CreateDirect3D7(DirectDraw*, Direct3D7**) override { return E_FAIL; }
    HRESULT GetDeviceIdentifier(DDDeviceIdentifier*) override { return E_FAIL; }
};

class NoProbe : public SeparateProbeHost {
public:
    bool SetUpSeparateProbe() override { return false; }
};

// Counts the module's calls; offers a probe and OpenGL windows when `windowed`.
class FakeBackend : public D3DBackendHost {
public:
    explicit FakeBackend(bool windowed) : mWindowed(windowed) {}
    D3DSystem9* CreateSystem9(uint32_t sdkVersion) override {
        ++mCreated;
        mVersion = sdkVersion;
        return nullptr;
    }
    Direct3D7Provider* GetDirect3D7Provider() override { return &mDirect3D7; }
    SeparateProbeHost* GetSeparateProbeHost() override { return mWindowed ? &mProbe : nullptr; }
    bool WantsOpenGLWindows() override { return mWindowed; }

    int mCreated = 0;
    uint32_t mVersion = 0;
    NoDirect3D7 mDirect3D7;
    NoProbe mProbe;
    bool mWindowed;
};

TEST(D3DBackendHost, TheModuleAndTheDirect3D7DeviceGoThroughTheBackend) {
    FakeBackend backend(false);
    SetD3DBackendHost(&backend);
    EXPECT_EQ(GetD3DBackendHost(), &backend);
    EXPECT_EQ(GetDirect3D7Provider(), &backend.mDirect3D7);
    EXPECT_EQ(GetSeparateProbeHost(), nullptr);
    EXPECT_FALSE(WindowSystem::OpenGLWindowsRequested());
    EXPECT_EQ(Sorvan::Test::CreateRegisteredSystem9(), nullptr);
    EXPECT_EQ(backend.mCreated, 1);
    EXPECT_EQ(backend.mVersion, D3D_SDK_VERSION_9);

    SetD3DBackendHost(nullptr);
    EXPECT_EQ(GetD3DBackendHost(), nullptr);
    EXPECT_EQ(GetDirect3D7Provider(), nullptr);
    EXPECT_EQ(Platform::FindBuiltInLibrary(kD3D9ModuleName), nullptr);
    EXPECT_EQ(backend.mCreated, 1);
}

TEST(D3DBackendHost, AWindowedBackendBringsItsProbeAndOpenGLWindowsAndTakesThemAway) {
    FakeBackend backend(true);
    SetD3DBackendHost(&backend);
    EXPECT_EQ(GetSeparateProbeHost(), &backend.mProbe);
    EXPECT_TRUE(WindowSystem::OpenGLWindowsRequested());

    // A backend installed over it replaces only what it offers.
    FakeBackend surfaceless(false);
    SetD3DBackendHost(&surfaceless);
    EXPECT_EQ(GetDirect3D7Provider(), &surfaceless.mDirect3D7);
    EXPECT_EQ(GetSeparateProbeHost(), &backend.mProbe);
    EXPECT_TRUE(WindowSystem::OpenGLWindowsRequested());

    SetD3DBackendHost(&backend);
    SetD3DBackendHost(nullptr);
    EXPECT_EQ(GetSeparateProbeHost(), nullptr);
    EXPECT_EQ(GetDirect3D7Provider(), nullptr);
    EXPECT_FALSE(WindowSystem::OpenGLWindowsRequested());
}

TEST(D3DBackendHost, TheOpenGLBackendRegistersAsOneHost) {
    Platform::RegisterSurfacelessGLBackend();
    D3DBackendHost* backend = GetD3DBackendHost();
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(GetDirect3D7Provider(), backend->GetDirect3D7Provider());
    EXPECT_EQ(backend->GetSeparateProbeHost(), nullptr);
    EXPECT_NE(Platform::FindBuiltInLibrary(kD3D9ModuleName), nullptr);
    Platform::UnregisterGLBackend();
    EXPECT_EQ(GetD3DBackendHost(), nullptr);
    EXPECT_EQ(GetDirect3D7Provider(), nullptr);
    EXPECT_EQ(Platform::FindBuiltInLibrary(kD3D9ModuleName), nullptr);
}

} // namespace
