// The dim behind dialogs: its effect parameters and work images, the grey blur on a 3-D device with
// both effects, and the black dim wherever one of them is missing.
#include "game/app/UnderDialogWidget.h"

#include "framework/display/DDInterface.h"
#include "framework/display/RenderEffect.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace Sorvan::Test {

namespace {

// A device with the 4-4-4-4 capability that hands out the two effects it is given.
class EffectDevice : public Testing::RecordingDevice3D {
public:
    RenderEffect* GetEffect(RenderEffectDefinition* definition) override {
        Log("GetEffect " + (definition ? definition->mName : std::string("null")));
        if (!definition) return nullptr;
        return definition == EFFECT_GRAYSCALE ? mGray : definition == EFFECT_UNDER_DIALOG ? mBlur : nullptr;
    }
    RenderEffect* mGray = nullptr;
    RenderEffect* mBlur = nullptr;
};

class UnderDialog : public ::testing::Test {
protected:
    UnderDialog() {
        app.mWidth = app.mHeight = 40;
        app.mUnderDialogFade = 1.0f;
        app.mDDInterface = &display;
        device.mFormatFlags = 2;
        device.mGray = &gray;
        device.mBlur = &blur;
        grayDefinition.mName = "grayscale";
        blurDefinition.mName = "under dialog";
        EFFECT_GRAYSCALE = &grayDefinition;
        EFFECT_UNDER_DIALOG = &blurDefinition;
        screenImage.Create(40, 40);
        Fill(screenImage, 0xFFFFFFFF);
        app.mWidgetManager->mScreenImage = &screenImage;
        app.mWidgetManager->AddWidget(&under);
        target.Create(40, 40);
    }
    ~UnderDialog() override {
        app.mWidgetManager->RemoveWidget(&under);
        app.mWidgetManager->mScreenImage = nullptr;
        app.mDDInterface = nullptr;
        EFFECT_GRAYSCALE = savedDefinitions[0];
        EFFECT_UNDER_DIALOG = savedDefinitions[1];
    }
    static void Fill(MemoryImage& image, uint32_t colour) {
        std::fill(image.GetBits(), image.GetBits() + image.mWidth * image.mHeight, colour);
        image.BitsChanged();
    }
    // The widget drawn over a white picture on the device; the picture's middle pixel afterwards.
    uint32_t DrawOverWhite() {
        Fill(target, 0xFFFFFFFF);
        Graphics g(&target);
        g.mGraphics3D = new Graphics3D(&g, &device, 7);
        under.Draw(&g);
        delete g.mGraphics3D;
        g.mGraphics3D = nullptr;
        return target.GetBits()[20 * 40 + 20] & 0xFFFFFF;
    }

