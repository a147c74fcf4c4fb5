#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/framework/resources/ResourceTestUtil.h"
#include "tests/framework/resources/imagelib/ImageFixtures.h"
#include "tools/pak/PakWriter.h"

namespace Sorvan {
namespace {

using ImageLib::Image;
using Testing::TempFolder;
using ImagePtr = std::unique_ptr<Image>;

std::vector<uint32_t> Pixels(const Image* image) {
    return std::vector<uint32_t>(image->mBits, image->mBits + size_t(image->mWidth) * size_t(image->mHeight));
}

// A deterministic pattern of RGBA bytes.
uint8_t PatternByte(int x, int y, int c) {
    return uint8_t((x * 37 + y * 91 + c * 53 + x * y * 7) & 0xFF);
}

uint32_t Argb(int a, int r, int g, int b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
};

class PngDecode : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecode, ExactPixels) {
    const PngCase& c = GetParam();
    const int w = 13, h = 11;
    Testing::PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colorType = c.colorType;
    spec.bitDepth = c.bitDepth;
    spec.interlaced = c.interlaced;
    std::vector<uint32_t> expect;
    int channels = c.colorType == PNG_COLOR_TYPE_GRAY         ? 1
                   : c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                   : c.colorType == PNG_COLOR_TYPE_RGB        ? 3
                   : c.colorType == PNG_COLOR_TYPE_RGBA       ? 4
                                                              : 1;
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 16; ++i) {
            spec.palette.insert(spec.palette.end(), {uint8_t(i * 16), uint8_t(255 - i * 9), uint8_t(i * 5)});
            spec.paletteAlpha.push_back(uint8_t(i == 3 ? 0 : 255 - i));
        }
    }
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        uint32_t acc = 0;
        int accBits = 0;
        for (int x = 0; x < w; ++x) {
            int v[4];
            for (int ch = 0; ch < channels; ++ch)
                v[ch] = PatternByte(x, y, ch);
            if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
                int index = (x + y * 3) % 16;
                if (c.bitDepth == 8)
                    row.push_back(uint8_t(index));
                else {
                    acc = acc << 4 | uint32_t(index);
                    accBits += 4;
                    if (accBits == 8) {
                        row.push_back(uint8_t(acc));
                        acc = 0;
                        accBits = 0;
                    }
                }
                expect.push_back(Argb(spec.paletteAlpha[index], spec.palette[index * 3],
                                      spec.palette[index * 3 + 1], spec.palette[index * 3 + 2]));
                continue;
            }
            if (c.bitDepth == 1) { // grey, one bit
                int bit = (x + y) & 1;
                acc = acc << 1 | uint32_t(bit);
                if (++accBits == 8) {
                    row.push_back(uint8_t(acc));
                    acc = 0;
                    accBits = 0;
                }
                int g = bit ? 255 : 0;
                expect.push_back(Argb(255, g, g, g));
                continue;
            }
            for (int ch = 0; ch < channels; ++ch) {
                row.push_back(uint8_t(v[ch]));
                // 16-bit samples: the low byte must not matter.
                if (c.bitDepth == 16) row.push_back(uint8_t(v[ch] ^ 0x5A));
            }
            switch (c.colorType) {
            case PNG_COLOR_TYPE_GRAY:
                expect.push_back(Argb(255, v[0], v[0], v[0]));
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                expect.push_back(Argb(v[1], v[0], v[0], v[0]));
                break;
            case PNG_COLOR_TYPE_RGB:
                expect.push_back(Argb(255, v[0], v[1], v[2]));
                break;
            default:
                expect.push_back(Argb(v[3], v[0], v[1], v[2]));
                break;
            }
        }
        if (accBits) row.push_back(uint8_t(acc << (8 - accBits)));
        spec.rows.push_back(row);
    }
    // libpng rounds 16-bit samples when it strips them; the expected value is
    // the high byte, plus one when the low byte rounds up.
    if (c.bitDepth == 16) {
        expect.clear();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int v[4];
                for (int ch = 0; ch < channels; ++ch) {
                    int hi = PatternByte(x, y, ch), lo = hi ^ 0x5A;
                    int sample = hi * 256 + lo;
                    v[ch] = (sample * 255 + 32895) >> 16;
                }
                if (c.colorType == PNG_COLOR_TYPE_RGB)
                    expect.push_back(Argb(255, v[0], v[1], v[2]));
                else if (c.colorType == PNG_COLOR_TYPE_RGBA)
                    expect.push_back(Argb(v[3], v[0], v[1], v[2]));
                else
                    expect.push_back(Argb(255, v[0], v[0], v[0]));
            }
    }
    TempFolder dir;
    std::string path = dir.Write("img.png", Testing::MakePNG(spec));
    ImagePtr image(ImageLib::GetPNGImage(path, 3));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), w);
    EXPECT_EQ(image->GetHeight(), h);
    std::vector<uint32_t> got = Pixels(image.get());
    if (c.bitDepth == 16) {
        // Stripping may round or cut; either way at most one step away.
        ASSERT_EQ(got.size(), expect.size());
        for (size_t i = 0; i < got.size(); ++i)
            for (int sh = 0; sh < 32; sh += 8)
                EXPECT_LE(std::abs(int((got[i] >> sh) & 0xFF) - int((expect[i] >> sh) & 0xFF)), 1) << i;
    } else {
        EXPECT_EQ(got, expect);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, PngDecode,
                         ::testing::Values(PngCase{"Gray8", PNG_COLOR_TYPE_GRAY, 8, false},
                                           PngCase{"Gray1", PNG_COLOR_TYPE_GRAY, 1, false},
                                           PngCase{"GrayAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
                                           PngCase{"Palette8", PNG_COLOR_TYPE_PALETTE, 8, false},
                                           PngCase{"Palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
                                           PngCase{"RGB", PNG_COLOR_TYPE_RGB, 8, false},
                                           PngCase{"RGBA", PNG_COLOR_TYPE_RGBA, 8, false},
                                           PngCase{"RGB16", PNG_COLOR_TYPE_RGB, 16, false},
                                           PngCase{"RGBA16", PNG_COLOR_TYPE_RGBA, 16, false},
                                           PngCase{"Gray16", PNG_COLOR_TYPE_GRAY, 16, false},
                                           PngCase{"RGBAInterlaced", PNG_COLOR_TYPE_RGBA, 8, true},
                                           PngCase{"PaletteInterlaced", PNG_COLOR_TYPE_PALETTE, 8, true},
                                           PngCase{"RGB16Interlaced", PNG_COLOR_TYPE_RGB, 16, true}),
                         [](const ::testing::TestParamInfo<PngCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PngDecodeFailures, BadFilesGiveNull) {
    TempFolder dir;
    Testing::PngSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.colorType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < 4; ++y)
        spec.rows.push_back(std::vector<uint8_t>(12, uint8_t(y)));
    std::string good = Testing::MakePNG(spec);
    std::string corrupt = good;
    corrupt[good.size() / 2] ^= 0x55;
    for (const std::string& bytes : {good.substr(0, good.size() / 2), std::string("\x89PNG\r\n\x1a\n"),
                                     std::string(), std::string("not a png at all"), corrupt}) {
        EXPECT_EQ(ImagePtr(ImageLib::GetPNGImage(dir.Write("bad.png", bytes), 3)), nullptr);
    }
    EXPECT_EQ(ImagePtr(ImageLib::GetPNGImage(dir / "missing.png", 3)), nullptr);
}

// An 8-bit RGBA image big enough that the writer keeps the stream's full 32 KB window (for less data it
// declares a smaller one), with values that tie the Paeth predictor's distances and wrap past 255; rows of
// 67 pixels are whole groups of four and a rest. `expect` gets its pixels as the decoder gives them.
Testing::PngSpec RgbaSpec(std::vector<uint32_t>* expect) {
    const uint8_t ties[] = {0, 1, 127, 128, 254, 255};
    Testing::PngSpec spec;
    spec.width = 67;
    spec.height = 61;
    spec.colorType = PNG_COLOR_TYPE_RGBA;
    uint32_t seed = 7;
    for (int y = 0; y < spec.height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < spec.width * 4; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row.push_back((seed >> 28) < 10 ? ties[(seed >> 8) % 6] : uint8_t(seed >> 16));
        }
        for (int x = 0; x < spec.width; ++x)
            expect->push_back(Argb(row[x * 4 + 3], row[x * 4], row[x * 4 + 1], row[x * 4 + 2]));
        spec.rows.push_back(row);
    }
    return spec;
}

// The most common kind of file, with every row filter the format has.
TEST(PngDecodeRGBA, EachRowFilter) {
    std::vector<uint32_t> expect;
    Testing::PngSpec spec = RgbaSpec(&expect);
    TempFolder dir;
    for (int filters : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                        PNG_ALL_FILTERS}) {
        spec.filters = filters;
        ImagePtr image(ImageLib::GetPNGImage(dir.Write("img.png", Testing::MakePNG(spec)), 3));
        ASSERT_NE(image, nullptr) << filters;
        EXPECT_EQ(Pixels(image.get()), expect) << filters;
    }
}

