#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <png.h>

#include "framework/resources/imagelib/ImageLib.h"
#include "tests/framework/resources/ResourceTestUtil.h"

namespace Sorvan {
namespace {

using ImageLib::Image;
using Testing::TempFolder;
using ImagePtr = std::unique_ptr<Image>;

// Position in the natural 8x8 order of the k-th coefficient of a file.
const int kZigzagToNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

std::vector<unsigned> Table(int quality, const uint8_t (*set)[64]) {
    unsigned out[64];
    ImageLib::ComputeQuantTable(quality, set, out);
    return std::vector<unsigned>(out, out + 64);
}

std::vector<unsigned> Blend(const uint8_t* lower, const uint8_t* upper, int weight) {
    std::vector<unsigned> v;
    for (int i = 0; i < 64; ++i)
        v.push_back(unsigned(std::clamp((upper[i] * weight + lower[i] * (100 - weight)) / 100, 1, 255)));
    return v;
}

TEST(JpegQuality, MappingPicksAndBlendsTables) {
    using ImageLib::kQuantTablesC;
    using ImageLib::kQuantTablesY;
    struct Case {
        int quality;
        int lower, upper, weight;
    } cases[] = {
        {80, 9, 9, 0},    {85, 9, 10, 50}, {-5, 0, 0, 0},  {0, 0, 0, 0},   {150, 11, 11, 0}, {100, 11, 11, 0},
        {50, 5, 5, 0},    {51, 6, 7, 10},  {60, 7, 7, 0},  {70, 8, 8, 0},  {90, 10, 10, 0},  {99, 10, 11, 90},
        {95, 10, 11, 50}, {45, 4, 5, 50},  {12, 1, 2, 20}, {37, 3, 4, 70},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Table(c.quality, kQuantTablesY),
                  Blend(kQuantTablesY[c.lower], kQuantTablesY[c.upper], c.weight))
            << c.quality;
        EXPECT_EQ(Table(c.quality, kQuantTablesC),
                  Blend(kQuantTablesC[c.lower], kQuantTablesC[c.upper], c.weight))
            << c.quality;
    }
    // The last entry of Y5 is 0, which the clamp makes 1.
    EXPECT_EQ(ImageLib::kQuantTablesY[5][63], 0);
    EXPECT_EQ(Table(50, kQuantTablesY)[63], 1u);
    EXPECT_EQ(Table(80, kQuantTablesY)[0], 2u);
    EXPECT_EQ(Table(85, kQuantTablesY)[0], 1u); // (2 + 1) / 2 rounded down
    EXPECT_EQ(Table(85, kQuantTablesC)[0], 2u); // (3 + 1) / 2
}

ImagePtr Pattern(int w, int h) {
    auto image = std::make_unique<Image>();
    EXPECT_TRUE(image->Create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t r = uint32_t(x * 255 / (w - 1)), g = uint32_t(y * 255 / (h - 1)),
                     b = uint32_t((x + y) * 4 & 0xFF);
            uint32_t a = uint32_t((x * 17 + y * 3) & 0xFF);
            image->mBits[y * w + x] = a << 24 | r << 16 | g << 8 | b;
        }
    image->mBits[0] = 0x00C08040; // fully transparent, with a colour
    return image;
}

struct JpegLayout {
    std::vector<std::vector<unsigned>> tables; // by slot, natural order
    int lumaSampling = 0;                      // h << 4 | v of the first component
};

JpegLayout ParseJpeg(const std::string& bytes) {
    JpegLayout layout;
    layout.tables.resize(4);
    size_t pos = 2;
    while (pos + 4 <= bytes.size() && uint8_t(bytes[pos]) == 0xFF) {
        uint8_t marker = uint8_t(bytes[pos + 1]);
        size_t length = size_t(uint8_t(bytes[pos + 2])) << 8 | uint8_t(bytes[pos + 3]);
        const uint8_t* seg = reinterpret_cast<const uint8_t*>(bytes.data()) + pos + 4;
        if (marker == 0xDB) {
            for (size_t i = 0; i + 65 <= length - 2; i += 65) {
                int slot = seg[i] & 0x0F;
                layout.tables[size_t(slot)].assign(64, 0);
                for (int k = 0; k < 64; ++k)
                    layout.tables[size_t(slot)][size_t(kZigzagToNatural[k])] = seg[i + 1 + size_t(k)];
            }
        } else if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            layout.lumaSampling = seg[7];
        } else if (marker == 0xDA) {
            break;
        }
        pos += 2 + length;
    }
    return layout;
}

