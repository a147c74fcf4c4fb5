#include "framework/core/PathUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/resources/SorvanCache.h"
#include "platform/os/FileSystem.h"
#include "tests/support/InMemoryCacheService.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Sorvan;
using SorvanTest::InMemoryCacheService;

namespace {

using Key = InMemoryCacheService::Key;

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A 10 x 10 image of three colours (so it palettises), one cel.
std::unique_ptr<DDImage> SmallImage() {
    auto image = std::make_unique<DDImage>(nullptr);
    std::vector<uint32_t> pixels(100);
    for (int i = 0; i < 100; ++i)
        pixels[i] = i % 3 == 0 ? 0xFF102030 : i % 3 == 1 ? 0x80405060 : 0x00000000;
    image->SetBits(pixels.data(), 10, 10, true);
    return image;
}

// A triangle representation of one cel with two triangles, as the 3-D device would be given it.
TriRep TwoTriangleRep() {
    TriRep rep;
    rep.mCols = rep.mRows = 1;
    TriRep::Piece piece;
    piece.mCelRect = Rect(0, 0, 10, 10);
    piece.mTriangles.push_back({{{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.5f}}});
    piece.mTriangles.push_back({{{0.25f, 1.0f}, {1.0f, 0.5f}, {1.0f, 1.0f}}});
    rep.mPieces.push_back(piece);
    return rep;
}

// The golden bytes of a list holding TwoTriangleRep().
std::vector<uint8_t> TwoTriangleListBytes() {
    std::vector<uint8_t> b;
    auto i32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    i32(1);                                   // count
    i32(16), i32(16), i32(1), i32(1);         // grid, cels
    i32(0), i32(0), i32(10), i32(10), i32(2); // cel rect, triangles
    i32(0), i32(0), i32(0x3F800000), i32(0), i32(0), i32(0x3F000000);
    i32(0x3E800000), i32(0x3F800000), i32(0x3F800000), i32(0x3F000000), i32(0x3F800000), i32(0x3F800000);
    return b;
}

void ExpectSameTriReps(const TriRepList& a, const TriRepList& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].mGridWidth, b[i].mGridWidth);
        EXPECT_EQ(a[i].mGridHeight, b[i].mGridHeight);
        EXPECT_EQ(a[i].mCols, b[i].mCols);
        EXPECT_EQ(a[i].mRows, b[i].mRows);
        ASSERT_EQ(a[i].mPieces.size(), b[i].mPieces.size());
        for (size_t p = 0; p < a[i].mPieces.size(); ++p) {
            const TriRep::Piece &pa = a[i].mPieces[p], &pb = b[i].mPieces[p];
            EXPECT_EQ(pa.mCelRect, pb.mCelRect);
            ASSERT_EQ(pa.mTriangles.size(), pb.mTriangles.size());
            for (size_t t = 0; t < pa.mTriangles.size(); ++t)
                for (int v = 0; v < 3; ++v) {
                    EXPECT_EQ(std::bit_cast<uint32_t>(pa.mTriangles[t].p[v].x),
                              std::bit_cast<uint32_t>(pb.mTriangles[t].p[v].x));
                    EXPECT_EQ(std::bit_cast<uint32_t>(pa.mTriangles[t].p[v].y),
                              std::bit_cast<uint32_t>(pb.mTriangles[t].p[v].y));
                }
        }
    }
}