struct PngChunk {
    std::string type, data;
};

std::vector<PngChunk> SplitPNG(const std::string& bytes) {
    std::vector<PngChunk> chunks;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        const size_t length = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
        chunks.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, length)});
        at += length + 12;
    }
    return chunks;
}

std::string JoinPNG(const std::vector<PngChunk>& chunks) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto put32 = [&out](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char(v >> shift));
    };
    for (const PngChunk& c : chunks) {
        put32(uint32_t(c.data.size()));
        const std::string body = c.type + c.data;
        out += body;
        put32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    }
    return out;
}

// The data chunks replaced by the stream cut in pieces of `piece` bytes, where the first one stood.
std::vector<PngChunk> WithStream(const std::vector<PngChunk>& chunks, const std::string& stream,
                                 size_t piece) {
    std::vector<PngChunk> out;
    for (const PngChunk& c : chunks) {
        if (c.type != "IDAT") {
            out.push_back(c);
        } else if (out.empty() || out.back().type != "IDAT") {
            for (size_t at = 0; at < stream.size(); at += piece)
                out.push_back({"IDAT", stream.substr(at, piece)});
        }
    }
    return out;
}

std::string StreamOf(const std::vector<PngChunk>& chunks) {
    std::string stream;
    for (const PngChunk& c : chunks)
        if (c.type == "IDAT") stream += c.data;
    return stream;
}

