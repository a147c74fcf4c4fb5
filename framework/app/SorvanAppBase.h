#pragma once
#include "framework/anim/AnimHost.h"
#include "framework/app/ConfigScript.h"
#include "framework/core/CriticalSection.h"
#include "framework/app/DemoFile.h"
#include "framework/app/ThreeDSwitches.h"
#include "framework/core/Ratio.h"
#include "framework/display/DisplayHost.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/FontHost.h"
#include "framework/graphics/SharedImage.h"
#include "framework/resources/Buffer.h"
#include "framework/manager/ResourceManagerHost.h"
#include "framework/sound/SoundHost.h"
#include "framework/widget/ButtonListener.h"
#include "framework/widget/DialogListener.h"
#include "framework/widget/WidgetHost.h"
#include "platform/registry/RegistryStore.h"
#include "platform/window/Cursor.h"
#include "platform/window/Window.h"
#include "platform/window/WindowGeometry.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Sorvan {

class Window;
class WidgetManager;
class ResourceManager;
class DDInterface;
class D3DObjectListener;
class SoundManager;
class MusicInterface;
class Widget;
class Image;
class MemoryImage;
class DDImage;
class ImageFont;
class PIEffect;
class QivAnim;
class AppDialog;
class CrashDemoWriter;
class DemoJumpDialog;
class FrameRateDisplay;
class Font;
class D3DInterface;
class RTPool;
class D3DErrorHost;

namespace Platform {
class InstanceLock;
class NotifyListener;
} // namespace Platform

// One line of the debug overlay.
struct DebugOverlayLine {
    std::string mText;
    Color mColor;
};

struct DeferredMessage {
    Window* mWindow = nullptr;
    uint32_t mMessage = 0;
    uint64_t mWParam = 0;
    int64_t mLParam = 0;
};

