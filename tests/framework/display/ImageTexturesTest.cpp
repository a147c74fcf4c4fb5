#include "framework/display/ImageTextures.h"
#include "framework/display/RTPool.h"
#include "framework/display/TextureConvert.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/D3DDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Sorvan::Test {
namespace {

struct Size {
    int w, h;
    bool operator==(const Size&) const = default;
};

std::vector<Size> TileSizes(const ImageTextures& t) {
    std::vector<Size> out;
    for (const TextureTile& tile : t.mTiles)
        out.push_back({tile.mTextureWidth, tile.mTextureHeight});
    return out;
}

void SetCaps(int minSide, int maxWidth, int maxHeight, int aspect, bool pow2) {
    gTextureCaps = TextureCaps{minSide, minSide, maxWidth, maxHeight, aspect, pow2};
}

void Fill(MemoryImage& image, int w, int h, uint32_t argb) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, argb);
    image.SetBits(pixels.data(), w, h);
}

TEST(ImageTextureTiles, TheTableCoversWithLittleWasteOrAPowerOfTwoRemainder) {
    EXPECT_EQ(TileSizeTableEntry(100), 128);
    EXPECT_EQ(TileSizeTableEntry(300), 256);
    EXPECT_EQ(TileSizeTableEntry(200), 256);
    EXPECT_EQ(TileSizeTableEntry(0), 1);
    EXPECT_EQ(RoundUpToPowerOf2(65), 128);
    EXPECT_TRUE(HasSingleBitSet(64));
    EXPECT_FALSE(HasSingleBitSet(0));
}

TEST(ImageTextureTiles, LayoutsFollowTheDeviceLimits) {
    struct Case {
        const char* name;
        int w, h, aspect;
        uint32_t flags;
        Size tile;
        std::vector<Size> tiles;
        float maxU, maxV;
    } cases[] = {
        {"one small tile", 100, 100, 4, 0, {100, 100}, {{100, 100}}, 1.0f, 1.0f},
        {"aspect 4 doubles the height",
         1000,
         100,
         4,
         0,
         {512, 200},
         {{512, 200}, {488, 200}},
         1000 / 512.0f,
         0.5f},
        {"aspect 8 keeps it", 1000, 100, 8, 0, {512, 100}, {{512, 100}, {488, 100}}, 1000 / 512.0f, 1.0f},
        {"600 wide", 600, 100, 8, 0, {512, 100}, {{512, 100}, {88, 100}}, 600 / 512.0f, 1.0f},
        {"exact multiple keeps a full last column",
         1024,
         100,
         8,
         0,
         {512, 100},
         {{512, 100}, {512, 100}},
         2.0f,
         1.0f},
        {"fixed 64 tiles",
         100,
         70,
         4,
         IMAGE_TILES64,
         {64, 64},
         {{64, 64}, {64, 64}, {64, 64}, {64, 64}},
         100 / 64.0f,
         70 / 64.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCaps(8, 4096, 4096, c.aspect, false);
        MemoryImage image;
        image.mWidth = c.w;
        image.mHeight = c.h;
        image.mFlags = c.flags;
        ImageTextures t(nullptr);
        t.LayOutTiles(&image);
        EXPECT_EQ((Size{t.mTileWidth, t.mTileHeight}), c.tile);
        EXPECT_EQ(TileSizes(t), c.tiles);
        EXPECT_FLOAT_EQ(t.mMaxU, c.maxU);
        EXPECT_FLOAT_EQ(t.mMaxV, c.maxV);
    }
    ResetD3DProcessValues();
}

TEST(ImageTextureTiles, AspectDoublingStopsAtTheMaximumSide) {
    SetCaps(8, 4096, 64, 4, false);
    int w = 4096, h = 10;
    ChooseTileSize(&w, &h, false, false, MemoryImage::FLAG_MINSUBDIVIDE);
    EXPECT_EQ(w, 4096);
    EXPECT_EQ(h, 40); // 80 would pass the device's maximum height
    ResetD3DProcessValues();
}

// A device over the fake with the texture formats a test names.
struct TextureDevice : Device9 {
    explicit TextureDevice(bool palettes = false) {
        if (palettes) fake.textureFormats.insert(D3DFMT_P8);
        EXPECT_TRUE(Init());
        // The start-up does not offer palettes; a test of them turns them on.
        if (palettes) gSupportedTextureFormats |= TEXFMT_P8;
        // The screen's own render-target texture is counted from the start.
        baseTextureBytes = device->mTextureBytes;
        baseImageBytes = device->mImageBytes;
    }
    int baseTextureBytes = 0, baseImageBytes = 0;
    ImageTextures* Prepare(MemoryImage& image) {
        device->PrepareImage(&image);
        return static_cast<ImageTextures*>(image.mRenderData);
    }
};

TEST(ImageTextureBuild, ChoosesTheFormatByAlphaFlagsAndDisplay) {
    struct Case {
        const char* name;
        uint32_t pixel, flags;
        int format;
    } cases[] = {
        {"opaque", 0xFFFF8040, 0, TEXFMT_R5G6B5},
        {"opaque kept 32-bit by its flag", 0xFFFF8040, MemoryImage::FLAG_A8R8G8B8, TEXFMT_A8R8G8B8},
        {"translucent", 0x80FF8040, 0, TEXFMT_A8R8G8B8},
        {"translucent asking 4-4-4-4", 0x80FF8040, MemoryImage::FLAG_A4R4G4B4, TEXFMT_A4R4G4B4},
        {"opaque render target on a 32-bit display", 0xFFFF8040, MemoryImage::FLAG_RENDERTARGET,
         TEXFMT_X8R8G8B8},
    };
    TextureDevice f;
    ASSERT_EQ(f.device->mBackBufferFormat, 22u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image;
        image.mFlags = c.flags;
        Fill(image, 8, 8, c.pixel);
        ImageTextures* t = f.Prepare(image);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mFormat, c.format);
        EXPECT_EQ(f.device->GetImageTextureFormat(&image), c.format);
        EXPECT_EQ(f.device->GetImageTextureMemory(&image), 8 * 8 * TextureFormatBytesPerPixel(c.format));
        f.device->RemoveImageTextures(&image);
    }
    EXPECT_EQ(f.device->mTextureBytes, f.baseTextureBytes);
    EXPECT_EQ(f.device->mImageBytes, f.baseImageBytes);
    EXPECT_EQ(LastD3DError, "");
}

