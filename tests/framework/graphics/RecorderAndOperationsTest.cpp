#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/SharedImage.h"
#include "tests/framework/graphics/PixelTestUtil.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

using namespace Sorvan;
using namespace Sorvan::Testing;
using Calls = std::vector<std::string>;

// A gem drawn scaled inside its own saved state comes back scaled, and only it: the replay does not
// carry the scale on to the draws recorded after the state was restored. The scale is taken even
// while direct drawing is suppressed.
TEST(GraphicsRecorder, EachReplayedDrawKeepsTheScaleItWasRecordedUnder) {
    RecordingImage dest(200, 200);
    Graphics g(&dest);
    auto gem = MakeFilled(10, 10, 0xFFFFFFFF);
    gem->mFilePath = "images/gem";
    GraphicsRecorder rec;
    rec.mRecording = true;
    rec.mSuppressDirectDraw = true;
    rec.mCurrentLayer = 4;
    g.Translate(20, 0);
    g.PushState();
    rec.SetScale(&g, 2, 2, 5, 5);
    EXPECT_EQ(g.mScaleX, 2);
    rec.DrawImage(gem.get(), &g, 0, 0);
    g.PopState();
    rec.DrawImage(gem.get(), &g, 30, 0);
    EXPECT_EQ(Calls(dest.mCalls), (Calls{"PushState", "PopState"}));

    dest.mCalls.clear();
    Graphics replay(&dest);
    rec.DrawNextLayer(&replay, 4);
    // Scaled by 2 about (25, 5): the 10 x 10 gem at (20, 0) covers (15, -5) to (35, 15).
    EXPECT_EQ(dest.mCalls,
              (Calls{"PushState", "StretchBlt(15,-5,20,20)(0,0,10,10)(0,0,200,200)[255,255,255,255]0",
                     "BltF(50,0)(0,0,10,10)(0,0,200,200)[255,255,255,255]0", "PopState"}))
        << ::testing::PrintToString(dest.mCalls);
}

TEST(GraphicsRecorder, RecordsOnlyNamedImagesAndReplaysALayer) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    auto named = MakeFilled(4, 4, 0xFFFFFFFF);
    named->mFilePath = "images/gem";
    auto unnamed = MakeFilled(4, 4, 0xFFFFFFFF);
    GraphicsRecorder rec;
    rec.mRecording = true;
    rec.DrawImage(unnamed.get(), &g, 1, 1);
    EXPECT_FALSE(rec.HasOperations());
    EXPECT_EQ(dest.mCalls.size(), 1u);

    rec.mSuppressDirectDraw = true;
    dest.mCalls.clear();
    rec.DrawImage(unnamed.get(), &g, 1, 1);
    EXPECT_TRUE(dest.mCalls.empty());
    rec.DrawImageStretched(unnamed.get(), &g, 1, 1, 8, 8);
    EXPECT_EQ(dest.mCalls.size(), 1u); // stretched images without a path still draw

    dest.mCalls.clear();
    g.Translate(10, 0);
    g.SetColor(Color(10, 20, 30, 40));
    g.SetColorizeImages(true);
    g.SetDrawMode(1);
    for (int layer : {3, 3, 5, 7}) {
        rec.mCurrentLayer = layer;
        rec.DrawImageSrc(&g, Rect(0, 0, 2, 2), named.get(), layer, 0);
    }
    EXPECT_TRUE(dest.mCalls.empty());
    EXPECT_EQ(rec.GetFirstLayer(), 3);
    EXPECT_EQ(rec.GetLastLayer(), 7);

    Graphics replay(&dest);
    rec.DrawNextLayer(&replay, 4);
    EXPECT_EQ(dest.mCalls, (Calls{"PushState", "Blt(15,0)(0,0,2,2)[10,20,30,40]1", "PopState"}));
    dest.mCalls.clear();
    rec.DrawNextLayer(&replay, 8);
    EXPECT_TRUE(dest.mCalls.empty());

    GraphicsRecorder copy = rec;
    copy.DiscardUpToLayer(3);
    EXPECT_EQ(copy.GetFirstLayer(), 5);
    EXPECT_EQ(copy.mOperations.size(), 2u);
    copy = rec;
    copy.DiscardFromLayer(6);
    EXPECT_EQ(copy.mOperations.size(), 3u);
    copy.DiscardAll();
    EXPECT_EQ(copy.GetFirstLayer(), -1);
    EXPECT_EQ(copy.GetLastLayer(), -1);
}