void ExpectSameImage(DDImage& stored, DDImage& loaded) {
    EXPECT_EQ(loaded.mWidth, stored.mWidth);
    EXPECT_EQ(loaded.mHeight, stored.mHeight);
    EXPECT_EQ(loaded.mFlags, stored.mFlags);
    EXPECT_EQ(loaded.mNumCols, stored.mNumCols);
    EXPECT_EQ(loaded.mNumRows, stored.mNumRows);
    EXPECT_EQ(loaded.mForcedMode, stored.mForcedMode);
    EXPECT_EQ(loaded.mHasTrans, stored.mHasTrans);
    EXPECT_EQ(loaded.mHasAlpha, stored.mHasAlpha);
    EXPECT_EQ(loaded.mIsVolatile, stored.mIsVolatile);
    EXPECT_EQ(loaded.mPurgeBits, stored.mPurgeBits);
    EXPECT_EQ(loaded.mWantPal, stored.mWantPal);
    EXPECT_EQ(loaded.mBitsChanged, stored.mBitsChanged);
    EXPECT_EQ(loaded.mDither16, stored.mDither16);
    EXPECT_EQ(loaded.mColorTable != nullptr, stored.mColorTable != nullptr);
    if (stored.mColorTable) {
        EXPECT_EQ(0, std::memcmp(loaded.mColorTable, stored.mColorTable, 1024));
        EXPECT_EQ(0, std::memcmp(loaded.mColorIndices, stored.mColorIndices, stored.PixelCount()));
        EXPECT_EQ(loaded.mBits, nullptr);
    } else {
        ASSERT_NE(loaded.mBits, nullptr);
        EXPECT_EQ(0, std::memcmp(loaded.mBits, stored.mBits, stored.PixelCount() * 4));
        EXPECT_EQ(loaded.mBits[loaded.PixelCount()], MemoryImage::kGuardWord);
    }
    ExpectSameTriReps(loaded.NormalTriReps(), stored.NormalTriReps());
    ExpectSameTriReps(loaded.AdditiveTriReps(), stored.AdditiveTriReps());
}

// A 64 x 64 image of 2 x 2 cels with a sparse opaque shape and a translucent corner: both triangle lists
// get real pieces.
std::unique_ptr<DDImage> SpriteImage() {
    auto image = std::make_unique<DDImage>(nullptr);
    std::vector<uint32_t> pixels(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if ((x % 32 - 16) * (x % 32 - 16) + (y % 32 - 12) * (y % 32 - 12) < 40)
                pixels[y * 64 + x] = 0xFFFF8040;
            if (x < 3 && y < 3) pixels[y * 64 + x] = 0x7F000000;
        }
    image->mNumCols = image->mNumRows = 2;
    image->SetBits(pixels.data(), 64, 64, true);
    return image;
}

} // namespace

TEST(DDImageCacheTest, PalettisedEntryHasTheExactLayout) {
    InMemoryCacheService service;
    service.Install();
    auto image = SmallImage();
    ASSERT_TRUE(image->Palletize());
    image->mFlags = 0x80;
    image->mWantPal = true;
    image->mDither16 = true;
    image->mNormalTriRep.push_back(TwoTriangleRep());
    image->StoreInCache("images\\gem.png", "GetImage");

    const std::vector<uint8_t>& b = service.mEntries.at(Key("images\\gem.png", "DDImage5:GetImage"));
    std::vector<uint8_t> list = TwoTriangleListBytes();
    ASSERT_EQ(b.size(), 16 + 100 + 1036 + list.size() + 4);
    EXPECT_EQ(Word(b, 0), 10u);
    EXPECT_EQ(Word(b, 4), 10u);
    EXPECT_EQ(Word(b, 8), 0x00800001u);  // flags word << 16, palettised
    EXPECT_EQ(Word(b, 12), 0xFF102030u); // colour table: first appearance order
    EXPECT_EQ(Word(b, 16), 0x80405060u);
    EXPECT_EQ(Word(b, 20), 0x00000000u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(b[1036 + i], i % 3) << i;
    EXPECT_EQ(Word(b, 1136), 1u);
    EXPECT_EQ(Word(b, 1140), 1u);
    // Forced, HasTrans, HasAlpha, Volatile, purge, palettised, bits changed, dither.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1144, b.begin() + 1152),
              (std::vector<uint8_t>{0, 1, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 1152, b.end() - 4), list);
    EXPECT_EQ(Word(b, b.size() - 4), 0u); // no additive representation
}

TEST(DDImageCacheTest, TrueColourEntryHasTheExactLayout) {
    InMemoryCacheService service;
    service.Install();
    auto image = SmallImage();
    image->mAnimInfo = new AnimInfo();
    image->mFlags = 0x0C;
    image->mAdditiveTriRep.push_back(TwoTriangleRep());
    image->StoreInCache("a.png", "ResMan");

    const std::vector<uint8_t>& b = service.mEntries.at(Key("a.png", "DDImage5:ResMan"));
    std::vector<uint8_t> list = TwoTriangleListBytes();
    ASSERT_EQ(b.size(), 16 + 400 + 12 + 4 + list.size());
    EXPECT_EQ(Word(b, 8), 0x000C0002u); // not palettised, has an animation record
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Word(b, 12 + 4 * i), image->mBits[i]) << i;
    EXPECT_EQ(Word(b, 412), 1u);
    EXPECT_EQ(Word(b, 416), 1u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 420, b.begin() + 428),
              (std::vector<uint8_t>{0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Word(b, 428), 0u);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 432, b.end()), list);
}

