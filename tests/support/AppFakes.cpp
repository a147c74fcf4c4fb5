#include "tests/support/AppFakes.h"

#include "framework/app/SorvanAppBase.h"

#include <cstdio>

namespace Sorvan::Test {

namespace {
std::string Fmt(const char* f, int a, int b = 0, int c = 0) {
    char buf[96];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}
} // namespace

RecordingWidgetManager::RecordingWidgetManager(SorvanAppBase* app, CallLog& log)
    : WidgetManager(app), mLog(log) {
    mLog.Add("WidgetManager");
}
RecordingWidgetManager::~RecordingWidgetManager() {
    mLog.Add("~WidgetManager");
}

bool RecordingWidgetManager::UpdateFrame() {
    mLog.Add("UpdateFrame");
    return WidgetManager::UpdateFrame();
}
bool RecordingWidgetManager::UpdateFrameF(float fraction) {
    mLog.Add("UpdateFrameF " + std::to_string(fraction));
    return false;
}
bool RecordingWidgetManager::DrawScreen() {
    mLog.Add("DrawScreen");
    return mDrawWidgets ? WidgetManager::DrawScreen() : mDrawResult;
}
void RecordingWidgetManager::SetMouseScaleRects(const ScaleRect& d, const ScaleRect& s) {
    mLog.Add(Fmt("SetMouseScaleRects %d %d", d.mWidth, d.mHeight) + Fmt(" %d %d", s.mWidth, s.mHeight));
    WidgetManager::SetMouseScaleRects(d, s);
}
void RecordingWidgetManager::MouseMove(int x, int y) {
    mLog.Add(Fmt("MouseMove %d %d", x, y));
    WidgetManager::MouseMove(x, y);
}
void RecordingWidgetManager::MouseDown(int x, int y, int b) {
    mLog.Add(Fmt("MouseDown %d %d %d", x, y, b));
    WidgetManager::MouseDown(x, y, b);
}
void RecordingWidgetManager::MouseUp(int x, int y, int b) {
    mLog.Add(Fmt("MouseUp %d %d %d", x, y, b));
    WidgetManager::MouseUp(x, y, b);
}
void RecordingWidgetManager::MouseWheel(int n) {
    mLog.Add(Fmt("MouseWheel %d", n));
}
void RecordingWidgetManager::MouseExit() {
    mLog.Add("MouseExit");
}
bool RecordingWidgetManager::KeyDown(int key) {
    mLog.Add(Fmt("KeyDown %d", key));
    return WidgetManager::KeyDown(key);
}
bool RecordingWidgetManager::KeyUp(int key) {
    mLog.Add(Fmt("KeyUp %d", key));
    return WidgetManager::KeyUp(key);
}
void RecordingWidgetManager::KeyChar(wchar_t ch) {
    mLog.Add(Fmt("KeyChar %d", static_cast<int>(ch)));
}
bool RecordingWidgetManager::KeyMessage(Window*, uint32_t message, uint64_t wParam, int64_t) {
    mLog.Add(Fmt("KeyMessage 0x%04X %d", static_cast<int>(message), static_cast<int>(wParam)));
    return true;
}
void RecordingWidgetManager::GotAppFocus() {
    mLog.Add("GotAppFocus");
}
void RecordingWidgetManager::LostAppFocus() {
    mLog.Add("LostAppFocus");
    WidgetManager::LostAppFocus();
}
void RecordingWidgetManager::ReleaseMouseCapture() {
    mLog.Add("ReleaseMouseCapture");
    WidgetManager::ReleaseMouseCapture();
}
void RecordingWidgetManager::MarkAllDirty() {
    mLog.Add("MarkAllDirty");
}
void RecordingWidgetManager::SysColorChangedAll() {
    mLog.Add("SysColorChangedAll");
}

FakeDisplay::FakeDisplay(SorvanAppBase* app, CallLog& log) : DDInterface(app), mLog(log) {
    mLog.Add("Display");
}
FakeDisplay::~FakeDisplay() {
    mLog.Add("~Display");
}

int FakeDisplay::Init(Window* window, bool windowed) {
    mLog.Add(windowed ? "DisplayInit windowed" : "DisplayInit fullscreen");
    int r = DDInterface::Init(window, windowed);
    if (!mInitResults.empty()) {
        r = mInitResults.front();
        mInitResults.pop_front();
    }
    return r;
}

bool FakeDisplay::Redraw(const WinRect*) {
    bool ok = true;
    if (!mPresentResults.empty()) {
        ok = mPresentResults.front();
        mPresentResults.pop_front();
    }
    mLog.Add(ok ? "Present" : "Present failed");
    return ok;
}

void FakeDisplay::WindowResize(int width, int height) {
    mLog.Add(Fmt("WindowResize %d %d", width, height));
    DDInterface::WindowResize(width, height);
}

void RecordingSoundManager::SetVolume(double volume) {
    mLog.Add(Fmt("SfxVolume %d", static_cast<int>(volume * 100 + 0.5)));
    SoundManager::SetVolume(volume);
}

void RecordingMusic::SetVolume(double volume) {
    mLog.Add(Fmt("MusicVolume %d", static_cast<int>(volume * 100 + 0.5)));
    MusicInterface::SetVolume(volume);
}

InstallAppFakes::InstallAppFakes(CallLog& log) : log(log) {
    SetSubsystemFactory(this);
}

InstallAppFakes::~InstallAppFakes() {
    SetSubsystemFactory(nullptr);
}

WidgetManager* InstallAppFakes::CreateWidgetManager(SorvanAppBase* app) {
    widgetManager = new RecordingWidgetManager(app, log);
    return widgetManager;
}

ResourceManager* InstallAppFakes::CreateResourceManager(SorvanAppBase* app) {
    return new RecordingResourceManager(app, log);
}

DDInterface* InstallAppFakes::CreateDisplay(SorvanAppBase* app) {
    if (makeDisplay) return makeDisplay(app);
    display = new FakeDisplay(app, log);
    display->mInitResults = displayInitResults;
    return display;
}

SoundManager* InstallAppFakes::CreateSoundManager(Window*, bool) {
    sound = new RecordingSoundManager(log);
    return sound;
}

} // namespace Sorvan::Test
