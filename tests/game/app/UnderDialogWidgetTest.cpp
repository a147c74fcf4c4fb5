// The dim behind dialogs: its effect parameters and work images, the grey blur on a 3-D device with
// both effects, and the black dim wherever one of them is missing.
#include "game/app/UnderDialogWidget.h"

#include "framework/display/D3D9Interface.h"
#include "framework/display/DDInterface.h"
#include "framework/display/EffectDefinition.h"
#include "framework/display/RenderEffect.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/FakeD3D.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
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

// The application makes the dim with itself, outside the tree; its start-up makes the work pictures and
// adds it over the whole window, hidden, before any dialog asks for it.
TEST(UnderDialogWidget, MadeWithTheApplicationAndAddedHiddenWithItsPicturesAtStartUp) {
    TestGameApp app;
    UnderDialogWidget* under = app.GetUnderDialogWidget();
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->mParent, nullptr);
    EXPECT_EQ(under->mImageA, nullptr);
    DDInterface display{nullptr};
    app.mDDInterface = &display;
    app.mArtRes = 768;
    app.mWidth = 1024;
    app.mHeight = 768;
    app.AddUnderDialogWidget();
    EXPECT_EQ(under->mParent, app.mWidgetManager);
    EXPECT_FALSE(under->mVisible);
    EXPECT_EQ(under->GetRect(), Rect(0, 0, 1024, 768));
    for (DDImage* image : {under->mImageA, under->mImageB}) {
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Point(image->mWidth, image->mHeight), Point(307, 192));
        EXPECT_TRUE(image->mFlags & 0x10) << "a render target";
    }
    app.mWidgetManager->RemoveWidget(under);
    app.mDDInterface = nullptr;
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