TEST(DDImageCacheTest, StoreThenLoadGivesTheSameImage) {
    InMemoryCacheService service;
    service.Install();
    struct Case {
        const char* name;
        bool palettise;
    } cases[] = {{"true colour", false}, {"palettised", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = SpriteImage();
        // The commit built both lists.
        ASSERT_FALSE(image->mNormalTriRep.empty());
        ASSERT_FALSE(image->mAdditiveTriRep.empty());
        ASSERT_EQ(image->mNormalTriRep[0].mPieces.size(), 4u);
        ASSERT_FALSE(image->mNormalTriRep[0].mPieces[0].mTriangles.empty());
        if (c.palettise) {
            ASSERT_TRUE(image->Palletize());
        }
        image->mFlags = 0x81;
        image->mIsVolatile = true;
        image->mForcedMode = true;
        image->StoreInCache("sprite.png", "GetImage");

        std::unique_ptr<DDImage> loaded(DDImage::LoadFromCache("sprite.png", "GetImage"));
        ASSERT_NE(loaded, nullptr);
        ExpectSameImage(*image, *loaded);
        EXPECT_EQ(loaded->mFilePath, "sprite.png");
        // The loaded image draws like the stored one.
        EXPECT_EQ(0, std::memcmp(loaded->GetBits(), image->GetBits(), 64 * 64 * 4));
    }
}

TEST(DDImageCacheTest, KindsAreKeptApartAndStarMeansAnyKind) {
    InMemoryCacheService service;
    service.Install();
    auto image = SmallImage();
    image->StoreInCache("x.png", "ResMan");
    EXPECT_EQ(DDImage::LoadFromCache("x.png", "GetImage"), nullptr);
    EXPECT_FALSE(DDImage::HasCachedData("GetImage", "x.png"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(service.mLastBlock.data() + 256)),
              "DDImage5:GetImage");
    EXPECT_TRUE(DDImage::HasCachedData("ResMan", "x.png"));

    EXPECT_TRUE(DDImage::HasCachedData("*", "x.png"));
    EXPECT_EQ(service.mLastRequest, SORVANCACHE_QUERY);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(service.mLastBlock.data() + 256)), "*");
    EXPECT_EQ(DDImage::CacheKey("*"), "*");
    EXPECT_EQ(DDImage::CacheKey("GetImage"), "DDImage5:GetImage");

    EXPECT_TRUE(DDImage::InvalidateCachedData("*", "x.png"));
    EXPECT_EQ(service.mLastRequest, SORVANCACHE_DISCARD);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(service.mLastBlock.data() + 256)), "*");
    EXPECT_FALSE(DDImage::HasCachedData("ResMan", "x.png"));
    EXPECT_FALSE(DDImage::InvalidateCachedData("ResMan", "x.png"));
}

