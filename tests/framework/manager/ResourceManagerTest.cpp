#include "framework/graphics/MemoryImage.h"
#include "tests/framework/manager/ManagerTestUtil.h"

namespace Sorvan::Testing {
namespace {

using Manager = ManagerFixture;

class ManagerWithImages : public ManagerFixture {
protected:
    void SetUp() override {
        WritePng("a.png", 2, 2, 0xFF0000FF);
        WritePng("b.png", 2, 2, 0xFF00FF00);
        WritePng("c.png", 2, 2, 0xFFFF0000);
        ASSERT_TRUE(
            Parse(Manifest("g", "<Image path=\"a.png\" id=\"A\"/><Image path=\"missing.png\" id=\"B\"/>"
                                "<Image path=\"c.png\" id=\"C\"/>")));
    }
    int Count(const char* id) { return mManager->FindRes(ResType_Image, id)->mRefCount; }
};

TEST_F(Manager, AllReferencedGroupAddsOneReferenceEachThenEnds) {
    WritePng("a.png", 2, 2, 0xFF0000FF);
    ASSERT_TRUE(Parse(Manifest("g", "<Image path=\"a.png\" id=\"A\"/><Image path=\"a.png\" id=\"A2\"/>")));
    ResourceRef a = mManager->GetImageRef("A");
    ResourceRef a2 = mManager->GetImageRef("A2");
    mManager->StartLoadResources("g");
    EXPECT_FALSE(mManager->LoadNextResource());
    EXPECT_EQ(mManager->FindRes(ResType_Image, "A")->mRefCount, 2);
    EXPECT_EQ(mManager->FindRes(ResType_Image, "A2")->mRefCount, 2);
}

TEST_F(ManagerWithImages, StartUpGroupStopsAtItsFirstFailure) {
    EXPECT_FALSE(mManager->LoadResources("g"));
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load image: missing.png");
    EXPECT_NE(mManager->PeekImage("A").GetMemoryImage(), nullptr);
    EXPECT_EQ(mManager->PeekImage("C").GetMemoryImage(), nullptr);
    EXPECT_EQ(Count("B"), 1); // counted although it failed
}

// A group loads in manifest order whatever its records' types, and stops at its first failure: the sounds
// after a picture that fails stay unloaded, and the error told is the picture's.
TEST_F(Manager, AGroupLoadsInManifestOrderAndStopsAtItsFirstFailure) {
    WritePng("a.png", 2, 2, 0xFF0000FF);
    WriteWav("s.wav");
    ASSERT_TRUE(Parse(Manifest("g", "<Image path=\"a.png\" id=\"A\"/><Image path=\"missing.png\" id=\"B\"/>"
                                    "<Sound path=\"s\" id=\"S\"/><Sound path=\"gone\" id=\"GONE\"/>")));
    EXPECT_FALSE(mManager->LoadResources("g"));
    EXPECT_EQ(mManager->GetErrorText(), "Failed to load image: missing.png");
    EXPECT_NE(mManager->PeekImage("A").GetMemoryImage(), nullptr);
    EXPECT_EQ(mManager->PeekSound("S"), -1);
    EXPECT_EQ(mManager->FindRes(ResType_Sound, "S")->mRefCount, 0);
    EXPECT_EQ(mManager->FindRes(ResType_Sound, "GONE")->mRefCount, 0);
}

TEST_F(Manager, LoadingThreadGroupLogsAFailureAndCarriesOn) {
    WritePng("a.png", 2, 2, 0xFF0000FF);
    WritePng("c.png", 2, 2, 0xFF0000FF);
    std::string png = ReadWholeFile("a.png");
    WriteText("bad.png", png.substr(0, png.size() / 2));
    ASSERT_TRUE(
        Parse(Manifest("LoadingThread", "<Image path=\"a.png\" id=\"A\"/><Image path=\"bad.png\" id=\"B\"/>"
                                        "<Image path=\"c.png\" id=\"C\"/>")));
    mManager->StartLoadResources("loadingthread");
    int answers = 0;
    while (mManager->LoadNextResource())
        answers++;
    EXPECT_EQ(answers, 3);
    EXPECT_EQ(answers, mManager->GetNumResources("LoadingThread"));
    EXPECT_FALSE(mManager->HadError());
    EXPECT_EQ(mManager->PeekImage("B").GetMemoryImage(), nullptr);
    EXPECT_NE(mManager->PeekImage("C").GetMemoryImage(), nullptr);
}

TEST_F(ManagerWithImages, TwoLoadsAndOneDropLeaveTheGroupLoaded) {
    WritePng("missing.png", 1, 1, 0);
    ASSERT_TRUE(mManager->LoadResources("g"));
    ASSERT_TRUE(mManager->LoadResources("g"));
    EXPECT_EQ(Count("A"), 2);
    mManager->DeleteResources("g");
    EXPECT_NE(mManager->PeekImage("A").GetMemoryImage(), nullptr);
    EXPECT_EQ(Count("A"), 1);
}

TEST_F(ManagerWithImages, DeletingAGroupTwiceDropsOnce) {
    WritePng("missing.png", 1, 1, 0);
    ASSERT_TRUE(mManager->LoadResources("g"));
    ResourceRef hold = mManager->GetImageRef("A");
    mManager->DeleteResources("g");
    mManager->DeleteResources("g");
    EXPECT_EQ(Count("A"), 1);
    EXPECT_NE(mManager->PeekImage("A").GetMemoryImage(), nullptr);
}

TEST_F(ManagerWithImages, AThrowingMissBlocksLoadingUntilTheNextStart) {
    mManager->StartLoadResources("g");
    EXPECT_THROW(mManager->GetImageThrow("NOPE", false), ResourceManagerException);
    EXPECT_FALSE(mManager->LoadNextResource());
    mManager->StartLoadResources("g");
    EXPECT_TRUE(mManager->LoadNextResource());
}

TEST_F(ManagerWithImages, ThrowingImageGetter) {
    EXPECT_EQ(mManager->GetImageThrow("NOPE", true).GetMemoryImage(), nullptr);
    try {
        mManager->GetImageThrow("NOPE", false);
        FAIL();
    } catch (const ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: NOPE");
    }
    mManager->ClearError();
    EXPECT_THROW(mManager->GetImageThrow("A", true), ResourceManagerException); // a record, not loaded
    mManager->ClearError();
    mManager->GetImage("A");
    EXPECT_NE(mManager->GetImageThrow("A", false).GetMemoryImage(), nullptr);
}

TEST_F(Manager, SoundsLoadOnceAndPeekMissesWithMinusOne) {
    WriteWav("click.wav");
    ASSERT_TRUE(Parse(
        Manifest("g", "<Sound path=\"click\" id=\"CLICK\"/>"
                      "<Sound path=\"!ref:CLICK\" id=\"ALIAS\"/><Sound path=\"!ref:NONE\" id=\"BAD\"/>")));
    int global = 7;
    mManager->SetResourceGlobalPtr("CLICK", &global);
    EXPECT_EQ(mManager->PeekSound("CLICK"), -1);
    int id = mManager->GetSound("CLICK");
    EXPECT_GE(id, 0);
    EXPECT_EQ(global, id);
    EXPECT_EQ(mManager->GetSound("CLICK"), id);
    EXPECT_EQ(mHost.mSound->GetFreeSoundId(), id + 1);
    EXPECT_EQ(mManager->PeekSound("NOSUCH"), -1);
    EXPECT_EQ(mManager->GetSound("ALIAS"), id);
    EXPECT_EQ(mManager->GetSound("BAD"), -1);
    EXPECT_EQ(mManager->GetErrorText(), "Ref sound not found: NONE");
    // Unloads whatever the references.
    ResourceRef hold = mManager->GetSoundRef("CLICK");
    EXPECT_TRUE(mManager->DeleteSound("CLICK"));
    EXPECT_EQ(mManager->PeekSound("CLICK"), -1);
    EXPECT_EQ(global, -1);
    // A game global left at -1 plays nothing.
    EXPECT_EQ(mHost.mSound->GetSoundInstance(static_cast<unsigned>(global)), nullptr);
    EXPECT_FALSE(mManager->DeleteSound("NOSUCH"));
}

TEST_F(Manager, LastReferenceUnloadsAndClearsTheGlobal) {
    WritePng("a.png", 2, 2, 0xFF0000FF);
    WriteWav("s.wav");
    ASSERT_TRUE(Parse(Manifest("g", "<Image path=\"a.png\" id=\"A\"/><Sound path=\"s\" id=\"S\"/>")));
    MemoryImage* image = nullptr;
    int sound = 0;
    mManager->SetResourceGlobalPtr("A", &image);
    mManager->SetResourceGlobalPtr("S", &sound);
    ResourceRef first = mManager->GetImageRef("A");
    ResourceRef copy = first;
    ResourceRef s = mManager->GetSoundRef("S");
    EXPECT_NE(image, nullptr);
    EXPECT_GE(sound, 0);
    EXPECT_EQ(copy.GetSound(), -1);
    EXPECT_EQ(s.GetFont(), nullptr);
    copy.Release();
    EXPECT_NE(image, nullptr);
    first.Release();
    EXPECT_EQ(image, nullptr);
    s.Release();
    EXPECT_EQ(sound, -1);
    EXPECT_EQ(ResourceRef().GetSound(), -1);
}

TEST_F(Manager, PathLookups) {
    ASSERT_TRUE(Parse(Manifest("g", "<Sound path=\"SOUNDS\\CLICK.OGG\" id=\"CLICK\"/>")));
    EXPECT_EQ(mManager->FindIdByPath("sounds/Click.ogg"), "CLICK");
    EXPECT_FALSE(mManager->GetResourceRefByPath("sounds/Click.ogg").HasResource());
    EXPECT_TRUE(mManager->GetResourceRefByPath("sounds\\Click.ogg").HasResource());
    EXPECT_EQ(mManager->FindIdByPath("nothing"), "");
}

TEST_F(Manager, ImageOffsets) {
    ASSERT_TRUE(Parse(Manifest("g", "<Image path=\"a.png\" id=\"A\" x=\"5\" y=\"-3\"/>")));
    int* offset = mManager->GetImageOffsetPtr("A");
    EXPECT_EQ(offset[0], 5);
    EXPECT_EQ(offset[1], -3);
    int* none = mManager->GetImageOffsetPtr("NOPE");
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(none[1], 0);
}

} // namespace
} // namespace Sorvan::Testing