TEST(ImageTextureBuild, TilesHoldTheConvertedPixelsAndTotalsReturnToZero) {
    TextureDevice f;
    SetCaps(8, 4096, 4096, 8, false);
    MemoryImage image;
    Fill(image, 600, 100, 0xFFFF8040);
    ImageTextures* t = f.Prepare(image);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->mTiles.size(), 2u);
    EXPECT_EQ(t->mFormat, TEXFMT_R5G6B5);
    EXPECT_EQ(t->mTextureBytes, (512 + 88) * 100 * 2);
    EXPECT_EQ(t->mImageBytes, 600 * 100 * 2);
    EXPECT_EQ(f.device->mTextureBytes, f.baseTextureBytes + t->mTextureBytes);
    auto* second = static_cast<FakeTexture*>(t->mTiles[1].mTexture);
    D3DSurface* level = nullptr;
    ASSERT_EQ(second->GetSurfaceLevel(0, &level), S_OK);
    EXPECT_EQ(static_cast<FakeSurface*>(level)->Pixel(87, 99), 0xFC08u);
    level->Release();

    // Unchanged pixels cost nothing; changed pixels refill the same textures.
    size_t creates = f.log.With("CreateTexture").size();
    f.Prepare(image);
    image.mBits[0] = 0xFF000000;
    image.BitsChanged();
    f.Prepare(image);
    EXPECT_EQ(f.log.With("CreateTexture").size(), creates);

    // The u of a source at x = 500 starts inside the first tile.
    int w = 100, h = 100;
    float uL, vT, uR, vB;
    EXPECT_EQ(t->TileAt(0, 500, &w, &h, &uL, &vT, &uR, &vB), t->mTiles[0].mTexture);
    EXPECT_EQ(w, 12);
    EXPECT_FLOAT_EQ(uL, 500 / 512.0f);
    EXPECT_FLOAT_EQ(uR, 1.0f);

    f.device->RemoveImageTextures(&image);
    EXPECT_EQ(image.mRenderData, nullptr);
    EXPECT_EQ(f.device->mTextureBytes, f.baseTextureBytes);
    EXPECT_EQ(f.device->mImageBytes, f.baseImageBytes);
}