TEST(GraphicsRecorder, TransformsRecordOnlyTheIntegerPath) {
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    auto img = MakeFilled(10, 10, 0xFFFFFFFF);
    img->mFilePath = "x";
    GraphicsRecorder rec;
    rec.mRecording = true;
    Transform rot;
    rot.RotateRad(0.5f);
    rec.DrawImageTransform(img.get(), &g, rot, 20, 20);
    rec.DrawImageTransformF(img.get(), &g, rot, 20, 20);
    Transform mirror;
    mirror.Scale(-1, 1);
    rec.DrawImageTransform(img.get(), &g, mirror, 20, 20);
    Transform scale;
    scale.Scale(2, 2);
    rec.DrawImageTransform(img.get(), &g, scale, 20, 20);
    ASSERT_EQ(rec.mOperations.size(), 2u);
    EXPECT_EQ(rec.mOperations[0].mKind, GraphicsOperation::DRAW_IMAGE_ROTATED_ABOUT);
    EXPECT_EQ(rec.mOperations[1].mKind, GraphicsOperation::DRAW_IMAGE_DEST_SRC);
    EXPECT_EQ(rec.mOperations[1].mWidth, 20);
    EXPECT_EQ(dest.mCalls.size(), 4u);
}

TEST(ImageOperations, Colorize) {
    auto img = MakeImage(2, 1, {0xFFFFFFFF, 0x80406080});
    ColorizeImage(img.get(), Color::White);
    EXPECT_EQ(Px(*img, 0, 0), 0xFEFEFEFEu);
    auto over = MakeImage(1, 1, {0xFF406080});
    ColorizeImage(over.get(), Color(510, 255, 0, 255));
    EXPECT_EQ(Px(*over, 0, 0), 0xFF806000u);
    auto pal = MakeImage(2, 1, {0xFF808080, 0xFF000000});
    pal->Palletize();
    ColorizeImage(pal.get(), Color(128, 128, 128, 255));
    EXPECT_EQ(Pixels(*pal), (std::vector<uint32_t>{0xFE404040, 0xFE000000}));
    ColorizeImage(nullptr, Color::White);
}

TEST(ImageOperations, HueAndLightness) {
    uint32_t v = HSLToRGB(255, 0, 128);
    EXPECT_EQ(v, 0xFFFF0101u);
    uint32_t g = HSLToRGB(255, 85, 128);
    EXPECT_GT((g >> 8) & 0xFF, (g >> 16) & 0xFF);
    EXPECT_GT((g >> 8) & 0xFF, g & 0xFF);
    EXPECT_EQ(HSLToRGB(0, 100, 77), 0xFF4D4D4Du);

    auto grey = MakeImage(2, 1, {0x80646464, 0xFF102030});
    auto same = MakeImage(2, 1, {0x80646464, 0xFF102030});
    ShiftImageHue(grey.get(), 0);
    EXPECT_EQ(Px(*grey, 0, 0), 0x80646464u);
    ShiftImageHue(same.get(), -256);
    EXPECT_EQ(Pixels(*same), Pixels(*grey));
    auto red = MakeImage(1, 1, {0xFFFF0000});
    ShiftImageHue(red.get(), 85);
    uint32_t p = Px(*red, 0, 0);
    EXPECT_GT((p >> 8) & 0xFF, (p >> 16) & 0xFF); // a third of the way round: green
}

