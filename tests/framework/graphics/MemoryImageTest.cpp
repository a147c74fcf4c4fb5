#include "framework/graphics/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/graphics/PixelTestUtil.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Sorvan;
using namespace Sorvan::Testing;

TEST(MemoryImage, CreateGivesTransparentPixelsAndGuard) {
    MemoryImage img(nullptr);
    img.Create(3, 2);
    EXPECT_TRUE(img.mHasTrans);
    EXPECT_TRUE(img.mHasAlpha);
    uint32_t* bits = img.GetBits();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bits[i], 0u);
    EXPECT_EQ(bits[6], MemoryImage::kGuardWord);
    img.CommitBits();
    EXPECT_TRUE(img.mHasTrans);
    EXPECT_FALSE(img.mHasAlpha);
}

TEST(MemoryImage, CommitComputesTransparencyFlags) {
    struct Case {
        std::vector<uint32_t> px;
        bool trans, alpha;
    } cases[] = {
        {{0xFF000000, 0x00FFFFFF}, true, false},
        {{0xFF000000, 0x80FFFFFF}, false, true},
        {{0xFF000000, 0xFF123456}, false, false},
    };
    for (auto& c : cases) {
        auto img = MakeImage(2, 1, c.px);
        EXPECT_EQ(img->mHasTrans, c.trans);
        EXPECT_EQ(img->mHasAlpha, c.alpha);
    }
    MemoryImage none(nullptr);
    none.mWidth = 2;
    none.mHeight = 2;
    none.BitsChanged();
    none.CommitBits();
    EXPECT_TRUE(none.mHasTrans);
    EXPECT_FALSE(none.mHasAlpha);
}

// Pixels the caller made opaque commit as opaque without a scan; the next plain change scans again, so a
// translucent pixel written then is seen.
TEST(MemoryImage, CommitOfPixelsMadeOpaqueAndOfTheNextChange) {
    auto img = MakeImage(2, 1, {0x00000000, 0x80FFFFFF});
    ASSERT_TRUE(img->mHasTrans && img->mHasAlpha);
    for (int i = 0; i < 2; ++i)
        img->GetBits()[i] |= 0xFF000000u;
    img->BitsChangedAllOpaque();
    img->CommitBits();
    EXPECT_FALSE(img->mHasTrans);
    EXPECT_FALSE(img->mHasAlpha);
    img->GetBits()[1] = 0x40FFFFFF;
    img->BitsChanged();
    img->CommitBits();
    EXPECT_FALSE(img->mHasTrans);
    EXPECT_TRUE(img->mHasAlpha);
}

TEST(MemoryImage, RunLengthAlphaTable) {
    auto img = MakeImage(6, 1, {0xFF000000, 0xFF000000, 0xFF000000, 0, 0, 0x80000000});
    const uint8_t* rl = img->GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(rl, rl + 6), (std::vector<uint8_t>{3, 2, 1, 2, 1, 1}));

    auto longRow = MakeFilled(300, 1, 0xFFFFFFFF);
    rl = longRow->GetRLAlphaData();
    for (int i = 0; i < 46; ++i)
        EXPECT_EQ(rl[i], 255) << i;
    for (int i = 46; i < 300; ++i)
        EXPECT_EQ(rl[i], 300 - i) << i;

    auto narrow = MakeImage(1, 3, {0xFF000000, 0, 0x80000000});
    rl = narrow->GetRLAlphaData();
    EXPECT_EQ(std::vector<uint8_t>(rl, rl + 3), (std::vector<uint8_t>{1, 1, 1}));
}