TEST(ImageTextureBuild, CubeCelsLandOnTheirFaces) {
    TextureDevice f;
    MemoryImage image;
    std::vector<uint32_t> pixels(6 * 8 * 8);
    for (int cel = 0; cel < 6; ++cel)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                pixels[static_cast<size_t>(y) * 48 + cel * 8 + x] =
                    0xFF000000u | static_cast<uint32_t>(cel + 1);
    image.SetBits(pixels.data(), 48, 8);
    image.mNumCols = 6;
    image.mFlags = MemoryImage::FLAG_CUBEMAP | MemoryImage::FLAG_A8R8G8B8;
    ImageTextures* t = f.Prepare(image);
    ASSERT_NE(t->mTiles[0].mCubeTexture, nullptr);
    auto* cube = t->mTiles[0].mCubeTexture;
    auto faceValue = [&](uint32_t face) {
        D3DSurface* s = nullptr;
        cube->GetCubeMapSurface(face, 0, &s);
        uint32_t v = static_cast<FakeSurface*>(s)->Pixel(3, 3) & 0xFF;
        s->Release();
        return v;
    };
    EXPECT_EQ(faceValue(D3DCUBEMAP_FACE_NEGATIVE_Z), 1u); // cel 0
    EXPECT_EQ(faceValue(D3DCUBEMAP_FACE_POSITIVE_X), 4u); // cel 3
    EXPECT_EQ(faceValue(D3DCUBEMAP_FACE_POSITIVE_Y), 6u); // cel 5
    EXPECT_EQ(t->mTextureBytes, 48 * 8 * 4);
    f.device->RemoveImageTextures(&image);
    EXPECT_EQ(f.device->mTextureBytes, f.baseTextureBytes);
}

TEST(ImageTextureBuild, AVolumeFillsOnlyTheSlicesItHas) {
    TextureDevice f;
    MemoryImage image;
    Fill(image, 4 * 6, 4, 0xFF102030); // six cels of 4 x 4 for a volume of 4 slices
    image.mNumCols = 6;
    image.mFlags = MemoryImage::FLAG_VOLUMEMAP | MemoryImage::FLAG_A8R8G8B8;
    ImageTextures* t = f.Prepare(image);
    ASSERT_NE(t->mTiles[0].mVolumeTexture, nullptr);
    EXPECT_EQ(t->mTiles[0].mVolumeTexture->Depth(), 4);
    EXPECT_EQ(t->mFormat, TEXFMT_A8R8G8B8);
    f.device->RemoveImageTextures(&image);
}

TEST(ImageTextureBuild, ACubeOrVolumeThatDoesNotFitIsTriedOnceMoreAfterEvicting) {
    struct Case {
        const char* name;
        uint32_t flag;
        const char* call;
        int failures;
        bool made;
        const char* error;
    } cases[] = {
        {"cube, first fails", MemoryImage::FLAG_CUBEMAP, "CreateCubeTexture", 1, true, ""},
        {"cube, both fail", MemoryImage::FLAG_CUBEMAP, "CreateCubeTexture", 2, false,
         "CreateCubeTexture: DDERR_OUTOFVIDEOMEMORY"},
        {"volume, first fails", MemoryImage::FLAG_VOLUMEMAP, "CreateVolumeTexture", 1, true, ""},
        {"volume, both fail", MemoryImage::FLAG_VOLUMEMAP, "CreateVolumeTexture", 2, false,
         "CreateVolumeTexture: DDERR_OUTOFVIDEOMEMORY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureDevice f;
        MemoryImage image;
        Fill(image, 6 * 4, 4, 0xFF102030);
        image.mNumCols = 6;
        image.mFlags = c.flag | MemoryImage::FLAG_A8R8G8B8;
        f.fake.FailCall(c.call, D3DERR_OUTOFVIDEOMEMORY, 0, c.failures);
        f.log.Clear();
        EXPECT_EQ(f.device->PrepareImage(&image), c.made);
        auto* t = static_cast<ImageTextures*>(image.mRenderData);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mTiles[0].mCubeTexture != nullptr || t->mTiles[0].mVolumeTexture != nullptr, c.made);
        EXPECT_EQ(LastD3DError, c.error);
        // The managed resources are evicted once, between the two creations.
        const Strings calls = f.log.With(c.call);
        ASSERT_EQ(calls.size(), 2u);
        const Strings entries = f.log.Entries();
        const auto first = std::find(entries.begin(), entries.end(), calls[0]);
        const auto second = std::find(first + 1, entries.end(), calls[1]);
        EXPECT_EQ(std::count(first, second, "EvictManagedResources"), 1);
        f.device->RemoveImageTextures(&image);
        EXPECT_EQ(f.device->mTextureBytes, f.baseTextureBytes);
        LastD3DError.clear();
    }
}