void ReadFromString(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<std::pair<const std::string*, size_t>*>(png_get_io_ptr(png));
    if (source->second + length > source->first->size()) png_error(png, "Read Error");
    std::memcpy(data, source->first->data() + source->second, length);
    source->second += length;
}

// libpng's own loop with the decoder's transforms: what the file must decode to (false: nothing).
bool ReferencePNG(const std::string& bytes, std::vector<uint32_t>* pixels) {
    std::pair<const std::string*, size_t> source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromString);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    pixels->assign(size_t(w) * h, 0);
    for (png_uint_32 y = 0; y < h; ++y)
        png_read_row(png, reinterpret_cast<png_bytep>(pixels->data() + size_t(y) * w), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// RGBA files with something out of the ordinary in their chunks or their data decode to what libpng makes
// of them, pixel for pixel, or to nothing where it refuses them.
TEST(PngDecodeRGBA, UnusualFilesDecodeAsLibpngDecodesThem) {
    std::vector<uint32_t> pixels;
    const std::string good = Testing::MakePNG(RgbaSpec(&pixels));
    const std::vector<PngChunk> chunks = SplitPNG(good);
    const std::string stream = StreamOf(chunks);
    auto edited = [&](const std::string& newStream, size_t piece) {
        return JoinPNG(WithStream(chunks, newStream, piece));
    };
    std::string flippedCheck = stream;
    flippedCheck.back() ^= 0x01;
    std::string dictionary = stream;
    dictionary[1] = char(uint8_t(dictionary[1]) | 0x20);
    while ((uint8_t(dictionary[0]) * 256 + uint8_t(dictionary[1])) % 31 != 0)
        ++dictionary[1];
    std::vector<PngChunk> text = chunks, noEnd = chunks;
    text.insert(text.begin() + 1, {"tEXt", std::string("Title\0x", 7)});
    noEnd.pop_back();
    std::string damagedCrc = good;
    damagedCrc[damagedCrc.size() - 13] ^= 0x01; // the last data chunk's check value
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"as written", good},
        {"check value across chunks", edited(stream, 3)},
        {"text chunk before the data", JoinPNG(text)},
        {"no end chunk", JoinPNG(noEnd)},
        {"damaged chunk check value", damagedCrc},
        {"wrong stream check value", edited(flippedCheck, 1 << 16)},
        {"bytes after the stream", edited(stream + "xyz", 1 << 16)},
        {"stream cut short", edited(stream.substr(0, stream.size() - 8), 1 << 16)},
        {"preset dictionary", edited(dictionary, 1 << 16)},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        std::vector<uint32_t> expect;
        const bool decodes = ReferencePNG(c.bytes, &expect);
        ImagePtr image(ImageLib::GetPNGImage(dir.Write("img.png", c.bytes), 3));
        ASSERT_EQ(image != nullptr, decodes) << c.name;
        if (image) {
            EXPECT_EQ(Pixels(image.get()), expect) << c.name;
        }
    }
}

