#include "tests/framework/manager/ManagerTestUtil.h"

namespace Sorvan::Testing {
namespace {

using ManifestParse = ManagerFixture;

TEST_F(ManifestParse, ErrorTextsCarryLineAndFile) {
    struct Case {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<Other/>\n<Resources id=\"a\"></Resources>",
         "Expecting ResourceManifest tag on Line 1 in File 'm.xml'"},
        {"", "Expecting ResourceManifest tag on Line 1 in File 'm.xml'"},
        {"<?xml version=\"1.0\"?>\n<!-- only a comment -->\n",
         "Expecting ResourceManifest tag on Line 3 in File 'm.xml'"},
        {"<ResourceManifest>\n\n<Resources>\n</Resources></ResourceManifest>",
         "No id specified. on Line 3 in File 'm.xml'"},
        {"<ResourceManifest><Resources id=\"g\">\n<Image path=\"a\"><Image path=\"b\"/></Image>",
         "Unexpected element found. on Line 2 in File 'm.xml'"},
        {"<ResourceManifest><Resources id=\"g\">\n<Image path=\"a\">text</Image>",
         "Unexpected element found. on Line 2 in File 'm.xml'"},
        {"<ResourceManifest><Resources id=\"g\">\n<Image path=\"a\"/>\n<Image path=\"x\\a\"/>",
         "Resource already defined. on Line 3 in File 'm.xml'"},
        {"<ResourceManifest><Resources id=\"g\"><Image/>", "No path specified. on Line 1 in File 'm.xml'"},
        {"<ResourceManifest><Resources id=\"g\"><Image path=\"a\" cubemap=\"\" rows=\"2\" cols=\"2\"/>",
         "Invalid CubeMap definition; must have 6 cells (check rows & cols values). on Line 1 in File "
         "'m.xml'"},
        {"<ResourceManifest><Resources id=\"g\"><Image path=\"a\" volumemap=\"\" rows=\"3\" cols=\"1\"/>",
         "Invalid VolumeMap definition; must have a pow2 cell count (check rows & cols values). on Line 1 in "
         "File "
         "'m.xml'"},
        {"<ResourceManifest><Resources id=\"g\"><Image path=\"a\" volumemap=\"\" rows=\"0\"/>",
         "Invalid VolumeMap definition; must have a pow2 cell count (check rows & cols values). on Line 1 in "
         "File "
         "'m.xml'"},
        // 65536 x 65536 wraps to 0 in 32 bits; as a count it is a power of two, 2^32.
        {"<ResourceManifest><Resources id=\"g\"><Image path=\"a\" cubemap=\"\" rows=\"65536\" "
         "cols=\"65536\"/>",
         "Invalid CubeMap definition; must have 6 cells (check rows & cols values). on Line 1 in File "
         "'m.xml'"},
        {"<ResourceManifest><Resources id=\"g\"><Image path=\"a\" anim=\"spin\"/>",
         "Invalid animation type. on Line 1 in File 'm.xml'"},
        {"<ResourceManifest><Resources id=\"g\"><Font path=\"!sys:Sans\" size=\"0\"/>",
         "SysFont needs point size on Line 1 in File 'm.xml'"},
        {"<ResourceManifest><Other/>", "Invalid Section 'Other' on Line 1 in File 'm.xml'"},
        {"<ResourceManifest><Resources id=\"g\"><Bogus/>",
         "Invalid Section 'Bogus' on Line 1 in File 'm.xml'"},
        // Cut short between elements: inside a group, and after the last group before the root's end.
        {"<ResourceManifest><Resources id=\"g\">\n<Image path=\"a\"/>\n  ",
         "Unexpected End of File on Line 3 in File 'm.xml'"},
        {"<ResourceManifest><Resources id=\"g\">\n<Image path=\"a\"/></Resources>\n",
         "Unexpected End of File on Line 3 in File 'm.xml'"},
    };
    for (const Case& c : cases) {
        ResourceManager manager(&mHost);
        WriteText("m.xml", c.xml);
        EXPECT_FALSE(manager.ParseResourcesFile("m.xml")) << c.xml;
        EXPECT_EQ(manager.GetErrorText(), c.error) << c.xml;
    }
}

TEST_F(ManifestParse, MissingFileHasNoSuffix) {
    EXPECT_FALSE(mManager->ParseResourcesFile("nofile.xml"));
    EXPECT_EQ(mManager->GetErrorText(), "Resource file not found: nofile.xml");
}

TEST_F(ManifestParse, AcceptedElements) {
    ASSERT_TRUE(Parse(Manifest("g", R"(
<Image path="a" id="SAME" cubemap="" rows="2" cols="3"/>
<Sound path="s.wav" id="SAME" volume="0.5" pan="-300"/>
<Image path="v" volumemap="" rows="4" cols="2"/>
<Image path="l" anim="Loop" rows="4"/>
<Image path="p" anim="PingPong" cols="3" framedelay="0" x=" +12abc" y="-7" alphacolor="ff00ff"/>
<Image path="big" rows="99999999999"/>
<Font path="!sys:Sans" size="12" bold="" id="SYS"/>
<Image path="!program" id="PROG"/>
<SetDefaults path="images\1200\" idprefix="IMAGE_"/>
<Image path="gems\red"/>
<SetDefaults path=""/>
<Image path="x" id="EMPTYPREFIX"/>
)")));
    auto* same = static_cast<ImageRes*>(mManager->FindRes(ResType_Image, "SAME"));
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(same->mCubeMap);
    auto* sound = static_cast<SoundRes*>(mManager->FindRes(ResType_Sound, "SAME"));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->mVolume, 0.5);
    EXPECT_EQ(sound->mPanning, -300);
    EXPECT_EQ(static_cast<ImageRes*>(mManager->FindRes(ResType_Image, "l"))->mAnimInfo.mAnimType, 3);
    auto* p = static_cast<ImageRes*>(mManager->FindRes(ResType_Image, "p"));
    EXPECT_EQ(p->mAnimInfo.mAnimType, 2);
    EXPECT_EQ(p->mAnimInfo.mFrameDelay, 1);
    EXPECT_EQ(p->mX, 12);
    EXPECT_EQ(p->mY, -7);
    EXPECT_EQ(p->mAlphaColor, 0xFF00FFu);
    EXPECT_EQ(static_cast<ImageRes*>(mManager->FindRes(ResType_Image, "big"))->mRows, 2147483647);
    auto* sys = static_cast<FontRes*>(mManager->FindRes(ResType_Font, "SYS"));
    EXPECT_TRUE(sys->mSysFont);
    EXPECT_EQ(sys->mPath, "Sans");
    EXPECT_EQ(sys->mSize, 12);
    EXPECT_TRUE(sys->mBold);
    EXPECT_TRUE(mManager->FindRes(ResType_Image, "PROG")->mFromProgram);
    BaseRes* red = mManager->FindRes(ResType_Image, "IMAGE_red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->mPath, "images\\1200/gems\\red");
    EXPECT_EQ(mManager->FindRes(ResType_Image, "IMAGE_EMPTYPREFIX")->mPath, "/x");
}

TEST_F(ManifestParse, ReparseUpdatesInPlaceAndUnloadsWhatIsGone) {
    WritePng("a.png", 2, 2, 0xFF0000FF);
    WritePng("b.png", 3, 3, 0xFF00FF00);
    ASSERT_TRUE(Parse("<ResourceManifest><Resources id=\"one\"><Image path=\"a.png\" id=\"A\"/>"
                      "<Image path=\"b.png\" id=\"B\"/></Resources></ResourceManifest>"));
    ASSERT_TRUE(mManager->LoadResources("one"));
    WriteText("m.xml", "<ResourceManifest><Resources id=\"two\"><Image path=\"b.png\" id=\"A\"/>"
                       "</Resources></ResourceManifest>");
    ASSERT_TRUE(mManager->ReparseResourcesFile("m.xml")) << mManager->GetErrorText();
    BaseRes* a = mManager->FindRes(ResType_Image, "A");
    EXPECT_EQ(a->mPath, "b.png");
    EXPECT_EQ(a->mResGroup, "one");
    EXPECT_EQ(mManager->GetNumResources("two"), 0);
    auto* b = static_cast<ImageRes*>(mManager->FindRes(ResType_Image, "B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->mImage.GetMemoryImage(), nullptr);
    EXPECT_NE(static_cast<ImageRes*>(a)->mImage.GetMemoryImage(), nullptr);
}

TEST_F(ManifestParse, ProgramRecordsAreNeverLoadedButCounted) {
    ASSERT_TRUE(
        Parse(Manifest("g", "<Image path=\"!program\" id=\"P\"/><Sound path=\"!program\" id=\"S\"/>")));
    EXPECT_EQ(mManager->GetNumResources("g"), 0);
    EXPECT_EQ(mManager->GetNumResources(""), 2);
    EXPECT_TRUE(mManager->LoadResources("g"));
    EXPECT_EQ(mManager->PeekImage("P").GetMemoryImage(), nullptr);
    EXPECT_EQ(mHost.mDecodes, 0);
    EXPECT_EQ(mManager->GetImage("P").GetMemoryImage(), nullptr);
}

} // namespace
} // namespace Sorvan::Testing
