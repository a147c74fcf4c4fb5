// The operations the application applies to every memory image it knows.
#include "tests/support/TestApp.h"

#include "framework/graphics/MemoryImage.h"

#include <memory>
#include <vector>

namespace Sorvan::Test {
namespace {

class AppMemoryImagesTest : public AppTest {
protected:
    void SetUp() override {
        app = MakeApp();
        app->mDDInterface = new FakeDisplay(app.get(), log);
    }
    void TearDown() override {
        for (auto& i : images)
            app->RemoveMemoryImage(i.get());
        images.clear();
        app.reset();
    }
    // A 4 x 2 image of two colours in the application's set, owned by the test.
    MemoryImage* Add() {
        auto image = std::make_unique<MemoryImage>();
        const std::vector<uint32_t> px = {0xFF102030, 0xFF102030, 0xFFFFFFFF, 0xFFFFFFFF,
                                          0xFF102030, 0xFFFFFFFF, 0xFF102030, 0xFFFFFFFF};
        image->SetBits(px.data(), 4, 2);
        app->AddMemoryImage(image.get());
        images.push_back(std::move(image));
        return images.back().get();
    }
    std::unique_ptr<TestApp> app;
    std::vector<std::unique_ptr<MemoryImage>> images;
};

// A display started again re-applies each image's own choices: a palettised image is palettised again, a
// purged one drops the pixels it took back since; an image that chose neither keeps its pixels as they are.
TEST_F(AppMemoryImagesTest, ReinitImagesReappliesEachImagesPaletteAndPurgeChoices) {
    MemoryImage* palettised = Add();
    palettised->mWantPal = true;
    MemoryImage* purged = Add();
    purged->mPurgeBits = true;
    MemoryImage* plain = Add();
    ASSERT_EQ(palettised->mColorTable, nullptr);
    ASSERT_NE(purged->mBits, nullptr);

    app->ReinitImages();

    EXPECT_NE(palettised->mColorTable, nullptr);
    EXPECT_EQ(purged->mBits, nullptr);
    EXPECT_NE(plain->mBits, nullptr);
    EXPECT_EQ(plain->mColorTable, nullptr);
}

} // namespace
} // namespace Sorvan::Test
