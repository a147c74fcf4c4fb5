// The debug overlay, the frame-rate boxes, video statistics and the debug keys.
#include "tests/support/TestApp.h"

#include "framework/app/FrameRateDisplay.h"
#include "framework/core/Profiler.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/window/MessageIds.h"
#include "tests/support/FakeTicks.h"

namespace Sorvan::Test {
namespace {

class DiagnosticsTest : public AppTest {
protected:
    void Key(SorvanAppBase& app, int key, bool shift = false, bool ctrl = false, bool alt = false) {
        app.mWidgetManager->mKeyDown[VK_SHIFT] = shift;
        app.mWidgetManager->mKeyDown[VK_CONTROL] = ctrl;
        app.mWidgetManager->mKeyDown[VK_MENU] = alt;
        EXPECT_TRUE(app.DebugKeyDown(key)) << key;
    }
    FakeTicks ticks;
};

TEST_F(DiagnosticsTest, F1CyclesTheOverlayOnceLoadingIsDone) {
    auto app = MakeApp();
    EXPECT_TRUE(app->DebugKeyDown(VK_F1)); // consumed, but loading is not done
    EXPECT_EQ(app->mDebugOverlayMode, 0);
    app->mLoaded = true;
    for (int expected : {1, 2, 0}) {
        EXPECT_TRUE(app->DebugKeyDown(VK_F1));
        EXPECT_EQ(app->mDebugOverlayMode, expected);
    }
    // The other keys only with the debug keys enabled; unknown keys are never consumed.
    EXPECT_FALSE(app->DebugKeyDown(VK_F3));
    app->mDebugKeysEnabled = true;
    EXPECT_FALSE(app->DebugKeyDown('A'));
    EXPECT_TRUE(app->DebugKeyDown(VK_F9));
    EXPECT_TRUE(app->DebugKeyDown(VK_F10));
    EXPECT_TRUE(app->DebugKeyDown(VK_F11));
}

TEST_F(DiagnosticsTest, TheFormsOfF3) {
    auto app = MakeApp();
    app->mDebugKeysEnabled = true;
    app->mUpdateSamples = 9;
    app->mVirtualFPS = 12;
    Key(*app, VK_F3, true); // Shift: next mode, and shown
    EXPECT_EQ(app->mShowFPSMode, 1);
    EXPECT_TRUE(app->mShowFPS);
    EXPECT_EQ(app->mUpdateSamples, 0); // the statistics restarted
    EXPECT_EQ(app->mVirtualFPS, 0);
    Key(*app, VK_F3, true);
    Key(*app, VK_F3, true);
    EXPECT_EQ(app->mShowFPSMode, 0);
    Key(*app, VK_F3); // plain: toggles the box
    EXPECT_FALSE(app->mShowFPS);
    Key(*app, VK_F3);
    EXPECT_TRUE(app->mShowFPS);
    EXPECT_EQ(log.Count("MarkAllDirty"), 5);
    // Ctrl+F3 measures the overdraw instead: nothing drawn here.
    Key(*app, VK_F3, false, true);
    ASSERT_FALSE(boxes.captions.empty());
    EXPECT_EQ(boxes.captions.back(), "Overdraw");
    EXPECT_EQ(boxes.texts.back(), "Frame overdraw: 0.00x\r\n");
    EXPECT_TRUE(app->mShowFPS);
}

TEST_F(DiagnosticsTest, VirtualFrameRateSamplesAndCap) {
    auto app = MakeApp();
    FrameRateDisplay& fps = app->GetFrameRateDisplay();
    fps.Restart();
    // 74 updates and 4 draws: nothing computed, nothing restarted.
    app->mUpdateSamples = 74, app->mUpdateTimeSum = 74;
    app->mDrawSamples = 4, app->mDrawTimeSum = 4;
    fps.DrawFPSDisplay(false);
    EXPECT_EQ(app->mUpdateSamples, 74);
    EXPECT_EQ(app->mVirtualFPS, 0);
    // The 75th update with fewer than 5 draws: the samples restart.
    app->mUpdateSamples = 75;
    fps.DrawFPSDisplay(false);
    EXPECT_EQ(app->mUpdateSamples, 0);
    EXPECT_EQ(app->mDrawSamples, 0);
    EXPECT_EQ(app->mUpdateTimeSum, 0);
    // 0.25 ms an update and 0.25 ms a draw would be 2000 frames a second: shown as 999.9.
    app->mUpdateSamples = 50, app->mUpdateTimeSum = 12.5;
    app->mDrawSamples = 5, app->mDrawTimeSum = 1.25;
    EXPECT_TRUE(fps.DrawFPSDisplay(false));
    EXPECT_FLOAT_EQ(app->mVirtualFPS, 999.9f);
    EXPECT_EQ(app->mUpdateSamples, 0);
    // 4 ms per frame: 250.
    app->mUpdateSamples = 50, app->mUpdateTimeSum = 150;
    app->mDrawSamples = 5, app->mDrawTimeSum = 5;
    fps.DrawFPSDisplay(false);
    EXPECT_FLOAT_EQ(app->mVirtualFPS, 250.0f);
}

TEST_F(DiagnosticsTest, ActualFrameRateOncePerInterval) {
    auto app = MakeApp();
    FrameRateDisplay& fps = app->GetFrameRateDisplay();
    fps.Restart();
    EXPECT_TRUE(fps.DrawFPSDisplay(false)); // the restart's change is drawn
    for (int i = 0; i < 58; ++i) {
        ticks.AdvanceMs(16);
        EXPECT_FALSE(fps.DrawFPSDisplay(false)); // nothing changed within the second
    }
    ticks.AdvanceMs(72);
    EXPECT_TRUE(fps.DrawFPSDisplay(false)); // 60 frames in 1000 ms
    EXPECT_EQ(fps.mActualFPS, 60);
    EXPECT_NEAR(fps.mMeanFrameTime, 1000.0 / 60, 1e-9);
    EXPECT_EQ(fps.mFrameCount, 0);
    MemoryImage* box = fps.BoxImage();
    EXPECT_EQ(box->mWidth, FrameRateDisplay::kBoxWidth);
    EXPECT_EQ(box->mHeight, fps.BoxHeight());
    // White text on a clear box: some pixels lit, none outside the text colour.
    int lit = 0;
    const uint32_t* bits = box->GetBits();
    for (size_t i = 0; i < box->PixelCount(); ++i) {
        if ((bits[i] >> 24) == 0) continue;
        ++lit;
        EXPECT_GE(bits[i] & 0xFF, 0xF0u) << i;
    }
    EXPECT_GT(lit, 50);
}

TEST_F(DiagnosticsTest, TheFrameTimeGraph) {
    EXPECT_EQ(FrameRateDisplay::FrameTimeColor(150), HSLToRGB(255, 1, 128));
    EXPECT_EQ(FrameRateDisplay::FrameTimeColor(0), HSLToRGB(255, 100, 128));
    EXPECT_EQ(FrameRateDisplay::FrameTimeColor(42.7), HSLToRGB(255, 58, 128));
    auto app = MakeApp();
    FrameRateDisplay& fps = app->GetFrameRateDisplay();
    for (int i = 0; i < 1000; ++i) {
        fps.StartFrameTimeColumn();
        fps.mMeanFrameTime = i;
        fps.AddFrameTimeSample(0xFF000000u | static_cast<uint32_t>(i));
    }
    EXPECT_EQ(fps.mFrameTimeColumns.size(), 1000u);
    fps.StartFrameTimeColumn(); // the 1001st drops the oldest
    EXPECT_EQ(fps.mFrameTimeColumns.size(), 1000u);
    EXPECT_EQ(fps.mFrameTimeColumns.front().front().mColor, 0xFF000001u);
    EXPECT_TRUE(fps.mFrameTimeColumns.back().empty());

    // Graph mode: a column every frame with the mean frame time, measured every 100 ms; a 10 ms frame is
    // a bar 20 pixels high.
    fps.mFrameTimeColumns.clear();
    fps.mMeanFrameTime = 0;
    fps.Restart();
    for (int i = 0; i < 10; ++i) {
        ticks.AdvanceMs(10);
        EXPECT_TRUE(fps.DrawFPSDisplay(true));
    }
    ASSERT_EQ(fps.mFrameTimeColumns.size(), 10u);
    EXPECT_EQ(fps.mActualFPS, 100);
    const FrameTimeSample& s = fps.mFrameTimeColumns.back().front();
    EXPECT_DOUBLE_EQ(s.mFrameTime, 10);
    uint32_t* graph = fps.GraphImage()->GetBits();
    const int w = FrameRateDisplay::kGraphWidth;
    EXPECT_EQ(graph[199 * w + 9], s.mColor);
    EXPECT_EQ(graph[180 * w + 9], s.mColor);
    EXPECT_EQ(graph[179 * w + 9], 0u);
    EXPECT_EQ(graph[199 * w + 8], 0u); // the earlier frames' mean was still 0
    EXPECT_EQ(graph[199 * w + 10], 0u);
}

TEST_F(DiagnosticsTest, WithoutADeviceTheOverlayShowsTheNoTexts) {
    auto app = MakeApp();
    app->mProductVersion = "1.2.3";
    app->mUpdateCount = 77;
    std::vector<DebugOverlayLine> lines = app->DebugOverlayLines();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0].mText.rfind("Game Version: 1.2.3, Current Time: ", 0), 0u);
    EXPECT_NE(lines[0].mText.find(", UpdateCount: 77"), std::string::npos);
    EXPECT_EQ(lines[1].mText, "Windowed SW");
    EXPECT_EQ(lines[1].mColor.mBlue, 0);
    EXPECT_EQ(lines[2].mText, "No Adapter Info Available");
    EXPECT_EQ(lines[3].mText, "No D3D Version Information Available");
    EXPECT_EQ(lines.back().mText, "No D3D Texture Memory Information Available");
    bool memory = false;
    for (const DebugOverlayLine& l : lines) {
        EXPECT_EQ(l.mText.find("D3D RTPool"), std::string::npos);
        EXPECT_EQ(l.mText.find("D3D Resources"), std::string::npos);
        if (l.mText.rfind("MemLoad ", 0) == 0) memory = true;
    }
    EXPECT_TRUE(memory);
}

