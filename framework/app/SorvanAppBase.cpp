// The application object: construction, start-up, the run and shutdown.
#include "framework/app/SorvanAppBase.h"

#include "framework/core/AppLocale.h"
#include "framework/core/DebugOutput.h"
#include "framework/core/MersenneTwister.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/app/CommandLine.h"
#include "framework/app/CrashDemoWriter.h"
#include "framework/app/FrameRateDisplay.h"
#include "framework/app/SubsystemFactory.h"
#include "framework/display/DDInterface.h"
#include "framework/display/RTPool.h"
#include "framework/graphics/Font.h"
#include "framework/anim/AnimEffectSource.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicInterface.h"
#include "framework/widget/WidgetManager.h"
#include "framework/widget/WidgetHost.h"
#include "platform/crash/CrashHandler.h"
#include "platform/os/Clock.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/NotifyChannel.h"
#include "platform/os/ProcessExit.h"
#include "platform/os/ThreadPriority.h"
#include "platform/window/MessageBox.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Sorvan {

SorvanAppBase* gSorvanAppBase = nullptr;
bool gD3DSwitchedOn = false;

WidgetManager* SubsystemFactory::CreateWidgetManager(SorvanAppBase* app) {
    return new WidgetManager(app);
}

ResourceManager* SubsystemFactory::CreateResourceManager(SorvanAppBase* app) {
    return new ResourceManager(app);
}

DDInterface* SubsystemFactory::CreateDisplay(SorvanAppBase* app) {
    return new DDInterface(app);
}

SoundManager* SubsystemFactory::CreateSoundManager(Window* window, bool useFMod) {
    return new DSoundManager(window, useFMod);
}

namespace {
SubsystemFactory* gSubsystemFactory = nullptr;
}

void SetSubsystemFactory(SubsystemFactory* factory) {
    gSubsystemFactory = factory;
}

SubsystemFactory& GetSubsystemFactory() {
    static SubsystemFactory framework;
    return gSubsystemFactory ? *gSubsystemFactory : framework;
}

namespace {

std::string ExecutableFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Cursor art: 32 x 32, '#' black, '.' white, anything else transparent.
void BuildCursorPlanes(const char* const* rows, uint8_t* andPlane, uint8_t* xorPlane) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            char c = rows[y] ? rows[y][x] : ' ';
            if (c == '\0') c = ' ';
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            int i = y * 4 + x / 8;
            if (x == 0) {
                for (int k = 0; k < 4; ++k) {
                    andPlane[y * 4 + k] = 0xFF;
                    xorPlane[y * 4 + k] = 0;
                }
            }
            if (c == '#') andPlane[i] &= static_cast<uint8_t>(~bit);
            if (c == '.') {
                andPlane[i] &= static_cast<uint8_t>(~bit);
                xorPlane[i] |= bit;
            }
        }
}

const char* const kHandRows[32] = {"           ##                   ",
                                   "          #..#                  ",
                                   "          #..#                  ",
                                   "          #..#                  ",
                                   "          #..###                ",
                                   "          #..#..###             ",
                                   "          #..#..#..##           ",
                                   "          #..#..#..#.#          ",
                                   "       ## #........#..#         ",
                                   "      #..##...........#         ",
                                   "      #...#...........#         ",
                                   "       #..............#         ",
                                   "        #.............#         ",
                                   "        #............#          ",
                                   "         #...........#          ",
                                   "         #..........#           ",
                                   "          #.........#           ",
                                   "          ###########           ",
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};

const char* const kDragRows[32] = {nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   "             ## ##  ##          ",
                                   "            #..#..##..#         ",
                                   "            #..#..#..#.#        ",
                                   "          ## #........#..#      ",
                                   "         #..##.........#.#      ",
                                   "         #...#...........#      ",
                                   "          #..............#      ",
                                   "           #.............#      ",
                                   "           #............#       ",
                                   "            #...........#       ",
                                   "            #..........#        ",
                                   "             #.........#        ",
                                   "             ###########        ",
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};

} // namespace

