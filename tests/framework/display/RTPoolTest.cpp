// The render-target pool, its holders and the render-effect pass record, on the 2-D display.
#include "framework/display/DDInterface.h"
#include "framework/display/RTPool.h"
#include "framework/display/RenderEffect.h"
#include "framework/display/RenderEffectPass.h"
#include "framework/display/VideoMemorySize.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "platform/d3d/D3DResource.h"
#include "platform/ddraw/DDFaults.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/StubDisplayHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Sorvan {
namespace {

using Test::ScopedBackend;

// The application as the display sees it, owning its pool.
class PoolHost : public Test::StubDisplayHost {
public:
    PoolHost() {
        settings.mWidth = 800;
        settings.mHeight = 600;
    }
    RTPool* GetRTPool() override {
        ++poolRequests;
        return &pool;
    }
    RTPool pool;
    int poolRequests = 0;
};

// An 800 x 600 windowed 2-D display over an in-memory desktop, owned by a PoolHost.
struct PoolDisplay {
    ScopedBackend scope;
    PoolHost host;
    std::unique_ptr<DDInterface> display;
    PoolDisplay() {
        DDFaults::Clear();
        scope.backend.mClientWidth = 800;
        scope.backend.mClientHeight = 600;
        display = std::make_unique<DDInterface>(&host);
        result = display->Init(nullptr, true);
    }
    int result;
};

TEST(RTPool, HoldersGetTheirOwnEntriesAndAReleasedOneIsReused) {
    PoolDisplay at;
    ASSERT_EQ(at.result, RESULT_OK);
    RTPoolRef a, b, c;
    DDImage* first = a.Acquire(0, 256, 256, "A");
    DDImage* second = b.Acquire(0, 256, 256, "B");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(a.mIndex, 1);
    EXPECT_EQ(b.mIndex, 2);
    // Pooled images are opaque display render targets of the asked size.
    EXPECT_EQ(first->mDisplay, at.display.get());
    EXPECT_EQ(first->mFlags, 0x10u);
    EXPECT_EQ(first->mWidth, 256);
    EXPECT_EQ(first->mHeight, 256);
    EXPECT_FALSE(first->mHasAlpha);
    EXPECT_FALSE(first->mHasTrans);

    EXPECT_TRUE(a.Release());
    EXPECT_EQ(a.mImage, nullptr);
    EXPECT_EQ(a.mIndex, 0);
    EXPECT_EQ(c.Acquire(0, 256, 256, "C"), first);
    EXPECT_EQ(c.mIndex, 1);
    ASSERT_EQ(at.host.pool.mEntries.size(), 2u);
    EXPECT_EQ(at.host.pool.mEntries[0].mOwnerName, "C");
    EXPECT_EQ(at.host.pool.mEntries[0].mOwner, &c);

    // Asking again on a holding ref gives its own entry back first, so the same image returns.
    EXPECT_EQ(c.Acquire(0, 256, 256, "C2"), first);
    EXPECT_EQ(at.host.pool.mEntries.size(), 2u);
    EXPECT_EQ(at.host.pool.mEntries[0].mOwnerName, "C2");
}

TEST(RTPool, FlagsWordsMustMatchAndReleasingNothingChangesNothing) {
    PoolDisplay at;
    RTPoolRef ref;
    DDImage* withFlags = ref.Acquire(4, 256, 256, "Four");
    ASSERT_NE(withFlags, nullptr);
    EXPECT_EQ(withFlags->mFlags, 0x14u);
    ASSERT_TRUE(ref.Release());
    DDImage* plain = ref.Acquire(0, 256, 256, "Zero");
    EXPECT_NE(plain, withFlags);
    EXPECT_EQ(at.host.pool.mEntries.size(), 2u);
    // Only the same size reuses: a free 256 x 256 does not serve 256 x 128.
    RTPoolRef other;
    EXPECT_NE(other.Acquire(4, 256, 128, "Narrow"), withFlags);

    RTPoolRef empty;
    EXPECT_FALSE(empty.Release());
    EXPECT_EQ(at.host.pool.mEntries.size(), 3u);
    EXPECT_EQ(at.host.pool.mEntries[1].mOwner, &ref);
    EXPECT_EQ(at.host.pool.GetStatsText(800, 600), "Total:3 (0 Full, 0 Half, 0 Quarter, 3 Other); Locked:2");
}

TEST(RTPool, StatsClassifyAgainstTheScreenAndANullOwnerIsNamedNULL) {
    PoolDisplay at;
    struct Size {
        int w, h;
    };
    std::vector<std::unique_ptr<RTPoolRef>> refs;
    for (Size s : {Size{800, 600}, Size{400, 300}, Size{200, 150}, Size{300, 300}}) {
        refs.push_back(std::make_unique<RTPoolRef>());
        ASSERT_NE(refs.back()->Acquire(0, s.w, s.h, nullptr), nullptr);
    }
    const RTPool& pool = at.host.pool;
    for (const RTPoolEntry& e : pool.mEntries)
        EXPECT_EQ(e.mOwnerName, "NULL");
    EXPECT_EQ(pool.GetStatsText(800, 600), "Total:4 (1 Full, 1 Half, 1 Quarter, 1 Other); Locked:4");
    for (auto& r : refs)
        r->Release();
    EXPECT_EQ(pool.GetStatsText(800, 600), "Total:4 (1 Full, 1 Half, 1 Quarter, 1 Other); Locked:0");
    for (const RTPoolEntry& e : pool.mEntries)
        EXPECT_EQ(e.mOwnerName, "");
    // Halves and quarters are taken with integer division.
    EXPECT_EQ(pool.GetStatsText(801, 601), "Total:4 (0 Full, 1 Half, 1 Quarter, 2 Other); Locked:0");
}

// Without a 3-D device nothing is swapped: the screen copy is the pooled image as it was.
TEST(RTPool, TheScreenCopyOnTheTwoDimensionalDisplayIsThePooledImageUnswapped) {
    PoolDisplay at;
    ASSERT_EQ(at.result, RESULT_OK);
    DDImage* screen = at.display->GetScreenImage();
    ASSERT_NE(screen, nullptr);
    RTPoolRef ref;
    DDImage* copy = ref.AcquireScreenCopy("DistortFull");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, screen);
    EXPECT_EQ(copy->mWidth, screen->mWidth);
    EXPECT_EQ(copy->mHeight, screen->mHeight);
    EXPECT_EQ(copy->mFlags, 0x10u);
    EXPECT_EQ(at.host.pool.mEntries[0].mOwnerName, "DistortFull");
    {
        Graphics g(copy);
        g.SetColor(Color(255, 0, 0));
        g.FillRect(0, 0, 10, 10);
    }
    ref.Release();
    {
        Graphics g(screen);
        g.SetColor(Color(0, 255, 0));
        g.FillRect(0, 0, 10, 10);
    }
    EXPECT_EQ(ref.AcquireScreenCopy("Again"), copy);
    uint32_t pixel = copy->GetBits()[0]; // red as the surface keeps it, never the screen's green
    EXPECT_GE((pixel >> 16) & 0xFF, 0xF0u);
    EXPECT_EQ((pixel >> 8) & 0xFF, 0u);
    EXPECT_EQ(at.host.pool.mEntries.size(), 1u);
}