std::vector<uint8_t> RgbPattern(int w, int h) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                rgb.push_back(PatternByte(x, y, c));
    return rgb;
}

TEST(JpegDecode, MatchesTheLibrarysOwnLoop) {
    TempFolder dir;
    struct Case {
        int w, h, quality;
        bool gray;
    } cases[] = {{16, 16, 90, false}, {37, 21, 75, false}, {9, 5, 100, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px = RgbPattern(c.w, c.h);
        if (c.gray) px.resize(size_t(c.w * c.h));
        std::string bytes = Testing::MakeJPEG(c.w, c.h, px, c.quality, c.gray);
        int rw = 0, rh = 0;
        std::vector<uint32_t> reference = Testing::ReferenceDecodeJPEG(bytes, &rw, &rh);
        ImagePtr image(ImageLib::GetJPEGImage(dir.Write("a.jpg", bytes), 3));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), c.w);
        EXPECT_EQ(image->GetHeight(), c.h);
        EXPECT_EQ(Pixels(image.get()), reference);
        if (c.gray)
            for (uint32_t p : Pixels(image.get())) {
                EXPECT_EQ(p >> 24, 0xFFu);
                EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
            }
    }
}

TEST(JpegDecode, TruncatedFileKeepsWhatArrived) {
    TempFolder dir;
    const int w = 128, h = 128;
    std::vector<uint8_t> px = RgbPattern(w, h);
    std::string bytes = Testing::MakeJPEG(w, h, px, 95);
    int rw, rh;
    std::vector<uint32_t> full = Testing::ReferenceDecodeJPEG(bytes, &rw, &rh);
    ImagePtr image(ImageLib::GetJPEGImage(dir.Write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 3)), 3));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), w);
    // The first row came from the file.
    for (int x = 0; x < w; ++x)
        EXPECT_EQ(image->mBits[x], full[size_t(x)]);

    for (const std::string& bad : {std::string(), std::string("\xFF\xD8"), std::string("JFIF garbage")})
        EXPECT_EQ(ImagePtr(ImageLib::GetJPEGImage(dir.Write("bad.jpg", bad), 3)), nullptr);
}

// The rows after the end of a cut file are the library's own, whether the
// decoder produced them or copied the flat row it settled on.
TEST(JpegDecode, CutFilesDecodeAsTheLibraryDoes) {
    TempFolder dir;
    struct Case {
        int w, h;
        bool gray, progressive;
        int restartRows;
    } cases[] = {{64, 1024, false, false, 0}, {40, 600, true, false, 0}, {48, 700, false, false, 2},
                 {8, 900, false, false, 0},   {64, 512, false, true, 0}, {33, 777, true, false, 1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> px = RgbPattern(c.w, c.h);
        if (c.gray) px.resize(size_t(c.w * c.h));
        std::string bytes = Testing::MakeJPEG(c.w, c.h, px, 90, c.gray, c.progressive, c.restartRows);
        for (size_t cut : {bytes.size() / 9, bytes.size() / 3, bytes.size() - 3}) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " cut at " << cut);
            std::string part = bytes.substr(0, cut);
            int rw = 0, rh = 0;
            std::vector<uint32_t> reference = Testing::ReferenceDecodeJPEG(part, &rw, &rh);
            ImagePtr image(ImageLib::GetJPEGImage(dir.Write("cut.jpg", part), 3));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(Pixels(image.get()), reference);
        }
    }
}

