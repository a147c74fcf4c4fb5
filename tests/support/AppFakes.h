#pragma once
#include "framework/app/SubsystemFactory.h"
#include "framework/display/DDInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/WidgetManager.h"
#include "framework/manager/ResourceManager.h"
#include "tests/support/CallLog.h"

#include <deque>
#include <functional>

namespace Sorvan::Test {

// A widget manager that records every call the application makes and keeps
// the base's state. DrawScreen answers mDrawResult, or draws the widgets when mDrawWidgets is set.
class RecordingWidgetManager : public WidgetManager {
public:
    RecordingWidgetManager(SorvanAppBase* app, CallLog& log);
    ~RecordingWidgetManager() override;

    bool UpdateFrame() override;
    bool UpdateFrameF(float fraction) override;
    bool DrawScreen() override;
    void SetMouseScaleRects(const ScaleRect& destination, const ScaleRect& source) override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button) override;
    void MouseUp(int x, int y, int button) override;
    void MouseWheel(int notches) override;
    void MouseExit() override;
    bool KeyDown(int key) override;
    bool KeyUp(int key) override;
    void KeyChar(wchar_t ch) override;
    bool KeyMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) override;
    void GotAppFocus() override;
    void LostAppFocus() override;
    void ReleaseMouseCapture() override;
    void MarkAllDirty() override;
    void SysColorChangedAll() override;

    CallLog& mLog;
    bool mDrawResult = true;
    bool mDrawWidgets = false;
};

// A display that draws nowhere, records its calls and answers Init from a script.
class FakeDisplay : public DDInterface {
public:
    FakeDisplay(SorvanAppBase* app, CallLog& log);
    ~FakeDisplay() override;

    int Init(Window* window, bool windowed) override;
    bool Redraw(const WinRect* rect) override;
    void WindowResize(int width, int height) override;

    CallLog& mLog;
    std::deque<int> mInitResults;     // taken front first; empty = RESULT_OK
    std::deque<bool> mPresentResults; // taken front first; empty = presented
};

class RecordingSoundManager : public SoundManager {
public:
    explicit RecordingSoundManager(CallLog& log) : mLog(log) {}
    ~RecordingSoundManager() override { mLog.Add("~SoundManager"); }
    void SetVolume(double volume) override;
    void StopAllSounds() override { mLog.Add("StopAllSounds"); }
    void SetCooperativeWindow(Window*, bool windowed) override {
        mLog.Add(windowed ? "SetCooperativeWindow windowed" : "SetCooperativeWindow fullscreen");
    }
    CallLog& mLog;
};

class RecordingMusic : public MusicInterface {
public:
    explicit RecordingMusic(CallLog& log) : mLog(log) {}
    ~RecordingMusic() override { mLog.Add("~MusicInterface"); }
    void SetVolume(double volume) override;
    void Update() override { mLog.Add("MusicUpdate"); }
    void StopAllMusic() override { mLog.Add("StopAllMusic"); }
    CallLog& mLog;
};

class RecordingResourceManager : public ResourceManager {
public:
    RecordingResourceManager(ResourceManagerHost* app, CallLog& log) : ResourceManager(app), mLog(log) {
        mLog.Add("ResourceManager");
    }
    ~RecordingResourceManager() override { mLog.Add("~ResourceManager"); }
    CallLog& mLog;
};

// Installs the recording fakes as the application's subsystems for its lifetime.
// Installed as the application's subsystem factory for its lifetime: every
// object the application makes is a recording fake.
class InstallAppFakes : public SubsystemFactory {
public:
    explicit InstallAppFakes(CallLog& log);
    ~InstallAppFakes() override;

    WidgetManager* CreateWidgetManager(SorvanAppBase* app) override;
    ResourceManager* CreateResourceManager(SorvanAppBase* app) override;
    DDInterface* CreateDisplay(SorvanAppBase* app) override;
    SoundManager* CreateSoundManager(Window* window, bool useFMod) override;

    CallLog& log;
    // When set, makes the display instead of a FakeDisplay.
    std::function<DDInterface*(SorvanAppBase*)> makeDisplay;

    RecordingWidgetManager* widgetManager = nullptr;
    FakeDisplay* display = nullptr;
    RecordingSoundManager* sound = nullptr;
    // Init results handed to the next display made.
    std::deque<int> displayInitResults;
};

} // namespace Sorvan::Test