TEST(JpegWrite, TablesSamplingAndReadBack) {
    TempFolder dir;
    ImagePtr image = Pattern(40, 24);
    struct Case {
        int quality;
        int sampling;
        int tolerance; // mean absolute difference per channel
    } cases[] = {{100, 0x11, 2}, {80, 0x11, 4}, {51, 0x11, 6}, {50, 0x22, 8}, {10, 0x22, 20}};
    for (const Case& c : cases) {
        std::string path = dir / ("q" + std::to_string(c.quality) + ".jpg");
        ASSERT_TRUE(ImageLib::WriteJPEGImage(path, image.get(), c.quality));
        JpegLayout layout = ParseJpeg(Testing::ReadWholeFile(path));
        EXPECT_EQ(layout.tables[0], Table(c.quality, ImageLib::kQuantTablesY)) << c.quality;
        EXPECT_EQ(layout.tables[1], Table(c.quality, ImageLib::kQuantTablesC)) << c.quality;
        EXPECT_EQ(layout.lumaSampling, c.sampling) << c.quality;

        ImagePtr back(ImageLib::GetJPEGImage(path, 3));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetWidth(), 40);
        ASSERT_EQ(back->GetHeight(), 24);
        long total = 0;
        for (int i = 0; i < 40 * 24; ++i) {
            uint32_t a = image->mBits[i], b = back->mBits[i];
            EXPECT_EQ(b >> 24, 0xFFu);
            for (int sh = 0; sh < 24; sh += 8)
                total += std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF));
        }
        EXPECT_LE(total / (40 * 24 * 3), c.tolerance) << c.quality;
    }
    // Alpha is dropped; a transparent pixel keeps its colour.
    ImagePtr back(ImageLib::GetJPEGImage(dir / "q100.jpg", 3));
    uint32_t p = back->mBits[0];
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0xC0, 6);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x80, 6);
    EXPECT_NEAR(int(p & 0xFF), 0x40, 6);
}

TEST(PngWrite, ReadsBackExactlyWithItsChunks) {
    TempFolder dir;
    ImagePtr image = Pattern(17, 9);
    std::string path = dir / "out.png";
    ASSERT_TRUE(ImageLib::WritePNGImage(path, image.get()));
    ImagePtr back(ImageLib::GetPNGImage(path, 3));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(back->mBits, back->mBits + 17 * 9),
              std::vector<uint32_t>(image->mBits, image->mBits + 17 * 9));
    EXPECT_EQ(back->mBits[0], 0x00C08040u);

    // The header and chunks as libpng reads them.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    EXPECT_EQ(png_get_interlace_type(png, info), PNG_INTERLACE_NONE);
    png_color_8p sig = nullptr;
    ASSERT_TRUE(png_get_sBIT(png, info, &sig));
    EXPECT_EQ(sig->red, 8);
    EXPECT_EQ(sig->green, 8);
    EXPECT_EQ(sig->blue, 8);
    EXPECT_EQ(sig->alpha, 8);
    EXPECT_FALSE(png_get_valid(png, info, PNG_INFO_pHYs));
    // The first pixel is stored R, G, B, A.
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    png_read_row(png, row.data(), nullptr);
    EXPECT_EQ(row[0], 0xC0);
    EXPECT_EQ(row[1], 0x80);
    EXPECT_EQ(row[2], 0x40);
    EXPECT_EQ(row[3], 0x00);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

TEST(ImageWrite, MissingFolderGivesFalse) {
    TempFolder dir;
    ImagePtr image = Pattern(4, 4);
    EXPECT_FALSE(ImageLib::WritePNGImage(dir / "no/such/out.png", image.get()));
    EXPECT_FALSE(ImageLib::WriteJPEGImage(dir / "no/such/out.jpg", image.get(), 80));
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    Image empty;
    EXPECT_FALSE(ImageLib::WritePNGImage(dir / "empty.png", &empty));
    EXPECT_FALSE(ImageLib::WriteJPEGImage(dir / "empty.jpg", &empty, 80));
}

} // namespace
} // namespace Sorvan
