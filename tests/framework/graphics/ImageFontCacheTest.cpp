#include "framework/core/MD5.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/FontFixture.h"
#include "tests/support/InMemoryCacheService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace Sorvan {
namespace {

using Testing::FontFolder;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two lines of the fixture font: plain at scale 1, and with the glow at scale 1.5.
std::vector<uint32_t> RenderSample(ImageFont& font, int* w, int* h) {
    *w = 96;
    *h = 44;
    MemoryImage dest;
    dest.Create(*w, *h);
    Graphics g(&dest);
    g.SetColor(Color(0x30, 0x50, 0x80));
    g.FillRect(0, 0, *w, *h);
    g.SetFont(&font);
    g.SetColor(Color::White);
    g.DrawString(L"AVTo aB", 4, 14);
    std::unique_ptr<ImageFont> big(static_cast<ImageFont*>(font.Duplicate()));
    big->SetScale(1.5);
    big->AddTag("glow");
    g.SetFont(big.get());
    g.SetColor(Color(255, 255, 160));
    g.DrawString(L"AVTo B", 4, 36);
    uint32_t* bits = dest.GetBits();
    return std::vector<uint32_t>(bits, bits + dest.PixelCount());
}

struct ImageFontCacheTest : ::testing::Test {
    FontFolder folder;
    std::string CacheFile() const { return folder.mFolder / "appdata/cached/fonts/font.txt.cfw2"; }
    std::unique_ptr<ImageFont> Load() {
        return std::make_unique<ImageFont>("fonts\\font.txt", &folder.mHost);
    }
};

TEST_F(ImageFontCacheTest, DrawingMatchesTheGoldenImage) {
    auto font = Load();
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = RenderSample(*font, &w, &h);
    const char* source = std::getenv("SORVAN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string golden = std::string(source) + "/tests/fixtures/fonts/text-golden.png";
    std::unique_ptr<ImageLib::Image> expected(ImageLib::GetImage(golden, false));
    if (!expected) {
        // A first run makes the picture to review; it becomes the golden file once checked by eye.
        const char* binary = std::getenv("SORVAN_BINARY_DIR");
        std::string out = std::string(binary ? binary : ".") + "/text-golden.png";
        Testing::WriteTestPng(out, w, h, pixels);
        FAIL() << "no golden image; wrote " << out;
    }
    ASSERT_EQ(expected->mWidth, w);
    ASSERT_EQ(expected->mHeight, h);
    EXPECT_EQ(std::vector<uint32_t>(expected->mBits, expected->mBits + w * h), pixels);
}

TEST_F(ImageFontCacheTest, WrittenAtTheFirstLoadAndUsedAtTheSecond) {
    auto first = Load();
    std::string cache = ReadAll(CacheFile());
    ASSERT_GT(cache.size(), 16u);
    // The first 16 bytes are the digest of the descriptor as read.
    std::string descriptor = ReadAll(folder.mFolder / "fonts/font.txt");
    uint8_t digest[16];
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, descriptor.data(), descriptor.size());
    MD5Final(digest, &context);
    EXPECT_EQ(cache.substr(0, 16), std::string(reinterpret_cast<char*>(digest), 16));
    EXPECT_EQ(static_cast<int32_t>(cache.size() - 16), first->WriteToBuffer(nullptr, 0));

    auto second = Load();
    EXPECT_EQ(second->GetDefine(L"chars"), L""); // defines are not cached: the cache was used
    EXPECT_FALSE(second->mActiveListValid);
    EXPECT_EQ(second->GetAscent(), 7); // metrics come with the cache, before any use
    EXPECT_EQ(second->GetHeight(), 9);
    EXPECT_EQ(second->StringWidth(L"AVTo aB"), first->StringWidth(L"AVTo aB"));
    int w = 0, h = 0;
    EXPECT_EQ(RenderSample(*second, &w, &h), RenderSample(*first, &w, &h));
    std::vector<uint8_t> a(static_cast<size_t>(first->WriteToBuffer(nullptr, 0)));
    std::vector<uint8_t> b(static_cast<size_t>(second->WriteToBuffer(nullptr, 0)));
    first->WriteToBuffer(a.data(), static_cast<int32_t>(a.size()));
    second->WriteToBuffer(b.data(), static_cast<int32_t>(b.size()));
    EXPECT_EQ(a, b);
}

TEST_F(ImageFontCacheTest, DamagedShortOrStaleCachesAreIgnoredAndRewritten) {
    Load();
    const std::string good = ReadAll(CacheFile());
    std::string descriptor = ReadAll(folder.mFolder / "fonts/font.txt");
    std::string badCounts = good;
    for (size_t i = 0; i < 4; ++i)
        badCounts[16 + 29 - 4 + 8 + i] = '\xFF'; // the layer count after two map pairs: hugely negative
    std::string hugeCount = good;
    hugeCount[16 + 21] = '\x7F'; // the character map count
    const std::string damaged[] = {
        std::string(),
        good.substr(0, 15),
        good.substr(0, 16 + 20),
        good.substr(0, good.size() - 1),
        badCounts,
        hugeCount,
        std::string(16, '\0') + good.substr(16), // another descriptor's digest
    };
    for (const std::string& bytes : damaged) {
        folder.mFolder.WriteFile("appdata/cached/fonts/font.txt.cfw2", bytes);
        auto font = Load();
        EXPECT_EQ(font->GetDefine(L"chars"), L"(A, B, T, V)") << bytes.size(); // parsed from the descriptor
        EXPECT_TRUE(font->mFontData->mInitialized);
        EXPECT_EQ(font->StringWidth(L"AV"), 11);
        EXPECT_EQ(ReadAll(CacheFile()), good) << bytes.size();
    }
    // A descriptor changed by one byte gets a new cache.
    folder.mFolder.WriteFile("fonts/font.txt", descriptor + " ");
    auto font = Load();
    EXPECT_NE(font->GetDefine(L"chars"), L"");
    EXPECT_NE(ReadAll(CacheFile()).substr(0, 16), good.substr(0, 16));
}

TEST_F(ImageFontCacheTest, EveryTruncatedBodyFailsToRead) {
    auto font = Load();
    std::vector<uint8_t> body(static_cast<size_t>(font->WriteToBuffer(nullptr, 0)));
    font->WriteToBuffer(body.data(), static_cast<int32_t>(body.size()));
    for (size_t n = 0; n < body.size(); n += 7) {
        std::vector<uint8_t> cut(body.begin(), body.begin() + static_cast<long>(n)); // exact size for ASan
        std::unique_ptr<ImageFont> empty(ImageFont::ImageFontEmpty());
        EXPECT_FALSE(empty->ReadFromBuffer(cut.data(), cut.size())) << n;
    }
    std::unique_ptr<ImageFont> whole(ImageFont::ImageFontEmpty());
    EXPECT_TRUE(whole->ReadFromBuffer(body.data(), body.size()));
    EXPECT_FALSE(whole->ReadFromBuffer(nullptr, 0));
}

TEST_F(ImageFontCacheTest, RepackedLayersAreCachedAsParsed) {
    // At its default point size of 24 the main layer is scaled, which repacks it into a strip.
    std::string descriptor = ReadAll(folder.mFolder / "fonts/font.txt") + "SetDefaultPointSize 24;\n";
    folder.mFolder.WriteFile("fonts/big.txt", descriptor);
    auto first = std::make_unique<ImageFont>("fonts\\big.txt", &folder.mHost);
    FontLayer* main = first->mFontData->mFontLayerMap.at("MAIN");
    ASSERT_TRUE(main->mRepacked);
    auto second = std::make_unique<ImageFont>("fonts\\big.txt", &folder.mHost);
    ASSERT_EQ(second->GetDefine(L"chars"), L"");
    FontLayer* cached = second->mFontData->mFontLayerMap.at("MAIN");
    EXPECT_EQ(cached->GetCharInfo('o')->mImageRect, Rect(20, 0, 5, 5));
    EXPECT_EQ(cached->GetCharInfo('o')->mOffset, (Point{0, 2}));
    EXPECT_EQ(second->GetAscent(), first->GetAscent());
    MemoryImage a, b;
    a.Create(80, 30);
    b.Create(80, 30);
    Graphics ga(&a), gb(&b);
    first->DrawString(&ga, 2, 20, L"AVTo", Color::White, Rect());
    second->DrawString(&gb, 2, 20, L"AVTo", Color::White, Rect());
    EXPECT_EQ(std::vector<uint32_t>(a.GetBits(), a.GetBits() + a.PixelCount()),
              std::vector<uint32_t>(b.GetBits(), b.GetBits() + b.PixelCount()));
}

TEST_F(ImageFontCacheTest, BodySizeOfAFontWithoutLayers) {
    folder.mFolder.WriteFile("fonts/empty.txt", "SetCharMap ('a') ('b');\n");
    ImageFont font("fonts\\empty.txt", &folder.mHost);
    const std::string source = "fonts\\empty.txt";
    const std::string header = "Font Descriptor Error in " + source + "\r\n";
    EXPECT_EQ(font.WriteToBuffer(nullptr, 0),
              static_cast<int32_t>(29 + 4 * 1 + source.size() + header.size() + 26));
    EXPECT_EQ(ImageFont::LoadFromCache("fonts\\empty.txt", "ResMan"), nullptr); // no cache process here
    EXPECT_FALSE(ImageFont::HasCachedData("*", "fonts\\empty.txt"));
}

// Through the cache service: stored under "ImageFontWide2:" + kind with the path as its dependency,
// loaded back as a font that draws the same; a damaged entry is no font.
TEST_F(ImageFontCacheTest, StoredAndLoadedThroughTheCacheService) {
    SorvanTest::InMemoryCacheService service;
    service.Install();
    auto font = Load();
    const std::string path = "fonts\\font.txt";
    font->StoreInCache(path, "ResMan");
    using Key = SorvanTest::InMemoryCacheService::Key;
    const std::vector<uint8_t>& entry = service.mEntries.at(Key(path, "ImageFontWide2:ResMan"));
    EXPECT_EQ(static_cast<int32_t>(entry.size()), font->WriteToBuffer(nullptr, 0));
    EXPECT_EQ(service.mStrings.at(Key(path, "ImageFontWide2:ResMan")), path);
    EXPECT_TRUE(ImageFont::HasCachedData("ResMan", path));
    EXPECT_TRUE(ImageFont::HasCachedData("*", path));
    EXPECT_FALSE(ImageFont::HasCachedData("GetImage", path));
    EXPECT_EQ(ImageFont::LoadFromCache(path, "GetImage"), nullptr);

    std::unique_ptr<ImageFont> cached(ImageFont::LoadFromCache(path, "ResMan"));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->GetAscent(), font->GetAscent());
    int w = 0, h = 0;
    EXPECT_EQ(RenderSample(*cached, &w, &h), RenderSample(*font, &w, &h));

