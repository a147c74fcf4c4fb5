#include "game/app/Quor3App.h"

#include "framework/cfg/CfgValue.h"
#include "framework/cfg/ICfgMachine.h"
#include "framework/core/DebugOutput.h"
#include "framework/core/StringUtil.h"
#include "framework/display/D3DObject.h"
#include "framework/display/VideoMemorySize.h"
#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/GraphicsRecorder.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/MainMenu.h"
#include "game/app/Quor3BoardHost.h"
#include "game/app/Quor3OnlineHost.h"
#include "game/app/Quor3P3DListener.h"
#include "game/app/ResizeWidget.h"
#include "game/app/WindowedButtonWidget.h"
#include "game/board/Board.h"
#include "game/board/BoardArt.h"
#include "game/common/GameDrawUtils.h"
#include "game/online/FacebookWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "platform/os/Clock.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <ctime>

namespace Sorvan {

Quor3App* gQuor3App = nullptr;

Quor3App::Quor3App() {
    gQuor3App = this;
    mBoardHost = std::make_unique<Quor3BoardHost>(*this);
    SetBoardHost(mBoardHost.get());
    mOnlineHost = std::make_unique<Quor3OnlineHost>(*this);
    SetOnlineHost(mOnlineHost.get());
    SetPlayerHost(this);
    mMaxNonDrawnUpdates = 50;
    mMusicVolume = 0.5;
    mVoiceVolume = 0.85;
    mProdName = "VantrelZarn";
    mRegKey = "Tarnwick\\VantrelZarn";
    mTitle = L"Vantrel Zarn v" + StringToWString(mProductVersion.empty() ? "1.0" : mProductVersion);
    mEnableMaximizeButton = true;
    // On a desktop taller than 600 pixels the window gets a sizing frame and may be shrunk to fit.
    mAllowResize = true;
    mNoVSyncFlip = false; // full-screen page flips wait for the vertical blank
    // 3-D follows the machine's capability test until the player stores a choice.
    mAuto3D = true;
    mP3DListener = std::make_unique<Quor3P3DListener>();
    mD3DObjectListener = mP3DListener.get();

    mGraphicsRecorder = std::make_unique<GraphicsRecorder>();
    gGraphicsRecorder = mGraphicsRecorder.get();

    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        mTotalMemoryMB = static_cast<int>(uint64_t(info.totalram) * unit >> 20);
        mFreeMemoryMB = static_cast<int>(uint64_t(info.freeram) * unit >> 20);
    }
    mVideoMemoryMB = GetVideoMemorySizeMB();
    if (mVideoMemoryMB == 0) mVideoMemoryMB = 32;
    SetInteger("compat_AppVidMemory", mVideoMemoryMB);
    SetInteger("compat_AppSysMemFreeMB", mFreeMemoryMB);
    SetInteger("compat_AppSysMemTotalMB", mTotalMemoryMB);
    SetInteger("compat_AppOrigScreenWidth", mScreenWidth);
    SetInteger("compat_AppOrigScreenHeight", mScreenHeight);
    ChooseArtResolution();
    // Made now, outside the tree; start-up gives it its pictures and adds it.
    mUnderDialogWidget = std::make_unique<UnderDialogWidget>();
}

void Quor3App::ChooseArtResolution() {
    int artRes = 0;
    ICfgMachine* machine = mCfgMachine ? mCfgMachine->Machine() : nullptr;
    CfgValue answer;
    if (machine && machine->MachineCallFunction("GetAppDefaultArtRes", &answer)) {
        int wanted = answer.ToInt();
        if (wanted > 0) {
            // Any other answer would fail every picture load; the automatic choice stands instead (a
            // departure of kind (b)).
            if (wanted != 1200 && wanted != 768 && wanted != 600)
                ShowFatalError("Default art resolution must be either 1200, 768, or 600");
            else
                artRes = wanted;
        }
    }
    if (artRes == 0) artRes = AutomaticArtRes(mTotalMemoryMB, mScreenHeight, mVideoMemoryMB);
    SetArtResolution(artRes);
}

int Quor3App::AutomaticArtRes(int totalMemoryMB, int screenHeight, int videoMemoryMB) {
    if (totalMemoryMB >= 768 && screenHeight >= 1200 && videoMemoryMB >= 92) return 1200;
    if (totalMemoryMB < 256 || screenHeight < 600 || videoMemoryMB < 60) return 600;
    return 768;
}

int Quor3App::HeldArtResAtMost(int wanted, const std::vector<int>& held) {
    int best = 0;
    for (int res : held)
        if (res <= wanted && res > best) best = res;
    return best ? best : 600;
}

std::vector<int> Quor3App::GetHeldArtResolutions() {
    // The 1200 folder always holds the authored animation descriptions, so a set counts as held
    // only when pictures of its own are there.
    std::vector<int> held;
    PakInterface* pak = FindPakInterface();
    // Without an archive the files come from disk as they are, and every set is taken at its word.
    if (!pak) return {600, 768, 1200};
    for (int res : {600, 768, 1200}) {
        bool found = false;
        for (const char* ext : {"png", "jpg", "gif", "j2k"}) {
            std::string pattern = "images\\" + std::to_string(res) + "\\*." + ext;
            PakFindData data;
            PakSearchHandle search = pak->FindFirstFile(pattern.c_str(), &data);
            if (search != kInvalidPakSearch) {
                pak->FindClose(search);
                found = true;
                break;
            }
        }
        if (found) held.push_back(res);
    }
    return held;
}

