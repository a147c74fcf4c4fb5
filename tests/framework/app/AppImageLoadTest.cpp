// The application's image loading from more than one thread.
#include "framework/graphics/DDImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/Gate.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace Sorvan::Test {
namespace {

// An application whose first image to join its set after Arm() waits there until the test lets it go: a
// load stopped inside its conversion, with whatever it holds held.
class GatedApp : public TestApp {
public:
    using TestApp::TestApp;
    void AddMemoryImage(MemoryImage* image) override {
        if (mArmed.exchange(false)) mGate.Arrive();
        TestApp::AddMemoryImage(image);
    }
    void Arm() { mArmed = true; }

    std::atomic<bool> mArmed{false};
    Testing::Gate mGate;
};

class AppImageLoadTest : public AppTest {
protected:
    std::string WritePicture(const std::string& name, int width, uint32_t argb) {
        ImageLib::Image image;
        EXPECT_TRUE(image.Create(width, 2));
        for (int i = 0; i < width * 2; ++i)
            image.mBits[i] = argb;
        std::string path = (folder / name).string();
        EXPECT_TRUE(ImageLib::WritePNGImage(path, &image));
        return path;
    }
};

// Two threads loading pictures take turns: while one load is inside its decode and conversion, another
// thread's load of another file does not begin its own until the first is done.
TEST_F(AppImageLoadTest, LoadsOnTwoThreadsTakeTurns) {
    GatedApp app(log, product);
    app.mDDInterface = new FakeDisplay(&app, log);
    const std::string first = WritePicture("first.png", 3, 0xFF102030);
    const std::string second = WritePicture("second.png", 5, 0xFF405060);

    app.Arm();
    std::future<DDImage*> stopped = std::async(std::launch::async, [&] { return app.GetImage(first); });
    ASSERT_TRUE(app.mGate.WaitUntilArrived());
    std::atomic<bool> opened{false};
    bool secondAfterFirst = false;
    std::future<DDImage*> other = std::async(std::launch::async, [&] {
        DDImage* image = app.GetImage(second);
        secondAfterFirst = opened.load();
        return image;
    });
    // Time for the second load to finish, were it not held.
    other.wait_for(std::chrono::milliseconds(300));
    opened = true;
    app.mGate.Open();
    std::unique_ptr<DDImage> a(stopped.get()), b(other.get());
    EXPECT_TRUE(secondAfterFirst) << "the second load ran while the first was inside its conversion";
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->mWidth, 3);
    EXPECT_EQ(b->mWidth, 5);
    EXPECT_EQ(a->GetBits()[0], 0xFF102030u);
    EXPECT_EQ(b->GetBits()[0], 0xFF405060u);
}

} // namespace
} // namespace Sorvan::Test
