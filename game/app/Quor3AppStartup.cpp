// The game's start-up: its switches, the display and sound it asks for, the property files, the
// resource groups, the top-level widgets, the loading thread and the pre-rendered gems.
#include "game/app/Quor3App.h"

#include "framework/app/CommandLine.h"
#include "framework/core/DebugOutput.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/display/D3DObject.h"
#include "framework/display/DDInterface.h"
#include "framework/display/RTPoolRef.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "framework/sound/CustomSoundManager.h"
#include "framework/swtri/RasterizeTriangles.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/MainMenu.h"
#include "game/app/PropertyLists.h"
#include "game/app/ResizeWidget.h"
#include "game/app/TooltipManager.h"
#include "game/app/WindowedButtonWidget.h"
#include "game/board/BoardArt.h"
#include "game/online/FacebookWidget.h"
#include "game/online/WebBrowserWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

namespace {

bool IsArtResSwitch(const std::string& name) {
    return name == "-600" || name == "-768" || name == "-1200";
}

} // namespace

void Quor3App::HandleSwitch(const std::string& name, const std::string& value) {
    if (mScanningArtResSwitches) {
        if (IsArtResSwitch(name)) HandleArtResSwitch(name);
        return;
    }
    if (name == "-testbkg")
        mTestBackgroundName = value;
    else if (IsArtResSwitch(name))
        HandleArtResSwitch(name);
    else if (name == "-wide") {
        mPreferredWidth = 1920;
        mPreferredHeight = 1200;
        mWidth = 1920;
        mHeight = 1200;
        mIsWideWindow = true;
    } else if (name == "-zen")
        mZenMode = true;
    else if (name == "-classic")
        mClassicMode = true;
    else if (name == "-zarn")
        mStartAtOnce = true;
    else if (name == "-webroot") {
        mWebRoot = value;
        mWebRootFromCommandLine = true;
    } else
        SorvanApp::HandleSwitch(name, value);
}

void Quor3App::HandleArtResSwitch(const std::string& name) {
    SetArtResolution(std::stoi(name.substr(1)));
    mArtResFromCommandLine = true;
}

// The art switches are taken before the settings are read, so that a stored "ArtRes" is neither
// read over them nor needed.
void Quor3App::ScanArtResSwitches() {
    if (mCmdLineParsed) return;
    mScanningArtResSwitches = true;
    ParseCommandLine();
    mScanningArtResSwitches = false;
    mCmdLineParsed = false;
}

void Quor3App::PreDisplayInit() {
    // 3-D asked for by the environment (SORVAN_3D=on) falls back to 2-D at once: no stored choice to take
    // back, and a restart would only ask again.
    if (mDDInterface && mDDInterface->mIs3D && !m3DSwitches.mForceOn) m3DRequested = true;
    mHighestArtRes = std::max(mHighestArtRes, mArtRes);
}

void Quor3App::D3DTestDone() {
    // Told before the device starts: the display's 3-D flag, just set from the test, says whether it will.
    if (mDDInterface && mDDInterface->mIs3D) return;
    mArtRes = 600;
    mColorDepth = 16;
    mWidth = 800;
    mHeight = 600;
}

void Quor3App::Set3DAcceleration(bool enable, bool reinit) {
    if (enable) {
        SorvanApp::Set3DAcceleration(enable, reinit);
        return;
    }
    mArtRes = 600;
    mColorDepth = 16;
    mWidth = 800;
    mHeight = 600;
    if (!m3DRequested) {
        SorvanApp::Set3DAcceleration(enable, reinit);
        return;
    }
    mUserChanged3DSetting = false;
    if (mHighestArtRes == 1200) {
        // The smaller art keeps 3-D for the next run.
        mArtResChanged = true;
        mArtRes = 768;
    } else {
        RegistryWriteBoolean("Is3D", false);
    }
    mRestart = true;
    Shutdown();
}