    service.mEntries[Key(path, "ImageFontWide2:ResMan")].resize(entry.size() / 2);
    EXPECT_EQ(ImageFont::LoadFromCache(path, "ResMan"), nullptr);
    EXPECT_TRUE(ImageFont::InvalidateCachedData("ResMan", path));
    EXPECT_FALSE(ImageFont::HasCachedData("ResMan", path));
}

TEST_F(ImageFontCacheTest, NoCacheWrittenWhenTheFlagIsOff) {
    folder.mHost.mWriteFontCache = false;
    Load();
    EXPECT_FALSE(folder.mFolder.Exists("appdata/cached/fonts/font.txt.cfw2"));
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

// A cache whose glyph has a negative width is damaged: it is ignored and rewritten, and the font that
// results draws scaled without running into an impossible image size.
TEST_F(ImageFontCacheTest, NegativeGlyphSizesInACacheAreDamage) {
    Load();
    const std::string good = ReadAll(CacheFile());
    for (int32_t width : {-1, -100000, INT32_MIN}) {
        auto font = Load();
        font->mFontData->mFontLayerMap.at("MAIN")->GetCharInfo('A')->mImageRect.mWidth = width;
        std::vector<uint8_t> body(static_cast<size_t>(font->WriteToBuffer(nullptr, 0)));
        font->WriteToBuffer(body.data(), static_cast<int32_t>(body.size()));
        folder.mFolder.WriteFile("appdata/cached/fonts/font.txt.cfw2",
                                 good.substr(0, 16) + std::string(body.begin(), body.end()));
        auto reloaded = Load();
        EXPECT_EQ(reloaded->GetDefine(L"chars"), L"(A, B, T, V)") << width; // parsed from the descriptor
        EXPECT_EQ(ReadAll(CacheFile()), good) << width;
        reloaded->SetScale(1.5);
        int w = 0, h = 0;
        EXPECT_NO_THROW(RenderSample(*reloaded, &w, &h));
    }
}

// The cache is written for a font just loaded: at scale 1 and its default point size, without tags or
// flags. A file that says otherwise is damaged: it is ignored and rewritten.
TEST_F(ImageFontCacheTest, ACacheOfAStateNoLoadWritesIsDamage) {
    Load();
    const std::string good = ReadAll(CacheFile());
    const struct {
        const char* what;
        void (*change)(ImageFont&);
    } cases[] = {
        {"scale 1300", [](ImageFont& f) { f.mScale = 1300; }},
        {"point size 24", [](ImageFont& f) { f.mPointSize = 24; }},
        {"a tag", [](ImageFont& f) { f.mTagVector.push_back("GLOW"); }},
        {"every layer active", [](ImageFont& f) { f.mActivateAllLayers = true; }},
        {"white scaled images", [](ImageFont& f) { f.mForceScaledImagesWhite = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto font = Load();
        c.change(*font);
        std::vector<uint8_t> body(static_cast<size_t>(font->WriteToBuffer(nullptr, 0)));
        font->WriteToBuffer(body.data(), static_cast<int32_t>(body.size()));
        folder.mFolder.WriteFile("appdata/cached/fonts/font.txt.cfw2",
                                 good.substr(0, 16) + std::string(body.begin(), body.end()));
        auto reloaded = Load();
        EXPECT_EQ(reloaded->GetDefine(L"chars"), L"(A, B, T, V)"); // parsed from the descriptor
        EXPECT_EQ(reloaded->mScale, 1.0);
        EXPECT_EQ(reloaded->mPointSize, 12);
        EXPECT_EQ(ReadAll(CacheFile()), good);
    }
}

// At its first use a font read from a cache scales a layer drawn for another point size to its default
// one. A body that enlarges a layer more than eight times is damage and the font is read again from its
// descriptor; eight times is read, and its layers are built and drawn.
TEST_F(ImageFontCacheTest, ACachedLayerIsEnlargedAtMostEightTimes) {
    Load();
    const std::string good = ReadAll(CacheFile());
    const struct {
        int defaultSize; // over the layers' 12
        bool read;
    } cases[] = {{96, true}, {97, false}, {3600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultSize);
        auto font = Load();
        font->mFontData->mDefaultPointSize = font->mPointSize = c.defaultSize;
        std::vector<uint8_t> body(static_cast<size_t>(font->WriteToBuffer(nullptr, 0)));
        font->WriteToBuffer(body.data(), static_cast<int32_t>(body.size()));
        folder.mFolder.WriteFile("appdata/cached/fonts/font.txt.cfw2",
                                 good.substr(0, 16) + std::string(body.begin(), body.end()));
        auto reloaded = Load();
        EXPECT_EQ(reloaded->GetDefine(L"chars").empty(), c.read);
        EXPECT_EQ(reloaded->mPointSize, c.read ? c.defaultSize : 12);
        if (!c.read) {
            EXPECT_EQ(ReadAll(CacheFile()), good); // written again from the descriptor
            continue;
        }
        MemoryImage dest;
        dest.Create(64, 32);
        Graphics g(&dest);
        reloaded->DrawString(&g, 2, 20, L"AB o", Color::White, Rect());
        ASSERT_EQ(reloaded->mActiveLayerList.size(), 2u); // main and outline; the glow is not tagged
        for (ActiveFontLayer& active : reloaded->mActiveLayerList) {
            MemoryImage* image = active.mScaledImage.GetMemoryImage();
            ASSERT_NE(image, nullptr);
            EXPECT_GT(image->mWidth, 0);
            EXPECT_GT(image->mHeight, 0);
        }
    }
}

// A scale can ask for layers scaled 300 times (23 M pixels for the fixture's main layer alone): beyond
// 16 M pixels for the whole font a layer is drawn without a scaled image, as one wider than any image is,
// and its metrics still scale. A font scaled within the limit keeps its images.
TEST_F(ImageFontCacheTest, ScaledLayersStayWithinTheFontsPixels) {
    MemoryImage dest;
    dest.Create(64, 32);
    Graphics g(&dest);
    auto huge = Load();
    huge->SetScale(300);
    huge->DrawString(&g, 2, 20, L"AB o", Color::White, Rect());
    ASSERT_EQ(huge->mActiveLayerList.size(), 2u); // main and outline; the glow is not tagged
    for (ActiveFontLayer& active : huge->mActiveLayerList) {
        MemoryImage* image = active.mScaledImage.GetMemoryImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(int64_t(image->mWidth) * image->mHeight, 0) << image->mWidth << " x " << image->mHeight;
    }
    EXPECT_EQ(huge->GetAscent(), 7 * 300);

    // At twice the size (a 2 x 2 pixel block for each pixel) both layers are built.
    auto twice = Load();
    twice->SetScale(2);
    twice->DrawString(&g, 2, 20, L"AB o", Color::White, Rect());
    for (ActiveFontLayer& active : twice->mActiveLayerList) {
        MemoryImage* image = active.mScaledImage.GetMemoryImage();
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->mWidth, 0);
        EXPECT_GT(image->mHeight, 0);
    }
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

// A font of white alpha masks, shaped as the floating-score fonts are: a glow, an outline and a main
// layer, each with its own image, drawn in that order; transparent pixels are transparent black.
void MakeMaskFontFixture(Testing::ScratchFolder& folder) {
    const auto& glyphs = Testing::TestGlyphs();
    const int cell = 9, w = cell * static_cast<int>(glyphs.size()), h = 11;
    auto mask = [&](int grow, uint32_t inner, uint32_t edge) {
        std::vector<uint32_t> px(static_cast<size_t>(w * h), 0);
        for (size_t g = 0; g < glyphs.size(); ++g)
            for (size_t y = 0; y < glyphs[g].rows.size(); ++y)
                for (int x = 0; x < 5; ++x) {
                    if (glyphs[g].rows[y][x] != '#') continue;
                    for (int dy = -grow; dy <= grow; ++dy)
                        for (int dx = -grow; dx <= grow; ++dx) {
                            uint32_t& p = px[(y + 2 + dy) * w + g * cell + x + 2 + dx];
                            uint32_t a = dx == 0 && dy == 0 ? inner : edge;
                            if (a >> 24 > p >> 24) p = a;
                        }
                }
        return px;
    };
    Testing::WriteTestPng(folder / "masks/glow.png", w, h, mask(2, 0xFFFFFFFF, 0x66FFFFFF));
    Testing::WriteTestPng(folder / "masks/outline.png", w, h, mask(1, 0xFFFFFFFF, 0xFFFFFFFF));
    Testing::WriteTestPng(folder / "masks/main.png", w, h, mask(0, 0xFFFFFFFF, 0xFFFFFFFF));
    std::string text = "Define Chars ('A' 'B' 'T' 'V' 'o');\nDefine Rects (";
    for (size_t g = 0; g < glyphs.size(); ++g)
        text += "(" + std::to_string(g * cell) + " 0 " + std::to_string(cell) + " " + std::to_string(h) + ")";
    text += ");\nDefine Offsets ((-2 -2) (-2 -2) (-2 -2) (-2 -2) (-2 0));\n"
            "Define Widths (6 6 6 6 6);\nSetDefaultPointSize 12;\n";
    const char* layers[][4] = {{"GLOW", "glow", "(1 1 1 0.8)", "-2"},
                               {"OUTLINE", "outline", "(1 1 1 1)", "-1"},
                               {"Main", "main", "(1 1 1 1)", "0"}};
    for (const auto& l : layers) {
        const std::string n = l[0];
        text += "CreateLayer " + n + ";\nLayerSetImage " + n + " '" + l[1] + ".png';\n";
        text += "LayerSetImageMap " + n + " Chars Rects;\nLayerSetCharOffsets " + n + " Chars Offsets;\n";
        text += "LayerSetCharWidths " + n + " Chars Widths;\nLayerSetAscent " + n + " 7;\n";
        text += "LayerSetPointSize " + n + " 12;\nLayerSetColorMult " + n + " " + l[2] + ";\n";
        text += "LayerSetBaseOrder " + n + " " + l[3] + ";\n";
        text += "LayerSetKerningPairs " + n + " ('AV' 'To') (-1 -2);\n";
    }
    folder.WriteFile("masks/floaters.txt", text);
}

// The floating-score drawing: each layer tinted, the text faded, and grown about its centre.
std::vector<uint32_t> RenderFloater(ImageFont& font, float scale, bool fastStretch) {
    MemoryImage dest;
    dest.Create(80, 36);
    Graphics g(&dest);
    g.SetColor(Color(0x30, 0x50, 0x80));
    g.FillRect(0, 0, 80, 36);
    font.Prepare();
    const Color tints[] = {Color(255, 128, 0, 200), Color(40, 0, 90, 230), Color(255, 255, 200, 230)};
    int i = 0;
    for (FontLayer& layer : font.mFontData->mFontLayerList)
        layer.mColorMult = tints[i++ % 3];
    g.SetColorizeImages(true);
    g.SetDrawMode(0);
    g.SetFastStretch(fastStretch);
    if (scale != 1.0f) g.SetScale(scale, scale, 40, 18);
    g.SetFont(&font);
    g.SetColor(Color::White);
    g.DrawString(L"AVTo B", 40 - font.StringWidth(L"AVTo B") / 2, 22);
    uint32_t* bits = dest.GetBits();
    return std::vector<uint32_t>(bits, bits + dest.PixelCount());
}

// A later run starts with an empty image store and reads the font from the cache the first run wrote:
// it must draw exactly what the font built from the descriptor drew.
TEST_F(ImageFontCacheTest, AFontReadFromItsCacheInALaterRunDrawsAsBuilt) {
    folder.mFolder.MakeFolder("masks");
    MakeMaskFontFixture(folder.mFolder);
    auto built = std::make_unique<ImageFont>("masks\\floaters.txt", &folder.mHost);
    ASSERT_TRUE(folder.mFolder.Exists("appdata/cached/masks/floaters.txt.cfw2"));

    Testing::TestFontHost laterRun;
    SetFontHost(&laterRun);
    auto cached = std::make_unique<ImageFont>("masks\\floaters.txt", &laterRun);
    ASSERT_EQ(cached->GetDefine(L"chars"), L""); // read from the cache, not parsed
    for (float scale : {1.0f, 1.6f, 0.7f})
        for (bool fast : {false, true})
            EXPECT_EQ(RenderFloater(*cached, scale, fast), RenderFloater(*built, scale, fast))
                << scale << " " << fast;
    for (const auto& [name, layer] : built->mFontData->mFontLayerMap) {
        MemoryImage* a = layer->mImage.GetMemoryImage();
        MemoryImage* b = cached->mFontData->mFontLayerMap.at(name)->mImage.GetMemoryImage();
        ASSERT_NE(b, nullptr) << name;
        ASSERT_NE(a->mColorTable, nullptr) << name;
        ASSERT_NE(b->mColorTable, nullptr) << name;
        EXPECT_TRUE(std::equal(a->mColorTable, a->mColorTable + 256, b->mColorTable)) << name;
        EXPECT_TRUE(std::equal(a->mColorIndices, a->mColorIndices + a->PixelCount(), b->mColorIndices))
            << name;
    }
    SetFontHost(&folder.mHost);
}

} // namespace
} // namespace Sorvan
