// The application's image loading through the resource cache.
#include "framework/core/PathUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/TestApp.h"
#include "tests/support/InMemoryCacheService.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Sorvan;
using namespace Sorvan::Test;
using SorvanTest::InMemoryCacheService;

namespace {

class AppImageCacheTest : public AppTest {
protected:
    // A 4 x 2 PNG with one transparent pixel; returns its path.
    std::string WriteFixture(const std::string& name) {
        ImageLib::Image image;
        EXPECT_TRUE(image.Create(4, 2));
        for (int i = 0; i < 8; ++i)
            image.mBits[i] = kPixels[i];
        std::string path = (folder / name).string();
        EXPECT_TRUE(ImageLib::WritePNGImage(path, &image));
        return path;
    }
    static void ExpectFixturePixels(DDImage* image) {
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->mWidth, 4);
        ASSERT_EQ(image->mHeight, 2);
        EXPECT_EQ(0, std::memcmp(image->GetBits(), kPixels, sizeof kPixels));
    }
    static constexpr uint32_t kPixels[8] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                            0x00000000, 0xFFFFFFFF, 0xFF808080, 0xFF123456};
};

} // namespace

TEST_F(AppImageCacheTest, DecodedImageIsStoredAndLaterTakenFromTheCache) {
    InMemoryCacheService service;
    service.Install();
    auto app = MakeApp();
    std::string path = WriteFixture("gem.png");

    std::unique_ptr<DDImage> first(app->GetImage(path, true, false));
    ExpectFixturePixels(first.get());
    EXPECT_EQ(first->mFilePath, path);
    EXPECT_TRUE(first->mFlags & MemoryImage::FLAG_NOTRIREP);
    const InMemoryCacheService::Key key(GetFullPath(path), "DDImage5:GetImage");
    EXPECT_EQ(service.mEntries.count(key), 1u);
    EXPECT_EQ(service.mStrings[key], GetFullPath(path));

    // The file is gone: only the cache can answer now.
    std::filesystem::remove(path);
    std::unique_ptr<DDImage> second(app->GetImage(path, true, false));
    ExpectFixturePixels(second.get());
    EXPECT_EQ(second->mFilePath, path);
    EXPECT_TRUE(second->mHasTrans);
    EXPECT_TRUE(second->mFlags & MemoryImage::FLAG_NOTRIREP);

    // Shared images are filled the same way.
    SharedImageRef shared = app->GetSharedImage(path, "", nullptr, true);
    ExpectFixturePixels(dynamic_cast<DDImage*>(shared.GetMemoryImage()));
}

TEST_F(AppImageCacheTest, PlainImageAndNoStoreWhenCacheWritingIsOff) {
    InMemoryCacheService service;
    service.Install();
    auto app = MakeApp();
    app->SetWriteToImageCache(false);
    std::string path = WriteFixture("plain.png");
    std::unique_ptr<DDImage> image(app->GetImage(path, true, true));
    ExpectFixturePixels(image.get());
    EXPECT_FALSE(image->mFlags & MemoryImage::FLAG_NOTRIREP);
    EXPECT_TRUE(service.mEntries.empty());
    EXPECT_EQ(service.Sent(SORVANCACHE_STORE), 0);
}

TEST_F(AppImageCacheTest, WithoutServiceTheFileIsDecodedEveryTime) {
    auto app = MakeApp();
    std::string path = WriteFixture("nocache.png");
    std::unique_ptr<DDImage> image(app->GetImage(path, true, false));
    ExpectFixturePixels(image.get());
    std::filesystem::remove(path);
    EXPECT_EQ(app->GetImage(path, true, false), nullptr);
    // "!" variants are empty display images.
    SharedImageRef empty = app->GetSharedImage("x", "!cursor", nullptr, false);
    ASSERT_NE(dynamic_cast<DDImage*>(empty.GetMemoryImage()), nullptr);
    EXPECT_TRUE(empty.GetMemoryImage()->mFlags & MemoryImage::FLAG_NOTRIREP);
}

// A shared image asked for with committed bits is loaded plain, keeping its triangle representation;
// without, it goes without one. Neither load commits the bits.
TEST_F(AppImageCacheTest, SharedImagesArePlainWhenAskedWithCommittedBits) {
    auto app = MakeApp();
    const struct {
        const char* name;
        bool commitBits, noTriRep;
    } cases[] = {{"backdrop.png", true, false}, {"strip.png", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedImageRef shared = app->GetSharedImage(WriteFixture(c.name), "", nullptr, c.commitBits);
        MemoryImage* image = shared.GetMemoryImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ((image->mFlags & MemoryImage::FLAG_NOTRIREP) != 0, c.noTriRep);
        EXPECT_TRUE(image->mBitsChanged) << "committed at first use";
        ExpectFixturePixels(dynamic_cast<DDImage*>(image));
    }
}