TEST(Jpeg2000Decode, LosslessFilesDecodeExactly) {
    TempFolder dir;
    const int w = 19, h = 7;
    std::vector<uint8_t> rgb = RgbPattern(w, h);
    std::vector<uint32_t> expect;
    for (int i = 0; i < w * h; ++i)
        expect.push_back(Argb(255, rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]));
    ImageLib::InitJPEG2000();
    for (bool jp2 : {true, false}) {
        std::string bytes = Testing::MakeJPEG2000(w, h, rgb, jp2);
        ASSERT_FALSE(bytes.empty());
        std::string path = dir.Write(jp2 ? "a.jp2" : "a.j2k", bytes);
        ImagePtr image(ImageLib::GetJPEG2000Image(path, 3));
        ASSERT_NE(image, nullptr) << jp2;
        EXPECT_EQ(image->GetWidth(), w);
        EXPECT_EQ(image->GetHeight(), h);
        EXPECT_EQ(Pixels(image.get()), expect);
        // Truncated or damaged files give null, no crash.
        EXPECT_EQ(ImagePtr(ImageLib::GetJPEG2000Image(dir.Write("cut", bytes.substr(0, 40)), 3)), nullptr);
    }
    EXPECT_EQ(ImagePtr(ImageLib::GetJPEG2000Image(dir.Write("junk", "0123456789abcdef"), 3)), nullptr);

    // Without the codec set up, files are not decoded and the search goes on.
    ImageLib::CloseJPEG2000();
    EXPECT_EQ(ImagePtr(ImageLib::GetJPEG2000Image(dir / "a.jp2", 3)), nullptr);
    Testing::PngSpec spec{2, 1, PNG_COLOR_TYPE_RGB, 8, false, {{1, 2, 3, 4, 5, 6}}, {}, {}};
    dir.Write("a.png", Testing::MakePNG(spec));
    ImagePtr fallback(ImageLib::GetImage(dir / "a", false, 3));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetWidth(), 2);
    ImageLib::InitJPEG2000();
    ImagePtr first(ImageLib::GetImage(dir / "a", false, 3));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), w);
    ImageLib::CloseJPEG2000();
}

Testing::GifSpec SmallGif(int w, int h) {
    Testing::GifSpec spec;
    spec.width = w;
    spec.height = h;
    for (int i = 0; i < 8; ++i)
        spec.globalTable.insert(spec.globalTable.end(), {uint8_t(i * 30), uint8_t(i), uint8_t(255 - i)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            spec.indices.push_back(uint8_t((x / 3 + y) % 8));
    return spec;
}

std::vector<uint32_t> ExpectGif(const Testing::GifSpec& spec) {
    const std::vector<uint8_t>& table = spec.localTable.empty() ? spec.globalTable : spec.localTable;
    std::vector<uint32_t> out;
    for (uint8_t i : spec.indices)
        out.push_back(
            int(i) == spec.transparent ? 0u : Argb(255, table[i * 3], table[i * 3 + 1], table[i * 3 + 2]));
    return out;
}

TEST(GifDecode, ExactPixels) {
    TempFolder dir;
    struct Case {
        const char* name;
        int w, h;
        int transparent;
        bool interlaced, local;
        int minCodeSize;
    } cases[] = {
        {"plain", 12, 9, -1, false, false, 0},       {"transparent", 12, 9, 0, false, false, 0},
        {"interlaced", 7, 10, -1, true, false, 0},   {"local", 5, 5, 2, false, true, 0},
        {"wide codes", 50, 40, -1, false, false, 8}, {"large", 300, 200, 5, true, false, 0},
    };
    for (const Case& c : cases) {
        Testing::GifSpec spec = SmallGif(c.w, c.h);
        if (c.name == std::string("large"))
            for (size_t i = 0; i < spec.indices.size(); ++i)
                spec.indices[i] = uint8_t((i * 7 / 13 + i / 300) % 8);
        spec.transparent = c.transparent;
        spec.interlaced = c.interlaced;
        spec.minCodeSize = c.minCodeSize;
        if (c.local) {
            spec.localTable = spec.globalTable;
            for (auto& v : spec.localTable)
                v ^= 0x33;
        }
        ImagePtr image(ImageLib::GetGIFImage(dir.Write("a.gif", Testing::MakeGIF(spec)), 3));
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->GetWidth(), c.w);
        EXPECT_EQ(image->GetHeight(), c.h);
        EXPECT_EQ(Pixels(image.get()), ExpectGif(spec)) << c.name;
    }
}

TEST(GifDecode, RepetitiveDataFillsTheWholeCodeTable) {
    // Long runs make codes refer to codes just being defined and fill the
    // 4096-entry table several times over.
    TempFolder dir;
    Testing::GifSpec spec = SmallGif(256, 256);
    for (size_t i = 0; i < spec.indices.size(); ++i)
        spec.indices[i] = uint8_t((i / 97) % 3 == 0 ? 1 : (i * i) % 8);
    ImagePtr image(ImageLib::GetGIFImage(dir.Write("a.gif", Testing::MakeGIF(spec)), 3));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixels(image.get()), ExpectGif(spec));
}