TEST(ImageTextureBuild, APaletteTheDeviceRefusesIsNotTriedAgain) {
    TextureDevice f(true);
    ASSERT_TRUE(gSupportedTextureFormats & TEXFMT_P8);
    auto palettised = [](MemoryImage& image) {
        Fill(image, 8, 8, 0xFF000000);
        image.mColorTable = new uint32_t[256]();
        image.mColorIndices = new uint8_t[64]();
        image.mColorTable[0] = 0xFF112233;
    };
    MemoryImage first;
    palettised(first);
    ImageTextures* t = f.Prepare(first);
    EXPECT_EQ(t->mFormat, TEXFMT_P8);
    EXPECT_EQ(t->mPaletteSlot, 0);
    EXPECT_EQ(t->mTextureBytes, 64 + 1024);

    f.fake.FailCall("SetPaletteEntries", D3DERR_INVALIDCALL);
    MemoryImage second;
    palettised(second);
    ImageTextures* u = f.Prepare(second);
    EXPECT_NE(u->mFormat, TEXFMT_P8);
    EXPECT_EQ(u->mPaletteSlot, -1);
    EXPECT_FALSE(gSupportedTextureFormats & TEXFMT_P8);
    EXPECT_EQ(f.log.With("SetPaletteEntries").size(), 2u);
    MemoryImage third;
    palettised(third);
    f.Prepare(third);
    EXPECT_EQ(f.log.With("SetPaletteEntries").size(), 2u);

    f.device->RemoveImageTextures(&first);
    f.device->RemoveImageTextures(&second);
    f.device->RemoveImageTextures(&third);
    EXPECT_EQ(f.device->mFreePaletteSlots.back(), 0); // the slot is free again
    EXPECT_EQ(f.device->mTextureBytes, f.baseTextureBytes);
    EXPECT_EQ(f.device->mImageBytes, f.baseImageBytes);
    LastD3DError.clear();
}

} // namespace
} // namespace Sorvan::Test

namespace Sorvan::Test {
namespace {

// An opaque render-target image prepared on the device, its bits given back to the device.
struct RenderTargetImage {
    MemoryImage image;
    ImageTextures* textures = nullptr;
    FakeSurface* level = nullptr;

    explicit RenderTargetImage(TextureDevice& f) {
        image.mFlags = MemoryImage::FLAG_RENDERTARGET;
        Fill(image, 8, 8, 0xFF123456);
        textures = f.Prepare(image);
        D3DSurface* s = nullptr;
        textures->mTiles[0].mTexture->GetSurfaceLevel(0, &s);
        level = static_cast<FakeSurface*>(s);
        level->Release(); // the texture keeps it
    }
};

TEST(ImageReadBack, AnX8R8G8B8TargetReadsBackOpaque) {
    TextureDevice f;
    RenderTargetImage rt(f);
    ASSERT_EQ(rt.textures->mFormat, TEXFMT_X8R8G8B8);
    EXPECT_EQ(rt.image.mBits, nullptr); // a render target's pixels stay on the device
    rt.level->SetPixel(2, 3, 0x00ABCDEF);
    rt.image.mBits = new uint32_t[64 + 1]();
    ASSERT_TRUE(f.device->ReadBackImage(&rt.image));
    EXPECT_EQ(rt.image.mBits[3 * 8 + 2], 0xFFABCDEFu);
    EXPECT_EQ(rt.image.mBits[0], 0xFF123456u);
    f.device->RemoveImageTextures(&rt.image);
}

TEST(ImageReadBack, ADeviceLostDuringReadBackShowsGreenAndFails) {
    TextureDevice f;
    RenderTargetImage rt(f);
    rt.image.mBits = new uint32_t[64 + 1]();
    f.fake.FailCall("GetRenderTargetData", D3DERR_DEVICELOST);
    EXPECT_FALSE(f.device->ReadBackImage(&rt.image));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(rt.image.mBits[i], 0xFF00FF00u) << i;
    // The next read-back, with the device back, has the picture again.
    EXPECT_TRUE(f.device->ReadBackImage(&rt.image));
    EXPECT_EQ(rt.image.mBits[0], 0xFF123456u);
    f.device->RemoveImageTextures(&rt.image);
}

TEST(ImageReadBack, RemovingTexturesUnbindsTheirStages) {
    TextureDevice f;
    MemoryImage image;
    Fill(image, 8, 8, 0xFF00FF00);
    ASSERT_TRUE(f.device->SetImageTexture(0, &image));
    ASSERT_TRUE(f.device->SetImageTexture(3, &image));
    D3DBaseTexture* texture = static_cast<ImageTextures*>(image.mRenderData)->mTiles[0].mTexture;
    EXPECT_EQ(f.device->mStateManager->GetTexture(3), texture);
    f.device->RemoveImageTextures(&image);
    EXPECT_EQ(f.device->mStateManager->GetTexture(0), nullptr);
    EXPECT_EQ(f.device->mStateManager->GetTexture(3), nullptr);
    EXPECT_EQ(f.device->mTextureImages.count(&image), 0u);
}

} // namespace
} // namespace Sorvan::Test

