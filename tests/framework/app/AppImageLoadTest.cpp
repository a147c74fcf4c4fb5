// The application's image loading from more than one thread.
#include "framework/display/D3DObject.h"
#include "framework/graphics/DDImage.h"
#include "framework/manager/ResourceManager.h"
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

// An application whose load, once armed, stops at one point until the test lets it go, with whatever it
// holds held: where an image joins the application's set (inside its conversion), where a shared image's
// fill asks the application for the picture, or where a fill is about to take the image-load lock.
class GatedApp : public TestApp {
public:
    enum Stop { kNowhere, kJoiningSet, kFilling, kTakingImageLoadLock };
    using TestApp::TestApp;
    void AddMemoryImage(MemoryImage* image) override {
        StopIfArmed(kJoiningSet);
        TestApp::AddMemoryImage(image);
    }
    MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant,
                                 bool commitBits) override {
        StopIfArmed(kFilling);
        return TestApp::LoadSharedImage(name, variant, commitBits);
    }
    CriticalSection* GetImageLoadLock() override {
        StopIfArmed(kTakingImageLoadLock);
        return TestApp::GetImageLoadLock();
    }
    void Arm(Stop at = kJoiningSet) { mArmed = at; }

    std::atomic<Stop> mArmed{kNowhere};
    Testing::Gate mGate;

private:
    void StopIfArmed(Stop here) {
        Stop armed = here;
        if (mArmed.compare_exchange_strong(armed, kNowhere)) mGate.Arrive();
    }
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

    // Ends the process when `made` has not ended within the limit after the other side was let go, or
    // `other` (when given) has not: nothing can end two threads waiting for each other's lock, and a hung
    // test would stop its whole run.
    template <class Other>
    static void EndOrExit(std::future<D3DObject*>& made, std::future<Other>* other, const std::string& what) {
        const auto limit = std::chrono::seconds(30);
        const bool otherEnded = !other || other->wait_for(limit) == std::future_status::ready;
        if (otherEnded && made.wait_for(limit) == std::future_status::ready) return;
        ADD_FAILURE() << what;
        std::fflush(stdout);
        std::_Exit(1);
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
        mTextureImage = texture.GetMemoryImage();
        mTextureWidth = mTextureImage ? mTextureImage->mWidth : 0;
        return mTextureWidth != 0;
    }
    const std::string mTexture;
    MemoryImage* mTextureImage = nullptr;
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
    EndOrExit(made, &loading, "the picture's load and the object's making wait for each other's lock");
    std::unique_ptr<DDImage> loaded(loading.get());
    // Gone before the listener it tells.
    std::unique_ptr<D3DObject> object(made.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mWidth, 3);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(device->mTextureWidth, 5);
}

// The application's display with a 3-D device whose objects each have one mesh textured with `texture`,
// taken through the application's shared images as the game's listener takes them.
struct ObjectRig {
    ObjectRig(SorvanAppBase& app, CallLog& log, const std::string& texture) : listener(app) {
        display = new FakeDisplay(&app, log);
        app.mDDInterface = display;
        app.mD3DObjectListener = &listener;
        device = new TexturingDevice(log, choices, texture);
        display->mD3DInterface = device;
        display->m3DRenderDevice = device;
    }
    SharedTextures listener;
    D3DChoices choices;
    FakeDisplay* display = nullptr;
    TexturingDevice* device = nullptr;
};

// A 3-D object is made while another thread fills the shared image that is its texture. The fill is
// stopped where it asks the application for the picture, holding the entry it fills; the object is made,
// and the fill let go once the object's making has had time to reach its texture. Both end, and the
// object's texture is the picture the fill made, decoded once.
TEST_F(AppImageLoadTest, AnObjectWhoseTextureIsBeingLoadedElsewhereDoesNotDeadlock) {
    GatedApp app(log, product);
    const std::string texture = WritePicture("texture.png", 5, 0xFF405060);
    ObjectRig rig(app, log, texture);

    app.Arm(GatedApp::kFilling);
    bool isNew = false;
    std::future<SharedImageRef> filling =
        std::async(std::launch::async, [&] { return app.GetSharedImage(texture, "", &isNew, true); });
    ASSERT_TRUE(app.mGate.WaitUntilArrived());
    std::future<D3DObject*> made =
        std::async(std::launch::async, [&] { return rig.display->CreateD3DObject("temple.p3d"); });
    // Time for the object's making to reach its texture's load.
    made.wait_for(std::chrono::milliseconds(300));
    app.mGate.Open();
    EndOrExit(made, &filling, "the texture's fill and the object's making wait for each other");
    SharedImageRef filled = filling.get();
    std::unique_ptr<D3DObject> object(made.get());
    EXPECT_TRUE(isNew);
    ASSERT_NE(filled.GetMemoryImage(), nullptr);
    EXPECT_EQ(filled.GetMemoryImage()->mWidth, 5);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(rig.device->mTextureImage, filled.GetMemoryImage());
}