SorvanAppBase::SorvanAppBase() {
    gSorvanAppBase = this;
    Platform::CrashHandler::Install();
    mCrashDemoWriter = std::make_unique<CrashDemoWriter>(this);
    Platform::CrashHandler::SetHost(mCrashDemoWriter.get());
    SetFontHost(this);
    SetAnimHost(this);
    SetSoundHost(this);
    // The display, sound and version libraries are part of this system and always present.
    mProgramFolder = ExecutableFolder();
    mProductVersion = GetProductVersion("/proc/self/exe");
    mTimeLoaded = GetTickCount();
    mLastDrawTick = timeGetTime();
    mNextDrawTick = mLastDrawTick;
    FillAddTable();
    ResetScreenSaverFilter();
    ResetScreenSaverIdle();
    SetString("UPDATE_CHECK_TITLE", L"Update Check");
    SetString("UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ...");
    SetString("UP_TO_DATE_TITLE", L"Up to Date");
    SetString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
    SetString("NEW_VERSION_TITLE", L"New Version");
    SetString("NEW_VERSION_BODY", L"There is an update available for this product.  Would you like to visit "
                                  L"the web site to download it?");
    mDemoPrefix = "sorvanapp";
    mDemoFileName = mDemoPrefix + ".dmo";

    mWidgetManager = GetSubsystemFactory().CreateWidgetManager(this);
    mResourceManager = GetSubsystemFactory().CreateResourceManager(this);
    SetAnimEffectSource(mResourceManager);
    SetWidgetHost(this);
    mSharedImageStore.SetSharedImageHost(this);

    WindowSystem::Init();
    WinRect screen = WindowSystem::ScreenRect();
    mScreenWidth = screen.Width();
    mScreenHeight = screen.Height();
    mTabletPC = false;
    mWindowedBlitPresent = !mTabletPC;

    // 3-D switches of the environment.
    m3DSwitches = ThreeDSwitches::FromEnvironment();
    if (m3DSwitches.mAllowSoftware) SetBoolean("compat_AllowSoftware3D", true);
    InstallD3DErrorHost();

    mCfgCompiler = CreateConfigScriptCompiler();
    std::string error;
    mCfgMachine = mCfgCompiler ? mCfgCompiler->CompileFile("compat.cfg", error) : nullptr;
    if (mCfgMachine) {
        mCfgMachine->Run();
    } else if (!error.empty()) {
        ShowFatalError("Configuration file parse error: " + error);
    }
}

void SorvanAppBase::FillAddTable() {
    for (int i = 0; i < 512; ++i)
        mAdd8BitMaxTable[i] = static_cast<uint8_t>(i < 256 ? i : 255);
}

