#include "framework/display/TextureConvert.h"
#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace Sorvan {
namespace {

// An image of w x h pixels all of one colour.
void Fill(MemoryImage& image, int w, int h, uint32_t argb) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, argb);
    image.SetBits(pixels.data(), w, h, false);
}

TEST(TextureConvert, PacksAndReadsBackEachFormat) {
    MemoryImage image;
    Fill(image, 1, 1, 0x80FF8040);
    uint16_t texel = 0;
    ConvertRect(&image, 0, 0, 22, &texel, 2, 1, 1, TEXFMT_A4R4G4B4);
    EXPECT_EQ(texel, 0x8F84);
    ReadBack4444(&texel, 2, &image, 0, 0, 1, 1);
    EXPECT_EQ(image.mBits[0], 0xFFF08040u); // alpha 255 whatever the nibble, low bits 0

    Fill(image, 1, 1, 0x80FF8040);
    ConvertRect(&image, 0, 0, 22, &texel, 2, 1, 1, TEXFMT_R5G6B5);
    EXPECT_EQ(texel, 0xFC08);
    ReadBack565(&texel, 2, &image, 0, 0, 1, 1);
    EXPECT_EQ(image.mBits[0], 0xFFF88040u);

    Fill(image, 1, 1, 0x80FF8040);
    uint32_t wide = 0;
    ConvertRect(&image, 0, 0, 22, &wide, 4, 1, 1, TEXFMT_A8R8G8B8);
    EXPECT_EQ(wide, 0x80FF8040u);
    wide = 0x12345678;
    ReadBack8888(&wide, 4, &image, 0, 0, 1, 1);
    EXPECT_EQ(image.mBits[0], 0x12345678u);
}

// Known pixels and their 5-6-5 texels, placed along a row long enough to be packed in groups and a tail,
// from a column that is not the image's first.
TEST(TextureConvert, RowsPackTo565WholeGroupsAndTail) {
    struct Case {
        uint32_t argb;
        uint16_t texel;
    };
    const Case cases[] = {
        {0xFFFF0000, 0xF800}, {0xFF00FF00, 0x07E0}, {0xFF0000FF, 0x001F}, {0x80FFFFFF, 0xFFFF},
        {0xFF070307, 0x0000}, {0xFF080408, 0x0821}, {0x12345678, 0x32AF},
    };
    const int w = 32, x = 3, n = 29, tileWidth = 30; // 16 + 8 + 5 pixels
    std::vector<uint32_t> pixels(w);
    for (int i = 0; i < w; ++i)
        pixels[i] = cases[(i + 4) % std::size(cases)].argb;
    MemoryImage image;
    image.SetBits(pixels.data(), w, 1, false);
    std::vector<uint16_t> texels(tileWidth * 2, 0xBEEF);
    ConvertRect(&image, x, 0, 22, texels.data(), tileWidth * 2, tileWidth, 1, TEXFMT_R5G6B5);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(texels[i], cases[(x + i + 4) % std::size(cases)].texel) << i;
    EXPECT_EQ(texels[n], texels[n - 1]); // the short rectangle's last column, once more
}

TEST(TextureConvert, PalettisedImagesConvertThroughTheirPalette) {
    MemoryImage image;
    Fill(image, 2, 1, 0);
    image.mColorTable = new uint32_t[256]();
    image.mColorIndices = new uint8_t[2]{3, 3};
    image.mColorTable[3] = 0x80112233;
    uint32_t wide[2] = {};
    ConvertRect(&image, 0, 0, 22, wide, 8, 2, 1, TEXFMT_A8R8G8B8);
    EXPECT_EQ(wide[0], 0x80112233u);
    uint16_t texels[2] = {};
    ConvertRect(&image, 0, 0, 22, texels, 4, 2, 1, TEXFMT_A4R4G4B4);
    EXPECT_EQ(texels[1], 0x8123);
    uint8_t indices[2] = {};
    ConvertRect(&image, 0, 0, 22, indices, 2, 2, 1, TEXFMT_P8);
    EXPECT_EQ(indices[0], 3);
    // Device palette entries hold red, green, blue, flags in that byte order.
    uint32_t entries[256] = {};
    const uint8_t entry[4] = {0x11, 0x22, 0x33, 0x80};
    std::memcpy(&entries[3], entry, 4);
    ReadBackIndex8(indices, 2, &image, 0, 0, 2, 1, entries);
    EXPECT_EQ(image.mBits[1], 0x80112233u);
}

