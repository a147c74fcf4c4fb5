#include "framework/display/D3DContext.h"
#include "framework/display/D3DStateManager.h"
#include "framework/display/ImageTextures.h"
#include "framework/graphics/DDImage.h"
#include "tests/support/D3DDeviceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Sorvan::Test {
namespace {

// A started Direct3D 9 device that the display reports as its own, so its images can be render contexts.
struct Contexts : Device9 {
    Contexts() {
        EXPECT_TRUE(Init());
        display->mD3DInterface = device.get();
        EXPECT_TRUE(device->EnsureInScene());
    }
    ~Contexts() {
        for (auto& image : targets)
            device->RemoveImageTextures(image.get());
        targets.clear();
        display->mD3DInterface = nullptr;
    }
    // An opaque render-target image of the display.
    DDImage* Target(int w, int h) {
        auto image = std::make_unique<DDImage>(display.get());
        image->mFlags |= MemoryImage::FLAG_RENDERTARGET;
        image->Create(w, h);
        std::fill_n(image->GetBits(), w * h, 0xFF000000u);
        image->BitsChanged();
        targets.push_back(std::move(image));
        return targets.back().get();
    }
    DeviceContext Create(Image* image, DeviceContext source = 0) {
        DeviceContext handle = 0;
        device->CreateContext(&handle, image, &source);
        return handle;
    }
    DeviceContext Current() {
        DeviceContext handle = 0;
        device->GetCurrentContext(&handle);
        return handle;
    }
    // The fake's name of level 0 of the image's first tile.
    std::string LevelName(DDImage* image) {
        auto* textures = static_cast<ImageTextures*>(image->mRenderData);
        if (!textures || textures->mTiles.empty() || !textures->mTiles[0].mTexture) return "none";
        D3DSurface* level = nullptr;
        textures->mTiles[0].mTexture->GetSurfaceLevel(0, &level);
        std::string name = fake.NameOf(level);
        level->Release();
        return name;
    }
    std::vector<std::unique_ptr<DDImage>> targets;
};

// Only render-target display images of a display in 3-D get a context; anything else a null handle, so that
// Graphics draws it in software.
TEST(D3DContexts, OnlyRenderTargetImagesOfA3DDisplayGetOne) {
    Contexts f;
    MemoryImage memory;
    memory.Create(8, 8);
    DDImage plain(f.display.get());
    plain.Create(8, 8);
    EXPECT_EQ(f.Create(&memory), 0u);
    EXPECT_EQ(f.Create(&plain), 0u);
    DDImage* target = f.Target(8, 8);
    DeviceContext handle = f.Create(target);
    EXPECT_NE(handle, 0u);
    f.device->DeleteContext(&handle);
    // A display without its device draws in software.
    f.display->mD3DInterface = nullptr;
    EXPECT_EQ(f.Create(target), 0u);
}

// An image of the application deleted while it holds textures leaves the device's set at once, so that the
// device's cleanup never reads it.
TEST(D3DContexts, ADeletedImageTakesItsTexturesWithIt) {
    Contexts f;
    ASSERT_NE(GetGraphicsHost(), nullptr);
    auto* image = new MemoryImage(GetGraphicsHost());
    image->Create(8, 8);
    ASSERT_TRUE(f.device->PrepareImage(image));
    ASSERT_EQ(f.device->mTextureImages.count(image), 1u);
    const int live = f.fake.LiveResources();
    delete image;
    EXPECT_EQ(f.device->mTextureImages.count(image), 0u);
    EXPECT_EQ(f.fake.LiveResources(), live - 1);
}

// Making a context current points the device at its image's texture with the context's states; making it
// current again does nothing at all, not even drawing the pending batch.
TEST(D3DContexts, ACurrentContextDrawsIntoItsImage) {
    Contexts f;
    DDImage* target = f.Target(16, 8);
    DeviceContext handle = f.Create(target);
    ASSERT_NE(handle, 0u);
    f.log.Clear();
    f.device->SetCurrentContext(&handle);
    EXPECT_EQ(f.Current(), handle);
    EXPECT_EQ(f.device->mCurrentTargetImage, target);
    const std::string level = f.LevelName(target);
    EXPECT_EQ(f.log.With("SetRenderTarget"), (Strings{"SetRenderTarget 0 " + level}));
    // The image's own viewport, set once.
    auto viewports = f.log.With("SetViewport");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_NE(viewports[0].find(",16,8 "), std::string::npos) << viewports[0];

    f.device->FillRect(Rect(0, 0, 4, 4), Color::White, 0);
    ASSERT_GT(f.device->mBatchUsed, 0u);
    f.log.Clear();
    f.device->SetCurrentContext(&handle);
    EXPECT_GT(f.device->mBatchUsed, 0u);
    EXPECT_TRUE(f.log.Entries().empty());

    // Null goes back to the screen's target and draws the batch first.
    DeviceContext none = 0;
    f.device->SetCurrentContext(&none);
    EXPECT_EQ(f.device->mBatchUsed, 0u);
    EXPECT_EQ(f.log.With("DrawPrimitive").size(), 1u);
    EXPECT_EQ(f.device->mCurrentTarget, f.display->mDeviceDrawSurface);
    EXPECT_EQ(f.Current(), 0u);
    f.device->DeleteContext(&handle);
}

// A child starts from the states of its source, which is made current first; deleting the current child
// makes its parent current, and deleting a current root returns drawing to the screen.
// A null target is refused and the current one is kept as it is: neither reaches the device, draws the
// batch or leaves an error that would turn 3-D off at the next frame.
TEST(D3DContexts, SetRenderTargetRefusesNullAndAnswersAtOnceForTheCurrentOne) {
    Contexts f;
    D3DResource* current = f.device->mCurrentTarget;
    ASSERT_NE(current, nullptr);
    f.device->FillRect(Rect(0, 0, 4, 4), Color::White, 0);
    const uint32_t pending = f.device->mBatchUsed;
    ASSERT_GT(pending, 0u);
    LastD3DError.clear();
    f.log.Clear();
    EXPECT_FALSE(f.device->SetRenderTarget(nullptr));
    EXPECT_TRUE(f.device->SetRenderTarget(current));
    EXPECT_EQ(f.log.Entries(), Strings{});
    EXPECT_EQ(f.device->mBatchUsed, pending);
    EXPECT_EQ(f.device->mCurrentTarget, current);
    EXPECT_EQ(LastD3DError, "");
}

// Another target gives back the surface held for a target image: only its texture keeps it then.
TEST(D3DContexts, AnotherTargetGivesBackTheHeldSurface) {
    Contexts f;
    DDImage* target = f.Target(16, 8);
    ASSERT_TRUE(f.device->SetRenderTargetImage(target));
    D3DResource* level = f.device->mHeldTarget;
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(f.fake.NameOf(level), f.LevelName(target));
    EXPECT_EQ(level->RefCount(), 3u) << "the texture's, the held one and the device's";
    ASSERT_TRUE(f.device->SetRenderTarget(f.display->mDeviceDrawSurface));
    EXPECT_EQ(f.device->mHeldTarget, nullptr);
    EXPECT_EQ(level->RefCount(), 1u);
    EXPECT_EQ(f.device->mCurrentTargetImage, nullptr);
    EXPECT_EQ(f.device->mCurrentTarget, f.display->mDeviceDrawSurface);
}

TEST(D3DContexts, ChildrenInheritAndHandBackTheirParents) {
    Contexts f;
    DDImage* target = f.Target(16, 16);
    DeviceContext root = f.Create(target);
    f.device->SetCurrentContext(&root);
    D3DStateManager& m = *f.device->mStateManager;
    m.SetRenderState(D3DRS_ZENABLE, 1);
    DeviceContext none = 0;
    f.device->SetCurrentContext(&none);

    DeviceContext child = f.Create(target, root);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(f.Current(), root); // the source was made current to make the child
    f.device->SetCurrentContext(&child);
    EXPECT_EQ(m.GetRenderState(D3DRS_ZENABLE), 1u);
    m.SetRenderState(D3DRS_ZENABLE, 0);
    f.device->SetCurrentContext(&root);
    EXPECT_EQ(m.GetRenderState(D3DRS_ZENABLE), 1u); // the child's change stays in the child
    f.device->SetCurrentContext(&child);
    EXPECT_EQ(m.GetRenderState(D3DRS_ZENABLE), 0u);

    f.device->DeleteContext(&child);
    EXPECT_EQ(f.Current(), root);
    EXPECT_EQ(m.GetRenderState(D3DRS_ZENABLE), 1u);
    f.device->DeleteContext(&root);
    EXPECT_EQ(f.Current(), 0u);
    EXPECT_EQ(f.device->mCurrentTarget, f.display->mDeviceDrawSurface);
    // Deleted handles are forgotten: using them again changes nothing.
    f.device->SetCurrentContext(&root);
    EXPECT_EQ(f.Current(), 0u);
    f.device->DeleteContext(&root);
}

// Two images drawn in turn: each switch draws the batch, retargets the device and sends only the states
// that differ between the two contexts.
TEST(D3DContexts, TwoContextsSwitchedThenDeleted) {
    Contexts f;
    DDImage* a = f.Target(16, 16);
    DDImage* b = f.Target(16, 16);
    DeviceContext ca = f.Create(a), cb = f.Create(b);
    f.device->SetCurrentContext(&ca);
    f.device->SetCurrentContext(&cb);
    f.device->SetCurrentContext(&ca);
    D3DStateManager& m = *f.device->mStateManager;
    m.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    f.device->FillRect(Rect(0, 0, 2, 2), Color::White, 0);
    f.fake.logging = true;
    f.log.Clear();
    f.device->SetCurrentContext(&cb);
    f.device->FillRect(Rect(0, 0, 2, 2), Color::White, 0);
    f.device->SetCurrentContext(&ca);
    f.device->DeleteContext(&ca);
    f.device->DeleteContext(&cb);
    const std::string la = f.LevelName(a), lb = f.LevelName(b);
    // The cull state of a reaches the device with a's draw; b's context sends it back; returning to a marks
    // it again, but a is deleted before anything draws, so no call is spent on it.
    Strings wanted = {"SetRenderState 22 2",
                      "draw",
                      "SetRenderTarget 0 " + lb,
                      "SetRenderState 22 1",
                      "draw",
                      "SetRenderTarget 0 " + la,
                      "SetRenderTarget 0 " + f.fake.NameOf(f.display->mDeviceDrawSurface)};
    Strings got;
    for (const std::string& e : f.log.Entries())
        if (e.rfind("DrawPrimitive", 0) == 0)
            got.push_back("draw");
        else if (e.rfind("SetRenderTarget", 0) == 0 || e.rfind("SetRenderState 22", 0) == 0)
            got.push_back(e);
    EXPECT_EQ(got, wanted);
}

// ClearRect clears the current context's image in its own bits.
TEST(D3DContexts, ClearRectClearsTheCurrentImagesBits) {
    Contexts f;
    DDImage* target = f.Target(4, 4);
    DeviceContext handle = f.Create(target);
    f.device->SetCurrentContext(&handle);
    MemoryImage* memory = target;
    std::fill_n(memory->MemoryImage::GetBits(), 16, 0xFFFFFFFFu);
    f.device->ClearRect(Rect(1, 1, 2, 2));
    const uint32_t* bits = memory->MemoryImage::GetBits();
    EXPECT_EQ(bits[0], 0xFFFFFFFFu);
    EXPECT_EQ(bits[5], 0u);
    EXPECT_EQ(bits[10], 0u);
    EXPECT_EQ(bits[15], 0xFFFFFFFFu);
    f.device->DeleteContext(&handle);
}

} // namespace
} // namespace Sorvan::Test