SorvanAppBase::~SorvanAppBase() {
    // A crash from here on is reported without the application's lines and demo.
    Platform::CrashHandler::ClearApplication();
    Shutdown();

    // Ask whether 3-D should stay on when it was switched on or may have misbehaved.
    const std::wstring caption = StringToWString(mCompanyName) + L" " +
                                 GetString("HARDWARE_ACCEL_CONFIRMATION", L"3D Acceleration Confirmation");
    bool secondCheck = true;
    bool stored = false;
    // The environment chose 3-D for this run only: there is no stored choice to confirm.
    if (gD3DSwitchedOn && !m3DSwitches.Forced()) {
        if (!RegistryReadBoolean("Is3D", &stored)) {
            secondCheck = false;
            if (mDDInterface && !mDDInterface->mIs3D) {
                secondCheck = true;
            } else {
                int answer = ShowMessageBoxW(
                    GetString("HARDWARE_ACCEL_SWITCHED_ON",
                              L"3D acceleration was switched on during this session.\r\nIf this resulted in "
                              L"slower performance or other display problems,\r\nit should be switched "
                              L"off.\r\n\r\nWould you like to keep 3D acceleration switched on?"),
                    caption, MB_ICONQUESTION | MB_YESNO);
                if (mDDInterface) mDDInterface->mIs3D = (answer == IDYES);
                if (answer == IDYES)
                    RegistryWriteBoolean("Is3D", true);
                else
                    gD3DSwitchedOn = false;
            }
        } else {
            RegistryWriteBoolean("Is3D", mDDInterface && mDDInterface->mIs3D);
        }
    }
    if (secondCheck && gD3DTrouble && !mIsScreenSaver && !m3DSwitches.Forced()) {
        int answer = ShowMessageBoxW(
            GetString("HARDWARE_ACCEL_NOT_WORKING",
                      L"3D acceleration may not have been working correctly during this session.\r\nIf you "
                      L"noticed graphics problems, you may want to turn off 3D acceleration.\r\nWould you "
                      L"like to keep 3D acceleration switched on?"),
            caption, MB_ICONQUESTION | MB_YESNO);
        if (answer == IDNO) RegistryWriteBoolean("Is3D", false);
    }

    DeleteAllDialogs();
    // No loop reads them any more: widgets still waiting for deletion go before their manager.
    DeleteAllDeferred();
    if (GetWidgetHost() == this) SetWidgetHost(nullptr);

    if (mInvisHWnd) {
        mInvisHWnd->SetUserData(nullptr);
        Window::Destroy(mInvisHWnd);
        mInvisHWnd = nullptr;
    }
    delete mWidgetManager;
    mWidgetManager = nullptr;
    if (GetAnimEffectSource() == mResourceManager) SetAnimEffectSource(nullptr);
    delete mResourceManager;
    mResourceManager = nullptr;
    if (mDDInterface) mDDInterface->DeleteAllD3DObjects();

    // The shared images, then the pool's render targets, are the display's images: they go while it can
    // still let them go.
    mSharedImageStore.DeleteImages();
    delete mRTPool;
    mRTPool = nullptr;
    mRTPoolGone = true;
    delete mDDInterface;
    mDDInterface = nullptr;
    RemoveD3DErrorHost();
    delete mMusicInterface;
    mMusicInterface = nullptr;
    delete mSoundManager;
    mSoundManager = nullptr;

    StopNotifyListener();
    if (mHWnd) {
        mHWnd->SetUserData(nullptr);
        Window::Destroy(mHWnd);
        mHWnd = nullptr;
    }

    WaitForLoadingThread();
    DestroyCursor(mHandCursor);
    DestroyCursor(mDraggingCursor);
    mHandCursor = mDraggingCursor = nullptr;

    if (gSorvanAppBase == this) gSorvanAppBase = nullptr;
    WriteDemoFile();

    delete mCfgMachine;
    mCfgMachine = nullptr;
    delete mCfgCompiler;
    mCfgCompiler = nullptr;
    mMutex.reset();
    mDataFolderLock.reset();
    mDataFolderFileLock.reset();
    if (Sorvan::GetFontHost() == this) SetFontHost(nullptr);
    if (GetAnimHost() == this) SetAnimHost(nullptr);
    if (GetSoundHost() == this) SetSoundHost(nullptr);
}