// A 3-D object whose texture is named "name|id", and so is the picture of the manager's record "id", is
// made while another thread stands in the manager's way; that thread is stopped holding what it holds, the
// object is made, and the other let go once the object's making has had time to reach its texture. Both
// end, and the object's texture is the record's picture.
TEST_F(AppImageLoadTest, AnObjectWhoseTextureIsNamedThroughARecordDoesNotDeadlock) {
    struct Case {
        const char* name;
        // Puts the other thread at its stop and returns once it is there; it goes on at app.mGate's opening.
        std::future<bool> (*begin)(GatedApp& app, ResourceManager& manager);
    } cases[] = {
        {"a thread that holds the manager's lock, as its loaders do, and loads another record's picture",
         [](GatedApp& app, ResourceManager& manager) {
             std::future<bool> other = std::async(std::launch::async, [&app, &manager] {
                 ScopedLock lock(manager.GetLock());
                 app.mGate.Arrive();
                 return manager.GetImage("PICTURE").GetMemoryImage() != nullptr;
             });
             EXPECT_TRUE(app.mGate.WaitUntilArrived());
             return other;
         }},
        {"a decode helper about to take the image-load lock to decode the record's picture ahead",
         [](GatedApp& app, ResourceManager& manager) {
             app.Arm(GatedApp::kTakingImageLoadLock);
             manager.DecodeAhead("g");
             EXPECT_TRUE(app.mGate.WaitUntilArrived());
             return std::future<bool>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GatedApp app(log, product);
        const std::string texture = WritePicture("texture.png", 5, 0xFF405060);
        const std::string picture = WritePicture("picture.png", 3, 0xFF102030);
        const std::string manifest = (folder / "manifest.xml").string();
        {
            std::FILE* file = std::fopen(manifest.c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fprintf(file,
                         "<ResourceManifest>\n<Resources id=\"g\">\n<Image path=\"%s\" id=\"TEXTURE\"/>\n"
                         "</Resources>\n<Resources id=\"h\">\n<Image path=\"%s\" id=\"PICTURE\"/>\n"
                         "</Resources>\n</ResourceManifest>\n",
                         texture.c_str(), picture.c_str());
            std::fclose(file);
        }
        ResourceManager& manager = *app.mResourceManager;
        ASSERT_TRUE(manager.ParseResourcesFile(manifest)) << manager.GetErrorText();
        ObjectRig rig(app, log, "texture|TEXTURE");

        std::future<bool> other = c.begin(app, manager);
        std::future<D3DObject*> made =
            std::async(std::launch::async, [&] { return rig.display->CreateD3DObject("temple.p3d"); });
        // Time for the object's making to reach its texture's load.
        made.wait_for(std::chrono::milliseconds(300));
        app.mGate.Open();
        EndOrExit(made, other.valid() ? &other : nullptr,
                  std::string(c.name) + ": it and the object's making wait for each other");
        if (other.valid()) {
            EXPECT_TRUE(other.get()) << manager.GetErrorText();
        }
        std::unique_ptr<D3DObject> object(made.get());
        ASSERT_NE(object, nullptr) << manager.GetErrorText();
        SharedImageRef record = manager.GetImage("TEXTURE");
        ASSERT_NE(record.GetMemoryImage(), nullptr);
        EXPECT_EQ(record.GetMemoryImage()->mWidth, 5);
        EXPECT_EQ(rig.device->mTextureImage, record.GetMemoryImage());
    }
}

} // namespace
} // namespace Sorvan::Test