// The framework's application object: one per process, reached through
// gSorvanAppBase. Owns the windows, the display, sound and music, the widget
// manager, the resource manager and the frame timing.
class SorvanAppBase : public ButtonListener,
                      public DialogListener,
                      public FontHost,
                      public WidgetHost,
                      public DisplayHost,
                      public AnimHost,
                      public SoundHost,
                      public SharedImageHost,
                      public ResourceManagerHost,
                      public WindowSystem::PollHost {
public:
    SorvanAppBase();
    ~SorvanAppBase() override;
    SorvanAppBase(const SorvanAppBase&) = delete;
    SorvanAppBase& operator=(const SorvanAppBase&) = delete;

    // --- Virtual operations, in the order of the table ---
    virtual bool ProcessFrame(bool allowSleep);
    virtual void UpdateOnce();
    virtual bool TryUpdate();
    virtual void UpdateFraction(float fraction);
    virtual void CreateAppWindow();
    virtual void RefreshCursor();
    virtual void ReinitImages();
    virtual void ReleaseImageData();
    virtual void DeleteExtraImageBuffers();
    // One operation on every registered image, under the display's lock and the set's.
    void ForEachMemoryImage(void (MemoryImage::*operation)());
    virtual void LoadingThreadCompleted() {}
    virtual MusicInterface* CreateMusicInterface(Window* window);
    virtual void InitHook() {}
    virtual void PreShutdown() {}
    virtual void AfterMainLoop() {}
    virtual void LoadingThreadProc() {}
    virtual void SaveSettings();
    virtual void LoadSettings();
    // The settings' key: the property "RegistryKey", else the one given.
    void TakeRegistryKey();
    virtual void PrepareForPopup();
    virtual void RecoverFromPopup();
    virtual int ShowMessageBoxW(const std::wstring& text, const std::wstring& caption, int type);
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, int type);
    virtual void ShowFatalErrorW(const std::wstring& text);
    void ShowFatalError(const std::string& text) override;
    // Parses "properties\resources.xml" into the resource manager; a failure shows it and ends the program.
    virtual void LoadResourceManifest();
    // The same parse without the ending: false with the manager's error text. Any thread may call it while
    // nothing else uses the manager.
    bool ReadResourceManifest();
    // Shows the resource manager's error; with exit set the program ends with code 1.
    virtual void ShowResourceError(bool exit);
    // Runs the resource tool when one is set, re-parses the manifest and reloads in place every changed
    // animation, effect, image, font and sound, keeping their state.
    virtual void ReloadResources();
    // Called whenever the reload's status, detail or progress changed.
    virtual void ReloadStatusChanged() {}
    virtual void LogScreenSaverError(const std::string& text);
    void DeferDelete(Widget* widget) override;
    // AnimHost: the update counter, the live-effect set under mCritSect, the cache switch.
    int GetUpdateCount() override { return mUpdateCount.load(); }
    void AddLiveEffect(PIEffect* effect) override;
    void RemoveLiveEffect(PIEffect* effect) override;
    bool RegisterEffectsWithCache() override { return mRegisterEffectsWithCache; }
    // AnimHost, for animations: the frame time, smooth updates and the live-animation set.
    int GetFrameTime() override { return mFrameTime; }
    bool UpdatesInFractions() override { return mVSyncUpdates; }
    void AddLiveAnim(QivAnim* anim) override;
    void RemoveLiveAnim(QivAnim* anim) override;
    virtual void OpenURLFailed(const std::string& url);
    virtual void OpenURLSucceeded(const std::string& url);
    virtual void HideAppWindow();
    virtual std::string GetCrashInfoText();
    // Form fields the crash report carries besides the text (the base adds none).
    virtual void AddCrashReportFields(std::map<std::string, std::string>& fields) { (void)fields; }
    virtual void Shutdown();
    virtual void ParseCommandLine();
    virtual void BringToFront(uint64_t wParam, int64_t lParam);
    virtual void HandleSecondInstance();
    virtual void Start();
    virtual void Initialize();
    virtual void PreDisplayInit() {}
    virtual void PostDisplayInit() {}
    virtual bool KeepCurrentDirectory(const std::string& programFolder) {
        (void)programFolder;
        return false;
    }
    virtual void PlaySample(int soundId, int pan);
    virtual void PlaySampleNoPan(int soundId);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume() { return mMusicVolume; }
    virtual double GetSfxVolume() { return mSfxVolume; }
    virtual bool IsMuted() { return mMuteCount > 0; }
    virtual void SetMasterVolume(double volume);
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual double GetLoadingProgress();
    virtual void SwitchScreenMode(bool windowed, bool threeD, bool force);
    virtual void SetWindowed(bool windowed);
    virtual void ReapplyScreenMode();
    virtual void ModalOpened(Widget*) {}
    virtual void ModalClosed(Widget*) {}
    virtual void AppGotFocus() {}
    virtual void AppLostFocus() {}
    // Enter and Alt+A, R, S are kept from the system.
    virtual bool IsAltKeyHandled(int ch);
    // F1, and with the debug keys enabled the others; true when the key was consumed.
    virtual bool DebugKeyDown(int key);
    virtual bool HandleDebugKey(int key);
    virtual bool InterceptKeyDown(int key, bool ctrl, bool alt) {
        (void)key, (void)ctrl, (void)alt;
        return false;
    }
    virtual void CloseRequested() {}
    virtual void Set3DAcceleration(bool enable, bool reinit);
    void D3DTestDone() override {}
    virtual std::string GetCrashDemoFile() { return std::string(); }
    virtual bool Redraw();
    // Draws and presents at once, whatever the display's refresh allows: for a caller that reads the screen
    // right after, or that wants one frame per update.
    bool RedrawNow();
    virtual void DrawDebugOverlay(const WinRect* presentRect);
    virtual void LoadPartnerProperties() {}
    virtual void MainLoop();
    bool LoopStep(bool* updated) override;
    virtual bool LoopUntilUpdate();
    virtual bool CanRestoreWindow() { return !mIsDisabled; }
    // A window message before the window procedure handles it; true (with *result the answer) when taken.
    virtual bool HandleCopyData(Window* window, uint32_t message, uint64_t wParam, int64_t lParam,
                                int64_t* result) {
        (void)window, (void)message, (void)wParam, (void)lParam, (void)result;
        return false;
    }
    void DialogButtonPress(int dialogId, int buttonId) override;
    void DialogButtonDepress(int dialogId, int buttonId) override;

    // --- Dialogs by id, web addresses, product version, application services ---
    virtual AppDialog* CreateDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                    const std::wstring& footer, int buttonMode);
    virtual AppDialog* ShowDialog(int id, bool modal, const std::wstring& header, const std::wstring& lines,
                                  const std::wstring& footer, int buttonMode);
    virtual AppDialog* GetDialog(int id);
    virtual void AddDialogObject(AppDialog* dialog);
    virtual void AddDialog(int id, AppDialog* dialog);
    virtual bool KillDialogObject(AppDialog* dialog);
    bool KillDialog(int id) override;
    virtual bool KillDialogEx(int id, bool removeWidget, bool deleteDialog);
    virtual int GetDialogCount();
    virtual bool OpenURL(const std::string& url, bool shutdownAfter);
    virtual std::string GetProductVersion(const std::string& path);
    void DeleteAllDialogs();
    void SetCursorImage(int kind, Image* image);
    void EnableCustomCursors(bool enabled);
    void CopyToClipboard(const std::string& text) override;
    std::string GetClipboardText() override;
    std::map<int, AppDialog*> mDialogMap;
    std::list<AppDialog*> mDialogList;

    // --- Non-virtual operations ---
    void ExitProgram(int code);
    void TakeDataFolderLock();
    // Another copy holds the data folder's lock, and the first copy cannot be brought forward (its runtime
    // folder is not this one's): a fatal-error box that says so, then the program ends with 1.
    void HandleDataFolderInUse();
    // No lock of any kind can be taken on a data folder this copy may write to: a fatal-error box naming
    // the folder and `reasons`, then the program ends with 1.
    void HandleDataFolderUnlockable(const std::string& folder, const std::string& reasons);
    // Parses the command line where it was not yet, for a copy that ends before it would: its requests
    // that need no window ("-version") are answered, a switch not known is told.
    void AnswerCommandLine();
    void RestoreDisplayMode();
    int InitDisplay();
    void ResetUpdateTimer();
    void AccumulateElapsed();
    // The shortest time between two presents, in ms: one refresh of the display, 10 ms where its rate is
    // unknown.
    double PresentPeriod() const;
    // Whether a present at `now` keeps within one a refresh; TakePresentSlot books the next one.
    bool PresentSlotOpen(uint32_t now) const;
    void TakePresentSlot(uint32_t now);
    void ProcessDeferredDeletes();
    // After the display started again: images rebuilt, the widgets draw into the new screen image.
    void AdoptNewScreen();
    // After a failed present: starts the display again (without 3-D when that is what failed).
    void RecoverDisplay();
    // --- Diagnostics (SorvanAppBaseDebug.cpp, SorvanAppBaseImageDump.cpp) ---
    void ShowVideoStats();
    std::string VideoStatsText();
    // Ctrl+F3: how many times each pixel of a frame is drawn, on average.
    double MeasureOverdraw();
    std::vector<DebugOverlayLine> DebugOverlayLines();
    // The frame-rate, mouse-position and demo-time boxes over the finished frame.
    void DrawStatisticsDisplays();
    FrameRateDisplay& GetFrameRateDisplay();
    Font* GetDebugFont();
    // The display's 3-D device while it presents, else null.
    D3DInterface* RunningDevice();
    // "DX9", "DX8", "DX7" or "OFF".
    std::string ThreeDModeName();
    // Every image in memory as an HTML page with copies and thumbnails, in "_dump" of the data folder.
    void DumpImages();
    // Playback's dialogs (DemoJumpDialogs.cpp): the markers ahead, and a time to jump to. Each runs a
    // nested loop that takes live input; 0 when it closed.
    int ShowMarkerListDialog();
    int ShowJumpToTimeDialog();
    int RunDemoJumpDialog(int kind);
    // Hands the crash handler what a crash report needs of the application; at most once a second
    // unless forced (SorvanAppBaseCrash.cpp).
    void UpdateCrashInfo(bool force);
    // Deletes every widget still waiting, whatever loop deferred it (the application's end).
    void DeleteAllDeferred();
    bool ProcessDeferredMessage();
    void SetFocusState();
    void ClearKeyStates();
    void StartLoadingThread();
    void WaitForLoadingThread();
    void StartCursorThread();
    void CursorThreadProc();
    void ScreenSaverIdleCheck(uint32_t now);
    void SweepSharedImages() { mSharedImageStore.SweepSharedImages(); }
    // A display image decoded from the file, or taken ready from the resource cache; null when the file
    // cannot be decoded. Not plain: no triangle representation.
    DDImage* GetImage(const std::string& file, bool commitBits = true, bool plain = false) override;
    // ResourceManagerHost: the store, the display mode, the font services and the sound manager.
    SharedImageStore& GetSharedImageStore() override { return mSharedImageStore; }
    bool Is3DAccelerated() override;
    // The display's 3-D test ran and did not fail / ran with neither failure nor warning.
    virtual bool Is3DAccelerationSupported();
    virtual bool Is3DAccelerationRecommended();
    // Whether a 3-D device may start on the main window: the display's choice (a stored "Is3D", the
    // environment's SORVAN_3D=on) or a capability test that may switch 3-D on; never with SORVAN_3D=off.
    // The main window is made for OpenGL only then, since that loads the GL driver.
    virtual bool WillStart3D() const;
    // The render-target pool, made empty on first use and deleted with the application.
    RTPool* GetRTPool() override;
    FontHost* GetFontHost() override { return this; }
    SoundManager* GetResourceSoundManager() override { return mSoundManager; }
    // "name|id" shared images: the image of the resource manager's record of that id.
    bool ResolveSharedImage(const std::string& id, SharedImageRef* out) override;
    // How the shared-image store fills a new entry ("!" variants: an empty display image).
    MemoryImage* LoadSharedImage(const std::string& name, const std::string& variant,
                                 bool commitBits) override;
    // Font services: shared images from the application's store, its cache flags, its file access.
    SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                  bool commitBits) override {
        return mSharedImageStore.GetSharedImage(name, variant, isNew, commitBits);
    }
    bool GetWriteToImageCache() override { return mWriteToImageCache; }
    void SetWriteToImageCache(bool on) override { mWriteToImageCache = on; }
    bool GetWriteFontCache() override { return mWriteFontCacheDir; }
    bool ReadBufferFromFile(const std::string& path, std::vector<uint8_t>* out, bool liveOnly) override;
    bool WriteBytesToFile(const std::string& path, const void* data, size_t size) override;
    SharedImageStore mSharedImageStore;
    void SetCursorKind(int kind) override;
    bool WindowHasFocus() override { return mHasFocus; }
    DialogListener* GetDialogListener() override { return this; }
    // What the display reads of the application (SorvanAppBaseWindow.cpp).
    DisplaySettings GetDisplaySettings() override;
    bool IsMouseIn() override { return mMouseIn; }
    void SetVSyncBroken() override { mVSyncBroken = true; }
    void SetCustomCursorDirty() override { mCustomCursorDirty = true; }
    D3DObjectListener* GetD3DObjectListener() override { return mD3DObjectListener; }
    CriticalSection* GetImageLoadLock() override { return &mImageLoadCrit; }
    CriticalSection* GetResourceManagerLock() override;
    void AddMemoryImage(MemoryImage* image) override;
    void RemoveMemoryImage(MemoryImage* image) override;
    // What a 3-D device asks while it starts (SorvanAppBaseDevice.cpp).
    bool HasConfigScript() override { return mCfgMachine != nullptr; }
    void SetIntegerProperty(const std::string& name, int value) override { SetInteger(name, value); }
    void SetDoubleProperty(const std::string& name, double value) override { SetDouble(name, value); }
    void SetStringProperty(const std::string& name, const std::wstring& value) override {
        SetString(name, value);
    }
    void SetBooleanProperty(const std::string& name, bool value) override { SetBoolean(name, value); }
    bool CallScriptBool(const std::string& name, bool* value) override;
    void CallScriptFunction(const std::string& name) override;
    bool IsVSyncOff() override { return !mWaitForVSync; }
    bool IsMinimized() override { return mMinimized; }
    int GetDesktopBitsPerPixel() override;
    // The 3-D capability test's questions.
    std::string GetRegistryKeyName() override { return mRegKey; }
    bool IsPlayingDemo() override { return mPlayingDemo; }
    bool Is3DChosenAgainstAdvice() override { return mUserChanged3DSetting; }
    // A failed device call, kept under "Test3D\RuntimeError".
    void WriteRuntimeError(const std::string& text);
    void ToggleSound();
    // Screensaver mode: input closes the program. True when it handled the message (result in `result`).
    bool ScreenSaverFilter(int64_t lParam, uint32_t message, Window* window, uint64_t wParam,
                           int64_t& result);

    // --- Settings store and recorded file access (SorvanAppBaseSettings.cpp) ---
    bool RegistryWrite(const std::string& name, uint32_t type, const uint8_t* data, uint32_t count);
    bool RegistryWriteString(const std::string& name, const std::string& value);
    bool RegistryWriteWString(const std::string& name, const std::wstring& value);
    bool RegistryWriteInteger(const std::string& name, int value);
    bool RegistryWriteBoolean(const std::string& name, bool value);
    bool RegistryWriteData(const std::string& name, const uint8_t* data, uint32_t count);
    // count: in, the capacity of data; out, the bytes of the value.
    bool RegistryRead(Sorvan::Platform::RegHive root, const std::string& name, uint32_t* type, uint8_t* data,
                      uint32_t* count);
    bool RegistryReadValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* count);
    bool RegistryReadString(const std::string& name, std::string* value);
    bool RegistryReadWString(const std::string& name, std::wstring* value);
    bool RegistryReadInteger(const std::string& name, int* value);
    // The same for a setting whose range the caller knows: the store is a file anyone may edit, so a value
    // outside low..high is brought to the nearer end, with a log line.
    bool RegistryReadIntegerIn(const std::string& name, int low, int high, int* value);
    bool RegistryReadBoolean(const std::string& name, bool* value) override;
    bool RegistryEraseValue(const std::wstring& name);
    // Tells the player, in a message box, what the user settings file has not told yet: that it could
    // not be read or was damaged at start, or the first of a run of failed saves. Only on the main
    // thread; elsewhere the news waits for the next call there.
    void TellSettingsProblems();
    // A text setting read and written as it is, never recorded into or played from a demo.
    bool ReadLiveSetting(const std::string& name, std::string* value);
    bool WriteLiveSetting(const std::string& name, const std::string& value);
    bool WriteBytesToFile(const std::string& path, const void* data, int count);
    bool WriteBufferToFile(const std::string& path, const Buffer* buffer);
    bool ReadBufferFromFile(const std::string& path, Buffer* buffer, bool liveOnly = false) override;
    // The same for a file that is never longer than maxBytes: a longer one fails (recorded as a failed
    // read) before anything is read.
    bool ReadBufferFromFileUpTo(const std::string& path, Buffer* buffer, int64_t maxBytes);
    bool FileExists(const std::string& path);

    // --- Property maps (SorvanAppBaseProperties.cpp) ---
    std::wstring GetString(const std::string& name, const std::wstring& defaultValue) override;
    bool GetBoolean(const std::string& name, bool defaultValue);
    int GetInteger(const std::string& name);
    double GetDouble(const std::string& name, double defaultValue);
    void SetString(const std::string& name, const std::wstring& value);
    void SetBoolean(const std::string& name, bool value);
    void SetInteger(const std::string& name, int value);
    void SetDouble(const std::string& name, double value);
    bool LoadProperties(const std::string& fileName, bool checkSignature);
    // True when the file's companion signature matches; the base accepts none.
    virtual bool VerifyDataFileSignature(const Buffer& data, const std::string& fileName) {
        (void)data, (void)fileName;
        return false;
    }

    // --- Command line (CommandLine.cpp) ---
    void ParseCommandLineText(const std::string& text);
    virtual void HandleSwitch(const std::string& name, const std::string& value);

    // --- Demo files, recording and playback (SorvanAppBaseDemo.cpp) ---
    bool ReadDemoFile(std::string& errorText);
    void WriteDemoFile();
    // The demo file's bytes before its length field: magic, version, seed, product version, markers.
    std::vector<uint8_t> DemoFileHeader() const;
    void DemoWriteDelta();
    bool DemoReadHeader();
    void ProcessDemo();
    void DemoSyncBuffer(Buffer* buffer);
    void DemoSyncString(std::string* text) override;
    void DemoSyncBool(bool* value) override;
    // Playback: reads the display-mode record that follows the display's creation.
    void ReadDemoDisplayMode();
    // Seeds the generators and, when playing, reads the demo file (a bad file ends the program).
    void StartDemo();
    // Makes the display, settles its 3-D choice (a stored "Is3D", the environment's switches) and starts
    // the capability test, whose answer CreateAppWindow takes before it makes the window. CreateAppWindow
    // calls it when no display exists; an override may call it first and do other work while the test
    // runs.
    void PrepareDisplay();

    // The window procedure of both windows.
    static int64_t WndProc(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);

    // --- Data ---
    uint32_t mRandSeed = 0;
    std::string mCompanyName;
    std::string mFullCompanyName;
    std::string mProdName = "Product";
    std::wstring mTitle = L"SorvanApp";
    std::string mRegKey;
    std::string mProgramFolder;
    int mNoCatchupTime = 0;
    int mMaxAccumulatedTime = 200;
    bool mResetTimerAfterCaptionDrag = true;
    int mPreferredX = -1, mPreferredY = -1, mPreferredWidth = -1, mPreferredHeight = -1;
    int mWidth = 640, mHeight = 480;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mSavedMusicVolume = 0, mSavedSfxVolume = 0;
    bool mNoSoundNeeded = false;
    bool mWantFMod = false;
    bool mCmdLineParsed = false;
    std::unique_ptr<Platform::InstanceLock> mMutex;
    // The data folder's own lock, and the lock file inside it, held while this copy may write there.
    static constexpr char kDataFolderLockName[] = "instance.lock";
    std::unique_ptr<Platform::InstanceLock> mDataFolderLock, mDataFolderFileLock;
    bool mOnlyAllowOneCopyToRun = true;
    uint32_t mNotifyMessage = 0;
    CriticalSection mCritSect; // resource lock
    // Held while GetImage decodes, converts and stores a file. Lock order: the resource manager's lock,
    // this one, then the display's (DDInterface::LoadingLock takes all three, in that order).
    CriticalSection mImageLoadCrit;
    uint8_t mAdd8BitMaxTable[512];
    WidgetManager* mWidgetManager = nullptr;
    std::thread::id mPrimaryThreadId;
    uint32_t mPrimaryThreadSystemId = 0; // the main thread as the system numbers it (crash reports)
    bool mWindowHidden = false;
    std::atomic<bool> mShutdown{false};
    bool mExitToTop = false; // leave loop
    bool mIsWindowed = true;
    bool mIsPhysWindowed = true;
    bool mFullScreenPageFlip = false; // display-mode change used
    bool mForceFullscreen = false;
    bool mForceWindowed = false;
    bool mInitialized = false;
    uint32_t mTimeLoaded = 0;
    Window* mHWnd = nullptr;
    Window* mInvisHWnd = nullptr;
    bool mIsScreenSaver = false;
    bool mAllowMonitorPowersave = true;
    std::list<DeferredMessage> mDeferredMessages;
    bool mNoDefer = false; // in popup
    bool mWindowedBlitPresent = true;
    bool mTabletPC = false;
    bool mNoVSyncFlip = true; // full-screen page flips do not wait for the vertical blank
    DDInterface* mDDInterface = nullptr;
    D3DObjectListener* mD3DObjectListener = nullptr; // given to every 3-D object the display makes
    MusicInterface* mMusicInterface = nullptr;
    bool mReadFromRegistry = false; // write settings at shutdown
    std::string mProductVersion;
    Image* mCursorImages[13] = {};
    CursorHandle mOverrideCursor = nullptr;
    bool mIsOpeningURL = false, mShutdownOnURLOpen = false;
    std::string mOpeningURL;
    uint32_t mOpeningURLTime = 0, mLastTimerTime = 0, mTimerRunStart = 0;
    int mMuteCount = 0, mAutoMuteCount = 0;
    bool mMuteOnFastForward = false;
    bool mMuteOnLostFocus = true;
    std::set<MemoryImage*> mMemoryImageSet; // guarded by MemoryImageSetLock
    // Holds the memory-image set's guard for its scope: the display's lock, since the display walks the
    // set when it makes its surfaces again; nothing before a display exists.
    class MemoryImageSetLock {
    public:
        explicit MemoryImageSetLock(SorvanAppBase& app);
        ~MemoryImageSetLock();
        MemoryImageSetLock(const MemoryImageSetLock&) = delete;
        MemoryImageSetLock& operator=(const MemoryImageSetLock&) = delete;

    private:
        CriticalSection* mSection;
    };
    // Live fonts, particle effects and animations, kept by their own classes under mCritSect.
    std::set<ImageFont*> mImageFontSet;
    std::set<PIEffect*> mPIEffectSet;
    std::set<QivAnim*> mQivAnimSet;
    bool mSharedImagesNeedSweep = false;
    int mUpdatesSinceDraw = 0;
    int mFrameTime = 10;
    bool mIsDrawing = false;
    bool mLastDrawWasEmpty = false;
    bool mHasPendingDraw = true;
    double mPendingUpdatesAcc = 0;
    double mUpdateFTimeAcc = 0; // accumulated time
    uint32_t mLastTimeCheck = 0;
    uint32_t mLastRecoveryAttempt = 0; // the last time a failed present re-initialised the display
    uint32_t mLastUserInputTick = 0;
    int mSleepCount = 0;
    std::atomic<int> mDrawCount{0};
    // Read by time-driven curves, which the music's mixing thread steps too.
    std::atomic<int> mUpdateCount{0};
    // Loaded particle effects register with the resource-cache service while this is set.
    bool mRegisterEffectsWithCache = true;
    int mUpdateAppState = 0; // loop state
    int mUpdateAppDepth = 0;
    int mMaxNonDrawnUpdates = 10; // backlog limit
    double mUpdateMultiplier = 1.0;
    bool mPaused = false;
    int mFastForwardToUpdateNum = 0;
    bool mFastForwardToMarker = false; // fast forward
    bool mFastForwardStep = false;     // redraw now
    uint32_t mLastDrawTick = 0;
    std::atomic<uint32_t> mNextDrawTick{0};
    uint32_t mPresentSlotTick = 0;   // the earliest tick of the next present
    double mPresentSlotFraction = 0; // and the part of a millisecond after it
    bool mPresentSlotBooked = false;
    bool mForcedPresent =
        false; // this draw is not held to the refresh: forced by the backlog limit or RedrawNow
    int mStepMode = 0;
    int mCursorNum = 0;
    SoundManager* mSoundManager = nullptr;
    CursorHandle mHandCursor = nullptr, mDraggingCursor = nullptr;
    std::list<std::pair<int, Widget*>> mDeferredDeletes;
    bool mMouseIn = false;
    bool mRunning = false;
    bool mActive = true;
    bool mMinimized = false;
    bool mPhysMinimized = false;
    bool mIsDisabled = false; // window disabled
    bool mHasFocus = true;
    int mDrawTime = 0;
    int mFPSCount = 0;
    int mScreenBltTime = 0; // last present duration
    bool mAutoStartLoadingThread = true;
    std::atomic<bool> mLoadingThreadStarted{false};
    std::atomic<bool> mLoadingThreadCompleted{false};
    std::atomic<bool> mLoaded{false}; // handed over
    bool mYieldMainThread = false;    // loading yield: the main loop sleeps to give the loader time
    bool mReloadingResources = false;
    // Resource reload: the progress (0 to 1) and the texts the game's loading screen shows.
    float mReloadProgress = 0;
    std::string mReloadStatus;
    std::string mReloadDetail;
    // The resource tool a reload runs first ("ResourceToolPath" setting); empty: the reload only re-parses.
    std::string mResourceToolPath;
    std::atomic<bool> mShutdownRequested{false};
    std::atomic<bool> mCursorThreadRunning{false};
    bool mSysCursor = true; // cursor shown
    bool mCustomCursorsEnabled = false;
    bool mCustomCursorDirty = false; // force present
    bool mIsWideWindow = false;
    // Read by the pictures decoded ahead on other threads while a load switches it off.
    std::atomic<bool> mWriteToImageCache{true};
    bool mWriteFontCacheDir = true;
    // Counted by the loading thread, read by the main loop for the progress shown.
    std::atomic<int> mNumLoadingThreadTasks{0}, mCompletedLoadingThreadTasks{0};
    bool mRecordingDemo = false, mPlayingDemo = false;
    bool mClosedByUser = false;
    std::string mDemoPrefix = "sorvanapp";
    // "-recnum": where the numbered demos lie and how many are kept; the oldest beyond that is deleted when
    // the recording starts, not when the switch is read, so that a copy sent away deletes nothing.
    std::string mNumberedDemoPrefix;
    int mNumberedDemosKept = 0;
    std::string mDemoFileName = "sorvanapp.dmo";
    bool mDebugKeysEnabled = false;
    bool mEnableMaximizeButton = false;
    bool mCtrlDown = false, mAltDown = false;
    bool mAllowAltEnter = true;
    // When Alt+Enter last switched the screen mode (timeGetTime), and whether it has.
    uint32_t mAltEnterSwitchTime = 0;
    bool mAltEnterSwitched = false;
    bool mAltEnterReleased = false; // Return let go since that switch

    int mRefreshRate = 100;
    bool mVSyncUpdates = false;
    bool mVSyncBroken = false;
    int mVSyncBrokenCount = 0;
    uint32_t mVSyncBrokenTestStartTick = 0;
    int mVSyncBrokenTestUpdates = 0;
    bool mWaitForVSync = false; // soft vsync wait
    bool mSoftVSyncWait = true; // soft wait needed
    bool mUserChanged3DSetting = false;
    bool mAllowResize = false;     // resizable window
    bool mBigWindowAllowed = true; // the display permits big-window mode
    bool mCenterScreenImage = true;
    WinRect mScreenBounds; // screen image rectangle
    bool mEnforceAspectRatio = false;
    Ratio mWindowAspect{4, 3};
    Ratio mDisplayAspect{4, 3};
    Ratio mWideAspect{16, 10};
    int mScreenWidth = 0, mScreenHeight = 0;
    bool mSizingCornerActive = false;
    ResourceManager* mResourceManager = nullptr;
    ConfigScriptCompiler* mCfgCompiler = nullptr;
    ConfigScript* mCfgMachine = nullptr;
    bool mWheelScrollsDebug = false;
    int mDebugScroll = 0;

    // Diagnostics.
    int mDebugOverlayMode = 0; // 0 off, 1 at the bottom, 2 at the top
    WinRect mDebugOverlayArea; // where the overlay stands on the screen image; empty where it stands nowhere
    bool mShowFPS = false;
    int mShowFPSMode = 0; // 0 figures, 1 with the frame-time graph, 2 the mouse position
    double mUpdateTimeSum = 0, mDrawTimeSum = 0;
    int mUpdateSamples = 0, mDrawSamples = 0;
    float mVirtualFPS = 0;
    int mPresentCount = 0;
    std::unique_ptr<FrameRateDisplay> mFrameRateDisplay;
    std::unique_ptr<Font> mDebugFont;
    DemoJumpDialog* mDemoJumpDialog = nullptr; // the playback dialog that takes input, while one is up
    int mPendingDemoDialog = 0;                // 'L' or 'J': opened by the loop once the message is handled

    // Property maps.
    std::map<std::string, std::wstring> mStringProperties;
    std::map<std::string, bool> mBoolProperties;
    std::map<std::string, int> mIntProperties;
    std::map<std::string, double> mDoubleProperties;
    std::map<std::string, std::vector<std::wstring>> mStringVectorProperties;
    std::map<int, std::wstring> mNumberedStrings;

    // Settings and command line.
    bool mLastShutdownWasGraceful = true; // "InProgress" was 0 at start-up
    std::string mChangeDir;
    bool mNoD3D9 = false;
    // The 3-D capability test is asked for: with mAuto3D its result may switch 3-D on; a stored "Is3D"
    // turns mAuto3D into mTest3D.
    bool mAuto3D = false;
    bool mTest3D = false;
    // 3-D switches of the environment, read when the application is made.
    ThreeDSwitches m3DSwitches;
    // Hands the devices' failed calls to WriteRuntimeError while the application lives.
    D3DErrorHost* mD3DErrorHost = nullptr; // owned
    void InstallD3DErrorHost();
    void RemoveD3DErrorHost();
    RTPool* mRTPool = nullptr; // owned
    bool mRTPoolGone = false;  // deleted at shutdown, before the display: none is made again

    // Demo stream state.
    Buffer mDemoBuffer;
    bool mDemoNeedHeader = true;
    bool mDemoIsShortForm = false;
    int mDemoRecordType = 0;
    using DemoMarker = DemoFileMarker;
    std::list<DemoMarker> mDemoMarkerList;
    // Set when playback met a record its run did not expect; the stream is then left alone.
    bool mDemoBroken = false;
    std::string mDemoError;

    // Demo state the window procedure reads (filled by demo playback).
    int mDemoLastUpdateNum = 0;
    int mDemoMouseX = 0, mDemoMouseY = 0;
    bool mDemoLoadingComplete = false; // the demo has reached its loading-finished record
    // While a demo records or plays: the loading counts the screens see, taken once per update before
    // the hand-over, so that a loading screen runs the same in both.
    int mDemoLoadingDone = 0, mDemoLoadingTotal = 0;
    int mDemoLoadingNotedUpdate = -1; // recording: the update whose loop step last noted the counts
    int mDemoNextRecordUpdate = -1;   // update at which the demo must deliver its next records
    std::string mAppDataFolder;

    // The crash report's texts and address; empty texts leave the report process its own.
    std::string mCrashWindowText, mCrashPromptText, mCrashFailedText;
    std::string mCrashReportURL;
    std::unique_ptr<CrashDemoWriter> mCrashDemoWriter;
    uint32_t mLastCrashInfoTick = 0;