TEST(RTPool, WithoutAnApplicationNothingIsAcquired) {
    ScopedBackend scope;
    DDInterface display(nullptr);
    RTPoolRef ref;
    EXPECT_EQ(ref.Acquire(8, 64, 64, "HeightImage"), nullptr);
    EXPECT_EQ(ref.AcquireScreenCopy("DistortFull"), nullptr);
    EXPECT_FALSE(ref.Release());
}

TEST(RTPool, SurfacesAreStoredCountedAndForgotten) {
    PoolDisplay at;
    RTPool& pool = at.host.pool;
    RTPoolRef ref;
    ASSERT_NE(ref.Acquire(0, 32, 32, "Swap"), nullptr);
    auto* surface = new D3DResource(D3DRTYPE_SURFACE, 32, 32);
    ref.mSurface = surface; // what a device swap hands the holder
    pool.StoreSurface(ref);
    EXPECT_EQ(pool.mEntries[0].mSurface, surface);
    EXPECT_EQ(surface->AddRef(), 3u); // the test's, the pool's and this one
    surface->Release();
    ref.Release();
    RTPoolRef again;
    ASSERT_NE(again.Acquire(0, 32, 32, "Again"), nullptr);
    EXPECT_EQ(again.mSurface, surface);
    pool.ForgetSurfaces();
    EXPECT_EQ(again.mSurface, nullptr);
    EXPECT_EQ(pool.mEntries[0].mSurface, nullptr);
    EXPECT_EQ(surface->Release(), 0u); // the pool gave its reference back
}

// A holder that outlives the pool, or dies holding, leaves nothing dangling on either side.
TEST(RTPool, HoldersAndThePoolMayEndInEitherOrder) {
    ScopedBackend scope;
    DDFaults::Clear();
    auto pool = std::make_unique<RTPool>();
    RTPoolRef outliving;
    pool->Claim(outliving, 16, 16, 0x10, "Outliving");
    {
        RTPoolRef shortLived;
        pool->Claim(shortLived, 16, 16, 0x10, "Short");
        EXPECT_EQ(pool->mEntries[1].mOwner, &shortLived);
    }
    EXPECT_EQ(pool->mEntries[1].mOwner, nullptr);
    EXPECT_EQ(pool->mEntries[1].mOwnerName, "");
    pool.reset();
    EXPECT_EQ(outliving.mImage, nullptr);
    EXPECT_EQ(outliving.mIndex, 0);
    EXPECT_FALSE(outliving.Release());
}

