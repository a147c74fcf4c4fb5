#include "framework/display/DXSurface8.h"
#include "framework/display/DXSurface9.h"
#include "framework/display/ImageTextures.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/D3DDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Sorvan::Test {
namespace {

// A running device of one kind that the display's wrappers find.
template <class Fixture> struct Running : Fixture {
    Running() {
        EXPECT_TRUE(this->Init());
        this->display->mD3DInterface = this->device.get();
    }
    ~Running() { this->display->mD3DInterface = nullptr; }
    // A plain surface or render target of the fake, wrapped.
    template <class Wrapper> std::unique_ptr<Wrapper> Wrap(uint32_t format, int w, int h, bool renderTarget) {
        auto wrapper = std::make_unique<Wrapper>(this->display.get());
        D3DSurface* s = new FakeSurface(&this->fake, this->fake.NewName("w"), w, h, format,
                                        renderTarget ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM,
                                        renderTarget ? D3DUSAGE_RENDERTARGET : 0u, true, nullptr);
        wrapper->mFlags = renderTarget ? 0x10 : 0;
        wrapper->SetSurface(s);
        return wrapper;
    }
};

FakeSurface* FakeOf(IDXSurface& w) {
    return static_cast<FakeSurface*>(static_cast<D3DResource*>(w.GetSurface()));
}

TEST(DXSurface9, LocksPlainSurfacesOnlyAndReadsBitsBack) {
    Running<Device9> f;
    auto plain = f.Wrap<DXSurface9>(D3DFMT_R5G6B5, 4, 2, false);
    FakeOf(*plain)->SetPixel(1, 0, 0xFFFF);
    DDSURFACEDESC desc;
    ASSERT_EQ(plain->Lock(desc), 0);
    EXPECT_EQ(desc.dwRGBBitCount, 16u);
    EXPECT_EQ(desc.dwRBitMask, 0xF800u);
    EXPECT_EQ(desc.lPitch, 8);
    plain->Unlock(nullptr);

    MemoryImage image;
    image.Create(4, 2);
    std::unique_ptr<uint32_t[]> bits(plain->ReadBits(image));
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits[1], 0xFFF8FCF8u); // the channel bits moved up, the low bits left empty
    EXPECT_EQ(bits[0], 0xFF000000u);
    EXPECT_EQ(bits[8], MemoryImage::kGuardWord);

    D3DTexture* texture = nullptr;
    ASSERT_EQ(f.device->mDevice->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                               D3DPOOL_DEFAULT, &texture, nullptr),
              S_OK);
    DXSurface9 onTexture(f.display.get());
    onTexture.SetSurface(texture);
    EXPECT_TRUE(onTexture.mIsTexture);
    EXPECT_EQ(onTexture.mFormat, static_cast<uint32_t>(D3DFMT_A8R8G8B8));
    EXPECT_EQ(onTexture.Lock(desc), D3DERR_INVALIDCALL);
    int w = 0, h = 0;
    onTexture.GetSize(&w, &h);
    EXPECT_EQ(w, 4);
}

TEST(DXSurface9, CreateFromImageCopiesOpaquePixelsAndRefusesAlpha) {
    Running<Device9> f;
    MemoryImage opaque;
    opaque.Create(2, 1);
    opaque.GetBits()[0] = 0xFF102030;
    opaque.GetBits()[1] = 0xFFFFFFFF;
    opaque.BitsChanged();
    DXSurface9 wrapper(f.display.get());
    ASSERT_TRUE(wrapper.CreateFromImage(opaque));
    FakeSurface* s = FakeOf(wrapper);
    EXPECT_EQ(s->mFormat, static_cast<uint32_t>(D3DFMT_X8R8G8B8));
    EXPECT_EQ(s->mPool, static_cast<uint32_t>(D3DPOOL_SYSTEMMEM));
    EXPECT_EQ(s->Pixel(0, 0), 0x102030u);

    MemoryImage translucent;
    translucent.Create(2, 1);
    translucent.GetBits()[0] = 0x80FFFFFF;
    translucent.GetBits()[1] = 0xFFFFFFFF;
    translucent.BitsChanged();
    DXSurface9 refused(f.display.get());
    int live = f.fake.LiveResources();
    EXPECT_FALSE(refused.CreateFromImage(translucent));
    EXPECT_FALSE(refused.HasSurface());
    EXPECT_EQ(f.fake.LiveResources(), live);
}