TEST(GifDecode, LastControlSubBlockDecidesTransparency) {
    TempFolder dir;
    Testing::GifSpec spec = SmallGif(6, 2);
    spec.transparent = 0;
    std::string bytes = Testing::MakeGIF(spec);
    const std::string marked("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
    size_t at = bytes.find(marked);
    ASSERT_NE(at, std::string::npos);
    // A second sub-block without the transparency bit follows the first.
    std::string twice = bytes;
    twice.replace(at, marked.size(), std::string("\x21\xF9\x04\x01\x00\x00\x00\x04\x00\x00\x00\x00\x00", 13));
    ImagePtr opaque(ImageLib::GetGIFImage(dir.Write("o.gif", twice), 3));
    ASSERT_NE(opaque, nullptr);
    spec.transparent = -1;
    EXPECT_EQ(Pixels(opaque.get()), ExpectGif(spec));
    ImagePtr clear(ImageLib::GetGIFImage(dir.Write("t.gif", bytes), 3));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->mBits[0], 0u);
}

TEST(GifDecode, InterlacedRowsArriveInPassOrder) {
    // Row r of the stream is coloured r, so the pass order shows in the image.
    TempFolder dir;
    Testing::GifSpec spec;
    spec.width = 2;
    spec.height = 10;
    for (int i = 0; i < 16; ++i)
        spec.globalTable.insert(spec.globalTable.end(), {uint8_t(i), 0, 0});
    spec.interlaced = false; // write the stream order by hand below
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<uint8_t> stream;
    for (int r = 0; r < 10; ++r)
        stream.insert(stream.end(), {uint8_t(r), uint8_t(r)});
    spec.indices = stream;
    std::string bytes = Testing::MakeGIF(spec);
    // Set the interlace flag of the image descriptor (the byte before the
    // minimum code size, after the 16 colour-table entries).
    size_t descriptor = bytes.find('\x2C', 13 + 48);
    ASSERT_NE(descriptor, std::string::npos);
    bytes[descriptor + 9] |= 0x40;
    ImagePtr image(ImageLib::GetGIFImage(dir.Write("i.gif", bytes), 3));
    ASSERT_NE(image, nullptr);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(image->mBits[order[r] * 2], Argb(255, r, 0, 0)) << r;
}

TEST(GifDecode, DamagedFiles) {
    TempFolder dir;
    Testing::GifSpec spec = SmallGif(6, 6);
    std::string good = Testing::MakeGIF(spec);

    // A file cut inside the pixel data: what arrived is kept, the rest is 0.
    std::string cut = good.substr(0, good.size() - 6);
    ImagePtr partial(ImageLib::GetGIFImage(dir.Write("cut.gif", cut), 3));
    ASSERT_NE(partial, nullptr);
    std::vector<uint32_t> expect = ExpectGif(spec), got = Pixels(partial.get());
    EXPECT_EQ(got[0], expect[0]);
    EXPECT_EQ(got.back(), 0u);

    Testing::GifSpec noTable = spec;
    noTable.globalTable.clear();
    std::string bytes = Testing::MakeGIF(noTable);
    EXPECT_EQ(ImagePtr(ImageLib::GetGIFImage(dir.Write("notable.gif", bytes), 3)), nullptr);

    Testing::GifSpec pastTable = spec;
    pastTable.globalTable.resize(4 * 3); // four colours, indices up to 7
    pastTable.minCodeSize = 3;
    EXPECT_EQ(ImagePtr(ImageLib::GetGIFImage(dir.Write("past.gif", Testing::MakeGIF(pastTable)), 3)),
              nullptr);

    struct Bad {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"empty", ""},
        {"signature", "GIF90a" + good.substr(6)},
        {"header only", good.substr(0, 13)},
        {"trailer first", good.substr(0, 13 + 24) + ";"},
        {"zero width", good.substr(0, good.find('\x2C', 37) + 5) + std::string("\0\0", 2) +
                           good.substr(good.find('\x2C', 37) + 7)},
        {"code size 12",
         good.substr(0, good.find('\x2C', 37) + 10) + "\x0C" + good.substr(good.find('\x2C', 37) + 11)},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(ImagePtr(ImageLib::GetGIFImage(dir.Write("bad.gif", b.bytes), 3)), nullptr) << b.name;
}

