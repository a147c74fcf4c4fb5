// The debug overlay (F1) over the application's real 2-D display: drawn whole over still and animated
// widgets alike, moved by a page change without leaving rows behind, and gone again after the third F1.
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/widget/Widget.h"
#include "platform/window/MessageIds.h"
#include "tests/support/FakeDisplayBackend.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Sorvan::Test {
namespace {

constexpr uint32_t kGround = 0xFF4080C0;

// A widget filled with one colour; an animated one draws again at every update.
class Fill : public Widget {
public:
    explicit Fill(bool animated) : mAnimated(animated) {}
    void Draw(Graphics* g) override {
        g->SetColor(Color::ColorARGBExact(kGround));
        g->FillRect(0, 0, mWidth, mHeight);
    }
    void Update() override {
        Widget::Update();
        if (mAnimated) MarkDirty();
    }
    bool mAnimated;
};

class DebugOverlayApp : public AppTest {
protected:
    DebugOverlayApp() {
        fakes.makeDisplay = [](SorvanAppBase* app) { return new DDInterface(app); };
        screen.backend.mClientWidth = 800;
        screen.backend.mClientHeight = 600;
    }
    // Frames as the main loop makes them: an update, then a draw and a present.
    void Frames(SorvanAppBase& app, int n) {
        for (int i = 0; i < n; ++i) {
            app.mWidgetManager->UpdateFrame();
            app.RedrawNow();
        }
    }
    uint32_t Shown(int x, int y) { return screen.backend.Shown(x, y); }

    ScopedBackend screen;
};

TEST_F(DebugOverlayApp, TheOverlayIsDrawnWholeMovesCleanlyAndGoes) {
    auto app = MakeApp();
    app->mWidth = 800;
    app->mHeight = 600;
    app->Initialize();
    ASSERT_TRUE(app->mIsWindowed);
    auto* wm = static_cast<RecordingWidgetManager*>(app->mWidgetManager);
    wm->mDrawWidgets = true;
    // The left part stands still, the right part is animated.
    Fill still(false), animated(true);
    still.Resize(0, 0, 200, app->mHeight);
    animated.Resize(200, 0, app->mWidth - 200, app->mHeight);
    wm->AddWidget(&still);
    wm->AddWidget(&animated);
    app->mLoaded = true;
    Frames(*app, 2);
    // The ground as the display shows it.
    const uint32_t ground = Shown(100, app->mHeight - 20);
    ASSERT_EQ(Shown(300, 20), ground);

    ASSERT_TRUE(app->DebugKeyDown(VK_F1)); // at the bottom
    Frames(*app, 6);
    const WinRect bottom = app->mDebugOverlayArea;
    ASSERT_GT(bottom.Width(), 300) << "the overlay reaches over both parts";
    ASSERT_EQ(bottom.bottom, app->mHeight - 5);
    // Left and right of the letters, the overlay's dark ground alone: the same over both parts, however
    // many frames were drawn.
    const int y = std::max(bottom.top, 0) + 2;
    const uint32_t overStill = Shown(bottom.left + 2, y), overAnimated = Shown(bottom.right - 3, y);
    EXPECT_NE(overStill, ground);
    EXPECT_EQ(overStill, overAnimated) << std::hex << overStill << " against " << overAnimated;

    ASSERT_TRUE(app->DebugKeyDown(VK_F1)); // at the top
    Frames(*app, 3);
    const WinRect top = app->mDebugOverlayArea;
    ASSERT_EQ(top.top, 5);
    EXPECT_EQ(Shown(top.left + 2, top.top + 2), overStill) << "the same overlay at the top";
    // Where the bottom page stood and the top one does not reach, nothing of it is left.
    ASSERT_LT(top.bottom + 20, bottom.bottom) << "rows to look at";
    for (int row = std::max(bottom.top, top.bottom); row < bottom.bottom; row += 7)
        for (int x : {bottom.left, bottom.left + 2, 150, 250, bottom.right - 1})
            ASSERT_EQ(Shown(x, row), ground) << x << "," << row;

    ASSERT_TRUE(app->DebugKeyDown(VK_F1)); // off
    Frames(*app, 1);
    EXPECT_EQ(app->mDebugOverlayMode, 0);
    for (int row = top.top; row < std::min(top.bottom, app->mHeight); row += 5)
        for (int x = top.left; x < top.right; x += 11)
            ASSERT_EQ(Shown(x, row), ground) << x << "," << row;

    wm->RemoveWidget(&still);
    wm->RemoveWidget(&animated);
    app->Shutdown();
}

} // namespace
} // namespace Sorvan::Test