TEST_F(DiagnosticsTest, VideoStatsAndTheModeBoxes) {
    auto app = MakeApp();
    app->mDebugKeysEnabled = true;
    MemoryImage palettised, plain;
    std::vector<uint32_t> px(100, 0xFF102030);
    px[5] = 0xFF405060;
    palettised.SetBits(px.data(), 10, 10);
    ASSERT_TRUE(palettised.Palletize());
    std::vector<uint32_t> big(32 * 32, 0x80FFFFFF);
    plain.SetBits(big.data(), 32, 32);
    app->AddMemoryImage(&palettised);
    app->AddMemoryImage(&plain);
    Key(*app, VK_F8);
    app->RemoveMemoryImage(&palettised);
    app->RemoveMemoryImage(&plain);
    ASSERT_EQ(boxes.captions.size(), 1u);
    EXPECT_EQ(boxes.captions[0], "Video Stats");
    // 1,124 bytes of colour table and indices, 4,096 of pixels: 5 KB.
    EXPECT_EQ(boxes.texts[0],
              "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n"
              "Num Images: 2\r\nNum Sounds: 0\r\nVideo Memory: 0/0 KB\r\nImage Memory: 5 KB\r\n");
    // Without a device every switch says "OFF".
    Key(*app, VK_F8, true);
    EXPECT_EQ(boxes.captions.back(), "Mode Switch");
    EXPECT_EQ(boxes.texts.back(), "3D-Mode: OFF");
    Key(*app, VK_F8, false, true);
    EXPECT_EQ(boxes.texts.back(), "3D-Mode: OFF");
    bool wait = app->mWaitForVSync;
    Key(*app, VK_F8, false, false, true);
    EXPECT_EQ(boxes.captions.back(), "VSync Switch");
    EXPECT_EQ(boxes.texts.back(), wait ? "VSync: OFF" : "VSync: ON");
    EXPECT_EQ(app->mWaitForVSync, !wait);
}