// A hue of 256 is a full turn: the colour of hue 0, not a seventh sextant.
TEST(ImageOperations, HueOf256IsHueZero) {
    const struct {
        int s, l;
        uint32_t rgb;
    } cases[] = {
        {255, 128, 0xFFFF0101u}, {255, 64, 0xFF800000u}, {100, 200, 0xFFDEB2B2u}, {0, 77, 0xFF4D4D4Du}};
    for (const auto& c : cases) {
        EXPECT_EQ(HSLToRGB(c.s, 256, c.l), c.rgb) << c.s << " " << c.l;
        EXPECT_EQ(HSLToRGB(c.s, 0, c.l), c.rgb) << c.s << " " << c.l;
    }
}

TEST(ImageOperations, MirrorReversesEveryRow) {
    auto img = MakeImage(3, 2, {1, 2, 3, 4, 5, 6});
    MirrorImage(img.get());
    EXPECT_EQ(Pixels(*img), (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
    auto thin = MakeImage(1, 2, {1, 2});
    int before = thin->mBitsChangedCount;
    MirrorImage(thin.get());
    EXPECT_EQ(Pixels(*thin), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(thin->mBitsChangedCount, before + 1);
}

// The display images are made for: it only notes which images join and leave it.
class NotingDisplay : public ImageDisplayHost {
public:
    GraphicsHost* GetGraphicsHost() override { return nullptr; }
    void AddImage(DDImage* image) override { images.push_back(image); }
    void RemoveImage(DDImage* image) override { std::erase(images, image); }
    bool Is3DMode() override { return false; }
    int SurfaceKind() override { return 7; }
    IDXSurface* CreateSurfaceWrapper(int) override { return nullptr; }
    bool IsCursorAreaImage(const DDImage*) override { return false; }
    const uint32_t* SaturationTable(int) override { return nullptr; }
    std::vector<DDImage*> images;
};

TEST(ImageOperations, CopyIsAnImageOfTheApplicationsDisplay) {
    NotingDisplay display;
    SetImageDisplayHost(&display);
    auto src = MakeImage(3, 2, {0xFF000001, 0x80000002, 0, 0xFF000004, 0xFF000005, 0xFF000006});
    src->mNumCols = 3;
    src->mNumRows = 2;
    std::unique_ptr<DDImage> copy(CopyImage(src.get()));
    SetImageDisplayHost(nullptr);
    EXPECT_EQ(copy->mDisplay, &display);
    EXPECT_EQ(display.images, std::vector<DDImage*>{copy.get()});
    EXPECT_EQ(copy->mWidth, 3);
    EXPECT_EQ(copy->mNumCols, 3);
    EXPECT_EQ(copy->mNumRows, 2);
    EXPECT_EQ(Px(*copy, 0, 0), 0xFF000001u);
    EXPECT_EQ(Px(*copy, 2, 0), 0u);
    copy.reset();
    EXPECT_TRUE(display.images.empty());
}

// Each record's debug text, cut to the tool's buffer and always terminated.
TEST(DebugText, EachRecordCopiesItsTextIntoTheToolsBuffer) {
    char text[64];
    Color(1, 2, 3, 4).ToStringProxy(text, sizeof text);
    EXPECT_STREQ(text, "(1, 2, 3, 4)");
    Color(10, 20, 30, 40).ToStringProxy(text, 5);
    EXPECT_STREQ(text, "(10,");
    auto image = MakeImage(1, 1, {0});
    image->mFilePath = "images/gem";
    image->ToStringProxy(text, sizeof text);
    EXPECT_STREQ(text, "\"images/gem\"");
    SharedImage shared;
    shared.mImage = image.get();
    SharedImageRef ref(&shared);
    shared.ToStringProxy(text, sizeof text);
    EXPECT_STREQ(text, "RefCount(1):\"images/gem\"");
    ref.ToStringProxy(text, sizeof text);
    EXPECT_STREQ(text, "Shared:RefCount(1):\"images/gem\"");
    ref.Release();
    shared.mImage = nullptr;
}
