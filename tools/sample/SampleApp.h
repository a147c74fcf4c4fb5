#pragma once
#include "framework/app/SorvanAppBase.h"
#include "framework/app/SubsystemFactory.h"
#include "framework/display/DDInterface.h"
#include "framework/widget/WidgetManager.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/SysFont.h"

#include <memory>
#include <string>

namespace Sorvan {

// Draws a small moving scene with Graphics into the screen image in the application's frame, where a
// widget tree would draw, so that the application's diagnostics appear over it.
class SampleDisplay : public DDInterface {
public:
    explicit SampleDisplay(SorvanAppBase* app);
    bool Redraw(const WinRect* rect) override;
    void DrawScene();
    // Saves what the window shows as a BMP file.
    bool SaveScreenshot(const std::string& path);

private:
    SorvanAppBase* mSampleApp;
    std::unique_ptr<SysFont> mFont; // made at the first frame, once the screen exists
    DDImage* mSceneImage = nullptr; // the screen image the scene was last drawn into
};

class SampleWidgetManager : public WidgetManager {
public:
    explicit SampleWidgetManager(SorvanAppBase* app) : WidgetManager(app), mSampleApp(app) {}
    bool DrawScreen() override; // the scene moves every update

private:
    SorvanAppBase* mSampleApp;
};

// The sample's display and widget manager in place of the framework's.
class SampleFactory : public SubsystemFactory {
public:
    DDInterface* CreateDisplay(SorvanAppBase* app) override { return new SampleDisplay(app); }
    WidgetManager* CreateWidgetManager(SorvanAppBase* app) override { return new SampleWidgetManager(app); }
};

struct SampleOptions {
    bool selfTest = false;
    std::string
        diagnostics; // "overlay", "boxes" (the frame-rate box with its graph) or "all", from the start
    std::string readyFile, reportFile, screenshot;
};

// The sample application. With --self-test it scripts itself: waits to be
// raised by a second instance, measures its update rate, switches to full
// screen and back with Alt+Enter and closes through the close box.
class SampleApp : public SorvanAppBase {
public:
    explicit SampleApp(const SampleOptions& options);
    void UpdateOnce() override;
    void BringToFront(uint64_t wParam, int64_t lParam) override;

    void Report(const std::string& line);
    void SetupCursor();
    void MoveMouse(int x, int y);
    // A looping tune through the music interface and a tick through the sound manager each second,
    // both made here and written under the data folder.
    void StartSound();

    SampleOptions mOptions;
    int mPhase = 0;
    uint32_t mPhaseStart = 0;
    int mPhaseUpdates = 0;
    // The measured window: the time the loop owed at the last update, that update's time, and how many
    // windows were measured again because the machine withheld the process beyond the loop's catch-up.
    double mLastOwed = 0;
    uint32_t mLastUpdateTime = 0;
    int mCutWindows = 0;
    bool mRaised = false;
    bool mSoundStarted = false;
    int mTickSound = -1;
    std::unique_ptr<MemoryImage> mCursor;
    ~SampleApp() override { mCursorImages[0] = nullptr; }
};

} // namespace Sorvan