// What the capability test found decides the words, not whether a device runs now.
TEST_F(DiagnosticsTest, VideoStatsJudgeThreeDByTheCapabilityTest) {
    auto app = MakeApp();
    app->Initialize();
    DDInterface* d = app->mDDInterface;
    ASSERT_NE(d, nullptr);
    struct Case {
        bool ran, failed, warned, device;
        const char* words;
    };
    for (Case c :
         {Case{true, false, false, false, "Recommended"}, Case{true, false, true, false, "Supported"},
          Case{true, true, false, true, "Unsupported"}, Case{false, false, false, true, "Unsupported"}}) {
        d->mTestD3D = c.ran;
        d->m3DTestFailed = c.failed;
        d->m3DTestWarned = c.warned;
        d->mHas3DDevice = c.device;
        const std::string text = app->VideoStatsText();
        EXPECT_EQ(text.substr(0, text.find("\r\n")),
                  std::string("3D-Mode is Off (3D is ") + c.words + " on this system)")
            << c.ran << c.failed << c.warned << c.device;
    }
    d->mHas3DDevice = false;
    app->Shutdown();
}

TEST_F(DiagnosticsTest, F2RunsTheProfiler) {
    auto app = MakeApp();
    app->mDebugKeysEnabled = true;
    Key(*app, VK_F2);
    EXPECT_TRUE(ProfilerIsActive());
    EXPECT_FALSE(ProfilerHasDump());
    ProfilerBegin("Work");
    ticks.AdvanceMs(2);
    ProfilerEnd();
    Key(*app, VK_F2);
    EXPECT_FALSE(ProfilerIsActive());
    ASSERT_EQ(boxes.captions.size(), 1u);
    EXPECT_EQ(boxes.captions[0], "Perf Results");
    EXPECT_NE(boxes.texts[0].find("Work (1 calls"), std::string::npos) << boxes.texts[0];
    // With Shift a dump is recorded, and stopping shows no box.
    Key(*app, VK_F2, true);
    EXPECT_TRUE(ProfilerHasDump());
    Key(*app, VK_F2);
    EXPECT_EQ(boxes.captions.size(), 1u);
}

TEST_F(DiagnosticsTest, AltKeysKeptFromTheSystem) {
    auto app = MakeApp();
    for (int c : {'\r', 'a', 'A', 'r', 'R', 's', 'S'})
        EXPECT_TRUE(app->IsAltKeyHandled(c)) << c;
    for (int c : {'b', 'x', ' ', '\0'})
        EXPECT_FALSE(app->IsAltKeyHandled(c)) << c;
}

} // namespace
} // namespace Sorvan::Test