void Quor3App::SetArtResolution(int artRes) {
    if (artRes != 600 && artRes != 768 && artRes != 1200) artRes = mArtRes;
    int held = HeldArtResAtMost(artRes, GetHeldArtResolutions());
    if (held != artRes)
        OutputDebugText("Art resolution " + std::to_string(artRes) + " is not in the archive; using " +
                        std::to_string(held) + "\r\n");
    mArtRes = held;
    mHeight = held;
    mWidth = held * 4 / 3;
}

Quor3App::~Quor3App() {
    if (mStartupManifestReader.joinable()) mStartupManifestReader.join();
    // Online, the boost shop's settlement, the boosts used and an aborted game may still wait in the
    // social widget's queue, and a video may be on its way: they get a few seconds to reach the service.
    if (mSocialWidget) FinishSocialTransfers();
    // A statistics call still on its way is given up, so that nothing answers into a closed application;
    // its text stays at the head of the queue.
    CancelStatsCall();
    if (mSocialWidget) {
        if (mSocialWidget->mParent) mSocialWidget->mParent->RemoveWidget(mSocialWidget);
        delete mSocialWidget;
        mSocialWidget = nullptr;
    }
    // Widgets still in the tree when the program ends without its shutdown.
    for (Widget* w : std::initializer_list<Widget*>{mBoard, mMainMenu, mWindowedButton, mResizeWidget}) {
        if (!w) continue;
        if (w->mParent) w->mParent->RemoveWidget(w);
        delete w;
    }
    mBoard = nullptr;
    mMainMenu = nullptr;
    mWindowedButton = nullptr;
    mResizeWidget = nullptr;
    BoardArt& art = GetBoardArt();
    for (int c = 0; c < 7; ++c)
        for (int k = 0; k < 15; ++k) {
            if (art.prerendered[c][k] == mPrerenderedGems[c][k]) art.prerendered[c][k] = nullptr;
            delete mPrerenderedGems[c][k];
            mPrerenderedGems[c][k] = nullptr;
        }
    delete mProfile;
    mProfile = nullptr;
    delete mTempleScene;
    mTempleScene = nullptr;
    for (Background*& b : mBackgrounds) {
        if (b && b->mParent) b->mParent->RemoveWidget(b);
        delete b;
        b = nullptr;
    }
    // The table's save reads its own names only, so it comes after the profile's.
    delete mHighScores;
    mHighScores = nullptr;
    // What either save could not write, told once.
    ShowPlayerFileNoticesAtExit();
    if (mD3DObjectListener == mP3DListener.get()) mD3DObjectListener = nullptr;
    if (gGraphicsRecorder == mGraphicsRecorder.get()) gGraphicsRecorder = nullptr;
    if (&GetBoardHost() == mBoardHost.get()) SetBoardHost(nullptr);
    if (&GetOnlineHost() == mOnlineHost.get()) SetOnlineHost(nullptr);
    if (GetPlayerHost() == this) SetPlayerHost(nullptr);
    if (gQuor3App == this) gQuor3App = nullptr;
}

void Quor3App::FinishSocialTransfers() {
    for (int pass = 0; pass < kSocialFinishPasses; ++pass) {
        if (!mSocialWidget->IsVideoTransferUnderWay() && mSocialWidget->mRequests.empty()) return;
        // Through the widget manager, so that the views update too and hand over the browser's answers.
        if (mWidgetManager && mSocialWidget->mWidgetManager == mWidgetManager) {
            ++mWidgetManager->mUpdateCnt;
            WidgetFlagsMod flags;
            mWidgetManager->InitModalFlags(flags);
            mSocialWidget->UpdateAll(flags);
        } else {
            mSocialWidget->Update();
        }
        Sleep(kSocialFinishSleepMs);
    }
}

void Quor3App::SetMusicLayerPosition(double position) {
    auto* music = dynamic_cast<CustomBassMusicInterface*>(mMusicInterface);
    if (!music) return;
    auto lock = music->LockMusic();
    if (MusicSongState* song = music->FindSong(music->mCurrentSong))
        for (MusicChannelState& channel : song->mChannels)
            channel.mVolumeCurve.SetPosition(position);
}

void Quor3App::SetMusicTempo(int beatsPerMinute) {
    if (auto* music = dynamic_cast<CustomBassMusicInterface*>(mMusicInterface))
        music->SetCurrentSongTempo(beatsPerMinute);
}

int64_t Quor3App::GetTimeStamp() {
    return static_cast<int64_t>(std::time(nullptr));
}

// Render effects: a technique's compatibility redirect names one of the script's string properties.
bool Quor3App::GetStringProperty(const std::string& name, std::wstring* value) {
    auto it = mStringProperties.find(name);
    if (it == mStringProperties.end()) return false;
    *value = it->second;
    return true;
}

} // namespace Sorvan