    TestGameApp app;
    DDInterface display{nullptr};
    EffectDevice device;
    std::vector<std::string> log;
    Testing::RecordingRenderEffect gray{"gray", log, 2}, blur{"blur", log, 2};
    RenderEffectDefinition grayDefinition, blurDefinition;
    RenderEffectDefinition* savedDefinitions[2] = {EFFECT_GRAYSCALE, EFFECT_UNDER_DIALOG};
    MemoryImage screenImage, target;
    UnderDialogWidget under;
};

TEST(UnderDialogWidget, ParamsAndWorkImagesFollowTheUpdateCountTheFadeAndTheArt) {
    using P = std::array<float, 4>;
    EXPECT_EQ(UnderDialogWidget::GrayParams(0.5f, 0), (P{0.375f, 1, 0, 1}));
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(UnderDialogWidget::BlurParams(pass, 0), (P{1, 0, 0, 0})) << pass;
    const P gray = UnderDialogWidget::GrayParams(1, 10);
    EXPECT_NEAR(gray[1], 0.5403023, 1e-6); // cos 1
    EXPECT_NEAR(gray[2], 0.9320391, 1e-6); // sin 1.2
    const P blur = UnderDialogWidget::BlurParams(0, 1000);
    EXPECT_NEAR(blur[1], -0.0059 * std::sin(2.4), 1e-8);
    EXPECT_NEAR(blur[2], 0.0032 * std::sin(2.2), 1e-8);
    EXPECT_NEAR(blur[3], -0.0051 * std::sin(1.8), 1e-8);
    EXPECT_NEAR(UnderDialogWidget::BlurParams(2, 1000)[3], -0.0052 * std::sin(2.2), 1e-8);
    EXPECT_EQ(UnderDialogWidget::WorkImageSize(1200), Point(480, 300));
    EXPECT_EQ(UnderDialogWidget::WorkImageSize(768), Point(307, 192));
    EXPECT_EQ(UnderDialogWidget::WorkImageSize(600), Point(240, 150));
}

TEST_F(UnderDialog, WithBothEffectsTheScreenIsGreyedThenBlurredThreeTimesAndDrawnBackAtTheFade) {
    // The widget's own picture records the final draw; the work images are drawn in software.
    Testing::RecordingImage screen(40, 40);
    app.mUnderDialogFade = 0.5f;
    Graphics g(&screen);
    g.mGraphics3D = new Graphics3D(&g, &device, 7);
    under.Draw(&g);
    delete g.mGraphics3D;
    g.mGraphics3D = nullptr;
    // At update 0 the blur's offsets are zeros of either sign (sines of 0 times signed factors).
    const std::vector<std::string> expected{
        "gray Params(0.375,1,0,1)", "gray Begin", "gray pass 0", "gray pass 1", "gray End",
        "blur Params(1,-0,0,-0)",   "blur Begin", "blur pass 0", "blur pass 1", "blur End",
        "blur Params(1,0,-0,-0)",   "blur Begin", "blur pass 0", "blur pass 1", "blur End",
        "blur Params(1,-0,0,-0)",   "blur Begin", "blur pass 0", "blur pass 1", "blur End"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(gray.mParams[0], (std::vector<float>{0.375f, 1, 0, 1}));
    ASSERT_EQ(blur.mParams.size(), 3u);
    EXPECT_EQ(blur.mParams[2], (std::vector<float>{1, 0, 0, 0}));
    // The quarter of the screen's 40 x 40 from the second work image, over the screen at alpha 127.
    ASSERT_FALSE(screen.mCalls.empty());
    EXPECT_EQ(screen.mCalls.back().rfind("StretchBlt(0,0,40,40)(0,0,10,10)", 0), 0u) << screen.mCalls.back();
    EXPECT_NE(screen.mCalls.back().find("[255,255,255,127]"), std::string::npos) << screen.mCalls.back();

    ASSERT_NE(under.mImageA, nullptr);
    ASSERT_NE(under.mImageB, nullptr);
    EXPECT_EQ(Point(under.mImageA->mWidth, under.mImageA->mHeight), Point(480, 300));
    EXPECT_NE(under.mImageB->mFlags & 0x10, 0u) << "render targets";
    // The white screen's quarter copy (its four right columns repeating the edge) came through the
    // three turns all but unchanged; beyond it the work image stays empty.
    const auto level = [](DDImage* image, int x, int y) {
        return static_cast<int>(image->GetBits()[y * image->mWidth + x] & 0xFF);
    };
    EXPECT_GE(level(under.mImageB, 5, 5), 240);
    EXPECT_GE(level(under.mImageB, 12, 5), 240);
    EXPECT_EQ(under.mImageB->GetBits()[5 * 480 + 40] >> 24, 0u);
}

// Without the capability, an effect, the display or the screen's image: black at 160 x fade, so a
// white pixel becomes 95.
TEST_F(UnderDialog, AMissingCapabilityEffectOrDisplayDimsInBlack) {
    const std::function<void()> takeAway[] = {
        [&] { device.mFormatFlags = 0; }, [&] { device.mGray = nullptr; }, [&] { device.mBlur = nullptr; },
        [&] { app.mDDInterface = nullptr; }, [&] { app.mWidgetManager->mScreenImage = nullptr; }};
    for (size_t i = 0; i < std::size(takeAway); ++i) {
        device.mFormatFlags = 2;
        device.mGray = &gray;
        device.mBlur = &blur;
        grayDefinition.mName = "grayscale";
        blurDefinition.mName = "under dialog";
        EFFECT_GRAYSCALE = &grayDefinition;
        EFFECT_UNDER_DIALOG = &blurDefinition;
        app.mDDInterface = &display;
        app.mWidgetManager->mScreenImage = &screenImage;
        takeAway[i]();
        log.clear();
        EXPECT_NEAR(static_cast<int>(DrawOverWhite() & 0xFF), 95, 1) << i;
        EXPECT_TRUE(log.empty()) << i;
    }
}

TEST_F(UnderDialog, WithoutTheFocusItsOwnUpdateLeavesItUndrawn) {
    for (bool focus : {false, true}) {
        app.mHasFocus = focus;
        under.mDirty = false;
        under.Update();
        EXPECT_EQ(under.mDirty, focus);
    }
}

} // namespace

} // namespace Sorvan::Test