namespace Sorvan::Test {
namespace {

TEST(ScreenTargetSwap, TwiceBringsTheEarlierPictureBack) {
    TextureDevice f;
    ASSERT_NE(f.display->mScreenImage, nullptr);
    D3DResource* backBuffer = f.display->mDeviceDrawSurface;
    ASSERT_NE(backBuffer, nullptr);
    auto pixelOf = [](D3DResource* surface) {
        return static_cast<FakeSurface*>(surface)->Pixel(5, 5) | 0xFF000000u;
    };
    ASSERT_TRUE(f.device->EnsureInScene());
    f.device->ClearColor(Color::ColorARGBExact(0xFFFF0000));

    DDImage pool(f.display.get());
    pool.mFlags = MemoryImage::FLAG_RENDERTARGET;
    Fill(pool, 800, 600, 0xFF000000);
    DDImage* poolImage = &pool;
    D3DResource* surface = nullptr;
    EXPECT_EQ(f.device->SwapScreenTarget(&poolImage, &surface), &pool);
    EXPECT_EQ(surface, backBuffer); // the pool image now holds the screen's picture
    EXPECT_EQ(pixelOf(surface), 0xFFFF0000u);
    EXPECT_NE(f.display->mDeviceDrawSurface, backBuffer);
    EXPECT_EQ(pixelOf(f.display->mDeviceDrawSurface), 0xFF000000u); // the screen starts on black
    EXPECT_EQ(f.device->mCurrentTargetImage, f.display->mScreenImage);
    f.device->ClearColor(Color::ColorARGBExact(0xFF0000FF));

    EXPECT_EQ(f.device->SwapScreenTarget(&poolImage, &surface), &pool);
    EXPECT_EQ(f.display->mDeviceDrawSurface, backBuffer);
    EXPECT_EQ(pixelOf(f.display->mDeviceDrawSurface), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(surface), 0xFF0000FFu);
    surface->Release();
    f.device->RemoveImageTextures(&pool);
}

// The application's pool, offered to the display for one test.
struct PoolHost : ScriptedHost {
    RTPool pool;
    RTPool* GetRTPool() override { return &pool; }
};

TEST(ScreenTargetSwap, AScreenCopyFromThePoolTakesTheScreensTarget) {
    TextureDevice f;
    PoolHost poolHost;
    DisplayHost* savedHost = f.display->mApp;
    f.display->mApp = &poolHost;
    f.display->mD3DInterface = f.device.get();
    ASSERT_EQ(DDInterface::Current(), f.display.get());
    D3DResource* backBuffer = f.display->mDeviceDrawSurface;
    ASSERT_TRUE(f.device->EnsureInScene());
    f.device->ClearColor(Color::ColorARGBExact(0xFFFF0000));
    {
        RTPoolRef ref;
        DDImage* copy = ref.AcquireScreenCopy("test");
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(poolHost.pool.mEntries[0].mSurface, backBuffer); // the screen's picture went to the pool
        EXPECT_NE(f.display->mDeviceDrawSurface, backBuffer);
        ref.Release();
        ASSERT_EQ(ref.AcquireScreenCopy("again"), copy);
        EXPECT_EQ(f.display->mDeviceDrawSurface, backBuffer);
        EXPECT_EQ(static_cast<FakeSurface*>(backBuffer)->Pixel(1, 1) | 0xFF000000u, 0xFFFF0000u);
    }
    f.device->RemoveImageTextures(poolHost.pool.mEntries[0].mImage);
    f.display->mD3DInterface = nullptr;
    f.display->mApp = savedHost;
}

} // namespace
} // namespace Sorvan::Test