TEST(DDImageCacheTest, UncommittedChangesAreRecomputedAfterLoading) {
    InMemoryCacheService service;
    service.Install();
    auto image = std::make_unique<DDImage>(nullptr);
    std::vector<uint32_t> opaque(40 * 40, 0xFF00FF00);
    image->SetBits(opaque.data(), 40, 40, true);
    ASSERT_FALSE(image->mHasAlpha);
    image->mBits[5] = 0x80FFFFFF;
    image->BitsChanged();
    image->StoreInCache("changed.png", "GetImage");

    std::unique_ptr<DDImage> loaded(DDImage::LoadFromCache("changed.png", "GetImage"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->mBitsChanged);
    EXPECT_FALSE(loaded->mHasAlpha);
    loaded->CommitBits();
    EXPECT_TRUE(loaded->mHasAlpha);
    EXPECT_FALSE(loaded->mBitsChanged);

    // A committed image comes back committed: its flags stay as stored.
    image->CommitBits();
    image->StoreInCache("committed.png", "GetImage");
    loaded.reset(DDImage::LoadFromCache("committed.png", "GetImage"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->mBitsChanged);
    EXPECT_TRUE(loaded->mHasAlpha);
}

TEST(DDImageCacheTest, DependencyListOfThePath) {
    struct Case {
        const char* path;
        const char* dependencies;
    } cases[] = {
        {"images\\gem", "images\\gem.*\nimages\\gem_.*\nimages\\_gem.*"},
        {"images/sub\\gem", "images/sub\\gem.*\nimages/sub\\gem_.*\nimages/sub\\_gem.*"},
        {"a\\b/gem", "a\\b/gem.*\na\\b/gem_.*\na\\b/_gem.*"},
        {"gem", "gem.*\ngem_.*\n_gem.*"},
        {"images\\gem.png", "images\\gem.png"},
        // A "." in a folder is no extension: the file's name decides.
        {"im.ages\\gem", "im.ages\\gem.*\nim.ages\\gem_.*\nim.ages\\_gem.*"},
        {"im.ages\\gem.png", "im.ages\\gem.png"},
    };
    InMemoryCacheService service;
    service.Install();
    for (const Case& c : cases) {
        EXPECT_EQ(DDImage::CacheDependencies(c.path), c.dependencies) << c.path;
        SmallImage()->StoreInCache(c.path, "GetImage");
        EXPECT_EQ(service.mStrings[Key(c.path, "DDImage5:GetImage")], c.dependencies) << c.path;
    }
}

TEST(DDImageCacheTest, LoadedPathLosesTheProgramFolder) {
    InMemoryCacheService service;
    service.Install();
    std::string folder = GetFileDir(Platform::ExecutablePath(), true);
    std::string backslashed = folder;
    for (char& ch : backslashed)
        if (ch == '/') ch = '\\';
    struct Case {
        std::string stored, loaded;
    } cases[] = {
        {folder + "images\\gem.png", "images\\gem.png"},
        {backslashed + "images/gem.png", "images/gem.png"},
        {"\\images\\gem.png", "images\\gem.png"},
        {"/elsewhere/gem.png", "elsewhere/gem.png"},
        {"images\\gem.png", "images\\gem.png"},
        {folder.substr(0, folder.size() - 1) + "x\\gem.png",
         (folder.substr(0, folder.size() - 1) + "x\\gem.png").substr(1)},
    };
    auto image = SmallImage();
    for (const Case& c : cases) {
        image->StoreInCache(c.stored, "GetImage");
        std::unique_ptr<DDImage> loaded(DDImage::LoadFromCache(c.stored, "GetImage"));
        ASSERT_NE(loaded, nullptr) << c.stored;
        EXPECT_EQ(loaded->mFilePath, c.loaded) << c.stored;
    }
}

TEST(DDImageCacheTest, ShortOrInconsistentEntriesAreAbsent) {
    InMemoryCacheService service;
    service.Install();
    for (bool palettise : {false, true}) {
        auto image = SpriteImage();
        if (palettise) {
            ASSERT_TRUE(image->Palletize());
        }
        image->StoreInCache("s.png", "GetImage");
        const std::vector<uint8_t> entry = service.mEntries.at(Key("s.png", "DDImage5:GetImage"));
        for (size_t length = 0; length < entry.size(); ++length) {
            // A copy of exactly this length, so any read past it is caught.
            std::vector<uint8_t> cut(entry.begin(), entry.begin() + static_cast<ptrdiff_t>(length));
            std::unique_ptr<DDImage> loaded(DDImage::ReadFromCacheEntry(cut.data(), cut.size()));
            ASSERT_EQ(loaded, nullptr) << "length " << length;
        }
        std::unique_ptr<DDImage> whole(DDImage::ReadFromCacheEntry(entry.data(), entry.size()));
        EXPECT_NE(whole, nullptr);
        // The same through the client: a short entry is simply not found.
        service.mEntries[Key("s.png", "DDImage5:GetImage")].resize(entry.size() / 2);
        EXPECT_EQ(DDImage::LoadFromCache("s.png", "GetImage"), nullptr);
    }

    // Fields that disagree with each other or with the block.
    auto image = SmallImage();
    image->mNormalTriRep.push_back(TwoTriangleRep());
    image->StoreInCache("t.png", "GetImage");
    const std::vector<uint8_t> good = service.mEntries.at(Key("t.png", "DDImage5:GetImage"));
    const size_t list = 12 + 400 + 16; // after the fixed fields
    struct Patch {
        const char* what;
        size_t at;
        uint32_t value;
    } patches[] = {
        {"negative width", 0, 0xFFFFFFFF},
        {"negative height", 4, 0x80000000},
        {"width larger than the data", 0, 20},
        {"huge size", 0, 0x7FFFFFFF},
        {"palettised without the table", 8, 1},
        {"no cel columns", 412, 0},
        {"negative cel rows", 416, 0xFFFFFFFE},
        {"cel count past an int", 412, 0x10000},
        {"negative representation count", list, 0xFFFFFFFF},
        {"more representations than bytes", list, 100000},
        {"negative representation columns", list + 12, 0xFFFFFFFF},
        {"more pieces than bytes", list + 12, 0x7FFFFFFF},
        {"negative triangle count", list + 20 + 16, 0x80000000},
        {"more triangles than bytes", list + 20 + 16, 3},
    };
    for (const Patch& p : patches) {
        std::vector<uint8_t> bad = good;
        for (int k = 0; k < 4; ++k)
            bad[p.at + k] = static_cast<uint8_t>(p.value >> (8 * k));
        if (std::string(p.what) == "cel count past an int") bad[416] = 0x00, bad[417] = 0x00, bad[418] = 0x01;
        std::unique_ptr<DDImage> loaded(DDImage::ReadFromCacheEntry(bad.data(), bad.size()));
        EXPECT_EQ(loaded, nullptr) << p.what;
    }
    std::unique_ptr<DDImage> loaded(DDImage::ReadFromCacheEntry(good.data(), good.size()));
    ASSERT_NE(loaded, nullptr);
    ExpectSameImage(*image, *loaded);
}

TEST(DDImageCacheTest, WithoutServiceNothingIsCachedOrSent) {
    SorvanCacheShutdown();
    SorvanCacheSetTransport(nullptr);
    SorvanCacheInit();
    auto image = SmallImage();
    image->StoreInCache("a.png", "GetImage");
    EXPECT_FALSE(DDImage::HasCachedData("GetImage", "a.png"));
    EXPECT_FALSE(DDImage::HasCachedData("*", "a.png"));
    EXPECT_FALSE(DDImage::InvalidateCachedData("*", "a.png"));
    EXPECT_EQ(DDImage::LoadFromCache("a.png", "GetImage"), nullptr);

    class AbsentService : public InMemoryCacheService {
    public:
        bool OpenInfo(uint8_t*) override { return false; }
    } absent;
    absent.Install();
    image->StoreInCache("a.png", "GetImage");
    EXPECT_EQ(DDImage::LoadFromCache("a.png", "GetImage"), nullptr);
    EXPECT_EQ(absent.SentTotal(), 0);
}

namespace {

// An entry of the given size with no pixel data: one cel, no flags, no triangle lists.
std::vector<uint8_t> EmptyEntry(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b;
    auto i32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    i32(width), i32(height), i32(0), i32(1), i32(1);
    b.insert(b.end(), 8, 0);
    i32(0), i32(0);
    return b;
}

// One empty side with a long other side held no pixels but made the run-length builders walk
// billions of rows; such an entry is absent, while an empty image stays readable.
TEST(DDImageCacheTest, OneEmptySideIsNoImage) {
    struct Case {
        uint32_t width, height;
        bool readable;
    } cases[] = {
        {0, 1500000000u, false},
        {1500000000u, 0, false},
        {0, 1, false},
        {0, 0, true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> entry = EmptyEntry(c.width, c.height);
        std::unique_ptr<DDImage> loaded(DDImage::ReadFromCacheEntry(entry.data(), entry.size()));
        EXPECT_EQ(loaded != nullptr, c.readable) << c.width << " x " << c.height;
    }
}

} // namespace