TEST(TgaDecode, Formats) {
    TempFolder dir;
    const int w = 5, h = 3;
    std::vector<uint8_t> bgra;
    std::vector<uint32_t> expect;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t b = PatternByte(x, y, 0), g = PatternByte(x, y, 1), r = PatternByte(x, y, 2),
                    a = PatternByte(x, y, 3);
            bgra.insert(bgra.end(), {b, g, r, a});
            expect.push_back(Argb(a, r, g, b));
        }
    ImagePtr image(ImageLib::GetTGAImage(dir.Write("a.tga", Testing::MakeTGA(w, h, 32, 0x28, bgra)), 3));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), w);
    EXPECT_EQ(image->GetHeight(), h);
    EXPECT_EQ(Pixels(image.get()), expect);

    // A short file: the pixels it does not reach are 0.
    std::vector<uint8_t> half(bgra.begin(), bgra.begin() + 4 * 7 + 2);
    ImagePtr shortImage(ImageLib::GetTGAImage(dir.Write("s.tga", Testing::MakeTGA(w, h, 32, 0x28, half)), 3));
    ASSERT_NE(shortImage, nullptr);
    std::vector<uint32_t> got = Pixels(shortImage.get());
    for (int i = 0; i < w * h; ++i)
        EXPECT_EQ(got[size_t(i)], i < 7 ? expect[size_t(i)] : 0u) << i;

    struct Bad {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"24 bits", Testing::MakeTGA(w, h, 24, 0x20, std::vector<uint8_t>(w * h * 3, 1))},
        {"bottom-up", Testing::MakeTGA(w, h, 32, 0x08, bgra)},
        {"no alpha bits", Testing::MakeTGA(w, h, 32, 0x20, bgra)},
        {"65535 square", Testing::MakeTGA(65535, 65535, 32, 0x28, bgra)},
        {"zero width", Testing::MakeTGA(0, h, 32, 0x28, bgra)},
        {"header cut", Testing::MakeTGA(w, h, 32, 0x28, {}).substr(0, 17)},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(ImagePtr(ImageLib::GetTGAImage(dir.Write("bad.tga", b.bytes), 3)), nullptr) << b.name;
}

std::string OnePixelPNG(uint8_t r, uint8_t g, uint8_t b, int w = 2, int h = 2) {
    Testing::PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.colorType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; ++x)
            row.insert(row.end(), {r, g, uint8_t(b + x + y * w)});
        spec.rows.push_back(row);
    }
    return Testing::MakePNG(spec);
}

TEST(ImageLibSearch, ExtensionsAndOrder) {
    TempFolder dir;
    Testing::ScopedCurrentDir cwd(dir.Path());
    PakWriter w;
    w.Add("IMAGES\\BALL.PNG", OnePixelPNG(10, 20, 30));
    ASSERT_TRUE(w.WriteTo("main.pak"));
    Testing::GifSpec gif = SmallGif(3, 1);
    dir.Write("images/both.png", OnePixelPNG(1, 1, 1));
    dir.Write("images/both.gif", Testing::MakeGIF(gif));
    dir.Write("images/ball.bmp", OnePixelPNG(1, 1, 1));

    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile("main.pak"));
    struct Case {
        const char* name;
        int choice;
        int width; // 0: null
    } cases[] = {
        {"images\\ball", 0, 2},    {"images/ball.png", 2, 2},  {"IMAGES\\ball.PNG", 2, 2},
        {"images\\ball", 3, 0},    {"images\\ball.bmp", 0, 0}, {"images/both", 3, 3}, // GIF comes before PNG
        {"images/both.png", 3, 2}, {"images/both", 0, 3},      {"images/both", 2, 0},
        {"images.dir/both", 3, 0}, // a dot in a folder name is no extension
    };
    for (const Case& c : cases) {
        ImagePtr image(ImageLib::GetImage(c.name, false, c.choice));
        if (!c.width) {
            EXPECT_EQ(image, nullptr) << c.name << " " << c.choice;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.name << " " << c.choice;
        EXPECT_EQ(image->GetWidth(), c.width) << c.name;
    }
    // Choice -1 takes the pak layer's default.
    pi.SetDefaultChoice(3);
    EXPECT_EQ(ImagePtr(ImageLib::GetImage("images\\ball", false)), nullptr);
    pi.SetDefaultChoice(2);
    EXPECT_NE(ImagePtr(ImageLib::GetImage("images\\ball", false)), nullptr);
}

