#include "tests/support/TestApp.h"

#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/graphics/DDImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "tests/support/FakeClock.h"
#include "tests/support/InMemoryCacheService.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/SoundFixtures.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"
#include "tools/qan/QanWriter.h"

#include <fstream>
#include <sys/stat.h>

namespace Sorvan::Test {
namespace {

class ReloadApp : public TestApp {
public:
    using TestApp::TestApp;
    void ReloadStatusChanged() override {
        mSeen.push_back(mReloadStatus + "|" + mReloadDetail + "|" + std::to_string(mReloadProgress));
    }
    std::vector<std::string> mSeen;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WritePng(const std::string& path, int w, int h, uint32_t argb) {
    ImageLib::Image image;
    ASSERT_TRUE(image.Create(w, h));
    for (int i = 0; i < w * h; i++)
        image.mBits[i] = argb;
    ASSERT_TRUE(ImageLib::WritePNGImage(path, &image));
}

std::string SavedState(PIEffect& effect) {
    Buffer b;
    effect.SaveState(b);
    return std::string(b.GetDataPtr(), b.GetDataPtr() + b.GetDataLen());
}

std::string SavedState(QivAnim& anim) {
    Buffer b;
    anim.SaveState(b);
    return std::string(b.GetDataPtr(), b.GetDataPtr() + b.GetDataLen());
}

class ResourceReload : public AppTest {
protected:
    void SetUp() override {
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        mCache.Install();
        mApp = std::make_unique<ReloadApp>(log, product);
    }
    void TearDown() override {
        if (mApp) {
            mApp->Shutdown();
            mApp.reset();
        }
        std::filesystem::current_path(mOldDir);
    }
    std::string Status(int i) { return i < static_cast<int>(mApp->mSeen.size()) ? mApp->mSeen[i] : ""; }
    // A particle effect and an animation, each loaded from a file of its own.
    void LoadEffectAndAnimation(PIEffect& effect, QivAnim& anim) {
        PIEffectDef def = MakeFireAndSparkle();
        for (const PITexture& texture : def.textures)
            WritePng(texture.imageFile, 4, 4, 0xFFFFFFFF);
        ASSERT_TRUE(WriteEffectFile("fire.ppf", def, FireAndSparkleSettings()));
        QanFile qan;
        qan.width = 40;
        qan.height = 20;
        qan.mainSprite.frames.resize(10);
        ASSERT_TRUE(WriteQanFile("spin.qan", qan));
        ASSERT_TRUE(effect.LoadIP3("fire.ppf")) << effect.GetError();
        ASSERT_TRUE(anim.LoadByName("spin.qan"));
    }

