// The application's image loading from more than one thread.
#include "framework/display/D3DObject.h"
#include "framework/graphics/DDImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/Gate.h"
#include "tests/support/RecordingD3DInterface.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// A device whose objects each have one textured mesh: loading one asks the object's listener for the texture.
class TexturingDevice : public RecordingD3DInterface {
public:
    TexturingDevice(CallLog& log, D3DChoices& choices, std::string texture)
        : RecordingD3DInterface(9, log, choices), mTexture(std::move(texture)) {}
    bool LoadObject(D3DObject* object) override {
        if (!RecordingD3DInterface::LoadObject(object) || !object->mListener) return false;
        SharedImageRef texture;
        object->mListener->LoadMeshTexture(texture, object, "g", "m", "texture0.fileName", mTexture);
        mTextureWidth = texture.GetMemoryImage() ? texture.GetMemoryImage()->mWidth : 0;
        return mTextureWidth != 0;
    }
    const std::string mTexture;
    int mTextureWidth = 0;
};

// Textures come through the application's shared images, as the game's listener takes them.
class SharedTextures : public D3DObjectListener {
public:
    explicit SharedTextures(SorvanAppBase& app) : mApp(app) {}
    void LoadMeshTexture(SharedImageRef& out, D3DObject*, const std::string&, const std::string&,
                         const std::string&, const std::string& file) override {
        out = mApp.GetSharedImage(file, "", nullptr, true);
    }
    SorvanAppBase& mApp;
};

// A 3-D object made on one thread loads its texture, while another thread loads a picture: whichever of
// the two holds its first lock, both finish. The picture's load is stopped inside its conversion, where
// it holds the image-load lock and is about to join the display's sets; the object is then made, and
// the picture let go once the object's making has had time to reach its texture.
TEST_F(AppImageLoadTest, AnObjectMadeWhileAPictureLoadsElsewhereDoesNotDeadlock) {
    GatedApp app(log, product);
    auto* display = new FakeDisplay(&app, log);
    app.mDDInterface = display;
    SharedTextures listener(app);
    app.mD3DObjectListener = &listener;
    const std::string picture = WritePicture("picture.png", 3, 0xFF102030);
    const std::string texture = WritePicture("texture.png", 5, 0xFF405060);
    D3DChoices choices;
    auto* device = new TexturingDevice(log, choices, texture);
    display->mD3DInterface = device;
    display->m3DRenderDevice = device;

    app.Arm();
    std::future<DDImage*> loading = std::async(std::launch::async, [&] { return app.GetImage(picture); });
    ASSERT_TRUE(app.mGate.WaitUntilArrived());
    std::future<D3DObject*> made =
        std::async(std::launch::async, [&] { return display->CreateD3DObject("temple.p3d"); });
    // Time for the object's making to reach its texture's load.
    made.wait_for(std::chrono::milliseconds(300));
    app.mGate.Open();
    const bool loadEnded = loading.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!loadEnded || made.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the picture's load and the object's making wait for each other's lock";
        // Nothing can end the two waits: the process ends rather than hang its test run.
        std::fflush(stdout);
        std::_Exit(1);
    }
    std::unique_ptr<DDImage> loaded(loading.get());
    // Gone before the listener it tells.
    std::unique_ptr<D3DObject> object(made.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mWidth, 3);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(device->mTextureWidth, 5);
}

} // namespace
} // namespace Sorvan::Test