// Each byte is the length of the rest of its run in the row, capped at 255, for rows of any width and runs
// of any length (the table is built several pixels at a time).
TEST(MemoryImage, RunLengthTablesOfRandomRows) {
    std::mt19937 random(11);
    for (int width : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 67, 255, 256, 257, 600}) {
        std::vector<uint32_t> px(static_cast<size_t>(width) * 3);
        for (size_t i = 0; i < px.size();) {
            uint32_t value = random() % 2 ? 0 : static_cast<uint32_t>(random());
            if (random() % 3 == 0) value |= 0xFF000000u;
            for (size_t run = 1 + random() % (random() % 4 ? 12 : 400); run > 0 && i < px.size(); --run)
                px[i++] = value;
        }
        auto img = MakeImage(width, 3, px);
        const uint8_t* alphaRuns = img->GetRLAlphaData();
        const uint8_t* additiveRuns = img->GetRLAdditiveData(nullptr);
        const uint32_t* native = img->GetNativeAlphaData(nullptr);
        auto alphaClass = [&](size_t i) { return px[i] >> 24 == 0 ? 0 : px[i] >> 24 == 255 ? 1 : 2; };
        auto additiveClass = [&](size_t i) { return (native[i] & 0xFFFFFF) != 0; };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                size_t i = static_cast<size_t>(y) * width + x;
                int alphaRun = 1, additiveRun = 1;
                while (x + alphaRun < width && alphaClass(i + alphaRun) == alphaClass(i))
                    ++alphaRun;
                while (x + additiveRun < width && additiveClass(i + additiveRun) == additiveClass(i))
                    ++additiveRun;
                ASSERT_EQ(alphaRuns[i], std::min(alphaRun, 255)) << "width " << width << " at " << x;
                ASSERT_EQ(additiveRuns[i], std::min(additiveRun, 255)) << "width " << width << " at " << x;
            }
        // The display values and a table made in one pass, as a first blit makes them: the same bytes.
        for (bool additive : {false, true}) {
            auto together = MakeImage(width, 3, px);
            const uint32_t* values = together->GetNativeAlphaDataAndRuns(nullptr, additive);
            const uint8_t* runs =
                additive ? together->GetRLAdditiveData(nullptr) : together->GetRLAlphaData();
            for (size_t i = 0; i < px.size(); ++i) {
                uint32_t a = px[i] >> 24;
                auto channel = [&](int shift) { return (((px[i] >> shift & 0xFF) + 1) * a >> 8) << shift; };
                ASSERT_EQ(values[i], a << 24 | channel(16) | channel(8) | channel(0)) << "width " << width;
                ASSERT_EQ(native[i], values[i]);
                ASSERT_EQ(runs[i], additive ? additiveRuns[i] : alphaRuns[i])
                    << "width " << width << " at " << i;
            }
        }
    }
}

TEST(MemoryImage, RunLengthAdditiveTable) {
    auto img = MakeImage(5, 1, {0xFF000000, 0xFF010000, 0x00FFFFFF, 0xFF000001, 0xFF000000});
    const uint8_t* rl = img->GetRLAdditiveData(nullptr);
    // Transparent white is black after premultiplication.
    EXPECT_EQ(std::vector<uint8_t>(rl, rl + 5), (std::vector<uint8_t>{1, 1, 1, 1, 1}));
    auto runs = MakeImage(4, 1, {0xFF000000, 0xFF000000, 0xFF102030, 0xFF102030});
    rl = runs->GetRLAdditiveData(nullptr);
    EXPECT_EQ(std::vector<uint8_t>(rl, rl + 4), (std::vector<uint8_t>{2, 1, 2, 1}));
}

TEST(MemoryImage, NativeAlphaDataPremultipliesPerForm) {
    NativeDisplay d565;
    d565.SetMasks(16, 0xF800, 0x07E0, 0x001F);
    auto img = MakeImage(2, 1, {0x80FF8040, 0xFFFFFFFF});
    const uint32_t* n = img->GetNativeAlphaData(&d565);
    // 32-bit form: c' = c >> (8 - N), value = ((c' + 1) x A) >> 8.
    uint32_t r = ((31u + 1) * 128) >> 8, g = ((32u + 1) * 128) >> 8, b = ((8u + 1) * 128) >> 8;
    EXPECT_EQ(n[0], (128u << 24) | (r << 11) | (g << 5) | b);
    EXPECT_EQ(n[1], (255u << 24) | (31u << 11) | (63u << 5) | 31u);

    auto pal = MakeImage(2, 1, {0x80FF8040, 0xFFFFFFFF});
    ASSERT_TRUE(pal->Palletize());
    n = pal->GetNativeAlphaData(&d565);
    // Palette form: ((c x (A + 1)) >> 8) >> (8 - N).
    uint32_t pr = ((255u * 129) >> 8) >> 3, pg = ((128u * 129) >> 8) >> 2, pb = ((64u * 129) >> 8) >> 3;
    EXPECT_EQ(n[0], (128u << 24) | (pr << 11) | (pg << 5) | pb);
}