TEST(ImageLibSearch, SeparateAlphaFiles) {
    TempFolder dir;
    Testing::ScopedCurrentDir cwd(dir.Path());
    // Colour, and an alpha file whose blue channel is the alpha.
    dir.Write("images/ball.png", OnePixelPNG(10, 20, 30));
    dir.Write("images/_ball.png", OnePixelPNG(0, 0, 100));
    dir.Write("other/big.png", OnePixelPNG(10, 20, 30));
    dir.Write("other/_big.png", OnePixelPNG(0, 0, 100, 3, 3));
    Testing::GifSpec mask = SmallGif(3, 2);
    dir.Write("masks/_only.gif", Testing::MakeGIF(mask));
    dir.Write("_front.png", OnePixelPNG(0, 0, 7));
    dir.Write("front.png", OnePixelPNG(50, 60, 70));

    ImagePtr merged(ImageLib::GetImage("images\\ball", true, 3));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Pixels(merged.get()), (std::vector<uint32_t>{Argb(100, 10, 20, 30), Argb(101, 10, 20, 31),
                                                           Argb(102, 10, 20, 32), Argb(103, 10, 20, 33)}));

    ImagePtr sizes(ImageLib::GetImage("other/big.png", true, 3));
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->mBits[0], Argb(255, 10, 20, 30)); // different sizes: alpha ignored

    ImagePtr front(ImageLib::GetImage("front.png", true, 3));
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->mBits[0], Argb(7, 50, 60, 70));

    ImageLib::AlphaColor = 0x123456;
    ImagePtr only(ImageLib::GetImage("masks/only.gif", true, 3));
    ImageLib::AlphaColor = 0xFFFFFF;
    ASSERT_NE(only, nullptr);
    std::vector<uint32_t> expect;
    for (uint32_t p : ExpectGif(mask))
        expect.push_back((p & 0xFF) << 24 | 0x123456);
    EXPECT_EQ(Pixels(only.get()), expect);

    ImagePtr white(ImageLib::GetImage("masks/only", true, 3));
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->mBits[0] & 0xFFFFFF, 0xFFFFFFu);

    EXPECT_EQ(ImagePtr(ImageLib::GetImage("masks/none", true, 3)), nullptr);
}

TEST(ImageLibImage, CreateRefusesImpossibleSizes) {
    Image image;
    EXPECT_FALSE(image.Create(65535, 65535));
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_FALSE(image.Create(-1, 5));
    EXPECT_FALSE(image.Create(0, 5));
    EXPECT_TRUE(image.Create(3, 2));
    EXPECT_EQ(Pixels(&image), std::vector<uint32_t>(6, 0));
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

// A few hundred bytes can announce tens of thousands of tiny tiles, each with a setup cost in the
// decoder; past the tile limit the file is refused before decoding.
TEST(JPEG2000Decode, TooManyTilesAreRefused) {
    TempFolder dir;
    const int w = 130, h = 128;
    std::vector<uint8_t> rgb = RgbPattern(w, h);
    ImageLib::InitJPEG2000();
    struct Case {
        int tileSide;
        bool jp2;
        bool decoded;
    } cases[] = {
        {4, false, true}, {2, false, false}, {4, true, true}, {2, true, false}}; // 33 x 32, 65 x 64 tiles
    for (const Case& c : cases) {
        std::string bytes = Testing::MakeJPEG2000(w, h, rgb, c.jp2, c.tileSide);
        ASSERT_FALSE(bytes.empty());
        ImagePtr image(ImageLib::GetJPEG2000Image(dir.Write(c.jp2 ? "tiles.jp2" : "tiles.j2k", bytes), 3));
        EXPECT_EQ(image != nullptr, c.decoded) << c.tileSide << (c.jp2 ? " jp2" : " j2k");
    }
    EXPECT_LT(uint64_t(33 * 32), ImageLib::kMaxJPEG2000Tiles);
    EXPECT_GT(uint64_t(65 * 64), ImageLib::kMaxJPEG2000Tiles);
    ImageLib::CloseJPEG2000();
}

} // namespace
} // namespace Sorvan