void SorvanAppBase::Initialize() {
    mPrimaryThreadId = std::this_thread::get_id();
    mPrimaryThreadSystemId = Platform::CurrentThreadId();
    if (mShutdown) return;
    LoadPartnerProperties();

    // Player data lives below the user's data folder, per company and product.
    std::string folder = Platform::UserDataHome() + "/";
    if (!mFullCompanyName.empty()) folder += mFullCompanyName + "/";
    mAppDataFolder = folder + mProdName + "/";
    SetAppDataFolder(mAppDataFolder);
    bool absolute = !mDemoFileName.empty() && mDemoFileName[0] == '/';
    bool keep = mDemoFileName.size() >= 2 &&
                (mDemoFileName[1] == ':' || (mDemoFileName.size() >= 3 && mDemoFileName[2] == '\\'));
    if (!absolute && !keep) mDemoFileName = mAppDataFolder + mDemoFileName;

    // Without a display nobody could see the window, answer a box or end the program, and it would hold
    // the one-instance lock that sends every later start away: it says so and ends with a failure,
    // before it takes or writes anything. What needs no window is answered all the same: "-version" on
    // standard output, a switch not known on standard error.
    if (!WindowSystem::HasVideo()) {
        AnswerCommandLine();
        std::fprintf(stderr, "%s cannot start: there is no display to show its window on (%s).\n",
                     WStringToString(mTitle).c_str(), WindowSystem::NoVideoReason().c_str());
        mShutdown = true;
        ExitProgram(1);
        return;
    }
    Platform::CrashHandler::SetOutputFolder(mAppDataFolder);
    UpdateCrashInfo(true);

    // The locks come before the settings are read and written: a copy sent away writes nothing. The
    // screensaver switch, which lets a copy run beside another, is looked for first; the other switches
    // are taken after the settings, which they override.
    if (CommandLineHasSwitch("-screensaver")) mIsScreenSaver = true;
    if (mIsScreenSaver) mOnlyAllowOneCopyToRun = false;
    mNotifyMessage = WindowSystem::RegisterWindowMessage("Notify" + mProdName);
    mMutex = std::make_unique<Platform::InstanceLock>();
    if (!mMutex->Acquire(mProdName + "Mutex") && mMutex->AlreadyExists()) HandleSecondInstance();
    TakeDataFolderLock();

    LoadSettings();
    if (!mCmdLineParsed) ParseCommandLine();
    if (mIsScreenSaver) mOnlyAllowOneCopyToRun = false;
    std::string workDir = mChangeDir.empty() ? mProgramFolder : mChangeDir;
    if (!KeepCurrentDirectory(mProgramFolder) && !workDir.empty()) {
        if (chdir(workDir.c_str()) != 0) OutputDebugText("Cannot change to the program folder\r\n");
    }

    if (mMutex->Held()) {
        // The first instance hears later ones through its notify socket.
        mNotifyListener = std::make_unique<Platform::NotifyListener>();
        if (mNotifyListener->Listen("Notify" + mProdName)) {
            WindowSystem::AddPollHost(this);
        }
    }

    StartDemo();
    UpdateCrashInfo(true);
    std::srand(GetTickCount());

    mInvisHWnd = Window::Create(mTitle, 0, 0, 0, 0, 0, 0, &SorvanAppBase::WndProc, true);
    mInvisHWnd->SetUserData(this);
    mIsWideWindow = true;

    uint8_t andPlane[128], xorPlane[128];
    BuildCursorPlanes(kHandRows, andPlane, xorPlane);
    mHandCursor = CreateMonochromeCursor(11, 4, 32, 32, andPlane, xorPlane);
    BuildCursorPlanes(kDragRows, andPlane, xorPlane);
    mDraggingCursor = CreateMonochromeCursor(15, 10, 32, 32, andPlane, xorPlane);

    mWidgetManager->SetMouseScaleRects({0, 0, mWidth, mHeight}, {0, 0, mWidth, mHeight});

    if (mFullScreenPageFlip) {
        // The desktop's mode is never changed here: full screen scales the screen image instead.
        WinRect screen = WindowSystem::ScreenRect();
        if (screen.Width() != mWidth || screen.Height() != mHeight) {
            mFullScreenPageFlip = false;
            mIsWindowed = false;
        }
    }

    CreateAppWindow();
    // A settings file that could not be read, or was damaged, is told once there is a window.
    TellSettingsProblems();
    if (mPlayingDemo) ReadDemoDisplayMode();

    if (!mSoundManager) {
        mSoundManager = GetSubsystemFactory().CreateSoundManager(mNoSoundNeeded ? nullptr : mHWnd, mWantFMod);
    }
    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface(mInvisHWnd);
    SetMusicVolume(mMusicVolume);

    if (mIsScreenSaver) mCursorNum = 11;
    InitHook();
    SetAppLocale(GetString("LOCALE", L"English_United States"));
    mInitialized = true;
}