TEST(TextureConvert, DitheredRowDiffusesTheError) {
    MemoryImage image;
    Fill(image, 4, 2, 0xFF0F0F0F);
    image.mDither16 = true;
    uint32_t wide[8] = {};
    // On a 32-bit back buffer the 32-bit texture is not dithered.
    ConvertRect(&image, 0, 0, 22, wide, 16, 4, 2, TEXFMT_A8R8G8B8);
    EXPECT_EQ(wide[0], 0xFF0F0F0Fu);
    ConvertRect(&image, 0, 0, 23, wide, 16, 4, 2, TEXFMT_A8R8G8B8);
    EXPECT_EQ(wide[0], 0xFF080C08u);
    EXPECT_EQ(wide[1], 0xFF101010u);
    uint16_t texels[8] = {};
    ConvertRect(&image, 0, 0, 22, texels, 8, 4, 2, TEXFMT_R5G6B5);
    EXPECT_EQ(texels[0], 0x0861);
    // The same pixels dithered to R5G6B5 and to 32 bits agree texel for texel.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(texels[i], static_cast<uint16_t>(((wide[i] >> 8) & 0xF800) | ((wide[i] >> 5) & 0x07E0) |
                                                   ((wide[i] >> 3) & 0x001F)))
            << i;
}

TEST(TextureConvert, RowsWiderThanTheStackBufferDitherOnTheHeap) {
    const int w = 9000;
    MemoryImage image;
    Fill(image, w, 2, 0xFF0F0F0F);
    image.mDither16 = true;
    std::vector<uint16_t> texels(static_cast<size_t>(w) * 2);
    ConvertRect(&image, 0, 0, 22, texels.data(), w * 2, w, 2, TEXFMT_R5G6B5);
    EXPECT_EQ(texels[0], 0x0861);
    EXPECT_EQ(texels[1], 0x1082); // 0xFF101010
    // The second row starts from the errors the first row pushed down.
    EXPECT_NE(texels[w], 0x0861);
}

TEST(TextureConvert, ShortRectanglesExtendTheirLastColumnAndRow) {
    MemoryImage image;
    std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};
    image.SetBits(pixels.data(), 3, 2, false);
    const uint32_t old = 0xDEADBEEF;
    std::vector<uint32_t> tile(6 * 3, old);
    ConvertRect(&image, 0, 0, 22, tile.data(), 6 * 4, 6, 3, TEXFMT_A8R8G8B8);
    EXPECT_EQ(std::vector<uint32_t>(tile.begin(), tile.begin() + 6),
              (std::vector<uint32_t>{1, 2, 3, 3, old, old}));
    EXPECT_EQ(std::vector<uint32_t>(tile.begin() + 6, tile.begin() + 12),
              (std::vector<uint32_t>{4, 5, 6, 6, old, old}));
    EXPECT_EQ(std::vector<uint32_t>(tile.begin() + 12, tile.end()),
              (std::vector<uint32_t>{4, 5, 6, 6, old, old}));
    // A rectangle that fills its tile is copied as it is, and one outside the image writes nothing.
    std::vector<uint32_t> exact(4, old);
    ConvertRect(&image, 1, 0, 22, exact.data(), 8, 2, 2, TEXFMT_A8R8G8B8);
    EXPECT_EQ(exact, (std::vector<uint32_t>{2, 3, 5, 6}));
    ConvertRect(&image, 3, 0, 22, exact.data(), 8, 2, 2, TEXFMT_A8R8G8B8);
    EXPECT_EQ(exact, (std::vector<uint32_t>{2, 3, 5, 6}));
}

} // namespace
} // namespace Sorvan