    std::filesystem::path mOldDir;
    SorvanTest::InMemoryCacheService mCache;
    FakeClock mClock;
    ScriptedBoxes mBoxes;
    std::unique_ptr<ReloadApp> mApp;
};

TEST_F(ResourceReload, ChangedImagesReloadInPlaceWithProgress) {
    mApp->Initialize();
    for (const char* name : {"a", "b", "c", "kept"})
        WritePng(std::string(name) + ".png", 3, 2, 0xFF000000);
    mApp->SetWriteToImageCache(false);
    std::unique_ptr<DDImage> a(mApp->GetImage("a")), b(mApp->GetImage("b")), c(mApp->GetImage("c"));
    mApp->SetWriteToImageCache(true);
    std::unique_ptr<DDImage> kept(mApp->GetImage("kept")); // its cache entry says it is unchanged
    std::unique_ptr<DDImage> blank(new DDImage()), named(new DDImage());
    blank->mFilePath = "!blank";
    named->mFilePath = "IMAGE_SOMETHING";
    WritePng("a.png", 4, 1, 0xFF336699);

    mApp->ReloadResources();
    ASSERT_EQ(mApp->mSeen.size(), 3u);
    EXPECT_EQ(Status(0), "Loading Images...|Image 0 of 3|" + std::to_string(0.0f));
    EXPECT_EQ(Status(1), "Loading Images...|Image 1 of 3|" + std::to_string(1.0f / 3.0f));
    EXPECT_EQ(Status(2), "Loading Images...|Image 2 of 3|" + std::to_string(2.0f / 3.0f));
    EXPECT_EQ(a->mWidth, 4);
    EXPECT_EQ(a->mHeight, 1);
    EXPECT_EQ(a->GetBits()[3], 0xFF336699u);
    EXPECT_FALSE(mApp->mReloadingResources);
    EXPECT_TRUE(mBoxes.texts.empty());
}

// A shared image nobody holds any more only waits for its sweep: its file being gone is not reported.
TEST_F(ResourceReload, AFailedReloadOfASharedImageNobodyHoldsIsSilent) {
    mApp->Initialize();
    WritePng("held.png", 2, 2, 0xFF000000);
    WritePng("dropped.png", 2, 2, 0xFF000000);
    mApp->SetWriteToImageCache(false);
    SharedImageRef held = mApp->GetSharedImage("held", "", nullptr, true);
    mApp->GetSharedImage("dropped", "", nullptr, true).Release();
    ASSERT_EQ(mApp->mSharedImageStore.Size(), 2u) << "not swept yet";
    std::filesystem::remove("held.png");
    std::filesystem::remove("dropped.png");
    mApp->ReloadResources();
    EXPECT_EQ(mBoxes.texts, std::vector<std::string>{"Failed to reload image: held"});
}

TEST_F(ResourceReload, NothingChangedSetsNoProgress) {
    mApp->Initialize();
    mApp->ReloadResources();
    EXPECT_TRUE(mApp->mSeen.empty());
    EXPECT_EQ(mApp->mReloadProgress, 0.0f);
}

TEST_F(ResourceReload, RunningEffectsAndAnimationsKeepTheirState) {
    mApp->Initialize();
    PIEffect effect;
    QivAnim anim;
    ASSERT_NO_FATAL_FAILURE(LoadEffectAndAnimation(effect, anim));
    for (int i = 0; i < 30; i++)
        effect.Update();
    anim.PlayFromFrame(0);
    for (int i = 0; i < 4; i++)
        anim.Update();
    std::string effectState = SavedState(effect), animState = SavedState(anim);
    // A changed file: the cache service no longer holds the effect.
    ASSERT_TRUE(effect.IsCachedInService());
    effect.RefreshCacheEntry();

    mApp->ReloadResources();
    ASSERT_EQ(mApp->mSeen.size(), 2u);
    EXPECT_EQ(Status(0), "Loading QivAnims...|QivAnim 0 of 1|" + std::to_string(0.0f));
    EXPECT_EQ(Status(1), "Loading PIEffects...|PIEffect 0 of 1|" + std::to_string(0.5f));
    EXPECT_EQ(SavedState(effect), effectState);
    EXPECT_EQ(SavedState(anim), animState);
    EXPECT_TRUE(effect.GetError().empty());
}

// Once the application shuts down, the reload stops at the images (and so at the fonts and sounds after
// them); the animations and particle effects before them are reloaded whole.
TEST_F(ResourceReload, AtShutdownOnlyImagesFontsAndSoundsStop) {
    mApp->Initialize();
    PIEffect effect;
    QivAnim anim;
    ASSERT_NO_FATAL_FAILURE(LoadEffectAndAnimation(effect, anim));
    effect.RefreshCacheEntry(); // changed: the cache service no longer holds it
    WritePng("a.png", 3, 2, 0xFF000000);
    mApp->SetWriteToImageCache(false);
    std::unique_ptr<DDImage> a(mApp->GetImage("a"));
    WritePng("a.png", 4, 1, 0xFF336699);

    const int discards = mCache.Sent(SORVANCACHE_DISCARD);
    mApp->mShutdown = true;
    mApp->ReloadResources();
    mApp->mShutdown = false;
    EXPECT_EQ(mCache.Sent(SORVANCACHE_DISCARD), discards + 1) << "only the particle effect is acknowledged";
    ASSERT_EQ(mApp->mSeen.size(), 2u);
    EXPECT_EQ(Status(0), "Loading QivAnims...|QivAnim 0 of 1|" + std::to_string(0.0f));
    EXPECT_EQ(Status(1), "Loading PIEffects...|PIEffect 0 of 1|" + std::to_string(1.0f / 3.0f));
    EXPECT_EQ(a->mWidth, 3) << "the image was reloaded";
    EXPECT_TRUE(effect.GetError().empty());
}

TEST_F(ResourceReload, ChangedSoundReloadsIntoItsSlot) {
    auto* sound = new DSoundManager(reinterpret_cast<Window*>(0x10), false);
    mApp->mSoundManager = sound;
    mApp->Initialize();
    WriteFile("s.wav", MakeWav(1, 22050, 8, std::string(40, '\x80')));
    ASSERT_TRUE(sound->LoadSoundWithId(5, "s"));
    EXPECT_EQ(sound->GetDataSize(5), 40u);
    WriteFile("s.wav", MakeWav(1, 22050, 8, std::string(90, '\x80')));
    mApp->ReloadResources();
    EXPECT_EQ(Status(0), "Loading Sounds...|Sound 0 of 1|" + std::to_string(0.0f));
    EXPECT_EQ(sound->GetDataSize(5), 90u);
}

TEST_F(ResourceReload, AToolThatCannotStartIsReportedAndTheManifestIsReparsed) {
    mApp->Initialize();
    std::filesystem::create_directories("properties");
    WriteFile("properties/resources.xml", "<ResourceManifest><Resources id=\"g\"><Image path=\"a\" id=\"A\"/>"
                                          "</Resources></ResourceManifest>");
    mApp->mResourceToolPath = (folder / "no-such-tool").string();
    mApp->LoadResourceManifest();
    WriteFile("properties/resources.xml", "<ResourceManifest><Resources id=\"g\"><Image path=\"a\" id=\"A\"/>"
                                          "<Image path=\"b\" id=\"B\"/></Resources></ResourceManifest>");
    mApp->ReloadResources();
    ASSERT_EQ(mBoxes.texts.size(), 1u);
    EXPECT_EQ(mBoxes.texts[0], "Failed to execute Kilnpack at: " + mApp->mResourceToolPath);
    EXPECT_EQ(mBoxes.captions[0], "Reload Error");
    EXPECT_NE(mApp->mResourceManager->FindRes(ResType_Image, "B"), nullptr);
}

TEST_F(ResourceReload, TheToolGetsItsArgumentsWithoutAShellAndIsWaitedFor) {
    mApp->Initialize();
    std::string script = (folder / "tool.sh").string();
    WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> args.txt; done\nsleep 0.3\n"
                      "echo finished >> args.txt\n");
    chmod(script.c_str(), 0755);
    std::filesystem::create_directories("properties");
    WriteFile("properties/resources.xml", "<ResourceManifest></ResourceManifest>");
    RegisterResourceBuildInfo("properties\\resources.xml", script, "my props\\res props; $(x).txt");
    ASSERT_TRUE(mApp->mResourceManager->ParseResourcesFile("properties\\resources.xml"));
    mApp->ReloadResources();
    EXPECT_EQ(ReadFile("args.txt"), "[my props\\res props; $(x).txt]\n[-ver=84]\nfinished\n");
    EXPECT_EQ(Status(0), "Generating Resources...||" + std::to_string(0.0f));
    EXPECT_EQ(Status(1), "Reparsing resources.xml...||" + std::to_string(0.0f));
    RegisterResourceBuildInfo("properties\\resources.xml", "", "resprops\\resprops.txt");
}

TEST_F(ResourceReload, ABrokenManifestAtStartUpEndsWithCodeOne) {
    mApp->Initialize();
    std::filesystem::create_directories("properties");
    WriteFile("properties/resources.xml", "<ResourceManifest><Resources></Resources></ResourceManifest>");
    ExitTrap trap;
    try {
        mApp->LoadResourceManifest();
        FAIL() << "the program went on";
    } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    ASSERT_EQ(mBoxes.texts.size(), 1u);
    EXPECT_EQ(mBoxes.texts[0], "No id specified. on Line 1 in File 'properties\\resources.xml'");
}

} // namespace
} // namespace Sorvan::Test