void Quor3App::CreateAppWindow() {
    // The first time, the display is made and its capability test started here, and the manifest is read
    // while the test runs; the base takes the test's answer before it makes the window.
    if (!mDDInterface) {
        PrepareDisplay();
        if (mStartupDecodesWanted && !mPlayingDemo && !mShutdown) BeginStartupManifestRead();
    }
    SorvanApp::CreateAppWindow();
    if (mDDInterface) mDDInterface->mFullscreenBits = mColorDepth;
    // A demo's own display mode is read after this and may change the art set: its start decodes later.
    if (mStartupDecodesWanted && !mPlayingDemo && !mShutdown && mDDInterface) BeginStartupDecodes();
    if (!mSoundManager) {
        mCustomSoundManager = new CustomSoundManager(mNoSoundNeeded ? nullptr : mHWnd);
        mSoundManager = mCustomSoundManager;
    }
}

MusicInterface* Quor3App::CreateMusicInterface(Window* window) {
    mCustomMusicInterface = new CustomBassMusicInterface(window);
    return mCustomMusicInterface;
}

void Quor3App::SwitchScreenMode(bool windowed, bool threeD, bool force) {
    SorvanApp::SwitchScreenMode(windowed, threeD, force);
    PlaceWindowedButton();
}

void Quor3App::PlaceWindowedButton() {
    if (!mWindowedButton) return;
    MemoryImage* image = IMAGE_WINDOWED_BUTTON;
    int w = image ? image->GetCelWidth() : 0, h = image ? image->GetCelHeight() : 0;
    mWindowedButton->Resize(mScreenBounds.right - ScaleForArtRes(55), 0, w, h);
    mWindowedButton->SetVisible(!mIsWindowed && !mForceFullscreen);
}

void Quor3App::ButtonDepress(int id) {
    if (id == WindowedButtonWidget::kId) {
        SwitchScreenMode(true, Is3DAccelerated(), false);
        return;
    }
    SorvanApp::ButtonDepress(id);
}

void Quor3App::ReadPropertyFiles() {
    struct File {
        const char* path;
        std::vector<std::wstring> lines;
    } files[3] = {
        {"properties\\ranks.txt", {}}, {"properties\\tips.txt", {}}, {"properties\\badges.txt", {}}};
    for (File& file : files) {
        std::wstring text;
        std::string error;
        if (!ReadPropertyText(file.path, &text, &error)) {
            ShowFatalError(error);
            continue;
        }
        file.lines = SplitPropertyLines(text);
    }
    mRankNames = files[0].lines;
    mTips = files[1].lines;
    // Players' records: the tables hold this file's lines only.
    mBadgeNames.clear();
    mBadgeThresholds.clear();
    mBadgeValues.clear();
    ParseBadgeLines(files[2].lines, mBadgeNames, mBadgeThresholds, mBadgeValues);
}

void Quor3App::LoadPlayers() {
    if (!mProfile) mProfile = new Profile();
    std::wstring user = L"Test";
    mProfile->LoadUsers(user);
    ReadPlayerSetting("LastUser", &user);
    if (!mProfile->SwitchToUser(user)) mProfile->LoadFirstUser();
    // Players' records: the machine's top ten, after the profile whose name it enters.
    if (!mHighScores) mHighScores = new HighScores();
}