TEST(MemoryImage, PalletizeIsExactAndLimitedTo256Values) {
    std::vector<uint32_t> px(256);
    for (int i = 0; i < 256; ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i * 7919);
    auto img = MakeImage(16, 16, px);
    ASSERT_TRUE(img->Palletize());
    EXPECT_EQ(img->mBits, nullptr);
    EXPECT_EQ(img->mColorTable[0], px[0]);
    EXPECT_EQ(Pixels(*img), px);
    EXPECT_EQ(img->mColorTable, nullptr); // GetBits went back to 32-bit

    px.push_back(0x12345678);
    auto big = MakeImage(257, 1, px);
    EXPECT_FALSE(big->Palletize());
    EXPECT_NE(big->mBits, nullptr);
    EXPECT_EQ(Pixels(*big), px);

    // Unused entries must not change the flags the table yields.
    auto two = MakeImage(2, 1, {0xFF000000, 0xFFFFFFFF});
    ASSERT_TRUE(two->Palletize());
    two->BitsChanged();
    delete[] two->mNativeAlphaData;
    two->mNativeAlphaData = nullptr;
    two->mBitsChanged = true;
    two->CommitBits();
    EXPECT_FALSE(two->mHasTrans);
}

TEST(MemoryImage, SetBitsOwnPointerChangesNothing) {
    auto img = MakeFilled(2, 2, 0xFF00FF00);
    int before = img->mBitsChangedCount;
    img->SetBits(img->GetBits(), 2, 2, true);
    EXPECT_EQ(img->mBitsChangedCount, before);
}

TEST(MemoryImage, AdoptBitsKeepsTheBufferAndDropsTheOldPicture) {
    // A palettised picture with a colour table, replaced by adopted pixels: the same buffer, its own
    // pixels, a guard word past them, flags from the new pixels and no colour table left.
    auto img = MakeImage(2, 1, {0xFF102030, 0xFF405060});
    ASSERT_TRUE(img->Palletize());
    ASSERT_NE(img->mColorTable, nullptr);
    auto* bits = new uint32_t[3 * 2 + 1];
    const uint32_t px[6] = {0xFF000001, 0x80000002, 0x00000003, 0xFF000004, 0xFF000005, 0xFF000006};
    std::copy(px, px + 6, bits);
    int before = img->mBitsChangedCount;
    img->AdoptBits(bits, 3, 2, true);
    EXPECT_EQ(img->mBits, bits);
    EXPECT_EQ(img->mWidth, 3);
    EXPECT_EQ(img->mHeight, 2);
    EXPECT_EQ(img->mColorTable, nullptr);
    EXPECT_EQ(img->mColorIndices, nullptr);
    EXPECT_EQ(img->mBitsChangedCount, before + 1);
    EXPECT_TRUE(std::equal(px, px + 6, img->GetBits()));
    EXPECT_EQ(img->GetBits()[6], MemoryImage::kGuardWord);
    EXPECT_TRUE(img->mHasTrans);
    EXPECT_TRUE(img->mHasAlpha);
}

TEST(MemoryImage, PurgeRebuildsFromPremultipliedData) {
    auto img = MakeImage(3, 1, {0xFF123456, 0x00ABCDEF, 0x80FF0000});
    img->PurgeBits();
    EXPECT_EQ(img->mBits, nullptr);
    std::vector<uint32_t> back = Pixels(*img);
    EXPECT_EQ(back[0], 0xFF123456u);
    EXPECT_EQ(back[1], 0u);
    // ((255 + 1) x 128 >> 8) = 128, then x 255 / 128 = 255.
    EXPECT_EQ(back[2], 0x80FF0000u);
}