// A render-target image already on the device gives its wrapper the first tile's level 0: no new surface,
// no copy, and what is drawn on the target is what the wrapper holds.
TEST(DXSurface9, CreateFromImageAdoptsARenderTargetWithoutCopying) {
    MemoryImage image; // outlives the device, whose cleanup takes its textures
    Running<Device9> f;
    image.Create(4, 2);
    std::fill_n(image.GetBits(), 8, 0xFF000000u);
    image.BitsChanged();
    image.mFlags |= MemoryImage::FLAG_RENDERTARGET;
    ASSERT_TRUE(f.device->PrepareImage(&image));
    auto* textures = static_cast<ImageTextures*>(image.mRenderData);
    ASSERT_NE(textures, nullptr);
    D3DSurface* level = nullptr;
    ASSERT_EQ(textures->mTiles[0].mTexture->GetSurfaceLevel(0, &level), S_OK);
    static_cast<FakeSurface*>(level)->SetPixel(1, 0, 0x00ABCDEF);

    const int live = f.fake.LiveResources();
    f.log.Clear();
    DXSurface9 wrapper(f.display.get());
    wrapper.mFlags = 0x10;
    EXPECT_TRUE(wrapper.CreateFromImage(image));
    EXPECT_EQ(static_cast<D3DResource*>(wrapper.GetSurface()), static_cast<D3DResource*>(level));
    EXPECT_FALSE(wrapper.mIsTexture);
    EXPECT_EQ(f.fake.LiveResources(), live);
    for (const std::string& call : f.log.Entries()) {
        EXPECT_EQ(call.find("CreateOffscreenPlainSurface"), std::string::npos) << call;
        EXPECT_EQ(call.find("LockRect"), std::string::npos) << call;
    }
    EXPECT_EQ(FakeOf(wrapper)->Pixel(1, 0), 0x00ABCDEFu);
    level->Release();
}

TEST(DXSurface9, TextContextsAndAdoptedSurfaces) {
    Running<Device9> f;
    auto plain = f.Wrap<DXSurface9>(D3DFMT_X8R8G8B8, 8, 8, false);
    void* dc = plain->GetDC();
    ASSERT_NE(dc, nullptr);
    DDSURFACEDESC desc;
    EXPECT_NE(plain->Lock(desc), 0); // the context keeps the surface locked
    plain->ReleaseDC(dc);
    EXPECT_EQ(plain->Lock(desc), 0);
    plain->Unlock(nullptr);

    // Forgetting a surface does not release it.
    D3DResource* held = static_cast<D3DResource*>(plain->GetSurface());
    uint32_t refs = held->RefCount();
    plain->SetSurface(nullptr);
    EXPECT_EQ(held->RefCount(), refs);
    EXPECT_FALSE(plain->HasSurface());
    held->Release();

    Running<Device8> g;
    auto eight = g.Wrap<DXSurface8>(D3DFMT_X8R8G8B8, 8, 8, false);
    EXPECT_EQ(eight->GetDC(), nullptr);
    EXPECT_EQ(eight->GetDXVersion(), 8);
}

TEST(DXSurface9, BltCopiesOnlyWhatMatches) {
    Running<Device9> f;
    auto a = f.Wrap<DXSurface9>(D3DFMT_X8R8G8B8, 4, 4, false);
    auto b = f.Wrap<DXSurface9>(D3DFMT_X8R8G8B8, 4, 4, false);
    auto small = f.Wrap<DXSurface9>(D3DFMT_X8R8G8B8, 2, 2, false);
    auto other = f.Wrap<DXSurface9>(D3DFMT_R5G6B5, 4, 4, false);
    FakeOf(*a)->SetPixel(1, 1, 0x123456);
    SURFACERECT d{0, 0, 2, 2}, s{1, 1, 3, 3}, big{0, 0, 4, 4};
    EXPECT_EQ(b->Blt(&d, a.get(), &s, 0, nullptr), 0);
    EXPECT_EQ(FakeOf(*b)->Pixel(0, 0), 0x123456u);
    // Rows are never read past a smaller source or out of another format.
    EXPECT_EQ(b->Blt(&big, small.get(), &big, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(b->Blt(&d, a.get(), &big, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(other->Blt(&d, a.get(), &s, 0, nullptr), D3DERR_INVALIDCALL);

    auto rt1 = f.Wrap<DXSurface9>(D3DFMT_X8R8G8B8, 4, 4, true);
    auto rt2 = f.Wrap<DXSurface9>(D3DFMT_X8R8G8B8, 8, 8, true);
    f.log.Clear();
    SURFACERECT whole8{0, 0, 8, 8};
    EXPECT_EQ(rt2->Blt(&whole8, rt1.get(), &big, 0, nullptr), 0);
    ASSERT_EQ(f.log.With("StretchRect").size(), 1u);
    EXPECT_EQ(f.log.With("StretchRect")[0].substr(f.log.With("StretchRect")[0].size() - 2), " 0");
    EXPECT_EQ(b->Blt(&big, rt2.get(), &whole8, 0, nullptr), E_INVALIDARG);

    Running<Device8> g;
    auto rt8 = g.Wrap<DXSurface8>(D3DFMT_X8R8G8B8, 4, 4, true);
    auto plain8 = g.Wrap<DXSurface8>(D3DFMT_X8R8G8B8, 4, 4, false);
    EXPECT_EQ(plain8->Blt(&big, rt8.get(), &big, 0, nullptr), D3DERR_INVALIDCALL);
}

} // namespace
} // namespace Sorvan::Test