void Quor3App::Initialize() {
    ScanArtResSwitches();
    mStartupDecodesWanted = true;
    SorvanApp::Initialize();
    if (mShutdown) return;

    if (!mWebRootFromCommandLine) mWebRoot = WStringToString(GetString("WebRoot", StringToWString(mWebRoot)));
    ReadPropertyFiles();

    LoadPlayers();

    InitTriangleRasterizers();
    BeginStartupDecodes();
    FinishStartupDecodes();

    LoadMusicAndStartupGroups();

    SetCursorImage(0, IMAGE_CURSOR_POINTER);
    SetCursorImage(1, IMAGE_CURSOR_HAND);
    SetCursorImage(2, IMAGE_CURSOR_DRAGGING);

    if (!LoadTempleScene()) return;

    // The player's cookie file and page cache are known before the widget's views bind the engine.
    std::string cookieFile, webCacheFolder;
    if (!GetWebApi()) {
        const std::string folder = GetUserFolder(mProfile->currentUser);
        cookieFile = folder + "\\cookies.dat";
        webCacheFolder = GetFullPath(folder) + "\\webcache";
    }
    mSocialWidget = new FacebookWidget(cookieFile, webCacheFolder);
    mSocialWidget->Resize(0, 0, mWidth, mHeight);
    mSocialWidget->mZOrder = 2;
    mWidgetManager->AddWidget(mSocialWidget);

    Rect art(ScaleForArtRes(-160), 0, ScaleForArtRes(1920), ScaleForArtRes(1200));
    const char* backgroundPaths[3] = {"images\\1200\\backgrounds\\zarn\\zarn.qan",
                                      "images\\1200\\backgrounds\\zarn_lo\\zarn_lo.qan",
                                      "images\\1200\\backgrounds\\zarn_lo\\zarn_lo.qan"};
    for (int i = 0; i < 3; ++i) {
        mBackgrounds[i] = new Background(backgroundPaths[i]);
        mBackgrounds[i]->mZOrder = -1;
        mBackgrounds[i]->ResizeRect(art);
        mBackgrounds[i]->mKeepPicture = true;
    }

    mMainMenu = new MainMenu();
    mMainMenu->ResizeRect(art);
    mMainMenu->Init();
    mWidgetManager->AddWidget(mMainMenu);
    mWidgetManager->SetFocus(mMainMenu);

    if (!mTooltipManager) mTooltipManager = new TooltipManager();
    // Tooltips: over the whole logical screen, above the other widgets.
    if (!mTooltipManager->mParent) {
        mTooltipManager->Resize(0, 0, ScaleForArtRes(1600), ScaleForArtRes(1200));
        mTooltipManager->mZOrder = 10;
        mWidgetManager->AddWidget(mTooltipManager);
    }

    AddUnderDialogWidget();

    mWindowedButton = new WindowedButtonWidget(this);
    mWindowedButton->mZOrder = 20;
    PlaceWindowedButton();
    mWidgetManager->AddWidget(mWindowedButton);

    mResizeWidget = new ResizeWidget();
    mResizeWidget->mZOrder = 20;
    MemoryImage* resizer = IMAGE_MAIN_MENU_RESIZER;
    mResizeWidget->Resize(ScaleForArtRes(GetImageOffsetX(IMAGE_MAIN_MENU_RESIZER_ID)),
                          ScaleForArtRes(GetImageOffsetY(IMAGE_MAIN_MENU_RESIZER_ID)),
                          resizer ? resizer->GetCelWidth() : 0, resizer ? resizer->GetCelHeight() : 0);
    mWidgetManager->AddWidget(mResizeWidget);

    if (mSoundManager) mSoundManager->SetGroupVolume(1, mVoiceVolume);

    // The pool starts with the targets the game's screens take first.
    RTPoolRef screen, half;
    screen.Acquire(0, mScreenBounds.Width(), mScreenBounds.Height(), "Prime");
    half.Acquire(8, mWidth / 2, mHeight / 2, "Prime");
}

void Quor3App::AddUnderDialogWidget() {
    if (!mUnderDialogWidget || !mWidgetManager) return;
    mUnderDialogWidget->MakeImages();
    mUnderDialogWidget->Resize(0, 0, mWidth, mHeight);
    mWidgetManager->AddWidget(mUnderDialogWidget.get());
    mUnderDialogWidget->SetVisible(false);
}

void Quor3App::BeginStartupManifestRead() {
    if (mStartupDecodesBegun || mStartupManifestReader.joinable()) return;
    // The capability test's answer changes the art set only by dropping it to 600 (D3DTestDone): at 600
    // it is settled already, and the loading screen's pictures, which 2-D and 3-D share, decode while
    // the test runs; so do the 2-D pictures when no device can start, whatever the answer.
    const int artRes = mArtRes;
    const bool twoD = !WillStart3D();
    mStartupManifestReader = std::thread([this, artRes, twoD] {
        mStartupManifestRead = ReadResourceManifest();
        if (!mStartupManifestRead || artRes != 600) return;
        mResourceManager->SetArtResolutions(1200, artRes);
        for (const char* group : {"Init", "Loader", "2DOnly"})
            if (std::string(group) != "2DOnly" || twoD) mResourceManager->DecodeAhead(group);
    });
}