// Without the capability, an effect, an effect's technique, the display or the screen's image: black at
// 160 x fade, so a white pixel becomes 95.
TEST_F(UnderDialog, AMissingCapabilityEffectOrDisplayDimsInBlack) {
    const std::function<void()> takeAway[] = {[&] { device.mFormatFlags = 0; },
                                              [&] { device.mGray = nullptr; },
                                              [&] { device.mBlur = nullptr; },
                                              [&] { app.mDDInterface = nullptr; },
                                              [&] { app.mWidgetManager->mScreenImage = nullptr; },
                                              [&] { gray.mTechnique.clear(); },
                                              [&] { blur.mTechnique.clear(); }};
    for (size_t i = 0; i < std::size(takeAway); ++i) {
        device.mFormatFlags = 2;
        device.mGray = &gray;
        device.mBlur = &blur;
        gray.mTechnique = blur.mTechnique = "Default";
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

// An effect of one technique whose passes each mark themselves in the device's texture factor (tag +
// pass) and take "Params" in pixel shader constant register 2.
void MakeEffect(RenderEffectDefinition& d, const std::string& name, int passes, uint32_t tag) {
    d.mName = name;
    TechniqueDefinition& technique = d.mTechniques.emplace_back();
    technique.mName = "Default";
    const std::string text = "void main() {}";
    std::vector<uint8_t> shader(4 + text.size() + 1, 0);
    std::memcpy(shader.data(), &D3DShaderTextTag, 4);
    std::memcpy(shader.data() + 4, text.data(), text.size());
    shader.resize((shader.size() + 3) & ~size_t{3}, 0);
    for (int i = 0; i < passes; ++i) {
        PassDefinition& pass = technique.mPasses.emplace_back();
        pass.mName = "P" + std::to_string(i);
        pass.mStates.push_back(
            {StateAssignment::RENDER, D3DRS_TEXTUREFACTOR, 0, tag + static_cast<uint32_t>(i)});
        pass.mPixelShader.mBytecode = shader;
        pass.mPixelShader.mConstants = {{ShaderConstant::FLOAT4, "Params", "", 0, 2, 1}};
    }
}

// The Direct3D 9 device, keeping the vertices of its last screen-vertex draw.
class CapturingDevice9 : public D3D9Interface {
public:
    void DrawPrimitiveInternal(uint32_t type, uint32_t count, const void* vertices, int stride,
                               uint32_t fvf) override {
        if (stride == sizeof(ScreenVertex) && type == 4) {
            const auto* v = static_cast<const ScreenVertex*>(vertices);
            last.assign(v, v + 3 * count);
        }
        D3D9Interface::DrawPrimitiveInternal(type, count, vertices, stride, fvf);
    }
    std::vector<ScreenVertex> last;
};

// The name a "CreateTexture ... -> texN" line gave.
std::string Created(const std::string& line) {
    return line.substr(line.rfind(' ') + 1);
}

std::vector<float> Floats(const std::string& text) {
    std::vector<float> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        out.push_back(std::stof(part));
    return out;
}

// On the Direct3D 9 device over the recording fake, with the device's own render effects: the grey effect
// runs its two passes into work image A with (0.75 x fade, cos, sin, cos), each drawing the quarter copy
// and the edge columns; the blur effect runs A to B, B to A, A to B with the drift vectors; B comes back
// over the screen at alpha fade x 255. The work images are render targets of the art's size.
TEST(UnderDialogWidget, ThePassesRunOnTheDevicesOwnEffects) {
    ResetD3DProcessValues();
    CallLog log;
    FakeD3D fake(log);
    fake.InstallModules();
    {
        TestGameApp app;
        app.mArtRes = 600;
        app.mWidth = 800;
        app.mHeight = 600;
        app.mUnderDialogFade = 0.5f;
        DDInterface display(&app);
        display.mWidth = 800;
        display.mHeight = 600;
        display.mDesktopWidth = 1024;
        display.mDesktopHeight = 768;
        auto* device = new CapturingDevice9();
        int code = -1;
        bool recommended = false;
        ASSERT_TRUE(device->Init(&display, &code, false, &recommended));
        display.mD3DInterface = device; // owned by the display from here
        display.m3DRenderDevice = device;
        display.mHas3DDevice = true;
        app.mDDInterface = &display;

        RenderEffectDefinition grayDefinition, blurDefinition;
        MakeEffect(grayDefinition, "effects\\grayscale.fx", 2, 0xA0);
        MakeEffect(blurDefinition, "effects\\under_dialog.fx", 1, 0xB0);
        RenderEffectDefinition* saved[2] = {EFFECT_GRAYSCALE, EFFECT_UNDER_DIALOG};
        EFFECT_GRAYSCALE = &grayDefinition;
        EFFECT_UNDER_DIALOG = &blurDefinition;

        auto screen = std::unique_ptr<DDImage>(DDImage::DDImageForDisplay(&display));
        screen->Create(800, 600);
        app.mWidgetManager->mScreenImage = screen.get();
        UnderDialogWidget under;
        app.mWidgetManager->AddWidget(&under);
        under.mUpdateCnt = 1000; // the drift terms are not zero
        auto target = std::unique_ptr<DDImage>(DDImage::DDImageForDisplay(&display));
        target->mFlags |= 0x10;
        target->Create(800, 600);
        log.Clear();
        {
            Graphics g(target.get());
            ASSERT_NE(g.Get3D(), nullptr);
            under.Draw(&g);
            device->FlushBatch();
        }

        ASSERT_NE(under.mImageA, nullptr);
        ASSERT_NE(under.mImageB, nullptr);
        EXPECT_EQ(Point(under.mImageA->mWidth, under.mImageA->mHeight), Point(240, 150));
        EXPECT_EQ(Point(under.mImageB->mWidth, under.mImageB->mHeight), Point(240, 150));
        const std::vector<std::string> made = log.With("CreateTexture 240x150 l1 u1 "); // render targets
        ASSERT_EQ(made.size(), 2u);
        const std::string a = Created(made[0]), b = Created(made[1]);
        const std::vector<std::string> screens = log.With("CreateTexture 800x600 l1 u0 f21 p1 ");
        ASSERT_EQ(screens.size(), 1u);
        const std::string copy = Created(screens[0]);

        // What the device was asked, the restores after each pass and the back buffer left out.
        std::vector<std::string> trace;
        std::vector<std::vector<float>> params;
        const std::map<std::string, std::string> names{{a, "A"}, {b, "B"}, {copy, "screen"}};
        const auto named = [&](const std::string& texture) {
            const std::string tex = texture.substr(0, texture.find('.'));
            return names.count(tex) ? names.at(tex) : "other";
        };
        for (const std::string& line : log.Entries()) {
            const std::string value = line.substr(line.rfind(' ', line.size() - 1) + 1);
            if (line.rfind("SetRenderTarget 0 ", 0) == 0 && line != "SetRenderTarget 0 tex1.0")
                trace.push_back("target " + named(line.substr(18)));
            else if (line.rfind("SetTexture 0 tex", 0) == 0)
                trace.push_back("texture " + named(line.substr(13)));
            else if (line.rfind("SetRenderState 60 ", 0) == 0 && line != "SetRenderState 60 4294967295")
                trace.push_back("pass " + line.substr(18));
            else if (line.rfind("DrawPrimitive 4 ", 0) == 0)
                trace.push_back("draw " + value);
            else if (line.rfind("SetPixelShaderConstantF 2 ", 0) == 0 &&
                     line.find(" 0,0,0,0 ") == std::string::npos) {
                trace.push_back("params");
                params.push_back(Floats(line.substr(26, line.rfind(' ') - 26)));
            }
        }
        const std::vector<std::string> expected{
            "target A", "texture screen", "params",    "pass 160", "draw 4",    "pass 161", "draw 4",
            "target B", "texture A",      "params",    "pass 176", "draw 2",    "target A", "texture B",
            "params",   "pass 176",       "draw 2",    "target B", "texture A", "params",   "pass 176",
            "draw 2",   "target other",   "texture B", "draw 2"};
        EXPECT_EQ(trace, expected);
        ASSERT_EQ(params.size(), 4u);
        const std::array<float, 4> sent[4] = {
            UnderDialogWidget::GrayParams(0.5f, 1000), UnderDialogWidget::BlurParams(0, 1000),
            UnderDialogWidget::BlurParams(1, 1000), UnderDialogWidget::BlurParams(2, 1000)};
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(params[i].size(), 4u) << i;
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(params[i][k], sent[i][k], 1e-5) << i << "," << k;
        }
        EXPECT_NEAR(params[0][0], 0.375f, 1e-6);
        EXPECT_NEAR(params[1][1], -0.0059 * std::sin(2.4), 1e-6);
        // The quarter of the screen in B, stretched over the whole screen at alpha 127.
        ASSERT_EQ(device->last.size(), 6u);
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f, uMax = 0, vMax = 0;
        for (const ScreenVertex& v : device->last) {
            left = std::min(left, v.x), right = std::max(right, v.x);
            top = std::min(top, v.y), bottom = std::max(bottom, v.y);
            uMax = std::max(uMax, v.u), vMax = std::max(vMax, v.v);
            EXPECT_EQ(v.diffuse, 0x7FFFFFFFu);
        }
        EXPECT_EQ(std::vector<float>({left, top, right, bottom}),
                  std::vector<float>({-0.5f, -0.5f, 799.5f, 599.5f}));
        EXPECT_NEAR(uMax, 200.0f / 240, 1e-6) << "800 / 4 of the image's 240 columns";
        EXPECT_NEAR(vMax, 1.0f, 1e-6);

        app.mWidgetManager->RemoveWidget(&under);
        app.mWidgetManager->mScreenImage = nullptr;
        EFFECT_GRAYSCALE = saved[0];
        EFFECT_UNDER_DIALOG = saved[1];
        app.mDDInterface = nullptr;
    }
    ResetD3DProcessValues();
}

// With the focus every update marks it, the plain black dim too once drawn at a fade that holds.
TEST_F(UnderDialog, WithoutTheFocusItsOwnUpdateLeavesItUndrawn) {
    app.mUnderDialogFade = 1;
    device.mFormatFlags = 0;
    for (bool focus : {false, true, true}) {
        app.mHasFocus = focus;
        under.mDirty = false;
        under.Update();
        EXPECT_EQ(under.mDirty, focus);
        DrawOverWhite();
    }
}

} // namespace

} // namespace Sorvan::Test