namespace {

// The data folder as the disk names it, without a closing '/'.
std::string DataFolderOnDisk(const std::string& appDataFolder) {
    std::string folder = GetDiskPath(appDataFolder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

void SorvanAppBase::AnswerCommandLine() {
    if (!mCmdLineParsed) ParseCommandLine();
}

void SorvanAppBase::HandleSecondInstance() {
    if (!mOnlyAllowOneCopyToRun) return;
    // "-version" is answered, and a switch not known told, by a copy that is sent away too.
    AnswerCommandLine();
    if (mNotifyMessage != 0) Platform::SendNotify("Notify" + mProdName, 0, 0);
    ExitProgram(0);
}

// The runtime folder's lock alone lets two copies run on one data folder where the runtime folder cannot
// be used (as after su) or differs (two sessions, or two machines, sharing one home), and each would save
// what it read at its start over what the other saved. The data folder's own lock keeps the second copy
// out there too. It is the folder itself, held through a descriptor opened for reading, so that nothing
// put at the lock file's name keeps it from being taken: a lock file another user made with mode 0600
// (one start under sudo), a folder or a link. The lock file beside it is held as well where it can be,
// for a network file system that passes flock on to other machines for files only, and for copies of the
// program that know no other lock. Another holder of either sends this copy away. Where neither can be
// taken on a folder this copy may write to (a file system without locks), it does not start: it would
// run unguarded. On a folder it may not write to (a read-only disk) it goes on, as it saves nothing
// there; the game's player files are in any case never saved over what another copy wrote after they
// were read.
void SorvanAppBase::TakeDataFolderLock() {
    mDataFolderLock = std::make_unique<Platform::InstanceLock>();
    mDataFolderFileLock = std::make_unique<Platform::InstanceLock>();
    if (mAppDataFolder.empty()) return;
    MakeDirectories(mAppDataFolder);
    const std::string folder = DataFolderOnDisk(mAppDataFolder);
    mDataFolderLock->AcquireFolder(folder);
    mDataFolderFileLock->AcquireFile(folder + "/" + kDataFolderLockName);
    if (mDataFolderLock->AlreadyExists() || mDataFolderFileLock->AlreadyExists()) {
        mDataFolderLock->Release();
        mDataFolderFileLock->Release();
        // As a second instance in screensaver mode, it may run beside the first.
        if (mOnlyAllowOneCopyToRun) HandleDataFolderInUse();
        return;
    }
    auto why = [](const Platform::InstanceLock& lock) { return std::string(std::strerror(lock.Error())); };
    if (mDataFolderLock->Held()) {
        if (!mDataFolderFileLock->Held())
            OutputDebugText("The lock file " + mDataFolderFileLock->Path() + " cannot be taken (" +
                            why(*mDataFolderFileLock) +
                            "); the data folder's own lock keeps other copies out\r\n");
        return;
    }
    if (mDataFolderFileLock->Held()) return;
    const std::string reasons = "the folder: " + why(*mDataFolderLock) + "; the lock file " +
                                mDataFolderFileLock->Path() + ": " + why(*mDataFolderFileLock);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
        OutputDebugText("The data folder " + folder + " can be locked in no way (" + reasons +
                        "), nor written to; going on without a lock\r\n");
        return;
    }
    HandleDataFolderUnlockable(folder, reasons);
}

void SorvanAppBase::HandleDataFolderInUse() {
    AnswerCommandLine();
    const std::string folder = DataFolderOnDisk(mAppDataFolder);
    const std::wstring text =
        L"Another copy of this program is already running with the data folder " + UTF8ToWString(folder) +
        L" (in another session, or on another computer that shares the folder).\nOnly one copy at a time "
        L"can use it, so that neither saves over what the other saved. End the other copy, then start "
        L"this one again.";
    OutputDebugText(WStringToUTF8(text) + "\r\n");
    ShowFatalErrorW(text);
    ExitProgram(1);
}

void SorvanAppBase::HandleDataFolderUnlockable(const std::string& folder, const std::string& reasons) {
    AnswerCommandLine();
    const std::wstring text =
        L"The data folder " + UTF8ToWString(folder) + L" cannot be locked (" + UTF8ToWString(reasons) +
        L").\nWithout its lock another copy of this program could use the folder at the same time and save "
        L"over what this one saved, so this copy does not start.";
    OutputDebugText(WStringToUTF8(text) + "\r\n");
    ShowFatalErrorW(text);
    ExitProgram(1);
}

void SorvanAppBase::BringToFront(uint64_t wParam, int64_t) {
    if (wParam != 0 || !mHWnd) return;
    if (mHWnd->ShowCommand() == SW_SHOWMINIMIZED) mHWnd->Show(SW_RESTORE);
    mHWnd->Raise();
}

void SorvanAppBase::ExitProgram(int code) {
    RestoreDisplayMode();
    Platform::EndProcess(code);
}

void SorvanAppBase::RestoreDisplayMode() {
    // Our full screen never changes the desktop's mode, so there is nothing to put back.
    mFullScreenPageFlip = false;
}

void SorvanAppBase::Start() {
    if (mShutdown) return;
    StartCursorThread();
    if (mAutoStartLoadingThread) StartLoadingThread();
    if (mHWnd) {
        mHWnd->Show(SW_SHOW);
        mHWnd->Raise();
    }
    timeBeginPeriod(1);
    uint32_t t0 = timeGetTime();
    mRunning = true;
    mLastUserInputTick = t0;
    mLastTimerTime = t0;

    MainLoop();

    ProcessDeferredDeletes();
    mRunning = false;
    WaitForLoadingThread();

    char line[128];
    std::snprintf(line, sizeof line, "Seconds       = %g\r\n", (timeGetTime() - t0) / 1000.0);
    OutputDebugText(line);
    std::snprintf(line, sizeof line, "Sleep Count   = %d\r\n", mSleepCount);
    OutputDebugText(line);
    std::snprintf(line, sizeof line, "Update Count  = %d\r\n", mUpdateCount.load());
    OutputDebugText(line);
    std::snprintf(line, sizeof line, "Draw Count    = %d\r\n", mDrawCount.load());
    OutputDebugText(line);
    std::snprintf(line, sizeof line, "Draw Time     = %d\r\n", mDrawTime);
    OutputDebugText(line);
    std::snprintf(line, sizeof line, "Screen Blt    = %d\r\n", mScreenBltTime);
    OutputDebugText(line);
    if (mDrawTime + mScreenBltTime > 0) {
        std::snprintf(line, sizeof line, "Avg FPS       = %d\r\n",
                      mDrawCount.load() * 1000 / (mDrawTime + mScreenBltTime));
        OutputDebugText(line);
    }
    timeEndPeriod(1);
    AfterMainLoop();
    SaveSettings();
}

void SorvanAppBase::Shutdown() {
    if (mPrimaryThreadId != std::thread::id() && std::this_thread::get_id() != mPrimaryThreadId) {
        mShutdownRequested = true;
        return;
    }
    if (mShutdown) return;
    mExitToTop = true;
    mShutdown = true;
    PreShutdown();
    if (mPlayingDemo) {
        SetMusicVolume(mSavedMusicVolume);
        SetSfxVolume(mSavedSfxVolume);
    }
    while (mCursorThreadRunning)
        Sleep(10);
    if (mCursorThread.joinable()) mCursorThread.join();
    if (mMusicInterface) mMusicInterface->StopAllMusic();
    if (!mIsPhysWindowed && mDDInterface && mDDInterface->HasDirectDraw()) mDDInterface->RestoreDesktopMode();
    if (mHWnd) mHWnd->Show(SW_HIDE);
    RestoreDisplayMode();
    if (mReadFromRegistry) SaveSettings();
}

void SorvanAppBase::OnPoll() {
    if (!mNotifyListener) return;
    for (const Platform::NotifyMessage& m : mNotifyListener->Poll()) {
        if (!mHWnd) continue;
        if (!m.copyData) {
            WindowSystem::PostMessage(mHWnd, mNotifyMessage, m.wParam, m.lParam);
            continue;
        }
        // Handed over at once, as a sent copy-data message is: its block lives only for the call.
        COPYDATASTRUCT data{m.dwData, static_cast<uint32_t>(m.data.size()), m.data.data()};
        WindowSystem::SendMessage(mHWnd, WM_COPYDATA, 0, reinterpret_cast<int64_t>(&data));
    }
}

void SorvanAppBase::StopNotifyListener() {
    WindowSystem::RemovePollHost(this);
    mNotifyListener.reset();
}

// --- Loading thread and cursor thread ---

void SorvanAppBase::StartLoadingThread() {
    if (mLoadingThreadStarted) return;
    mYieldMainThread = true;
    // Refused without the privilege to raise a thread: the main thread then keeps its priority.
    Platform::SetCurrentThreadPriority(Platform::ThreadPriority::AboveNormal);
    mLoadingThreadStarted = true;
    mLoadingThread = std::thread([this]() {
        Platform::CrashHandler::PrepareThread();
        LoadingThreadProc();
        char text[64];
        std::snprintf(text, sizeof text, "Resource Loading Time: %u\r\n", GetTickCount() - mTimeLoaded);
        OutputDebugText(text);
        mLoadingThreadCompleted = true;
    });
}

void SorvanAppBase::WaitForLoadingThread() {
    while (mLoadingThreadStarted && !mLoadingThreadCompleted)
        Sleep(20);
    if (mLoadingThread.joinable()) mLoadingThread.join();
}

double SorvanAppBase::GetLoadingProgress() {
    if (mLoaded) return 1.0;
    // A demo sees the counts it recorded: the loading thread's pace differs from run to run.
    if (mRecordingDemo || mPlayingDemo) {
        if (mDemoLoadingTotal <= 0) return 0.0;
        return std::min(static_cast<double>(mDemoLoadingDone) / mDemoLoadingTotal, 1.0);
    }
    if (!mLoadingThreadStarted) return 0.0;
    if (mNumLoadingThreadTasks == 0) return 0.0;
    return std::min(static_cast<double>(mCompletedLoadingThreadTasks) / mNumLoadingThreadTasks, 1.0);
}

void SorvanAppBase::StartCursorThread() {
    if (mCursorThreadRunning) return;
    mCursorThreadRunning = true;
    mCursorThread = std::thread([this]() {
        Platform::CrashHandler::PrepareThread();
        CursorThreadProc();
    });
}

void SorvanAppBase::CursorThreadProc() {
    // Refused without the privilege to raise a thread: the cursor then moves at the normal priority.
    Platform::SetCurrentThreadPriority(Platform::ThreadPriority::AboveNormal);
    int lastX = 0, lastY = 0;
    while (!mShutdown) {
        int x = 0, y = 0;
        if (mPlayingDemo) {
            x = mDemoMouseX;
            y = mDemoMouseY;
        } else {
            WindowSystem::LastPointerPosition(x, y);
        }
        DDInterface* d = mDDInterface;
        if (d && mDrawCount.load() != 0) {
            ScopedLock lock(d->mCritSect);
            lastX = d->mCursorX;
            lastY = d->mCursorY;
        }
        if (d && (x != lastX || y != lastY)) {
            uint32_t t = timeGetTime();
            uint32_t period = static_cast<uint32_t>(d->mMillisecondsPerFrame);
            if (!gDisplayRecovering && t - mNextDrawTick.load() > period + 5) {
                d->SetCursorPos(x, y);
                lastX = x;
                lastY = y;
            } else {
                ScopedLock lock(d->mCritSect);
                d->mNextCursorX = x;
                d->mNextCursorY = y;
            }
        }
        Sleep(10);
    }
    mCursorThreadRunning = false;
}

} // namespace Sorvan