void Quor3App::BeginStartupDecodes() {
    BeginStartupManifestRead();
    if (mStartupDecodesBegun) return;
    mStartupDecodesBegun = true;
    const int artRes = mArtRes;
    const bool twoD = !Is3DAccelerated();
    // The decodes follow the read on a thread of their own; the reader's end is awaited there. A group
    // the reader began decoding is not decoded twice.
    mStartupManifestReader =
        std::thread([this, artRes, twoD, reader = std::move(mStartupManifestReader)]() mutable {
            reader.join();
            mResourceManager->SetArtResolutions(1200, artRes);
            if (!mStartupManifestRead) return;
            for (const char* group : {"Init", "Loader", "2DOnly"})
                if (std::string(group) != "2DOnly" || twoD) mResourceManager->DecodeAhead(group);
        });
}

void Quor3App::FinishStartupDecodes() {
    if (!mStartupManifestReader.joinable()) return;
    mStartupManifestReader.join();
    if (!mStartupManifestRead) ShowResourceError(true);
}

void Quor3App::LoadingThreadProc() {
    mNumLoadingThreadTasks = mResourceManager->GetNumResources("LoadingThread") + 7;
    mResourceManager->StartLoadResources("LoadingThread");
    while (mResourceManager->LoadNextResource()) {
        if (mShutdown) return;
        ++mCompletedLoadingThreadTasks;
    }
    if (mShutdown) return;
    if (!ExtractResourcesLoadingThread(mResourceManager)) ShowResourceError(false);
    PrerenderGems();
}

void Quor3App::LoadMusicAndStartupGroups() {
    // The music is read first, so that its error box comes before any group loads.
    if (mCustomMusicInterface) mCustomMusicInterface->LoadMusicDefinitions();
    QueueMusicEvent("Play", "LoadingScreen", 0);
    if (!mResourceManager->LoadResources("Init") || !ExtractResourcesInit(mResourceManager, mDDInterface))
        ShowResourceError(true);
    if (!mResourceManager->LoadResources("Loader") || !ExtractResourcesLoader(mResourceManager))
        ShowResourceError(true);
    if (!Is3DAccelerated() &&
        (!mResourceManager->LoadResources("2DOnly") || !ExtractResources2DOnly(mResourceManager)))
        ShowResourceError(true);
}

bool Quor3App::LoadTempleScene() {
    if (!mDDInterface) return true;
    mTempleScene = mDDInterface->CreateD3DObject("temple.p3d");
    if (mTempleScene) return true;
    ShowMessageBox("temple.p3d!", "Fail!", 0); // OK only
    Shutdown();
    return false;
}

void Quor3App::PrerenderGems() {
    bool threeD = Is3DAccelerated();
    int n = ScaleForArtRes(128);
    for (int colour = 0; colour < 7; ++colour) {
        for (int k = 0; k < 15; ++k) {
            delete mPrerenderedGems[colour][k];
            mPrerenderedGems[colour][k] = nullptr;
            if (threeD && k != 7) continue;
            float s = 2.0f - static_cast<float>(k + 1) / 8.0f;
            if (s > 1) s = (s - 1) / 2 + 1;
            int side = s > 1.001f ? static_cast<int>(static_cast<float>(n) * 1.5f) : n;
            auto* image = new MemoryImage();
            image->mFilePath = "!prog";
            image->Create(side, side);
            image->SetTransparencyFlags(true, true);
            int g = static_cast<int>(static_cast<float>(n) * s) | 1;
            if (IMAGE_GEMS_SHADOWED) {
                Graphics graphics(image);
                graphics.DrawImageCelDest(IMAGE_GEMS_SHADOWED, Rect((side - g) / 2, (side - g) / 2, g, g),
                                          colour);
            }
            mPrerenderedGems[colour][k] = image;
        }
        ++mCompletedLoadingThreadTasks;
    }
    BoardArt& art = GetBoardArt();
    for (int colour = 0; colour < 7; ++colour)
        for (int k = 0; k < 15; ++k)
            art.prerendered[colour][k] = mPrerenderedGems[colour][k];
}

} // namespace Sorvan