TEST(MemoryImage, CopyDuplicatesBuffersAndLeavesSourceAsItWas) {
    MemoryImage src(nullptr);
    src.Create(2, 2);
    MemoryImage copy(src);
    EXPECT_EQ(src.mBits, nullptr);
    ASSERT_NE(copy.mBits, nullptr);
    EXPECT_EQ(copy.mBits[4], MemoryImage::kGuardWord);

    auto pal = MakeImage(2, 1, {0xFF000000, 0xFFFFFFFF});
    pal->Palletize();
    pal->GetRLAlphaData();
    MemoryImage pc(*pal);
    ASSERT_NE(pc.mColorTable, nullptr);
    EXPECT_NE(pc.mColorTable, pal->mColorTable);
    EXPECT_EQ(Pixels(pc), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
}

TEST(MemoryImage, RegistersWithTheHost) {
    FakeGraphicsHost host;
    {
        MemoryImage a;
        MemoryImage b(a);
        EXPECT_EQ(host.mImages.size(), 2u);
    }
    EXPECT_TRUE(host.mImages.empty());
}

TEST(MemoryImage, CreateDropsAnOldColourTable) {
    auto img = MakeImage(2, 1, {0xFF000000, 0xFFFFFFFF});
    img->Palletize();
    img->Create(64, 64);
    EXPECT_EQ(Pixels(*img), std::vector<uint32_t>(64 * 64, 0u));
}

TEST(MemoryImage, ImpossibleSizesAreRefused) {
    MemoryImage img(nullptr);
    EXPECT_THROW(img.Create(0x7FFFFFFF, 0x7FFFFFFF), std::bad_alloc);
    EXPECT_THROW(img.Create(65536, 16384), std::bad_alloc);
    EXPECT_NO_THROW(img.Create(65536, 16383));
    img.Create(4, 4);
    EXPECT_THROW(img.Create(65536, 65536), std::bad_alloc);
    EXPECT_EQ(img.mWidth, 4); // a refused size leaves the image as it was
    uint32_t px[4] = {};
    EXPECT_THROW(img.SetBits(px, 65536, 65536, true), std::bad_alloc);
    EXPECT_EQ(img.PixelCount(), 16u);
}

TEST(MemoryImage, PurgedPalettisedImageWithATextureNeverReadsPastItsData) {
    for (const bool is3D : {false, true}) {
        SCOPED_TRACE(is3D ? "3-D" : "2-D");
        FakeGraphicsHost host;
        RecordingDevice3D dev; // its read-back reports failure
        host.m3D = &dev;
        host.mIs3D = is3D;
        MemoryImage img;
        std::vector<uint32_t> px(64 * 64, 0xFF00FF00);
        px[5] = 0xFF0000FF;
        img.SetBits(px.data(), 64, 64, true);
        ASSERT_TRUE(img.Palletize());
        NativeDisplay display;
        display.SetMasks(32, 0xFF0000, 0xFF00, 0xFF);
        img.GetNativeAlphaData(&display); // one value per colour-table entry
        int marker = 0;
        img.mRenderData = &marker;
        img.PurgeBits();
        EXPECT_EQ(img.mColorTable, nullptr);
        EXPECT_EQ(img.mNativeAlphaData, nullptr);
        // Neither a colour table nor pixel-sized data is left, and the texture cannot be read: all zero.
        EXPECT_EQ(Pixels(img), std::vector<uint32_t>(64 * 64, 0u));
        img.mRenderData = nullptr;
    }
}

TEST(DDImage, CreateDropsAnOldColourTableRefusesImpossibleSizesAndKeepsTheTransparencyFlags) {
    DDImage img(nullptr);
    std::vector<uint32_t> px = {0xFF000000, 0xFFFFFFFF};
    img.SetBits(px.data(), 2, 1, true);
    ASSERT_TRUE(img.Palletize());
    ASSERT_FALSE(img.mHasTrans);
    img.Create(64, 64);
    EXPECT_EQ(Pixels(img), std::vector<uint32_t>(64 * 64, 0u));
    EXPECT_FALSE(img.mHasTrans);
    EXPECT_FALSE(img.mHasAlpha);
    EXPECT_THROW(img.Create(65536, 65536), std::bad_alloc);
    EXPECT_EQ(img.mWidth, 64);
}
