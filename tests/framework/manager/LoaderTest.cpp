#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/core/PathUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"
#include "tests/framework/manager/ManagerTestUtil.h"
#include "tests/support/Gate.h"
#include "tests/support/InMemoryCacheService.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"
#include "tools/qan/QanWriter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace Sorvan::Testing {
namespace {

using Loader = ManagerFixture;

int Width(const SharedImageRef& ref) {
    return ref.GetMemoryImage() ? ref.GetMemoryImage()->mWidth : -1;
}

TEST_F(Loader, ImagesAreRedirectedToTheArtResolution) {
    WritePng("images/768/gems/red.png", 3, 3, 0xFFFF0000);
    WritePng("images/1200/gems/red.png", 5, 5, 0xFFFF0000);
    WritePng("images/12000/x.png", 7, 7, 0xFFFF0000);
    mManager->SetArtResolutions(1200, 768);
    ASSERT_TRUE(Parse(Manifest("g", R"(
<Image path="IMAGES\1200\gems\red" id="RED"/>
<Image path="IMAGES\1200\gems\red" id="BIG" 2dbig="" variant="big"/>
<Image path="images\12000\x" id="X"/>
<SetDefaults path="images\1200\"/>
<Image path="gems\red" id="SLASH"/>
)")));
    EXPECT_EQ(Width(mManager->GetImage("RED")), 3);
    EXPECT_EQ(Width(mManager->GetImage("BIG")), 5);
    EXPECT_EQ(Width(mManager->GetImage("X")), 7);
    EXPECT_EQ(Width(mManager->GetImage("SLASH")), 5);
    // With a 3-D display the big flag plays no part.
    mHost.mIs3D = true;
    mManager->DeleteImage("BIG");
    EXPECT_EQ(Width(mManager->GetImage("BIG")), 3);
}

TEST_F(Loader, APreSharedImageIsOnlyConfigured) {
    auto* image = new DDImage();
    image->Create(4, 4);
    mHost.mStore.SetSharedImage("pre", "", image);
    ASSERT_TRUE(Parse(Manifest("g", "<Image path=\"pre\" id=\"PRE\" rows=\"2\" alphaimage=\"nothere\"/>")));
    EXPECT_EQ(mManager->GetImage("PRE").GetMemoryImage(), image);
    EXPECT_EQ(mHost.mDecodes, 0);
    EXPECT_EQ(image->mNumRows, 2);
    EXPECT_EQ(image->mColorTable, nullptr); // not palettised
}

TEST_F(Loader, AlphaMerges) {
    WritePng("pic.png", 4, 2, 0xFF102030);
    WritePng("pic_a.png", 4, 2, 0, [](int x, int) { return 0xFF000000u | uint32_t(x * 60); });
    WritePng("narrow_a.png", 3, 2, 0xFFFFFFFF);
    WritePng("sheet.png", 400, 100, 0xFF405060);
    WritePng("cel_a.png", 100, 50, 0, [](int x, int y) { return 0xFF000000u | uint32_t(x + y); });
    ASSERT_TRUE(Parse(Manifest("g", R"(
<Image path="pic.png" id="PIC" alphaimage="pic_a.png" nopal=""/>
<Image path="pic.png" id="BAD" variant="v" alphaimage="narrow_a.png"/>
<Image path="sheet.png" id="SHEET" cols="4" rows="2" alphagrid="cel_a.png" nopal=""/>
<Image path="sheet.png" id="ZERO" variant="z" cols="0" alphagrid="cel_a.png"/>
)")));
    MemoryImage* pic = mManager->GetImage("PIC").GetMemoryImage();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->GetBits()[3], 0xB4102030u);

    EXPECT_EQ(mManager->GetImage("BAD").GetMemoryImage(), nullptr);
    EXPECT_EQ(mManager->GetErrorText(), "AlphaImage size mismatch between pic.png and narrow_a.png");
    // The image without its alpha is not left shared: the next load fails the same way.
    mManager->ClearError();
    EXPECT_EQ(mManager->GetImage("BAD").GetMemoryImage(), nullptr);
    EXPECT_EQ(mManager->GetErrorText(), "AlphaImage size mismatch between pic.png and narrow_a.png");

    mManager->ClearError();
    MemoryImage* sheet = mManager->GetImage("SHEET").GetMemoryImage();
    ASSERT_NE(sheet, nullptr) << mManager->GetErrorText();
    EXPECT_EQ(sheet->GetBits()[0] >> 24, 0u);
    EXPECT_EQ(sheet->GetBits()[49 * 400 + 299] >> 24, 99u + 49u);
    EXPECT_EQ(sheet->GetBits()[99 * 400 + 399] >> 24, 99u + 49u);

    EXPECT_EQ(mManager->GetImage("ZERO").GetMemoryImage(), nullptr);
    EXPECT_EQ(mManager->GetErrorText(), "GridAlphaImage size mismatch between sheet.png and cel_a.png");
}

// The frames of an animation are cels of its image: the frame table is sized only once the image is there
// and holds the grid, so a manifest that declares billions of frames costs nothing and is refused by name.
TEST_F(Loader, AnimationsAreBoundByTheirImage) {
    WritePng("gem.png", 6, 4, 0xFF804020);
    ASSERT_TRUE(Parse(Manifest("g", R"(
<Image path="gem.png" id="HUGELOOP" rows="2147483647" anim="loop" perframedelay="1"/>
<Image path="gem.png" id="HUGEPINGPONG" variant="p" rows="1073741825" anim="pingpong"/>
<Image path="gem.png" id="WIDE" variant="w" cols="7" anim="once" begindelay="9"/>
<Image path="gem.png" id="SPIN" variant="s" rows="4" cols="6" anim="pingpong" framedelay="5" enddelay="20"/>
<Image path="gem.png" id="STILL" variant="t" rows="99"/>
)"))) << mManager->GetErrorText();
    struct Case {
        const char* id;
        const char* error;
    } refused[] = {
        {"HUGELOOP", "Invalid animation of HUGELOOP; 2147483647 rows and 1 cols of cels do not fit its 6 x 4 "
                     "pixels (check rows & cols values)."},
        {"HUGEPINGPONG",
         "Invalid animation of HUGEPINGPONG; 1073741825 rows and 1 cols of cels do not fit its "
         "6 x 4 pixels (check rows & cols values)."},
        {"WIDE",
         "Invalid animation of WIDE; 1 rows and 7 cols of cels do not fit its 6 x 4 pixels (check rows & "
         "cols values)."},
    };
    for (const Case& c : refused) {
        mManager->ClearError();
        EXPECT_EQ(mManager->GetImage(c.id).GetMemoryImage(), nullptr) << c.id;
        EXPECT_EQ(mManager->GetErrorText(), c.error);
    }
    mManager->ClearError();
    // Six cels across: the larger of rows and cols counts, as the manifest has always read it.
    MemoryImage* spin = mManager->GetImage("SPIN").GetMemoryImage();
    ASSERT_NE(spin, nullptr) << mManager->GetErrorText();
    ASSERT_NE(spin->mAnimInfo, nullptr);
    EXPECT_EQ(spin->mAnimInfo->mFrameMap, (std::vector<int>{0, 1, 2, 3, 4, 5, 4, 3, 2, 1}));
    EXPECT_EQ(spin->mAnimInfo->mPerFrameDelay, (std::vector<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 20}));
    EXPECT_EQ(spin->mAnimInfo->mTotalAnimTime, 65);
    // A still image keeps whatever grid it is given.
    EXPECT_NE(mManager->GetImage("STILL").GetMemoryImage(), nullptr);

    // A reparse that gives a loaded image a grid it cannot hold fails there, naming it, and leaves the
    // image's animation as it was.
    WriteText("m.xml", Manifest("g", "<Image path=\"gem.png\" id=\"SPIN\" variant=\"s\" rows=\"5\" "
                                     "anim=\"loop\"/>"));
    EXPECT_FALSE(mManager->ReparseResourcesFile("m.xml"));
    EXPECT_EQ(mManager->GetErrorText(),
              "Invalid animation of SPIN; 5 rows and 1 cols of cels do not fit its 6 x 4 "
              "pixels (check rows & cols values). on Line 3 in File 'm.xml'");
    ASSERT_NE(spin->mAnimInfo, nullptr);
    EXPECT_EQ(spin->mAnimInfo->mTotalAnimTime, 65);
}

TEST_F(Loader, ReferenceCyclesFail) {
    WritePng("a.png", 2, 2, 0xFFFFFFFF);
    ASSERT_TRUE(Parse(Manifest("g", R"(
<Image path="!ref:SELF" id="SELF"/>
<Image path="!ref:TWO" id="ONE"/>
<Image path="!ref:ONE" id="TWO"/>
<Image path="a.png" id="A"/>
<Image path="!ref:A" id="ALIAS"/>
<Image path="!ref:NONE" id="DANGLING"/>
)")));
    EXPECT_EQ(mManager->GetImageRef("SELF").GetSharedImage().GetMemoryImage(), nullptr);
    EXPECT_EQ(mManager->GetErrorText(), "Circular resource reference: SELF");
    mManager->ClearError();
    EXPECT_EQ(mManager->GetImageRef("ONE").GetSharedImage().GetMemoryImage(), nullptr);
    EXPECT_EQ(mManager->GetErrorText(), "Circular resource reference: ONE");
    mManager->ClearError();
    MemoryImage* alias = mManager->GetImage("ALIAS").GetMemoryImage();
    EXPECT_NE(alias, nullptr);
    EXPECT_EQ(alias, mManager->PeekImage("A").GetMemoryImage());
    EXPECT_EQ(mManager->GetImage("DANGLING").GetMemoryImage(), nullptr);
    EXPECT_EQ(mManager->GetErrorText(), "Ref Image not found: NONE");
}

// A "!ref:" whose target did not load holds no reference to it: once the target's file is there, the
// target's own group loads it.
TEST_F(Loader, AFailedReferenceLeavesItsTargetFreeToLoadLater) {
    struct Case {
        const char* element;
        const char* path;
        void (*write)(const std::string& path);
        bool (*loaded)(ResourceManager& manager);
    };
    const Case cases[] = {
        {"Image", "t.png", [](const std::string& p) { WritePng(p, 2, 2, 0xFF00FF00); },
         [](ResourceManager& m) { return m.PeekImage("T").GetMemoryImage() != nullptr; }},
        {"Sound", "t", [](const std::string& p) { WriteWav(p + ".wav"); },
         [](ResourceManager& m) { return m.PeekSound("T") != -1; }},
        {"Font", "t.txt",
         [](const std::string& p) {
             WritePng("f.png", 10, 7, 0xFFFFFFFF);
             WriteText(p, "CreateLayer M; LayerSetImage M 'f.png'; LayerSetImageMap M ('A') ((0 0 5 7));\n");
         },
         [](ResourceManager& m) { return m.GetFontRef("T").GetFont() != nullptr; }},
    };
    for (const Case& c : cases) {
        const std::string type = c.element;
        mManager = std::make_unique<ResourceManager>(&mHost);
        mManager->SetArtResolutions(1200, 1200);
        ASSERT_TRUE(Parse("<ResourceManifest>\n<Resources id=\"early\">\n<" + type +
                          " path=\"!ref:T\" id=\"R\"/>\n</Resources>\n<Resources id=\"late\">\n<" + type +
                          " path=\"" + c.path + "\" id=\"T\"/>\n</Resources>\n</ResourceManifest>\n"))
            << type;
        EXPECT_FALSE(mManager->LoadResources("early")) << type;
        c.write(c.path);
        mHost.mStore.SweepSharedImages(); // an update passes: the failed picture's entry goes
        EXPECT_TRUE(mManager->LoadResources("late")) << type << ": " << mManager->GetErrorText();
        EXPECT_TRUE(c.loaded(*mManager)) << type;
    }
}

// A picture whose file was missing when its group loaded decodes once the file is there, when the group
// is loaded again after an update.
TEST_F(Loader, APictureThatFailedLoadsOnceItsFileIsThere) {
    ASSERT_TRUE(Parse(Manifest("g", "<Image path=\"t.png\" id=\"T\"/>")));
    EXPECT_FALSE(mManager->LoadResources("g"));
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load image: t.png");
    WritePng("t.png", 2, 2, 0xFF00FF00);
    mManager->DeleteResources("g");
    mHost.mStore.SweepSharedImages(); // an update passes
    EXPECT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    EXPECT_EQ(Width(mManager->PeekImage("T")), 2);
}

// A picture whose path begins with "!" is a blank one, made and never decoded, even where a file of that
// name exists and the group was decoded ahead; its variants are kept apart, and a second record of the
// same path and variant shares it.
TEST_F(Loader, ABangPathGivesABlankPictureNeverADecode) {
    WritePng("!blank.png", 3, 3, 0xFFFF0000);
    ASSERT_TRUE(Parse(Manifest("g", R"(
<Image path="!blank" id="BLANK"/>
<Image path="!blank" id="SAME"/>
<Image path="!blank" id="OTHER" variant="x"/>
<Image path="!blank.png" id="NAMED" rows="2"/>
)")));
    mManager->DecodeAhead("g");
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    EXPECT_EQ(mHost.mDecodes, 0);
    struct Case {
        const char* id;
        const char* sharesWith; // null: an image of its own
    } cases[] = {{"BLANK", nullptr}, {"SAME", "BLANK"}, {"OTHER", nullptr}, {"NAMED", nullptr}};
    std::set<MemoryImage*> own;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MemoryImage* image = mManager->PeekImage(c.id).GetMemoryImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->mWidth, 0);
        EXPECT_EQ(image->mHeight, 0);
        if (c.sharesWith)
            EXPECT_EQ(image, mManager->PeekImage(c.sharesWith).GetMemoryImage());
        else
            EXPECT_TRUE(own.insert(image).second);
    }
    EXPECT_EQ(mManager->PeekImage("NAMED").GetMemoryImage()->mNumRows, 2);
}

TEST_F(Loader, FontsFromDescriptorsSystemFacesAndTheArtResolutionAttribute) {
    WritePng("fonts/768/main.png", 10, 7, 0xFFFFFFFF);
    WritePng("fonts/1200/main.png", 10, 7, 0xFFFFFFFF);
    const char* descriptor =
        "CreateLayer M; LayerSetImage M 'main.png'; LayerSetImageMap M ('A') ((0 0 5 7));\n";
    WriteText("fonts/768/f.txt", descriptor);
    WriteText("fonts/1200/f.txt", descriptor);
    WriteText("fonts/768/other.txt", std::string(descriptor) + "Define Which 768;\n");
    mManager->SetArtResolutions(1200, 768);
    ASSERT_TRUE(Parse(Manifest("g", R"(
<Font path="fonts\1200\f.txt" id="F" tags="glow, Shadow	glow"/>
<Font path="fonts\1200\f.txt" id="F768" path768="fonts\768\other.txt"/>
<Font path="!sys:DejaVu Sans" size="10" shadow="" id="SYS"/>
<Font path="!ref:F" id="COPY"/>
<Font path="!ref:NOFONT" id="BADREF"/>
<Font path="fonts\1200\none.txt" id="MISSING"/>
)")));
    ResourceRef f = mManager->GetFontRef("F");
    auto* font = dynamic_cast<ImageFont*>(f.GetFont());
    ASSERT_NE(font, nullptr) << mManager->GetErrorText();
    EXPECT_EQ(font->mTagVector, (std::vector<std::string>{"GLOW", "SHADOW"}));
    mManager->ReapplyConfigs();
    EXPECT_EQ(font->mTagVector.size(), 2u);
    auto* other = dynamic_cast<ImageFont*>(mManager->GetFontRef("F768").GetFont());
    ResourceRef hold768 = mManager->GetFontRef("F768");
    other = dynamic_cast<ImageFont*>(hold768.GetFont());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->mFontData->mSourceFile.find("other"), std::string::npos)
        << other->mFontData->mSourceFile;
    ResourceRef sys = mManager->GetFontRef("SYS");
    auto* sysFont = dynamic_cast<SysFont*>(sys.GetFont());
    ASSERT_NE(sysFont, nullptr);
    EXPECT_TRUE(sysFont->mDrawShadow);
    ResourceRef copy = mManager->GetFontRef("COPY");
    ASSERT_NE(copy.GetFont(), nullptr);
    EXPECT_NE(copy.GetFont(), font);
    mManager->ClearError();
    EXPECT_EQ(mManager->GetFontRef("BADREF").GetFont(), nullptr);
    EXPECT_EQ(mManager->GetErrorText(), "Ref Font not found: NOFONT");
    mManager->ClearError();
    EXPECT_EQ(mManager->GetFontRef("MISSING").GetFont(), nullptr);
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load font: fonts\\768\\none.txt");
}

TEST_F(Loader, SoundIdsRunOut) {
    WriteWav("s.wav");
    std::string body;
    for (int i = 0; i < 4097; i++)
        body += "<Sound path=\"s\" id=\"S" + std::to_string(i) + "\"/>";
    ASSERT_TRUE(Parse(Manifest("g", body)));
    EXPECT_FALSE(mManager->LoadResources("g"));
    EXPECT_EQ(mManager->GetErrorText(), "Out of free sound ids");
    EXPECT_EQ(mManager->PeekSound("S4095"), 4095);
    WriteText("short.wav", "RIFF");
    mManager->ClearError();
    ASSERT_TRUE(Parse(Manifest("h", "<Sound path=\"short\" id=\"SHORT\"/>"), "m2.xml"));
    mManager->DeleteSound("S0");
    EXPECT_FALSE(mManager->LoadResources("h"));
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load sound: short");
}

TEST_F(Loader, AnimationsInTheAuthoredFolderPlayScaledAndSetNoGlobal) {
    QanFile file;
    file.width = 100;
    file.height = 50;
    file.mainSprite.frames.resize(2);
    std::filesystem::create_directories("images/1200");
    std::filesystem::create_directories("anims");
    ASSERT_TRUE(WriteQanFile("images/1200/spin.qan", file));
    ASSERT_TRUE(WriteQanFile("anims/spin.qan", file));
    WriteText("broken.qan", "not an animation");
    mManager->SetArtResolutions(1200, 600);
    ASSERT_TRUE(Parse(Manifest("g", R"(
<QivAnim path="images\1200\spin.qan" id="SCALED"/>
<QivAnim path="anims\spin.qan" id="PLAIN"/>
<QivAnim path="broken.qan" id="BROKEN"/>
)")));
    QivAnim* global = nullptr;
    mManager->SetResourceGlobalPtr("SCALED", &global);
    ResourceRef scaled = mManager->GetResourceRef("SCALED", ResType_QivAnim);
    ASSERT_NE(scaled.GetQivAnim(), nullptr) << mManager->GetErrorText();
    EXPECT_EQ(scaled.GetQivAnim()->mDrawScale, 0.5f);
    EXPECT_EQ(scaled.GetQivAnim()->mImageScale, 0.5f);
    EXPECT_EQ(global, nullptr);
    ResourceRef plain = mManager->GetResourceRef("PLAIN", ResType_QivAnim);
    EXPECT_EQ(plain.GetQivAnim()->mDrawScale, 1.0f);
    ResourceRef broken = mManager->GetResourceRef("BROKEN", ResType_QivAnim);
    EXPECT_EQ(broken.GetQivAnim(), nullptr);
    EXPECT_EQ(mManager->GetErrorText().rfind("QivAnim loading error: ", 0), 0u) << mManager->GetErrorText();
    EXPECT_NE(mManager->GetErrorText().find(" on file broken.qan"), std::string::npos);
}

TEST_F(Loader, EffectsAreFoundByIdAndPathForAnimations) {
    PIEffectDef def = MakeFireAndSparkle();
    for (const PITexture& texture : def.textures)
        WritePng("particles/" + texture.imageFile, 4, 4, 0xFFFFFFFF);
    ASSERT_TRUE(WriteEffectFile("particles/fire.ppf", def, FireAndSparkleSettings()));
    WriteText("particles/bad.ppf", "junk");
    ASSERT_TRUE(Parse(Manifest("g", R"(
<PIEffect path="particles\fire.ppf" id="PIEFFECT_FIRE"/>
<PIEffect path="particles\bad.ppf" id="PIEFFECT_BAD"/>
<Image path="particles\flame.png" id="NOTANEFFECT"/>
)")));
    AnimEffectSource* source = mManager.get();
    auto byId = source->GetEffectById("PIEFFECT_FIRE");
    ASSERT_NE(byId, nullptr);
    ASSERT_NE(byId->GetPIEffect(), nullptr) << mManager->GetErrorText();
    auto byPath = source->GetEffectByPath("particles\\fire.ppf");
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(byPath->GetPIEffect(), byId->GetPIEffect());
    EXPECT_EQ(mManager->FindRes(ResType_PIEffect, "PIEFFECT_FIRE")->mRefCount, 2);
    byId.reset();
    byPath.reset();
    EXPECT_EQ(mManager->FindRes(ResType_PIEffect, "PIEFFECT_FIRE")->mRefCount, 0);
    EXPECT_EQ(source->GetEffectById("PIEFFECT_NONE"), nullptr);
    EXPECT_EQ(source->GetEffectByPath("particles\\flame.png"), nullptr); // an image, not an effect
    mManager->ClearError();
    auto bad = source->GetEffectById("PIEFFECT_BAD");
    EXPECT_EQ(bad->GetPIEffect(), nullptr);
    EXPECT_EQ(mManager->GetErrorText().rfind("PIEffect loading error: ", 0), 0u);
}

// Pictures decoded ahead, palettised ones too, come out as the loader makes them: each file decoded once,
// palettised when its first record in load order asks for it, its pixels unchanged.
TEST_F(Loader, PicturesDecodedAheadAreFinishedByTheirFirstRecord) {
    auto three = [](int x, int y) {
        return (x + y) % 3 == 0 ? 0xFF102030u : x % 2 ? 0x80FFFFFFu : 0xFF00FF00u;
    };
    auto many = [](int x, int y) { return 0xFF000000u | uint32_t(y * 32 + x) * 0x010203u; };
    WritePng("few.png", 9, 5, 0, three);
    WritePng("many.png", 32, 16, 0, many);
    WritePng("plain.png", 9, 5, 0, three);
    WritePng("later.png", 9, 5, 0, three);
    ASSERT_TRUE(Parse(Manifest("g", R"(
<Image path="few" id="FEW"/>
<Image path="few" id="FEW_AGAIN" nopal=""/>
<Image path="many" id="MANY"/>
<Image path="plain" id="PLAIN" nopal=""/>
<Image path="later" id="LATER_PLAIN" nopal=""/>
<Image path="later" id="LATER"/>
)")));
    mManager->DecodeAhead("g");
    ASSERT_TRUE(mManager->LoadResources("g"));
    EXPECT_EQ(mHost.mDecodes, 4);
    struct Case {
        const char* id;
        bool palettised;
        uint32_t (*pixel)(int, int);
    } cases[] = {{"FEW", true, three},    {"FEW_AGAIN", true, three},    {"MANY", false, many},
                 {"PLAIN", false, three}, {"LATER_PLAIN", false, three}, {"LATER", false, three}};
    // The palettes first: reading the pixels of a palettised picture turns it back into full colour.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MemoryImage* image = mManager->GetImage(c.id).GetMemoryImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->mColorTable != nullptr, c.palettised);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MemoryImage* image = mManager->GetImage(c.id).GetMemoryImage();
        const uint32_t* bits = image->GetBits();
        ASSERT_NE(bits, nullptr);
        for (int y = 0; y < image->mHeight; ++y)
            for (int x = 0; x < image->mWidth; ++x)
                ASSERT_EQ(bits[y * image->mWidth + x], c.pixel(x, y)) << x << "," << y;
    }
}

// A host whose decode of one file waits at a gate until the test opens it.
class GatedHost : public FakeResourceHost {
public:
    explicit GatedHost(std::string gated) : mGated(std::move(gated)) {}
    MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant,
                                 bool commitBits) override {
        if (name == mGated) mGate.Arrive();
        return FakeResourceHost::LoadSharedImage(name, variant, commitBits);
    }
    bool WaitUntilEntered() { return mGate.WaitUntilArrived(); }
    void Open() { mGate.Open(); }

private:
    const std::string mGated;
    Gate mGate;
};

// A picture a helper is still decoding ahead is finished by the record that loads it first, though that
// record was never queued (it merges an alpha file): the record waits for the decode and merges its alpha
// into the picture; the later record, which would palettise a picture it finished, finds it done.
TEST(LoaderRace, APictureStillDecodingAheadIsFinishedByTheRecordThatLoadsItFirst) {
    ScratchFolder folder;
    ScopedCurrentDir dir(folder.Path());
    WritePng("later.png", 4, 2, 0xFF102030);
    WritePng("later_a.png", 4, 2, 0, [](int x, int) { return 0xFF000000u | uint32_t(x * 60); });
    WriteText("m.xml", Manifest("g", R"(
<Image path="later" id="MERGED" alphaimage="later_a.png" nopal=""/>
<Image path="later" id="LATER"/>
)"));
    GatedHost host("later");
    ResourceManager manager(&host);
    manager.SetArtResolutions(1200, 1200);
    ASSERT_TRUE(manager.ParseResourcesFile("m.xml"));
    manager.DecodeAhead("g");
    const bool entered = host.WaitUntilEntered();
    // The first record loads while the helper is inside the decode; the gate opens a moment later.
    std::thread opener([&] {
        if (entered) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        host.Open();
    });
    const bool loaded = entered && manager.LoadResources("g");
    opener.join();
    ASSERT_TRUE(entered) << "the picture was not decoded ahead";
    ASSERT_TRUE(loaded) << manager.GetErrorText();
    MemoryImage* merged = manager.GetImage("MERGED").GetMemoryImage();
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(manager.GetImage("LATER").GetMemoryImage(), merged);
    EXPECT_EQ(merged->mColorTable, nullptr) << "its first record keeps it in full colour";
    EXPECT_EQ(host.mDecodes, 1);
    const uint32_t* bits = merged->GetBits();
    ASSERT_NE(bits, nullptr);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(bits[x], (uint32_t(x * 60) << 24) | 0x102030u) << x;
}

// A group's fonts are built apart while its pictures decode: each record gets the font of its own
// descriptor (the art set's attribute included), and a font that cannot be built fails as before.
TEST_F(Loader, FontsBuiltAheadServeTheirOwnRecords) {
    WritePng("fonts/768/main.png", 10, 7, 0xFFFFFFFF);
    WritePng("fonts/768/wide.png", 16, 7, 0xFFFFFFFF);
    WritePng("pic.png", 4, 4, 0xFF00FF00);
    WriteText("fonts/768/a.txt",
              "CreateLayer M; LayerSetImage M 'main.png'; LayerSetImageMap M ('A') ((0 0 5 7));\n");
    WriteText("fonts/768/b.txt",
              "CreateLayer M; LayerSetImage M 'wide.png'; LayerSetImageMap M ('B') ((0 0 8 7));\n");
    mManager->SetArtResolutions(1200, 768);
    ASSERT_TRUE(Parse(R"(<ResourceManifest>
<Resources id="g">
<Image path="pic" id="PIC"/>
<Font path="fonts\1200\a.txt" id="A"/>
<Font path="fonts\1200\a.txt" id="B" path768="fonts\768\b.txt"/>
<Font path="!ref:A" id="COPY"/>
</Resources>
<Resources id="bad">
<Image path="pic" id="PIC_TOO"/>
<Font path="fonts\1200\none.txt" id="MISSING"/>
</Resources>
</ResourceManifest>
)"));
    mManager->DecodeAhead("g");
    ASSERT_TRUE(mManager->LoadResources("g")) << mManager->GetErrorText();
    std::map<std::string, ResourceRef> held;
    auto font = [&](const char* id) {
        if (!held.count(id)) held[id] = mManager->GetFontRef(id);
        return held[id].GetFont();
    };
    auto source = [&](const char* id) {
        auto* imageFont = dynamic_cast<ImageFont*>(font(id));
        return imageFont && imageFont->mFontData ? imageFont->mFontData->mSourceFile : std::string("none");
    };
    EXPECT_NE(source("A").find("a.txt"), std::string::npos) << source("A");
    EXPECT_NE(source("B").find("b.txt"), std::string::npos) << source("B");
    EXPECT_NE(font("COPY"), font("A"));
    EXPECT_NE(font("COPY"), nullptr);
    // Each font holds its own layer picture.
    auto layerWidth = [&](const char* id) {
        auto* imageFont = dynamic_cast<ImageFont*>(font(id));
        if (!imageFont || imageFont->mFontData->mFontLayerList.empty()) return -1;
        return Width(imageFont->mFontData->mFontLayerList.front().mImage);
    };
    EXPECT_EQ(layerWidth("A"), 10);
    EXPECT_EQ(layerWidth("B"), 16);
    ASSERT_NE(mManager->GetImage("PIC").GetMemoryImage(), nullptr);

    mManager->DecodeAhead("bad");
    EXPECT_FALSE(mManager->LoadResources("bad"));
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load font: fonts\\768\\none.txt");
}

// Resolves "name|id" pictures through its manager, as the application does. A resolve on any thread but the
// loader's (a decode helper's) waits at a gate until the test opens it; a decode of "marker" is noted.
class ResolvingHost : public FakeResourceHost {
public:
    bool ResolveSharedImage(const std::string& id, SharedImageRef* out) override {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            if (std::this_thread::get_id() != mLoader) {
                mHelperResolving = true;
                mChanged.notify_all();
                mChanged.wait(lock, [&] { return mOpen; });
            }
        }
        ResourceRef ref = mManager->GetImageRef(id);
        if (!ref.HasResource()) return false;
        *out = ref.GetSharedImage();
        return true;
    }
    MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant,
                                 bool commitBits) override {
        if (name == "marker") {
            std::lock_guard<std::mutex> lock(mMutex);
            mMarkerBegun = true;
            mChanged.notify_all();
        }
        return FakeResourceHost::LoadSharedImage(name, variant, commitBits);
    }

    ResourceManager* mManager = nullptr;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::thread::id mLoader; // resolves on this thread pass the gate
    bool mHelperResolving = false, mMarkerBegun = false, mOpen = false, mFinished = false;
};

// A picture named "name|id", or a font whose layer picture is, reaches the manager's lock from the helper
// that decodes it ahead; the loading thread, which holds that lock, must never wait for such a helper.
// The helper is held at its resolve until the loader has had time to begin waiting, then let go: a load
// that has not ended after that hangs for good, and the test ends the process rather than hang.
TEST(LoaderRace, NoLoadWaitsUnderTheLockForAHelperThatNeedsTheLock) {
    // A caller that holds the manager's lock and loads the group one record at a time.
    const auto LoadRecordByRecordHoldingTheLock = [](ResourceManager& m) {
        ScopedLock lock(m.GetLock());
        m.StartLoadResources("g");
        while (m.LoadNextResource()) {
        }
        return !m.HadError();
    };
    struct Case {
        const char* name;
        const char* group;
        bool (*load)(ResourceManager&);
    } cases[] = {
        {"a picture named through another record, loaded with its group", R"(
<Image path="pic|OTHER" id="BAR"/>
<Image path="marker" id="MARKER"/>
)",
         [](ResourceManager& m) { return m.LoadResources("g"); }},
        {"that picture, loaded record by record by a caller that holds the lock", R"(
<Image path="pic|OTHER" id="BAR"/>
<Image path="marker" id="MARKER"/>
)",
         LoadRecordByRecordHoldingTheLock},
        {"another record of that picture's name, asked for by id", R"(
<Image path="pic|OTHER" id="BAR"/>
<Image path="marker" id="MARKER"/>
)",
         [](ResourceManager& m) { return m.GetImage("BAR2").GetMemoryImage() != nullptr; }},
        {"a font whose layer picture is named through another record, loaded with its group", R"(
<Font path="f.txt" id="F"/>
<Image path="marker" id="MARKER"/>
)",
         [](ResourceManager& m) { return m.LoadResources("g"); }},
        {"that font, asked for by id", R"(
<Font path="f.txt" id="F"/>
<Image path="marker" id="MARKER"/>
)",
         [](ResourceManager& m) { return m.GetFontRef("F").GetFont() != nullptr; }},
        {"that font, loaded record by record by a caller that holds the lock", R"(
<Font path="f.txt" id="F"/>
<Image path="marker" id="MARKER"/>
)",
         LoadRecordByRecordHoldingTheLock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        ScopedCurrentDir dir(folder.Path());
        WritePng("other.png", 10, 7, 0xFFFFFFFF);
        WritePng("marker.png", 3, 3, 0xFF102030);
        WriteText("f.txt", "CreateLayer M; LayerSetImage M 'other.png|OTHER'; "
                           "LayerSetImageMap M ('A') ((0 0 5 7));\n");
        WriteText("m.xml", "<ResourceManifest>\n<Resources id=\"g\">\n" + std::string(c.group) +
                               "</Resources>\n<Resources id=\"h\">\n<Image path=\"other\" id=\"OTHER\"/>\n"
                               "<Image path=\"pic|OTHER\" id=\"BAR2\"/>\n"
                               "</Resources>\n</ResourceManifest>\n");
        ResolvingHost host;
        ResourceManager manager(&host);
        host.mManager = &manager;
        manager.SetArtResolutions(1200, 1200);
        ASSERT_TRUE(manager.ParseResourcesFile("m.xml")) << manager.GetErrorText();
        manager.DecodeAhead("g");
        {
            // The helpers have begun the named record (or, when it is not theirs, the marker after it).
            std::unique_lock<std::mutex> lock(host.mMutex);
            ASSERT_TRUE(host.mChanged.wait_for(lock, std::chrono::seconds(20),
                                               [&] { return host.mHelperResolving || host.mMarkerBegun; }));
        }
        std::promise<bool> loaded;
        std::future<bool> result = loaded.get_future();
        std::thread loader([&] {
            {
                std::lock_guard<std::mutex> lock(host.mMutex);
                host.mLoader = std::this_thread::get_id();
            }
            const bool ok = c.load(manager);
            std::lock_guard<std::mutex> lock(host.mMutex);
            host.mFinished = true;
            host.mChanged.notify_all();
            loaded.set_value(ok);
        });
        std::thread opener([&] {
            std::unique_lock<std::mutex> lock(host.mMutex);
            host.mChanged.wait(lock, [&] { return host.mHelperResolving || host.mFinished; });
            // Long enough for the loader to reach its wait.
            if (!host.mFinished) host.mChanged.wait_for(lock, std::chrono::milliseconds(300));
            host.mOpen = true;
            host.mChanged.notify_all();
        });
        if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << c.name << ": the load still waits 30 s after the helper was let go: it waits "
                          << "under the manager's lock for a helper that needs that lock";
            // Nothing can end the two waits: the process ends rather than hang its test run.
            std::fflush(stdout);
            std::_Exit(1);
        }
        loader.join();
        opener.join();
        EXPECT_TRUE(result.get()) << manager.GetErrorText();
        // What was loaded is what its names name.
        if (manager.FindRes(ResType_Image, "BAR")) {
            EXPECT_EQ(manager.GetImage("BAR").GetMemoryImage(), manager.GetImage("OTHER").GetMemoryImage());
            EXPECT_EQ(Width(manager.GetImage("BAR")), 10);
        } else {
            ResourceRef held = manager.GetFontRef("F");
            auto* font = dynamic_cast<ImageFont*>(held.GetFont());
            ASSERT_NE(font, nullptr) << manager.GetErrorText();
            ASSERT_EQ(font->mFontData->mFontLayerList.size(), 1u);
            EXPECT_EQ(Width(font->mFontData->mFontLayerList.front().mImage), 10);
        }
    }
}

// A group loaded whole waits for a font a helper is still building rather than building it a second time:
// the group's load holds no lock while it waits, so the helper, which may need it, gets on.
TEST(LoaderRace, AGroupWaitsForTheFontAHelperIsBuilding) {
    class Host : public FakeResourceHost {
    public:
        MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant,
                                     bool commitBits) override {
            if (name.find("main.png") != std::string::npos && std::this_thread::get_id() != mLoader)
                mGate.Arrive();
            return FakeResourceHost::LoadSharedImage(name, variant, commitBits);
        }
        void AddLiveFont(ImageFont* font) override {
            ++mFontsMade;
            FakeResourceHost::AddLiveFont(font);
        }
        std::atomic<std::thread::id> mLoader;
        std::atomic<int> mFontsMade{0};
        Gate mGate;
    };
    ScratchFolder folder;
    ScopedCurrentDir dir(folder.Path());
    WritePng("main.png", 10, 7, 0xFFFFFFFF);
    WriteText("f.txt", "CreateLayer M; LayerSetImage M 'main.png'; LayerSetImageMap M ('A') ((0 0 5 7));\n");
    WriteText("m.xml", Manifest("g", "<Font path=\"f.txt\" id=\"F\"/>\n"));
    Host host;
    ResourceManager manager(&host);
    manager.SetArtResolutions(1200, 1200);
    ASSERT_TRUE(manager.ParseResourcesFile("m.xml")) << manager.GetErrorText();
    manager.DecodeAhead("g");
    ASSERT_TRUE(host.mGate.WaitUntilArrived()) << "the font was not built ahead";
    std::future<bool> loaded = std::async(std::launch::async, [&] {
        host.mLoader = std::this_thread::get_id();
        return manager.LoadResources("g");
    });
    // Long enough for the group to reach the font while the helper is still inside it.
    loaded.wait_for(std::chrono::milliseconds(300));
    host.mGate.Open();
    ASSERT_TRUE(loaded.get()) << manager.GetErrorText();
    EXPECT_EQ(host.mFontsMade, 1);
    ResourceRef font = manager.GetFontRef("F");
    auto* imageFont = dynamic_cast<ImageFont*>(font.GetFont());
    ASSERT_NE(imageFont, nullptr);
    ASSERT_EQ(imageFont->mFontData->mFontLayerList.size(), 1u);
    EXPECT_EQ(Width(imageFont->mFontData->mFontLayerList.front().mImage), 10);
}

TEST_F(Loader, ResManCacheEntriesServeAFreshManager) {
    SorvanTest::InMemoryCacheService service;
    service.Install();
    WritePng("images/1200/pic.png", 6, 4, 0xFF112233);
    std::string xml = Manifest("g", "<Image path=\"images\\1200\\pic\" id=\"PIC\" nopal=\"\"/>");
    ASSERT_TRUE(Parse(xml));
    ASSERT_NE(mManager->GetImage("PIC").GetMemoryImage(), nullptr);
    EXPECT_EQ(mHost.mDecodes, 1);
    EXPECT_FALSE(mHost.mWriteDuringDecode); // the decode does not store itself under "GetImage"
    EXPECT_TRUE(mHost.GetWriteToImageCache());
    std::string full = GetFullPath("images\\1200\\pic");
    EXPECT_TRUE(DDImage::HasCachedData("ResMan", full));
    EXPECT_FALSE(DDImage::HasCachedData("GetImage", full));

    mManager = std::make_unique<ResourceManager>(&mHost);
    mManager->SetArtResolutions(1200, 1200);
    mHost.mStore.SweepSharedImages();
    ASSERT_TRUE(Parse(xml));
    MemoryImage* again = mManager->GetImage("PIC").GetMemoryImage();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mWidth, 6);
    EXPECT_EQ(again->GetBits()[0], 0xFF112233u);
    EXPECT_EQ(mHost.mDecodes, 1);
}

// An image font likewise: a fresh manager builds it from the cache entry while its descriptor is gone.
TEST_F(Loader, ResManCacheEntriesServeImageFonts) {
    SorvanTest::InMemoryCacheService service;
    service.Install();
    WritePng("fonts/1200/main.png", 10, 7, 0xFFFFFFFF);
    WriteText("fonts/1200/f.txt",
              "CreateLayer M; LayerSetImage M 'main.png'; LayerSetImageMap M ('A') ((0 0 5 7));\n");
    std::string xml = Manifest("g", "<Font path=\"fonts\\1200\\f.txt\" id=\"F\"/>");
    ASSERT_TRUE(Parse(xml));
    {
        ResourceRef f = mManager->GetFontRef("F");
        ASSERT_NE(dynamic_cast<ImageFont*>(f.GetFont()), nullptr) << mManager->GetErrorText();
    }
    std::string full = GetFullPath("fonts\\1200\\f.txt");
    EXPECT_TRUE(ImageFont::HasCachedData("ResMan", full));
    EXPECT_FALSE(ImageFont::HasCachedData("GetImage", full));

    std::filesystem::remove("fonts/1200/f.txt");
    mManager = std::make_unique<ResourceManager>(&mHost);
    mManager->SetArtResolutions(1200, 1200);
    ASSERT_TRUE(Parse(xml));
    ResourceRef again = mManager->GetFontRef("F");
    auto* font = dynamic_cast<ImageFont*>(again.GetFont());
    ASSERT_NE(font, nullptr) << mManager->GetErrorText();
    EXPECT_EQ(font->mFontData->mFontLayerList.size(), 1u);
}

TEST_F(Loader, SharedImageNamesResolveThroughTheManager) {
    WritePng("a.png", 2, 3, 0xFFFFFFFF);
    ASSERT_TRUE(Parse(Manifest("g", "<Image path=\"a.png\" id=\"A\"/>")));
    class Resolver : public SharedImageHost {
    public:
        explicit Resolver(ResourceManager* m) : mManager(m) {}
        MemoryImage* LoadSharedImage(const std::string&, const std::string&, bool) override {
            return nullptr;
        }
        bool ResolveSharedImage(const std::string& id, SharedImageRef* out) override {
            ResourceRef ref = mManager->GetImageRef(id);
            if (!ref.HasResource()) return false;
            *out = ref.GetSharedImage();
            return true;
        }
        ResourceManager* mManager;
    } resolver(mManager.get());
    SharedImageStore store(&resolver);
    EXPECT_EQ(Width(store.GetSharedImage("anything|A")), 2);
}

} // namespace
} // namespace Sorvan::Testing