// An effect that notes its calls; Begin answers `passes`.
class RecordingEffect : public RenderEffect {
public:
    explicit RecordingEffect(int passes) : mPasses(passes) {}
    RenderDevice3D* GetDevice() override { return nullptr; }
    EffectDefinition* GetDefinition() override { return nullptr; }
    void SetParameter(const std::string& name, const float* values, int count) override {
        calls.push_back("SetParameter " + name + " " + std::to_string(count) + " " +
                        std::to_string(values[0]).substr(0, 3));
    }
    void GetSemanticValue(int, float*, int) override {}
    void SelectTechnique(const std::string&, bool) override {}
    std::string GetTechniqueName() override { return ""; }
    int Begin(DeviceContext* out, const DeviceContext* in) override {
        calls.push_back("Begin " + (in ? std::to_string(*in) : std::string("none")));
        *out = 42;
        return mPasses;
    }
    void BeginPass(const DeviceContext* c, int pass) override {
        calls.push_back("BeginPass " + std::to_string(pass) + " @" + std::to_string(*c));
    }
    void EndPass(const DeviceContext* c, int pass) override {
        calls.push_back("EndPass " + std::to_string(pass) + " @" + std::to_string(*c));
    }
    void End(const DeviceContext* c) override { calls.push_back("End @" + std::to_string(*c)); }
    bool PassHasVertexShader(int) override { return false; }
    bool PassHasPixelShader(int) override { return false; }

    int mPasses;
    std::vector<std::string> calls;
};

std::vector<std::string> RunPasses(RenderEffect* effect, Graphics* g, int stopAfter = 100) {
    std::vector<std::string> draws;
    RenderEffectPass pass(effect, g);
    while (pass.mPass < pass.mPassCount && stopAfter-- > 0) {
        draws.push_back("draw " + std::to_string(pass.mPass));
        if (auto* r = dynamic_cast<RecordingEffect*>(effect)) r->calls.push_back(draws.back());
        pass.NextPass();
    }
    return draws;
}

TEST(RenderEffectPass, RunsEachPassBetweenBeginAndEnd) {
    RecordingEffect effect(2);
    RunPasses(&effect, nullptr);
    EXPECT_EQ(effect.calls,
              (std::vector<std::string>{"Begin none", "BeginPass 0 @42", "draw 0", "EndPass 0 @42",
                                        "BeginPass 1 @42", "draw 1", "EndPass 1 @42", "End @42"}));

    // The graphics' own context goes in; a loop that stops early still ends its open pass.
    MemoryImage target;
    target.Create(4, 4);
    Graphics g(&target);
    g.mContext = 7;
    RecordingEffect three(3);
    RunPasses(&three, &g, 1);
    EXPECT_EQ(three.calls, (std::vector<std::string>{"Begin 7", "BeginPass 0 @42", "draw 0", "EndPass 0 @42",
                                                     "BeginPass 1 @42", "EndPass 1 @42", "End @42"}));
}

TEST(RenderEffectPass, WithoutAnEffectTheLoopDrawsOnce) {
    EXPECT_EQ(RunPasses(nullptr, nullptr), std::vector<std::string>{"draw 0"});
    float params[4] = {0.5f, 0, 0, 0};
    RenderEffectPass::SetVector(nullptr, "Params", params, 4); // nothing to reach
    RecordingEffect effect(0);
    RenderEffectPass::SetVector(&effect, "Params", params, 4);
    EXPECT_EQ(RunPasses(&effect, nullptr), std::vector<std::string>{});
    EXPECT_EQ(effect.calls, (std::vector<std::string>{"SetParameter Params 4 0.5", "Begin none", "End @42"}));
}

TEST(VideoMemorySize, VideoMemoryPlusTheDesktopInMegabytesRoundedUp) {
    struct Case {
        uint32_t video;
        int width, height, bits;
        int expected;
    };
    for (Case c : {Case{128u << 20, 1024, 768, 32, 131}, Case{(64u << 20) + 1, 800, 600, 16, 65},
                   Case{64u << 20, 800, 600, 15, 65}, Case{0, 1280, 1024, 32, 5}, Case{0, 0, 0, 32, 0}}) {
        ScopedBackend scope;
        DDFaults::Clear();
        scope.backend.mDesktopWidth = c.width;
        scope.backend.mDesktopHeight = c.height;
        scope.backend.mDesktopBits = c.bits;
        DirectDraw::SetAvailableVideoMemory(c.video);
        EXPECT_EQ(GetVideoMemorySizeMB(), c.expected) << c.video << " " << c.width << "x" << c.height;
    }
    DirectDraw::SetAvailableVideoMemory(128u << 20);
    for (const char* failing : {"DirectDrawCreate", "GetAvailableVidMem"}) {
        ScopedBackend scope;
        DDFaults::Clear();
        DDFaults::Set(failing, DDERR_GENERIC);
        EXPECT_EQ(GetVideoMemorySizeMB(), 0) << failing;
        DDFaults::Clear();
    }
}

} // namespace
} // namespace Sorvan