protected:
    // Demo playback feeds the input that is due.
    virtual void DemoFeedInput();
    // Writes a handled message into a recorded demo.
    virtual void DemoRecordMessage(const DeferredMessage& m);
    virtual void DemoRecordLoadingFinished();
    // Recording: the loading thread's counts, when they changed since they were last noted; once per
    // update, since playback takes all of an update's records at its first loop step.
    void DemoRecordLoadingProgress();
    virtual void DemoRecordDisplayMode();
    virtual void DemoRecordMouseIn(bool inside);
    // Ends playback of a stream that no longer matches the run.
    void DemoPlaybackFailed(const std::string& why);
    // Playback: reads the header of an environment record of `type` due now; false (and
    // playback ended) when the stream holds anything else.
    bool DemoTakeRecord(int type);

private:
    static void ResetScreenSaverFilter();
    // The process's screensaver idle state, afresh for a new application object.
    static void ResetScreenSaverIdle();
    void FillAddTable();
    void HandleWindowMessage(const DeferredMessage& m);
    int64_t ProcessWindowMessage(Window* w, uint32_t message, uint64_t wParam, int64_t lParam);
    void OnPoll() override; // later instances' messages from the notify socket
    void StopNotifyListener();
    void FatalDisplayError(int result);
    void ApplySizeLimits();
    // The shape a sized window is held to: the window aspect ratio when it is enforced, else the picture's.
    AspectRatio SizingAspect() const;
    void PlaceWindowed(int winW, int winH, int& x, int& y, const WinRect& work) const;
    bool ReadFileIntoBuffer(const std::string& path, Buffer* buffer, bool liveOnly, int64_t maxBytes);

    std::thread mLoadingThread;
    std::thread mCursorThread;
    std::unique_ptr<Platform::NotifyListener> mNotifyListener;
    uint32_t mLastScreenSaverCheck = 0;
    uint32_t mFastForwardTick = 0;
    bool mFastForwardTickSet = false;
};

// The one application object of the process.
extern SorvanAppBase* gSorvanAppBase;

// 3-D switched on by the player during this run (set by the game).
extern bool gD3DSwitchedOn;
// When set, the window is sized only from its bottom-right corner (set by the game).
extern bool gCornerSizing;
// Set while the display is re-created after a failed present.
extern bool gDisplayRecovering;
// Set while a windowed game is quiet because the system screensaver is near.
extern bool gScreenSaverIdle;

} // namespace Sorvan
