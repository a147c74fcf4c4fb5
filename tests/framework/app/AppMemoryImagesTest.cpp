// The operations the application applies to every memory image it knows.
#include "tests/support/TestApp.h"

#include "framework/graphics/MemoryImage.h"

#include "framework/display/DDInterface.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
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

// The set of memory images is the display's to walk, so images join and leave it under the display's lock:
// an image made or deleted on another thread waits while the display holds it.
TEST_F(AppMemoryImagesTest, ImagesJoinAndLeaveTheSetUnderTheDisplaysLock) {
    struct Case {
        const char* what;
        void (SorvanAppBase::*operation)(MemoryImage*);
        bool inSetAfter;
    } cases[] = {{"join", &SorvanAppBase::AddMemoryImage, true},
                 {"leave", &SorvanAppBase::RemoveMemoryImage, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryImage image;
        if (!c.inSetAfter) app->AddMemoryImage(&image);
        std::atomic<bool> released{false};
        bool afterRelease = false;
        std::thread other;
        {
            ScopedLock display(app->mDDInterface->mCritSect);
            other = std::thread([&] {
                (app.get()->*c.operation)(&image);
                afterRelease = released.load();
            });
            // Time for the other thread to finish, were it not held.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            released = true;
        }
        other.join();
        EXPECT_TRUE(afterRelease) << "the set changed while the display held its lock";
        EXPECT_EQ(app->mMemoryImageSet.count(&image), c.inSetAfter ? 1u : 0u);
        app->RemoveMemoryImage(&image);
    }
}

} // namespace
} // namespace Sorvan::Test
