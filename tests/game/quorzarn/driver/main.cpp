// quorzarn-driver: test code for the end-to-end test, not part of the program. It starts the game's
// own application object as the program does (the archive beside it, the restart loop) and drives it
// from inside: input messages handed to the window procedure at update numbers, clicks aimed at
// widgets found by their ids, screenshots read back from the window, one log line per screen reached.
//   --out DIR     the screenshots (<name>-<screen>.png) and the log (<name>.log)
//   --name NAME   (default "run")
//   --mode MODE   play: the whole script with its input; watch: no input of its own (a demo plays),
//                 the same screens noted and the same fast-forwards; again: a second start that notes
//                 the player it finds and quits
//   --script NAME session (default): a new player, three moves and two games, quit; players: the
//                 welcome dialog, a player near a rank, a whole game of moves, the rank-up and badge
//                 presentations, the post-game shop and showcase, the records screen, the players
//                 dialog (add, switch, rename, delete), quit; menu: the welcome dialog, the boost
//                 button's tooltip, OPTIONS and its music slider, the help dialog's pages, the quit
//                 question answered NO, PLAY, the in-game options' MAIN MENU, quit; looks: the screens a 3-D
//                 device draws with its effects, for comparing with 2-D: the loading screen (the load held
//                 half-way), the menu, the quit question over it, a board with a light and a bolt, a tip's
//                 REPLAY rewinding, MAIN MENU, quit; player: a fresh
//                 install played as a player would: the help pages, OPTIONS and the boost shop opened and
//                 closed, three whole games (the first from the PLAY ball with a tip shown again by
//                 REPLAY and the clock held by Space, the in-game menu, the window in the background and
//                 the restart question; the second by PLAY AGAIN, earning a badge, with the showcase;
//                 the third from the PLAY ball after MAIN MENU), quit. Every dialog must close within a
//                 bound of updates; each screen's texts go beside its picture (<name>-<screen>.texts)
// Every other argument reaches the game's command line (-record, -play, -demofile=PATH ...).
#include "framework/app/CommandLine.h"
#include "framework/app/FrameRateDisplay.h"
#include "framework/cfg/CfgAppBinding.h"
#include "framework/core/CriticalSection.h"
#include "framework/core/MersenneTwister.h"
#include "framework/core/StringUtil.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/TextDrawHost.h"
#include "framework/cfg/CfgAppBinding.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/ListWidget.h"
#include "framework/widget/Slider.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/board/BadgeList.h"
#include "game/app/BadgeWidget.h"
#include "game/app/BoostWidget.h"
#include "game/app/CrystalBall.h"
#include "game/app/HelpDialog.h"
#include "game/app/HintDialog.h"
#include "game/app/MainMenu.h"
#include "game/app/NewUserDialog.h"
#include "game/app/OptionsDialog.h"
#include "game/app/PersonalScoresWidget.h"
#include "game/app/PostGameWidget.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3ButtonWidget.h"
#include "game/app/Quor3Dialog.h"
#include "game/app/Quor3DialogButton.h"
#include "game/app/RankBarWidget.h"
#include "game/app/RecordsScreen.h"
#include "game/app/TooltipManager.h"
#include "game/app/UserSelectionDialog.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/boardgame/Piece.h"
#include "game/common/GameDrawUtils.h"
#include "game/board/ZarnBoard.h"
#include "game/app/OfflineEndGameStatsWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/SdlDisplayBackend.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Sorvan;

namespace {

struct Options {
    std::string out = ".";
    std::string name = "run";
    std::string mode = "play";
    std::string script = "session";
    // The player script's games come from this seed (the first game) and the next ones.
    uint32_t seed = 1;
};
Options gOptions;
std::ofstream gLog;

void Log(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    gLog << line << '\n';
    gLog.flush();
}

// A button or a crystal ball with that id, visible, in the subtree; depth first.
Widget* FindById(WidgetContainer* root, int id) {
    if (!root) return nullptr;
    for (Widget* w : root->mWidgets) {
        if (!w->mVisible) continue;
        auto* button = dynamic_cast<ButtonWidget*>(w);
        auto* ball = dynamic_cast<CrystalBall*>(w);
        if ((button && button->mId == id) || (ball && ball->mId == id)) return w;
        if (Widget* found = FindById(w, id)) return found;
    }
    return nullptr;
}

enum Step {
    kLoading,
    kNewPlayer,
    kNamed,
    kNearRank,
    kMenu,
    kBoard,
    kGo,
    kMove,
    kScore,
    kFastForward,
    kTimeUp,
    kGameOver,
    kIntro,
    kSecondGame,
    kSecondGameOver,
    kRankBar,
    kBadgeAwards,
    kPostGame,
    kShop,
    kShowcase,
    kLinger,
    kLeaveGame,
    kRecords,
    kRecordsBack,
    kPlayers,
    kAddPlayer,
    kSwitchPlayer,
    kRenamePlayer,
    kDeletePlayer,
    kPlayersDone,
    kMenuAgain,
    kQuit,
    kGoodbye,
    kSecondStart,
    kBoostTip,
    kOptions,
    kMusic,
    kOptionsBack,
    kHelp,
    kQuitNo,
    kPlayZoom,
    kInGameOptions,
    kPlayerMenu,
    kTourHelp,
    kTourOptions,
    kTourShop,
    kPlayBall,
    kGameStart,
    kPlayMoves,
    kPauseChecks,
    kFinishGame,
    kGameEnd,
    kAfterGame,
    kLight,
    kTipMove,
    kRewind,
    kDone
};

// The steps in the order the script takes them; kScore goes back to kMove for the next move.
std::vector<Step> Scenario() {
    if (gOptions.mode == "again") return {kLoading, kSecondStart, kQuit, kGoodbye, kDone};
    if (gOptions.script == "players")
        return {kLoading,     kNewPlayer, kNamed,     kNearRank,     kMenu,         kBoard,
                kGo,          kMove,      kScore,     kTimeUp,       kRankBar,      kBadgeAwards,
                kPostGame,    kShop,      kShowcase,  kLinger,       kLeaveGame,    kRecords,
                kRecordsBack, kPlayers,   kAddPlayer, kSwitchPlayer, kRenamePlayer, kDeletePlayer,
                kPlayersDone, kMenuAgain, kQuit,      kGoodbye,      kDone};
    if (gOptions.script == "player")
        return {kLoading,  kNewPlayer, kNamed,     kPlayerMenu, kTourHelp,    kTourOptions,
                kTourShop, kPlayBall,  kGameStart, kPlayMoves,  kPauseChecks, kFinishGame,
                kGameEnd,  kAfterGame, kMenuAgain, kQuit,       kGoodbye,     kDone};
    if (gOptions.script == "looks")
        return {kLoading, kNewPlayer, kNamed,         kMenu,      kQuitNo, kPlayZoom, kGo,  kLight,
                kTipMove, kRewind,    kInGameOptions, kMenuAgain, kQuit,   kGoodbye,  kDone};
    if (gOptions.script == "menu")
        return {kLoading,       kNewPlayer,   kNamed, kMenu,    kBoostTip, kOptions,
                kMusic,         kOptionsBack, kHelp,  kQuitNo,  kPlayZoom, kGo,
                kInGameOptions, kMenuAgain,   kQuit,  kGoodbye, kDone};
    return {kLoading,    kNewPlayer,      kNamed,       kMenu,   kBoard,    kGo,
            kMove,       kScore,          kFastForward, kTimeUp, kGameOver, kIntro,
            kSecondGame, kSecondGameOver, kMenuAgain,   kQuit,   kGoodbye,  kDone};
}

// ASCII for the log, on one line.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out.push_back(c == '\n' ? ' ' : c > 0 && c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
// The texts drawn on the screen in one frame, in the screen's pixels: each text's glyph boxes joined and
// cut to the clip it was drawn under. Texts drawn into other pictures (snapshots, cached labels) are not
// the screen's and are left out.
struct DrawnText {
    Rect box;
    Color color;
    std::string text;
};

class ScreenTexts : public TextDrawHost {
public:
    bool TextDrawn(Graphics* g, const std::wstring& text, const Color& color,
                   const std::vector<Rect>& glyphs) override {
        if (!mScreen || !g || g->GetDestImage() != mScreen || glyphs.empty()) return true;
        if (mLeaveOut) return false;
        int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (const Rect& r : glyphs) {
            if (r.mWidth <= 0 || r.mHeight <= 0) continue;
            x0 = std::min(x0, r.mX);
            y0 = std::min(y0, r.mY);
            x1 = std::max(x1, r.mX + r.mWidth);
            y1 = std::max(y1, r.mY + r.mHeight);
        }
        if (x0 >= x1 || y0 >= y1) return true;
        // Where Graphics puts a point: translated, then scaled about its origin.
        auto sx = [g](int x) {
            return static_cast<int>(g->mScaleOrigX +
                                    (static_cast<float>(x) + g->mTransX - g->mScaleOrigX) * g->mScaleX);
        };
        auto sy = [g](int y) {
            return static_cast<int>(g->mScaleOrigY +
                                    (static_cast<float>(y) + g->mTransY - g->mScaleOrigY) * g->mScaleY);
        };
        const Rect box =
            Rect::Intersection(Rect(sx(x0), sy(y0), sx(x1) - sx(x0), sy(y1) - sy(y0)), g->GetClipRect());
        if (box.mWidth <= 0 || box.mHeight <= 0) return true;
        std::string narrow;
        for (wchar_t c : text)
            narrow.push_back(c > 32 && c < 0x7F ? static_cast<char>(c) : '_');
        mTexts.push_back({box, color, narrow});
        return true;
    }

    Image* mScreen = nullptr; // the screen's texts are noted while set
    bool mLeaveOut = false;   // ... or left out
    std::vector<DrawnText> mTexts;
};
ScreenTexts gScreenTexts;

class DriverApp : public Quor3App {
public:
    void CreateAppWindow() override {
        Quor3App::CreateAppWindow();
        TakeFocus();
    }

    void UpdateOnce() override {
        Quor3App::UpdateOnce();
        if (mShutdown) return;
        const int n = mUpdateCount.load();
        if (n == mLastSeenUpdate) {
            // Frozen: nothing ran. The window the player sent to the background is watched meanwhile,
            // in frames, and brought back.
            if (mFocusDropped) {
                ++mFrozenFrames;
                Script(n);
            }
            return;
        }
        mLastSeenUpdate = n;
        mUpdated = true;
        if (!mHasFocus && !mFocusLostNoted && !mFocusDropped) {
            Log("error focus lost at %d", n);
            mFocusLostNoted = true;
        }
        NoteDialogs(n);
        if (PlayerScript()) {
            WatchDialogs(n);
            // The clock as a pause takes hold: the board starts to darken on its first paused tick.
            if (ZarnBoard* board = Zarn(); board && board->game->pauseFade == 0)
                mClockUnpaused = Clock(board);
            MenuReturnFrame(n);
        }
        if (n % 500 == 0)
            Log("update %d step=%d focus=%d loaded=%d board=%d", n, mStep, mHasFocus ? 1 : 0, mLoaded ? 1 : 0,
                mBoard ? 1 : 0);
        Script(n);
        DeliverInput(n);
        // The looks script draws only its pictures, its updates back to back, except while the tip's move
        // is recorded and rewound: the rewind replays the frames drawn then.
        bool framed = false;
        if (Looks()) {
            framed = mStep == kTipMove || (mStep == kRewind && mPhase < 2);
            mFastForwardToUpdateNum = framed ? 0 : std::numeric_limits<int>::max();
        }
        // The board fits its level bar's glints to the bar while drawing, so what a later update shows
        // depends on the frames drawn before it: one frame per update, fast-forwarded or not, makes a
        // recording and its playback draw alike.
        if (Players() || MenuScript() || framed) {
            mNextDrawTick = timeGetTime();
            RedrawNow();
        }
    }

    // Fast-forward outside playback: updates back to back up to the target, as playback does.
    bool ProcessFrame(bool allowSleep) override {
        if (mPlayingDemo || mUpdateCount.load() >= mFastForwardToUpdateNum)
            return Quor3App::ProcessFrame(allowSleep);
        const uint32_t start = GetTickCount();
        while (!mShutdown && mUpdateCount.load() < mFastForwardToUpdateNum) {
            ResetUpdateTimer();
            if (!TryUpdate()) break;
            ProcessDeferredDeletes();
            if (!mDeferredMessages.empty() || GetTickCount() - start > 250) break;
        }
        ResetUpdateTimer();
        if (!mShutdown) RedrawNow();
        mUpdateAppState = 3;
        return true;
    }

    // The load starts once the first update has run: a 3-D device whose start-up outlasts the whole
    // load would otherwise leave the run no loading screen to see. It is the game's own load, held once:
    // the looks script holds it half-way until the loading screen's picture is taken, so that 2-D and 3-D
    // show it at the same progress; the others hold it after its first resource until an update has seen
    // the progress between nothing and all (a short load beside the main loop's yield could otherwise end
    // between two updates).
    void LoadingThreadProc() override {
        for (int i = 0; i < 1000 && !mUpdated && !mShutdown; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mNumLoadingThreadTasks = mResourceManager->GetNumResources("LoadingThread") + 7;
        mResourceManager->StartLoadResources("LoadingThread");
        const int holdAt = Looks() ? mNumLoadingThreadTasks / 2 : 1;
        while (mResourceManager->LoadNextResource()) {
            if (mShutdown) return;
            if (++mCompletedLoadingThreadTasks == holdAt) {
                mLoadHeld = true;
                if (Looks()) {
                    while (!mLoadReleased && !mShutdown)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                } else {
                    for (int i = 0; i < 3000 && !mProgressSeen && !mShutdown; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        }
        if (mShutdown) return;
        if (!ExtractResourcesLoadingThread(mResourceManager)) ShowResourceError(false);
        PrerenderGems();
    }

    // The looks script's board comes from one seed in 2-D and 3-D alike. The player's games come from
    // seeds of their own too: a game drawn at random can go half its minute without a coin or a line of
    // four, and then no tip is queued while the Zurazod Aduvo its fast moves bring lasts, so the tip the
    // script replays came in some runs and not in others.
    void StartNewGame() override {
        if (Looks()) SeedRand(kLooksSeed);
        if (PlayerScript()) {
            const uint32_t seed = gOptions.seed + static_cast<uint32_t>(mGamesStarted++);
            Log("seed %u", seed);
            SeedRand(seed);
        }
        Quor3App::StartNewGame();
    }

    void PreShutdown() override {
        Log("shutdown %d", mUpdateCount.load());
        Quor3App::PreShutdown();
    }

private:
    struct Input {
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
    };

    bool Acting() const { return gOptions.mode != "watch"; }

    void TakeFocus() {
        if (!mHWnd || !mHWnd->Sdl()) return;
        SDL_RaiseWindow(mHWnd->Sdl());
        SDL_SetWindowInputFocus(mHWnd->Sdl());
    }

    // Widget coordinates to the window's client area (the view may be scaled into it).
    void ToClient(int x, int y, int& cx, int& cy) {
        cx = x;
        cy = y;
        if (!mDDInterface) return;
        const WinRect& d = mDDInterface->mPresentationRect;
        const WinRect& s = mDDInterface->mSourceRect;
        if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0) return;
        cx = d.left + (x - s.left) * d.Width() / s.Width();
        cy = d.top + (y - s.top) * d.Height() / s.Height();
    }

    void Queue(int at, uint32_t message, uint64_t wParam, int x, int y) {
        mBusyUntil = std::max(mBusyUntil, at);
        if (!Acting()) return;
        int cx, cy;
        ToClient(x, y, cx, cy);
        mInput.insert(
            {at, Input{message, wParam, static_cast<int64_t>((cy & 0xFFFF) << 16 | (cx & 0xFFFF))}});
    }

    void Click(Widget* w, int at) {
        Point p = w->GetAbsPos();
        const int x = p.mX + w->mWidth / 2, y = p.mY + w->mHeight / 2;
        Queue(at, WM_MOUSEMOVE, 0, x, y);
        Queue(at + 1, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        Queue(at + 2, WM_LBUTTONUP, 0, x, y);
    }

    void Drag(int x0, int y0, int x1, int y1, int at) {
        Queue(at, WM_MOUSEMOVE, 0, x0, y0);
        Queue(at + 1, WM_LBUTTONDOWN, MK_LBUTTON, x0, y0);
        for (int i = 1; i <= 4; ++i)
            Queue(at + 1 + i, WM_MOUSEMOVE, MK_LBUTTON, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        Queue(at + 6, WM_LBUTTONUP, 0, x1, y1);
    }

    void Type(const std::string& text, int at) {
        for (char c : text) {
            mBusyUntil = std::max(mBusyUntil, at);
            if (Acting()) mInput.insert({at, Input{WM_CHAR, static_cast<uint64_t>(c), 0}});
            ++at;
        }
    }

    void PressEnter(int at) {
        mBusyUntil = std::max(mBusyUntil, at + 1);
        if (!Acting()) return;
        mInput.insert({at, Input{WM_KEYDOWN, VK_RETURN, 0}});
        mInput.insert({at, Input{WM_CHAR, '\r', 0}});
        mInput.insert({at + 1, Input{WM_KEYUP, VK_RETURN, 0}});
    }

    void DeliverInput(int n) {
        while (!mInput.empty() && mInput.begin()->first <= n) {
            Input in = mInput.begin()->second;
            mInput.erase(mInput.begin());
            if (mHWnd) SorvanAppBase::WndProc(mHWnd, in.message, in.wParam, in.lParam);
        }
        if (Acting() && !mHasFocus && !mFocusDropped) TakeFocus();
    }

    // In 3-D the device holds the window: the picture is read back from the screen's render target.
    bool ReadDeviceScreen(int& w, int& h, std::vector<uint32_t>& px) {
        D3DInterface* device = mDDInterface->mD3DInterface;
        w = mDDInterface->mWidth;
        h = mDDInterface->mHeight;
        return device && device->ReadRenderTargetPixels(
                             static_cast<D3DSurface*>(mDDInterface->mDeviceDrawSurface), w, h, &px);
    }

    // The picture now on the screen, from the window or (in 3-D) the device.
    bool ReadScreen(int& w, int& h, std::vector<uint32_t>& px) {
        auto* backend = dynamic_cast<SdlDisplayBackend*>(GetDisplayBackend());
        return mDDInterface &&
               (mDDInterface->Is3DMode() ? ReadDeviceScreen(w, h, px)
                                         : backend && backend->ReadBack(mDDInterface->mWindow, w, h, px));
    }

    void Shot(const std::string& screen) {
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        if (!ReadScreen(w, h, px)) {
            Log("error no screenshot of %s", screen.c_str());
            return;
        }
        WritePicture(screen, w, h, px);
    }

    void WritePicture(const std::string& screen, int w, int h, const std::vector<uint32_t>& px) {
        ImageLib::Image out;
        if (!out.Create(w, h)) return;
        for (size_t i = 0; i < px.size(); ++i)
            out.mBits[i] = px[i] | 0xFF000000u;
        std::string path = gOptions.out + "/" + gOptions.name + "-" + screen + ".png";
        if (!ImageLib::WritePNGImage(path, &out)) Log("error cannot write %s", path.c_str());
    }

    // One line per screen reached: its update number and what the game shows there.
    void Screen(const std::string& screen, int n) {
        // Where playback alone draws: the demo's clock box and the recorded mouse's cursor.
        FrameRateDisplay& display = GetFrameRateDisplay();
        MemoryImage* clock = display.DemoTimeImage();
        const int mouseX = mWidgetManager ? mWidgetManager->mLastMouseX : 0;
        const int mouseY = mWidgetManager ? mWidgetManager->mLastMouseY : 0;
        int cx, cy;
        ToClient(mouseX, mouseY, cx, cy);
        Log("screen %s %d score=%d board=%d dialogs=%d clock=%s mouse=%d,%d", screen.c_str(), n,
            mBoard ? mBoard->game->score : -1, mBoard ? 1 : 0, GetDialogCount(),
            ClientRect(mWidth - clock->mWidth - 10, mHeight - display.BoxHeight() - clock->mHeight - 15,
                       clock->mWidth, clock->mHeight)
                .c_str(),
            cx, cy);
        // Drawn now, so that the picture shows this update whatever the frame pacing (or a fast-forward)
        // last showed: a demo played back gives the same picture.
        mNextDrawTick = timeGetTime();
        // The software cursor is moved by its own thread on wall time, to the window system's pointer,
        // which the driver's input does not move (while recording) or to the demo's mouse (in playback):
        // after a stalled update it could stand elsewhere in one run than in the other. It is put at the
        // mouse the game knows, and the thread is kept off it until the picture is read.
        // A picture still being decoded (a backdrop's, or one the loader's helpers took up that a draw now
        // asks for) is registered with the display under that same lock, and the redraw below would wait for
        // it: the backdrops' loads end first, and one draw without the lock fetches what the screen shows.
        Background::WaitForAllLoads();
        if (mWidgetManager) {
            mWidgetManager->MarkAllDirty();
            mWidgetManager->DrawScreen();
            mWidgetManager->MarkAllDirty();
        }
        std::unique_ptr<ScopedLock> cursorHeld;
        if (mDDInterface) {
            cursorHeld = std::make_unique<ScopedLock>(mDDInterface->mCritSect);
            mDDInterface->SetCursorPos(cx, cy);
        }
        if (!PlayerScript() || !mWidgetManager) {
            RedrawNow();
            Shot(screen);
            return;
        }
        // The player's screens are drawn whole twice: with their texts, which are noted, and without
        // them. Where the two pictures differ a text shows; a text whose box holds one colour only is
        // no text but a block.
        gScreenTexts.mTexts.clear();
        gScreenTexts.mScreen = mWidgetManager->mScreenImage ? mWidgetManager->mScreenImage
                                                            : static_cast<Image*>(mWidgetManager->mImage);
        mWidgetManager->MarkAllDirty();
        RedrawNow();
        int w = 0, h = 0, bw = 0, bh = 0;
        std::vector<uint32_t> with, without;
        const bool read = ReadScreen(w, h, with);
        gScreenTexts.mLeaveOut = true;
        mWidgetManager->MarkAllDirty();
        mNextDrawTick = timeGetTime();
        RedrawNow();
        const bool readBare = ReadScreen(bw, bh, without);
        gScreenTexts.mLeaveOut = false;
        gScreenTexts.mScreen = nullptr;
        mWidgetManager->MarkAllDirty();
        if (!read || !readBare || bw != w || bh != h) {
            Log("error no screenshot of %s", screen.c_str());
            return;
        }
        WritePicture(screen, w, h, with);
        WriteTexts(screen, w, h, with, without);
    }

    // "x y w h r g b a shown share text" per text, in client pixels: shown is how many pixels of its box
    // the text changes, share the part of the box that holds (nearly) its most common colour.
    void WriteTexts(const std::string& screen, int w, int h, const std::vector<uint32_t>& with,
                    const std::vector<uint32_t>& without) {
        std::ofstream out(gOptions.out + "/" + gOptions.name + "-" + screen + ".texts");
        for (size_t i = 0; i < gScreenTexts.mTexts.size(); ++i) {
            const DrawnText& t = gScreenTexts.mTexts[i];
            int x0, y0, x1, y1;
            ToClient(t.box.mX, t.box.mY, x0, y0);
            ToClient(t.box.mX + t.box.mWidth, t.box.mY + t.box.mHeight, x1, y1);
            x0 = std::clamp(x0, 0, w);
            x1 = std::clamp(x1, 0, w);
            y0 = std::clamp(y0, 0, h);
            y1 = std::clamp(y1, 0, h);
            // Shown: pixels the text changes by more than a faint trace. Share: pixels within 8 of the
            // box's most frequent colour in every channel.
            auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
            auto near = [&](uint32_t a, uint32_t b, int limit) {
                for (int shift : {0, 8, 16})
                    if (std::abs(channel(a, shift) - channel(b, shift)) > limit) return false;
                return true;
            };
            int shown = 0;
            std::map<uint32_t, int> colours;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const size_t at = static_cast<size_t>(y) * w + x;
                    shown += !near(with[at], without[at], 24);
                    ++colours[with[at] & 0xFFFFFF];
                }
            uint32_t mode = 0;
            int modeCount = -1;
            for (const auto& [colour, count] : colours)
                if (count > modeCount) mode = colour, modeCount = count;
            int most = 0;
            for (const auto& [colour, count] : colours)
                most += near(colour, mode, 8) ? count : 0;
            const int area = (x1 - x0) * (y1 - y0);
            char share[16];
            std::snprintf(share, sizeof share, "%.3f", area > 0 ? static_cast<double>(most) / area : 0.0);
            out << x0 << ' ' << y0 << ' ' << x1 - x0 << ' ' << y1 - y0 << ' ' << t.color.mRed << ' '
                << t.color.mGreen << ' ' << t.color.mBlue << ' ' << t.color.mAlpha << ' ' << shown << ' '
                << share << ' ' << t.text << '\n';
        }
    }

    void NoteDialogs(int n) {
        std::set<int> open;
        for (auto& [id, dialog] : mDialogMap)
            open.insert(id);
        for (int id : open)
            if (!mDialogsSeen.count(id)) {
                Log("dialog %d shown %d", id, n);
                mOpenSince[id] = n;
            }
        for (int id : mDialogsSeen)
            if (!open.count(id)) {
                Log("dialog %d gone %d", id, n);
                mOpenSince.erase(id);
            }
        mDialogsSeen = open;
    }

    // Every dialog the player meets must let go within a bound of updates: one that does not ends the
    // run with an error (and its picture), rather than holding the player until the time limit.
    static constexpr int kDialogBound = 2500;
    void WatchDialogs(int n) {
        for (const auto& [id, since] : mOpenSince)
            if (n - since > kDialogBound) {
                Screen("stuck-dialog", n);
                Fail(n, "dialog %d not closed within %d updates", id, kDialogBound);
                return;
            }
    }

    // An error ends the player's run at once.
    void Fail(int n, const char* format, ...) {
        char text[400];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        Log("error %s (update %d, step %d, phase %d)", text, n, mStep, mPhase);
        if (mFocusDropped) SorvanAppBase::WndProc(mHWnd, WM_ACTIVATEAPP, 1, 0);
        mFocusDropped = false;
        Goto(kDone);
        Shutdown();
    }

    // Open, not growing and not shrinking.
    Widget* SettledDialog(int id, int n) {
        AppDialog* dialog = GetDialog(id);
        if (!dialog) return nullptr;
        Widget* w = dialog->GetDialogWidget();
        if (auto* q = dynamic_cast<Quor3Dialog*>(w))
            return q->mClosing || q->mOpenCurve.IsActive() ? nullptr : w;
        if (!mDialogSince.count(id)) mDialogSince[id] = n;
        return n - mDialogSince[id] >= 60 ? w : nullptr;
    }

    static std::wstring HeaderOf(Widget* w) {
        auto* dialog = dynamic_cast<Dialog*>(w);
        return dialog ? dialog->mDialogHeader : std::wstring();
    }

    // A tip or help dialog that shows up during a game is answered with its first button; the rank bar
    // (34) and the badge presentations too unless their own steps answer them.
    bool AnswerInGameDialogs(int n, bool endOfGameDialogs = true) {
        for (auto& [id, dialog] : mDialogMap) {
            if (id == 1 || id == 33) continue;
            if (!endOfGameDialogs && (id == 34 || id == BadgeAwardDialog::kDialogId)) continue;
            Widget* w = SettledDialog(id, n);
            if (!w) return true;
            if (mAnswered.count(id) && n - mAnswered[id] < 100) return true;
            Widget* button = FindById(w, 1000);
            if (!button) button = FindById(w, 1001);
            if (!button)
                for (Widget* child : w->mWidgets)
                    if (child->mVisible && dynamic_cast<ButtonWidget*>(child)) button = child;
            if (button) Click(button, n + 1);
            mAnswered[id] = n;
            return true;
        }
        return false;
    }

    // The badge presentations are hurried on by a click on the grid, then closed with OK; the rank bar
    // is answered as the other dialogs are.
    bool AnswerEndOfGameDialogs(int n) {
        if (AppDialog* dialog = GetDialog(BadgeAwardDialog::kDialogId)) {
            auto* awards = dynamic_cast<BadgeAwardDialog*>(dialog->GetDialogWidget());
            if (awards && n - mBadgeClickAt >= 60) {
                mBadgeClickAt = n;
                if (awards->mYesButton && !awards->mYesButton->mDisabled)
                    Click(awards->mYesButton, n + 1);
                else if (awards->badgeWidget)
                    Click(awards->badgeWidget, n + 1);
            }
            return true;
        }
        if (!GetDialog(34)) return false;
        AnswerInGameDialogs(n);
        return true;
    }
    int mBadgeClickAt = -1000;

    ZarnBoard* Zarn() { return dynamic_cast<ZarnBoard*>(mBoard); }

    // The update at which the step's condition first held, for steps that wait a little more.
    bool HeldFor(bool condition, int n, int updates) {
        if (!condition) {
            mHeldSince = -1;
            return false;
        }
        if (mHeldSince < 0) mHeldSince = n;
        if (n - mHeldSince < updates) return false;
        mHeldSince = -1;
        return true;
    }

    // The scenario's next step, or the named one (each step comes once in a scenario).
    void Next() { Goto(mAt + 1 < mScenario.size() ? mScenario[mAt + 1] : kDone); }
    void Goto(Step step) {
        auto at = std::find(mScenario.begin(), mScenario.end(), step);
        mAt = at == mScenario.end() ? mScenario.size() - 1 : static_cast<size_t>(at - mScenario.begin());
        mStep = mScenario[mAt];
        mHeldSince = -1;
        mPhase = 0;
        mStepSince = mLastSeenUpdate;
    }

    void ProfileLine(const char* what) {
        if (!mProfile) return;
        std::string badges, boosts;
        for (int level : mProfile->badgeLevels)
            badges += (badges.empty() ? "" : ",") + std::to_string(level);
        for (int games : mProfile->offlineBoostGames)
            boosts += (boosts.empty() ? "" : ",") + std::to_string(games);
        Log("%s player=%s best=%d games=%d started=%d players=%d coins=%d points=%lld rank=%d badges=%s "
            "boosts=%s",
            what, Narrow(mProfile->currentUser).c_str(), mProfile->stats[Stat::BestScore],
            mProfile->gamesFinished, mProfile->offlineGamesStarted,
            static_cast<int>(mProfile->userNames.size()), GetCoinBalance(),
            static_cast<long long>(mProfile->offlineLifetimePoints), mProfile->offlineRank, badges.c_str(),
            boosts.c_str());
    }

    bool Players() const { return gOptions.script == "players"; }
    bool Looks() const { return gOptions.script == "looks"; }

    // Three or more of a colour in a line anywhere on the board.
    static bool HasLine(Board* board) {
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                Piece* p = board->game->GetPieceAt(r, c);
                if (!p) continue;
                for (auto [dr, dc] : {std::pair{0, 1}, std::pair{1, 0}}) {
                    Piece* a = board->game->GetPieceAt(r + dr, c + dc);
                    Piece* b = board->game->GetPieceAt(r + 2 * dr, c + 2 * dc);
                    if (a && b && a->colour == p->colour && b->colour == p->colour) return true;
                }
            }
        return false;
    }

    // The board's colours, row by row, for comparing one run's board with another's.
    static std::string Layout(Board* board) {
        std::string out;
        for (int i = 0; i < 64; ++i) {
            Piece* p = board->game->GetPieceAt(i / 8, i % 8);
            out.push_back(p ? static_cast<char>('0' + p->colour) : '-');
        }
        return out;
    }

    // A gem's cell on the screen, in client pixels.
    std::string CellRect(Board* board, int row, int col) {
        const Point origin = board->GetAbsPos();
        const int x = origin.mX + ScaleForArtRes(kBoardLeft + kCellSize * col);
        const int y = origin.mY + ScaleForArtRes(kBoardTop + kCellSize * row);
        return ClientRect(x, y, ScaleForArtRes(kCellSize), ScaleForArtRes(kCellSize));
    }

    // Colours the gems so that moving the gem at (5, 3) down makes a line of four in row 6, and no line
    // stands on the board before: a tip with its REPLAY follows the move.
    bool ArrangeLineOfFour(Board* board) {
        static const int cells[4][2] = {{6, 1}, {6, 2}, {6, 4}, {5, 3}};
        for (int a = 0; a < 7; ++a)
            for (int b = 0; b < 7; ++b) {
                if (a == b) continue;
                int before[5];
                for (int i = 0; i < 4; ++i)
                    before[i] = board->game->GetPieceAt(cells[i][0], cells[i][1])->colour;
                before[4] = board->game->GetPieceAt(6, 3)->colour;
                for (const auto& cell : cells)
                    board->game->GetPieceAt(cell[0], cell[1])->colour = a;
                board->game->GetPieceAt(6, 3)->colour = b;
                if (!HasLine(board)) return true;
                for (int i = 0; i < 4; ++i)
                    board->game->GetPieceAt(cells[i][0], cells[i][1])->colour = before[i];
                board->game->GetPieceAt(6, 3)->colour = before[4];
            }
        return false;
    }

    bool MenuScript() const { return gOptions.script == "menu"; }
    bool PlayerScript() const { return gOptions.script == "player"; }

    // A crystal ball's centre and its label's middle, in client pixels.
    void BallLine(const char* name, Widget* ball) {
        Point p = ball->GetAbsPos();
        int cx, cy;
        ToClient(p.mX + ball->mWidth / 2, p.mY + ball->mHeight / 2, cx, cy);
        Log("ball %s centre=%d,%d rect=%s", name, cx, cy,
            ClientRect(p.mX, p.mY, ball->mWidth, ball->mHeight).c_str());
    }

    // The game's clock has run out (or the end sequence has begun).
    static bool TimeIsUp(ZarnBoard* board) {
        return board->zarn->endTicks > 0 ||
               (board->game->startCountdown == 0 && board->game->GetTicksLeft() <= 0);
    }

    void MoveTo(int x, int y, int at) { Queue(at, WM_MOUSEMOVE, 0, x, y); }

    void MoveOver(Widget* w, int at) {
        Point p = w->GetAbsPos();
        MoveTo(p.mX + w->mWidth / 2, p.mY + w->mHeight / 2, at);
    }

    // A click on a list's line, in the middle of the line.
    void ClickLine(ListWidget* list, int line, int at) {
        Point p = list->GetAbsPos();
        const int h = list->RowHeight();
        const int x = p.mX + list->mWidth / 2, y = p.mY + 4 + line * h + h / 2;
        Queue(at, WM_MOUSEMOVE, 0, x, y);
        Queue(at + 1, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        Queue(at + 2, WM_LBUTTONUP, 0, x, y);
    }

    // A widget-space rectangle in the window's client area, as "x,y,w,h".
    std::string ClientRect(int x, int y, int w, int h) {
        int x0, y0, x1, y1;
        ToClient(x, y, x0, y0);
        ToClient(x + w, y + h, x1, y1);
        return std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1 - x0) + "," +
               std::to_string(y1 - y0);
    }

    template <class T> T* DialogOf(int id) {
        AppDialog* dialog = GetDialog(id);
        return dialog ? dynamic_cast<T*>(dialog->GetDialogWidget()) : nullptr;
    }

    std::string ListLines(ListWidget* list) {
        std::string lines;
        for (int i = 0; list && i < list->GetLineCount(); ++i)
            lines += (i ? "|" : "") + Narrow(list->GetStringAt(i));
        return lines;
    }

    // The places of a screen's parts in client pixels, for the test to check that none runs into another:
    // "layout SCREEN name=x,y,w,h ...".
    using Places = std::vector<std::pair<std::string, Rect>>;
    void LayoutLine(const std::string& screen, const Places& places) {
        std::string line = "layout " + screen;
        for (const auto& [name, r] : places)
            line += " " + name + "=" + ClientRect(r.mX, r.mY, r.mWidth, r.mHeight);
        Log("%s", line.c_str());
    }
    static Rect Moved(Rect r, const Point& by) {
        r.mX += by.mX;
        r.mY += by.mY;
        return r;
    }
    static Rect AbsRect(Widget* w) {
        const Point at = w->GetAbsPos();
        return Rect(at.mX, at.mY, w->mWidth, w->mHeight);
    }
    // The box of a picture's pixels of at least the given opacity (empty when there are none).
    static Rect OpaqueBounds(MemoryImage* image, uint32_t alpha = 1) {
        int left = image->mWidth, top = image->mHeight, right = -1, bottom = -1;
        const uint32_t* bits = image->GetBits();
        for (int y = 0; y < image->mHeight; ++y)
            for (int x = 0; x < image->mWidth; ++x)
                if ((bits[y * image->mWidth + x] >> 24) >= alpha) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return right < 0 ? Rect() : Rect(left, top, right + 1 - left, bottom + 1 - top);
    }
    // What the new crest covers of the bar now (relative to the bar): the opaque part of its picture,
    // grown about the picture's middle as the bar draws it.
    static Rect DrawnCrest(RankBarWidget* bar) {
        const Rect at = RankBarWidget::CrestRect(1);
        MemoryImage* crest = bar->newCrest;
        const Rect ink = crest ? OpaqueBounds(crest) : Rect();
        if (ink.mWidth == 0) return Rect(at.mX + at.mWidth / 2, at.mY + at.mHeight / 2, 0, 0);
        const double grow = 1 + 0.25 * bar->newCrestFade.GetValue();
        const double cx = at.mX + at.mWidth / 2.0, cy = at.mY + at.mHeight / 2.0;
        const int x0 = static_cast<int>(std::floor(cx + (ink.mX - crest->mWidth / 2) * grow));
        const int y0 = static_cast<int>(std::floor(cy + (ink.mY - crest->mHeight / 2) * grow));
        const int x1 = static_cast<int>(std::ceil(cx + (ink.mX + ink.mWidth - crest->mWidth / 2) * grow));
        const int y1 = static_cast<int>(std::ceil(cy + (ink.mY + ink.mHeight - crest->mHeight / 2) * grow));
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // The ink of a text drawn with its baseline at y (absolute): its letters and their outline, without the
    // faint glow around them.
    static Rect TextInk(Font* font, const std::wstring& text, int x, int y) {
        if (!font) return Rect();
        MemoryImage scratch;
        scratch.Create(font->StringWidth(text) + 64, font->GetHeight() + 64);
        scratch.Clear();
        {
            Graphics g(&scratch);
            g.SetFont(font);
            g.SetColor(Color(255, 255, 255));
            g.DrawString(text, 32, 32 + font->GetAscent());
        }
        const Rect ink = OpaqueBounds(&scratch, 128);
        if (ink.mWidth == 0) return Rect();
        return Rect(x + ink.mX - 32, y + ink.mY - 32 - font->GetAscent(), ink.mWidth, ink.mHeight);
    }
    // A text drawn with its baseline at y (absolute), from the font's ascent to its descent.
    static Rect TextAt(Font* font, const std::wstring& text, int x, int y) {
        return font ? Rect(x, y - font->GetAscent(), font->StringWidth(text), font->GetHeight()) : Rect();
    }
    static Rect ImageAt(MemoryImage* image, const Point& origin) {
        if (!image) return Rect();
        const Point at = GetImageLayoutPosition(image);
        return Rect(origin.mX + ScaleForArtRes(at.mX), origin.mY + ScaleForArtRes(at.mY),
                    image->GetCelWidth(), image->GetCelHeight());
    }
    // The grid's twelve names; with a presentation, its three lines and what they must clear.
    void BadgeLayout(const std::string& screen, BadgeAwardDialog* dialog) {
        BadgeWidget* grid = dialog->badgeWidget;
        const Point at = grid->GetAbsPos();
        Places places;
        for (int i = 0; i < BadgeWidget::kBadgeCount; ++i)
            places.push_back({"name" + std::to_string(i), Moved(BadgeWidget::NameRect(i), at)});
        places.push_back({"plaque", ImageAt(IMAGE_CURVED_DIALOG_BADGE_PLAQUE, dialog->GetAbsPos())});
        if (grid->PresentingAward()) {
            const int id = grid->board->awardedBadges[grid->awardCursor].badge;
            Badge* badge = grid->badgeList ? grid->badgeList->badges[id] : nullptr;
            const Rect title = Moved(grid->PresentationLine(0), at),
                       caption = Moved(grid->PresentationLine(2), at);
            const std::wstring earned = badge ? badge->GetEarnedText() : L"";
            const int w = FONT_DIALOG_BUTTONS ? FONT_DIALOG_BUTTONS->StringWidth(earned) : 0;
            const int tw = FONT_DIALOG_BUTTONS ? FONT_DIALOG_BUTTONS->StringWidth(L"You have earned the") : 0;
            places.push_back(
                {"title", Rect(title.mX + title.mWidth / 2 - tw / 2, title.mY, tw, title.mHeight)});
            places.push_back(
                {"caption", Rect(caption.mX + caption.mWidth / 2 - w / 2, caption.mY, w, caption.mHeight)});
        }
        if (dialog->mYesButton) places.push_back({"ok", AbsRect(dialog->mYesButton)});
        LayoutLine(screen, places);
    }

    // The rank bar's fill and the first row of the top ten on the records screen, in client pixels.
    void RecordsLine(int n) {
        RecordsScreen* records = mMainMenu ? mMainMenu->mRecordsScreen : nullptr;
        if (!records || !records->rankBar || !records->personalScores || !IMAGE_RANKUPBAR_FILL ||
            !IMAGE_RECORDS_GOLD_PERSONAL) {
            Log("error the records screen is incomplete at %d", n);
            return;
        }
        MemoryImage* fill = IMAGE_RANKUPBAR_FILL;
        Point bar = records->rankBar->GetAbsPos(), at = GetImageLayoutPosition(fill);
        MemoryImage* gold = IMAGE_RECORDS_GOLD_PERSONAL;
        Point table = records->personalScores->GetAbsPos(), row = GetImageLayoutPosition(gold);
        Log("records %d points=%lld rank=%d fill=%s row0=%s kind0=%d", n,
            static_cast<long long>(RankBarWidget::ProfilePoints()), RankBarWidget::ProfileRank(),
            ClientRect(bar.mX + ScaleForArtRes(at.mX), bar.mY + ScaleForArtRes(at.mY), fill->mWidth,
                       fill->mHeight)
                .c_str(),
            ClientRect(table.mX + ScaleForArtRes(row.mX), table.mY + ScaleForArtRes(row.mY), gold->mWidth,
                       gold->mHeight)
                .c_str(),
            static_cast<int>(PersonalScoresWidget::GetRowKind(0)));
        // The page's parts: the tab button, the best score, the first row's texts, the showcase and the
        // bar with its texts.
        Places places;
        places.push_back({"page", ImageAt(IMAGE_RECORDS_PERSONAL_TAB, records->GetAbsPos())});
        places.push_back({"tab", AbsRect(records->tabButton)});
        if (Profile* profile = mProfile) {
            const std::wstring best = FormatThousands(profile->stats[Stat::BestScore]);
            const Point at = records->GetAbsPos();
            const int w = FONT_SCORE ? FONT_SCORE->StringWidth(best) : 0;
            const Point centre = RecordsScreen::BestScorePlace();
            // Its digits: across the whole text, as high as the digits stand (the commas' tails below the
            // line may reach under the next row's pill, which is drawn over them).
            std::wstring digits = best;
            std::erase(digits, L',');
            const Rect all = TextInk(FONT_SCORE, best, at.mX + centre.mX - w / 2, at.mY + centre.mY),
                       tall = TextInk(FONT_SCORE, digits, at.mX + centre.mX - w / 2, at.mY + centre.mY);
            places.push_back({"best", Rect(all.mX, tall.mY, all.mWidth, tall.mHeight)});
        }
        Graphics g;
        for (auto [name, which] : {std::pair{"name0", PersonalScoresWidget::TEXT_NAME},
                                   std::pair{"date0", PersonalScoresWidget::TEXT_DATE},
                                   std::pair{"score0", PersonalScoresWidget::TEXT_SCORE}})
            places.push_back({name, Moved(PersonalScoresWidget::TextRect(0, which, &g), table)});
        // The list's rectangle, which its rows are clipped to, and each row it shows: its pill with its
        // texts, as far as the list shows them.
        const Rect list = AbsRect(records->personalScores);
        places.push_back({"rows", list});
        const Rect pill = OpaqueBounds(gold);
        for (int i = 0; i < HighScores::kSize; ++i) {
            Rect box = Moved(Rect(ScaleForArtRes(row.mX) + pill.mX, ScaleForArtRes(90 * i + row.mY) + pill.mY,
                                  pill.mWidth, pill.mHeight),
                             table);
            // The texts' ink (the name cut to its room as the row cuts it).
            for (auto [which, font] : {std::pair{PersonalScoresWidget::TEXT_NAME, FONT_RECORDS_NAME},
                                       std::pair{PersonalScoresWidget::TEXT_DATE, FONT_RECORDS_DATE},
                                       std::pair{PersonalScoresWidget::TEXT_SCORE, FONT_RECORDS_SCORE}}) {
                const Rect text = PersonalScoresWidget::TextRect(i, which, &g);
                if (text.mWidth <= 0 || !font) continue;
                std::wstring drawn = PersonalScoresWidget::RowText(i, which);
                if (which == PersonalScoresWidget::TEXT_NAME) {
                    g.SetFont(font);
                    drawn = TruncateWithEllipsis(&g, drawn, ScaleForArtRes(195));
                }
                const Rect ink = TextInk(font, drawn, text.mX, text.mY + font->GetAscent());
                if (ink.mWidth > 0) box = Rect::Union(box, Moved(ink, table));
            }
            box = Rect::Intersection(box, list);
            if (box.mWidth > 0 && box.mHeight > 0) places.push_back({"row" + std::to_string(i), box});
        }
        if (Widget* ball = FindById(mMainMenu, MainMenu::kRecordsId))
            places.push_back({"ball", AbsRect(ball)});
        if (BadgeWidget* showcase = records->badgeShowcase) {
            const Point at = showcase->GetAbsPos();
            Rect cells = Moved(BadgeWidget::NameRect(0), at);
            Rect last = Moved(BadgeWidget::NameRect(BadgeWidget::kBadgeCount - 1), at);
            const int ring = IMAGE_BADGE_RING ? IMAGE_BADGE_RING->GetCelHeight() : 0;
            places.push_back(
                {"showcase",
                 Rect(std::min(cells.mX, at.mX), cells.mY,
                      std::max(last.mX + last.mWidth, at.mX + showcase->mWidth) - std::min(cells.mX, at.mX),
                      last.mY + last.mHeight + ScaleForArtRes(10) + ring - cells.mY)});
        }
        places.push_back(
            {"bar", Rect(bar.mX, bar.mY, records->rankBar->mWidth,
                         ScaleForArtRes(100) + (FONT_RANKBAR ? FONT_RANKBAR->GetDescent() : 0))});
        LayoutLine("records", places);
    }

    // The offline results screen's parts: the page, the top ten, the panel, bar, tab and connect button the
    // page draws, the shop and the three buttons at rest.
    void PostGameLayout(PostGameWidget* post) {
        auto* stats = dynamic_cast<OfflineEndGameStatsWidget*>(post->mStatsWidget);
        if (!stats || !stats->personalScores || !IMAGE_RECORDS_GOLD_PERSONAL) {
            Log("error the offline results are incomplete");
            return;
        }
        const Point at = stats->GetAbsPos();
        Places places;
        places.push_back({"page", Moved(OfflineEndGameStatsWidget::PageRect(), at)});
        places.push_back({"rows", AbsRect(stats->personalScores)});
        // The panel as it shows: its picture's opaque part (none for a clear picture).
        if (MemoryImage* panel = IMAGE_RECORDS_PERSONAL_SCORES_BKG) {
            const Rect drawn = Moved(ImageAt(panel, at), Point{ScaleForArtRes(5), -ScaleForArtRes(5)});
            places.push_back({"panel", Moved(OpaqueBounds(panel), Point{drawn.mX, drawn.mY})});
        }
        for (auto [name, image] :
             {std::pair{"bar", IMAGE_RECORDS_FACEBOOK_BAR}, std::pair{"tab", IMAGE_RECORDS_BONUS}})
            if (image) places.push_back({name, Moved(ImageAt(image, at), Point{0, -ScaleForArtRes(5)})});
        if (post->mConnectButton) places.push_back({"connect", AbsRect(post->mConnectButton)});
        if (mBoostWidget && IMAGE_BOOSTBAR_BKG) {
            const Point shop = mBoostWidget->GetAbsPos();
            places.push_back(
                {"shop", Rect(shop.mX, shop.mY, IMAGE_BOOSTBAR_BKG->mWidth, IMAGE_BOOSTBAR_BKG->mHeight)});
        }
        for (auto [name, button] :
             {std::pair{"mainmenu", post->mMainMenuButton}, std::pair{"playagain", post->mPlayAgainButton},
              std::pair{"badges", post->mBadgesButton}})
            if (button) places.push_back({name, AbsRect(button)});
        LayoutLine("post-game", places);
    }

    // The post-game screen over the finished game.
    PostGameWidget* PostGame() {
        return mBoard ? dynamic_cast<PostGameWidget*>(mBoard->resultWidget) : nullptr;
    }

    // The first frame of the menu brought back under the board that leaves the results: drawn whole as
    // it stands and again without the menu's help and quit buttons. The pixels that differ by more than a
    // trace are what the buttons show in it.
    void MenuReturnFrame(int n) {
        const bool shown = mMainMenu && mMainMenu->mVisible;
        const bool returning = shown && !mMenuWasShown && mBoard && mBoard->leaving;
        mMenuWasShown = shown;
        if (!returning || !mWidgetManager) return;
        std::vector<Widget*> buttons;
        for (Widget* w : std::initializer_list<Widget*>{mMainMenu->mHelpButton, mMainMenu->mQuitButton})
            if (w && w->mVisible) buttons.push_back(w);
        int w = 0, h = 0, bw = 0, bh = 0;
        std::vector<uint32_t> with, without;
        auto draw = [&](std::vector<uint32_t>& px, int& pw, int& ph) {
            mWidgetManager->MarkAllDirty();
            mNextDrawTick = timeGetTime();
            RedrawNow();
            return ReadScreen(pw, ph, px);
        };
        const bool read = draw(with, w, h);
        for (Widget* button : buttons)
            button->SetVisible(false);
        const bool readBare = draw(without, bw, bh);
        for (Widget* button : buttons)
            button->SetVisible(true);
        mWidgetManager->MarkAllDirty();
        if (!read || !readBare || w != bw || h != bh) {
            Log("error no picture of the menu's return at %d", n);
            return;
        }
        int changed = 0;
        for (size_t i = 0; i < with.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((with[i] >> shift) & 0xFF) -
                             static_cast<int>((without[i] >> shift) & 0xFF)) > 16) {
                    ++changed;
                    break;
                }
        WritePicture(Numbered("menu-return"), w, h, with);
        Log("menu-return %d game=%d buttons=%zu zoom=%.3f changed=%d", n, mGame, buttons.size(),
            mMainMenu->mPlayBall->mZoom.GetValue(), changed);
    }

    // --- The player's script ---

    // The step has run too long: an error that ends the run.
    bool Overdue(int n, int updates, const char* what) {
        if (n - mStepSince <= updates) return false;
        Screen("overdue", n);
        Fail(n, "%s: not done within %d updates", what, updates);
        return true;
    }

    // Updates run back to back while the script only waits; a frame is still drawn now and then.
    void Hurry(int n, int updates = 25) {
        if (!mFocusDropped) mFastForwardToUpdateNum = std::max(mFastForwardToUpdateNum, n + updates);
    }

    std::string Numbered(const char* screen) const {
        return std::string(screen) + "-" + std::to_string(mGame);
    }

    void Key(int at, int key, wchar_t ch) {
        mBusyUntil = std::max(mBusyUntil, at + 1);
        mInput.insert({at, Input{WM_KEYDOWN, static_cast<uint64_t>(key), 0}});
        if (ch) mInput.insert({at, Input{WM_CHAR, static_cast<uint64_t>(ch), 0}});
        mInput.insert({at + 1, Input{WM_KEYUP, static_cast<uint64_t>(key), 0}});
    }

    // The menu is up and its PLAY ball takes the click at its centre: nothing lies over it.
    bool MenuReady(Widget* play) {
        Widget* quit = mMainMenu ? FindById(mMainMenu, MainMenu::kQuitId) : nullptr;
        if (mBoard || !mDialogMap.empty() || !play || !play->mMouseVisible || play->mDisabled || !quit ||
            !quit->mMouseVisible || mMainMenu->mSlide.GetValue() != 0 || mMainMenu->mSlide.IsActive())
            return false;
        const Point at = play->GetAbsPos();
        return mWidgetManager->GetWidgetAt(at.mX + play->mWidth / 2, at.mY + play->mHeight / 2, nullptr,
                                           nullptr) == play;
    }

    // A move found on the settled board, dragged by the mouse.
    bool Move(int n, ZarnBoard* board) {
        if (!board || !IsGameInPlay() || !board->game->IsSettled() || board->game->startCountdown > 0)
            return false;
        int move[4];
        if (!board->game->FindMove(move, false, nullptr)) return false;
        Point origin = board->GetAbsPos();
        auto cx = [&](int col) { return origin.mX + ScaleForArtRes(524 + 128 * col + 64); };
        auto cy = [&](int row) { return origin.mY + ScaleForArtRes(75 + 128 * row + 64); };
        ++mMoves;
        Log("move %d %d (%d,%d)-(%d,%d) score=%d game=%d", mMoves, n, move[0], move[1], move[2], move[3],
            board->game->score, mGame);
        Drag(cx(move[0]), cy(move[1]), cx(move[2]), cy(move[3]), n + 1);
        mMoveAt = n;
        return true;
    }

    // The tips, the help and the hint dialogs of a game are answered with their first button (tips: OK).
    bool AnswerGameDialog(int n) {
        if (auto* help = DialogOf<HelpDialog>(19)) {
            if (SettledDialog(19, n) && help->closeButton &&
                (!mAnswered.count(19) || n - mAnswered[19] > 100)) {
                Screen(Numbered("help-in-game"), n);
                Click(help->closeButton, n + 1);
                mAnswered[19] = n;
            }
            return true;
        }
        if (GetDialog(18)) {
            if (Widget* tip = SettledDialog(18, n);
                tip && (!mAnswered.count(18) || n - mAnswered[18] > 100)) {
                Screen(Numbered("tip-ok"), n);
                if (Widget* ok = FindById(tip, 1000)) Click(ok, n + 1);
                mAnswered[18] = n;
            }
            return true;
        }
        return false;
    }

    // The clock of the game: ticks left.
    int Clock(ZarnBoard* board) const { return board ? board->game->GetTicksLeft() : -1; }

    // One cause of a pause at a time: Space, the in-game menu, the window in the background, the restart
    // question. From the first paused tick the clock may run on while the board darkens (21 ticks), then
    // stands still for 300 updates (frames while the window is in the background, when the game
    // freezes), then runs again.
    static constexpr const char* kPauseNames[4] = {"space", "menu", "focus", "reset"};
    bool PauseStep(int n, ZarnBoard* board) {
        const char* name = kPauseNames[mPauseCause];
        const int elapsed = mPauseCause == 2 ? mFrozenFrames + (n - mPauseAt) : n - mPauseAt;
        switch (mPhase) {
        case 0:
            if (AnswerGameDialog(n)) break;
            if (!HeldFor(IsGameInPlay() && board->game->IsSettled() && Clock(board) > 1500, n, 30)) break;
            mClockBefore = Clock(board);
            mPauseAt = n;
            mFrozenFrames = 0;
            if (mPauseCause == 0) {
                Key(n + 1, VK_SPACE, L' ');
            } else if (mPauseCause == 1) {
                Click(board->menuButton, n + 1);
            } else if (mPauseCause == 2) {
                mFocusDropped = true;
                SorvanAppBase::WndProc(mHWnd, WM_ACTIVATEAPP, 0, 0);
            } else {
                Click(board->resetButton, n + 1);
            }
            Log("pause %s %d clock=%d", name, n, mClockBefore);
            mPhase = 1;
            break;
        case 1:
            mClockBefore = mClockUnpaused;
            if (elapsed < 60) break;
            if (mPauseCause == 1 && !SettledDialog(21, n)) break;
            if (mPauseCause == 3 && !SettledDialog(22, n)) break;
            mClockHeld = Clock(board);
            Screen("paused-" + std::string(name), n);
            mPauseAt = n;
            mFrozenFrames = 0;
            mPhase = 2;
            break;
        case 2:
            if (elapsed < 300) break;
            mClockHeldAfter = Clock(board);
            Log("clock %s before=%d held=%d after=%d", name, mClockBefore, mClockHeld, mClockHeldAfter);
            if (mClockHeldAfter != mClockHeld || mClockBefore - mClockHeld > 22) {
                Fail(n, "the clock moved while paused by %s: %d, %d, then %d ticks left", name, mClockBefore,
                     mClockHeld, mClockHeldAfter);
                return true;
            }
            if (mPauseCause == 0) {
                Key(n + 1, VK_SPACE, L' ');
            } else if (mPauseCause == 1) {
                if (Widget* dialog = SettledDialog(21, n))
                    if (Widget* back = FindById(dialog, OptionsDialog::kBackId)) Click(back, n + 1);
            } else if (mPauseCause == 2) {
                SorvanAppBase::WndProc(mHWnd, WM_ACTIVATEAPP, 1, 0);
                mFocusDropped = false;
            } else if (Widget* dialog = SettledDialog(22, n)) {
                if (Widget* no = FindById(dialog, 1001)) Click(no, n + 1);
            }
            mPauseAt = n;
            mPhase = 3;
            break;
        case 3:
            // Running again: a hundred updates take close to a hundred ticks once the board is light.
            if (n - mPauseAt < 150 || GetDialog(21) || GetDialog(22)) break;
            Log("resumed %s %d clock=%d", name, n, Clock(board));
            if (mClockHeldAfter - Clock(board) < 50) {
                Fail(n, "the clock did not run again after the pause by %s", name);
                return true;
            }
            mPhase = 0;
            if (++mPauseCause == 4) return false;
            break;
        }
        return true;
    }

    bool PlayerStep(int n, ZarnBoard* board, Widget* play) {
        switch (mStep) {
        case kPlayerMenu:
            if (Overdue(n, 3000, "the menu")) return true;
            if (HeldFor(MenuReady(play), n, 100)) {
                Screen("menu", n);
                ProfileLine("profile");
                if (Widget* help = FindById(mMainMenu, MainMenu::kHelpId)) Click(help, n + 1);
                Next();
            }
            return true;
        case kTourHelp: {
            // Every page through "Next >", then CLOSE.
            if (Overdue(n, 2000, "the help pages")) return true;
            auto* help = dynamic_cast<HelpDialog*>(SettledDialog(19, n));
            if (mPhase == 0) {
                if (!help || !HeldFor(true, n, 40)) break;
                const int page = help->GetSelectedPage();
                Screen("help-" + std::to_string(page + 1), n);
                if (page < HelpDialog::kPages - 1) {
                    if (help->nextLink) Click(help->nextLink, n + 1);
                } else if (help->closeButton) {
                    Click(help->closeButton, n + 1);
                    mPhase = 1;
                }
            } else if (!GetDialog(19) && HeldFor(MenuReady(play), n, 30)) {
                if (Widget* options = FindById(mMainMenu, MainMenu::kOptionsId)) Click(options, n + 1);
                Next();
            }
            return true;
        }
        case kTourOptions:
            // OPTIONS turns the view to the dialog; the ball beside it turns it back.
            if (Overdue(n, 2000, "the options")) return true;
            if (mPhase == 0) {
                if (OptionsDialog* dialog = mMainMenu->mOptionsDialog;
                    HeldFor(dialog && dialog->mVisible && mMainMenu->mSlide.GetValue() == -1 &&
                                !mMainMenu->mSlide.IsActive(),
                            n, 60)) {
                    Screen("options", n);
                    if (Widget* back = FindById(mMainMenu, MainMenu::kOptionsId)) Click(back, n + 1);
                    mPhase = 1;
                }
            } else if (HeldFor(MenuReady(play), n, 60)) {
                Screen("options-back", n);
                if (Widget* boost = FindById(mMainMenu, MainMenu::kBoostId)) Click(boost, n + 1);
                Next();
            }
            return true;
        case kTourShop: {
            // The shop opens and closes by its button only: Escape and a click beside it leave it standing.
            if (Overdue(n, 3000, "the boost shop")) return true;
            BoostWidget* shop = mBoostWidget;
            const bool open = shop && shop->mVisible && shop->Shown();
            const bool settled = open && shop->slide.GetValue() == 1 && !shop->slide.IsActive();
            Widget* button = FindById(mMainMenu, MainMenu::kBoostId);
            if (mPhase == 0 || mPhase == 3) {
                if (!HeldFor(settled, n, 60)) break;
                Screen(mPhase == 0 ? "shop" : "shop-again", n);
                if (mPhase == 0) {
                    Key(n + 1, VK_ESCAPE, 27);
                    // Beside the shop, on the menu's own ground: the middle of the screen's lower edge.
                    Queue(n + 10, WM_MOUSEMOVE, 0, mWidth / 2, mHeight - 8);
                    Queue(n + 11, WM_LBUTTONDOWN, MK_LBUTTON, mWidth / 2, mHeight - 8);
                    Queue(n + 12, WM_LBUTTONUP, 0, mWidth / 2, mHeight - 8);
                } else if (button) {
                    Click(button, n + 1);
                }
                mPhaseAt = n;
                ++mPhase;
            } else if (mPhase == 1) {
                // Escape and the click beside it have had their time: the shop still stands.
                if (!settled) {
                    Screen("shop-gone", n);
                    Fail(n, "the boost shop left after Escape or a click beside it");
                } else if (n - mPhaseAt > 150) {
                    if (button) Click(button, n + 1);
                    ++mPhase;
                }
            } else if (mPhase == 2 || mPhase == 4) {
                if (!open) {
                    Screen(mPhase == 2 ? "shop-closed" : "shop-closed-again", n);
                    if (mPhase == 2 && button) Click(button, n + 1);
                    mPhase = mPhase == 2 ? 3 : 5;
                } else if (n - mPhaseAt > 450) {
                    Screen("shop-stuck", n);
                    Fail(n, "the boost shop did not close by its button");
                }
            } else if (HeldFor(MenuReady(play), n, 60)) {
                Next();
            }
            return true;
        }
        case kPlayBall: {
            // The PLAY ball zooms towards the player, then the board takes the screen.
            if (Overdue(n, 3000, "the game from the PLAY ball")) return true;
            auto* ball = dynamic_cast<CrystalBall*>(play);
            if (mPhase == 0) {
                if (!HeldFor(MenuReady(play), n, 60)) break;
                Screen(Numbered("before-play"), n);
                Click(play, n + 1);
                mPhase = 1;
            } else if (mPhase == 1) {
                if (ball && ball->mZoom.IsActive() && ball->mZoom.GetValue() >= 0.5) {
                    Screen(Numbered("play-zoom"), n);
                    mPhase = 2;
                }
            } else if (board) {
                // The menu had no board: this one is new.
                Next();
            }
            return true;
        }
        case kGameStart:
            // A first game opens HOW TO PLAY by itself; then the start delay and "GO".
            if (Overdue(n, 2000, "the start of a game")) return true;
            if (!board) break;
            if (mPhase == 0 && board->restartPicture && board->restartSweep.GetValue() > 0.4) {
                Screen(Numbered("restart-sweep"), n);
                mPhase = 1;
            }
            if (AnswerGameDialog(n)) break;
            if (board->game->startCountdown == 0 && board->goCurve.GetValue() > 0.5) {
                Screen(Numbered("go"), n);
                mBadgeEarned = false;
                mMoves = 0;
                mScoreBefore = board->game->score;
                Next();
            }
            return true;
        case kPlayMoves:
            return MovesStep(n, board);
        case kPauseChecks:
            if (Overdue(n, 6000, "the pauses")) return true;
            if (!board) break;
            if (!PauseStep(n, board)) Next();
            return true;
        case kFinishGame:
            // The rest of the game, its updates back to back; the closing phase drawn at its pace.
            if (Overdue(n, 12000, "the rest of the game")) return true;
            if (AnswerGameDialog(n) || !board) break;
            if (TimeIsUp(board)) {
                mFastForwardToUpdateNum = 0;
                if (HeldFor(board->zarn->endTicks > 30, n, 0)) {
                    Screen(Numbered("time-up"), n);
                    Log("game-over %d score=%d moves=%d game=%d", n, board->game->score, mMoves, mGame);
                    Next();
                }
            } else if (board->game->startCountdown == 0 && mFastForwardToUpdateNum <= n) {
                mFastForwardToUpdateNum = n + std::max(board->game->GetTicksLeft(), 1);
            }
            return true;
        case kGameEnd:
            return GameEndStep(n, board);
        case kAfterGame:
            if (Overdue(n, 3000,
                        mGame == 1 ? "the game after PLAY AGAIN"
                                   : "the menu with its PLAY ball free after MAIN MENU"))
                return true;
            if (mGame == 1) {
                // PLAY AGAIN: the new board sweeps the old one's picture away.
                if (board && board->restartPicture) {
                    mGame = 2;
                    Goto(kGameStart);
                }
            } else if (HeldFor(MenuReady(play), n, 100)) {
                // MAIN MENU: the menu again, its PLAY ball free.
                Screen(Numbered("menu-after-game"), n);
                ProfileLine("profile");
                if (mGame == 2) {
                    mGame = 3;
                    Goto(kPlayBall);
                } else {
                    Next();
                }
            } else {
                Hurry(n);
            }
            return true;
        default:
            return false;
        }
        return true;
    }

    // The first game: moves until a tip comes, REPLAY on it, OK when it comes back; every game: moves
    // until the score is well above 1,000 (only such games count towards the badges of a streak).
    bool MovesStep(int n, ZarnBoard* board) {
        if (Overdue(n, 6000, "the moves")) return true;
        if (!board) return true;
        // A match chain of two links or more, its picture fully shown, once a game.
        if (mChainShotGame != mGame && board->game->speedLevel >= 2 &&
            board->game->zurazodGlow.GetValue() == 1) {
            Screen(Numbered("chain"), n);
            mChainShotGame = mGame;
        }
        if (board->game->GetTicksLeft() < 1500 && mGame == 1 && mTip < 3) {
            Screen("no-tip", n);
            Fail(n, "no tip came back after REPLAY (stage %d)", mTip);
            return true;
        }
        if (auto* help = DialogOf<HelpDialog>(19); help && AnswerGameDialog(n)) return true;
        Widget* tip = SettledDialog(18, n);
        if (mGame == 1 && mTip < 3) {
            if (mTip == 0 && tip) {
                // The first tip: REPLAY shows how its gem came about.
                Screen("tip", n);
                if (Widget* replay = FindById(tip, 1001)) Click(replay, n + 1);
                mTip = 1;
                mTipAt = n;
                mTipReplaySeen = mTipRewindShot = mTipReplayShot = false;
                return true;
            }
            if (mTip == 1 || mTip == 2) {
                // The rewind, then the move played again; the game's own tip comes back once the replay
                // has ended, and one OK answers it.
                if (board->game->rewinding && !mTipRewindShot && n - mTipAt > 20) {
                    Screen("tip-rewind", n);
                    mTipRewindShot = true;
                }
                if (board->game->replaying && !board->game->rewinding) mTipReplaySeen = true;
                // The move played again, before its tip stops it, while the blinking "Replay" sign is lit.
                const int count = board->GetAppUpdateCount();
                if (board->game->replaying && !board->game->rewinding && !tip && !mTipReplayShot &&
                    n - mTipAt > 40 && (count / 10) % 2 == 0 && count % 10 < 4) {
                    Screen("tip-replay-moving", n);
                    mTipReplayShot = true;
                }
                if (tip && board->game->replaying) {
                    Screen("tip-over-replay", n);
                    Fail(n, "a tip over the replay");
                } else if (mTip == 1 && tip && !board->game->replaying) {
                    // A tip without a move to show comes back at once: the next tip is tried instead.
                    Log("tip-back %d replayed=%d after=%d", n, mTipReplaySeen ? 1 : 0, n - mTipAt);
                    Screen(mTipReplaySeen ? "tip-again" : "tip-no-replay", n);
                    if (Widget* ok = FindById(tip, 1000)) Click(ok, n + 1);
                    mTip = mTipReplaySeen ? 2 : 0;
                    mAnswered[18] = n;
                    mTipHeader = HeaderOf(tip);
                } else if (mTip == 2 && tip && HeaderOf(tip) == mTipHeader) {
                    Screen("tip-twice", n);
                    Fail(n, "the tip came back after its OK");
                } else if (mTip == 2 && n - mAnswered[18] > 100) {
                    // One OK was enough: the tip stayed away.
                    mTip = 3;
                } else if (n - mTipAt > 3000) {
                    Screen("tip-lost", n);
                    Fail(n, "the tip did not come back after REPLAY");
                }
                return true;
            }
        }
        if (AnswerGameDialog(n)) return true;
        if (board->game->score > mScoreBefore && board->game->IsSettled() && mMoveAt > 0) {
            Log("scored %d %d score=%d game=%d", mMoves, n, board->game->score, mGame);
            if (mMoves == 3) Screen(Numbered("moves"), n);
            mScoreBefore = board->game->score;
            mMoveAt = 0;
        }
        const bool enough = board->game->score > 2000 && mMoves >= 3 && (mGame != 1 || mTip == 3);
        if (enough && board->game->IsSettled()) {
            Goto(mGame == 1 ? kPauseChecks : kFinishGame);
            return true;
        }
        if (mMoveAt == 0 || n - mMoveAt > 300) Move(n, board);
        return true;
    }

    // The end of a game: the badges (opened over the rank bar), the rank bar, then the results and their
    // buttons.
    bool GameEndStep(int n, ZarnBoard* board) {
        if (Overdue(n, 6000, "the end of the game")) return true;
        if (auto* awards = DialogOf<BadgeAwardDialog>(BadgeAwardDialog::kDialogId)) {
            // The player waits for the awards to be shown; OK closes the dialog once it is free.
            if (mPhase == 0 && awards->badgeWidget && SettledDialog(BadgeAwardDialog::kDialogId, n)) {
                std::string list;
                for (const BadgeAward& award : board ? board->awardedBadges : std::vector<BadgeAward>{})
                    list += " " + std::to_string(award.badge) + ":" + std::to_string(award.level);
                Log("awards %d count=%d%s game=%d", n, awards->badgeWidget->AwardCount(), list.c_str(),
                    mGame);
                mBadgeEarned = awards->badgeWidget->AwardCount() > 0;
                Screen(Numbered("badge-award"), n);
                mPhase = 1;
            } else if (mPhase == 1) {
                if (awards->mYesButton && !awards->mYesButton->mDisabled) {
                    if (!HeldFor(true, n, 30)) return true;
                    Screen(Numbered("badges-awarded"), n);
                    Click(awards->mYesButton, n + 1);
                    mPhase = 2;
                }
            } else if (mPhase == 3) {
                // The showcase from BADGES.
                if (!SettledDialog(BadgeAwardDialog::kDialogId, n) || !HeldFor(true, n, 30)) return true;
                Screen("showcase", n);
                if (awards->mYesButton) Click(awards->mYesButton, n + 1);
                mPhase = 4;
            }
            return true;
        }
        // The rank bar, under the awards while they are open, once they have closed.
        if (auto* bar = DialogOf<RankBarWidget>(RankBarWidget::kDialogId)) {
            if (SettledDialog(RankBarWidget::kDialogId, n) && bar->okButton && HeldFor(true, n, 200)) {
                Screen(Numbered("rank-up"), n);
                Click(bar->okButton, n + 1);
            }
            return true;
        }
        PostGameWidget* post = PostGame();
        BoostWidget* shop = mBoostWidget;
        bool bounced = shop != nullptr;
        for (BoostWidgetButton* row : shop ? shop->buttons : std::vector<BoostWidgetButton*>{})
            bounced = bounced && row->bounceDelay == 0 && row->bounce.IsFinished();
        const bool settled = post && post->mButtonRise.IsSet() && !post->mButtonRise.IsActive() &&
                             (!shop || (shop->slide.IsSet() && !shop->slide.IsActive() && bounced));
        if (!settled) {
            Hurry(n);
            return true;
        }
        if (mPhase < 3) {
            if (!HeldFor(true, n, 50)) return true;
            Screen(Numbered("post-game"), n);
            Log("post-game %d score=%d coins=%d game=%d", n, board ? board->game->score : -1,
                GetCoinBalance(), mGame);
            if (mGame == 2 && !mBadgeEarned) {
                Fail(n, "no badge was earned by the second game");
                return true;
            }
            if (mGame == 2) {
                if (Widget* badges = FindById(mWidgetManager, PostGameWidget::kBadgesId))
                    Click(badges, n + 1);
                mPhase = 3;
                return true;
            }
            mPhase = 5;
        }
        if (mPhase == 5 || (mPhase == 4 && !GetDialog(BadgeAwardDialog::kDialogId) && HeldFor(true, n, 30))) {
            const int button = mGame == 1 ? PostGameWidget::kPlayAgainId : PostGameWidget::kMainMenuId;
            if (Widget* w = FindById(mWidgetManager, button)) Click(w, n + 1);
            Next();
        }
        return true;
    }

    void Script(int n) {
        if (n <= mBusyUntil && !mFocusDropped)
            return; // the last action is still under way (in both modes alike)
        ZarnBoard* board = Zarn();
        Widget* play = mMainMenu ? FindById(mMainMenu, MainMenu::kPlayId) : nullptr;
        if (PlayerScript() && PlayerStep(n, board, play)) return;
        switch (mStep) {
        case kLoading: {
            const double progress = GetLoadingProgress();
            if (!mLoaded) {
                // Every new value: a loader that finishes within a few slow updates still shows a step.
                if (progress != mLoggedProgress) Log("loading %d %.3f", n, progress);
                if (progress > 0 && progress < 1) mProgressSeen = true;
                mLoggedProgress = progress;
                if (Looks()) {
                    // The load held half-way: the picture once the maker's logo and the progress stand.
                    if (mLoadHeld && mPhase == 0) {
                        mPhase = 1;
                        mPhaseAt = n;
                    } else if (mPhase == 1 && n - mPhaseAt >= 150) {
                        Screen("loading", n);
                        mLoadReleased = true;
                        mPhase = 2;
                    }
                    break;
                }
                if (!mLoadingShot && progress > 0) {
                    mLoadingShot = true;
                    Shot("loading");
                }
                break;
            }
            Log("loaded %d", n);
            Log("display 3d=%d", mDDInterface && mDDInterface->Is3DMode() ? 1 : 0);
            Next();
            break;
        }
        case kNewPlayer:
            if (SettledDialog(1, n)) {
                Screen("new-player", n);
                Type(Players() ? "ann" : "Tester", n + 1);
                Next();
            } else if (mProfile && !mProfile->currentUser.empty()) {
                Log("error a player exists before the first start: %d", n);
                Goto(kMenu);
            } else if (HeldFor(!GetDialog(1) && play, n, 1000)) {
                // The menu welcomes a player without a name once its view has come round.
                Log("error the menu asked for no name by %d", n);
                Goto(kMenu);
            }
            break;
        case kNamed:
            if (auto* named = DialogOf<NewUserDialog>(1)) {
                Log("name %s", Narrow(named->GetName()).c_str());
                if (Players() || PlayerScript()) Screen("name-typed", n);
                if (Widget* ok = FindById(named, Dialog::ID_OK))
                    Click(ok, n + 1);
                else
                    PressEnter(n + 1);
            } else {
                Log("error the name dialog went before its answer: %d", n);
            }
            Next();
            break;
        case kNearRank:
            // Lifetime points just short of the next rank, so that the game raises it.
            if (mProfile && !mProfile->currentUser.empty() && !GetDialog(1)) {
                const int rank = GetRankFromXP(mProfile->offlineLifetimePoints);
                mProfile->offlineLifetimePoints = static_cast<int64_t>(GetXPForRank(rank + 1)) - kShortOfRank;
                mProfile->offlineRank = GetRankFromXP(mProfile->offlineLifetimePoints);
                // Coins enough for the cheapest boost, so that the post-game shop sells one.
                if (Players()) mProfile->stats[Stat::Coins] = kStartingCoins;
                // One qualifying speed chain short of the first Speedy level, as the points are short of
                // the rank, so that the game's first chain of moves earns a badge to present.
                if (Players())
                    mProfile->stats[Stat::SpeedChains] = std::max(0, Badge::Threshold(Badge::Speedy, 0) - 1);
                Log("near-rank %d points=%lld rank=%d coins=%d", n,
                    static_cast<long long>(mProfile->offlineLifetimePoints), mProfile->offlineRank,
                    mProfile->stats[Stat::Coins]);
                Next();
            }
            break;
        case kMenu:
            if (HeldFor(!GetDialog(1) && play, n, 200)) {
                Screen("menu", n);
                ProfileLine("profile");
                if (Looks()) {
                    BallLine("play", play);
                } else if (MenuScript()) {
                    BallLine("play", play);
                    if (Widget* boost = FindById(mMainMenu, MainMenu::kBoostId)) {
                        MoveOver(boost, n + 1);
                        mPhaseAt = n + 1;
                        Log("hover boost %d", n + 1);
                    } else {
                        Log("error no boost button at %d", n);
                    }
                } else {
                    Click(play, n + 1);
                }
                Next();
            }
            break;
        case kBoostTip: {
            // The pointer rests on the boost button: nothing below it before the tooltip's delay, then
            // the box fades in.
            const TooltipEntry* tip = nullptr;
            if (mTooltipManager)
                for (const TooltipEntry& entry : mTooltipManager->mEntries)
                    tip = &entry;
            if (mPhase == 0 && n - mPhaseAt >= 50) {
                Screen("boost-early", n);
                Log("tip-early %d entries=%d fade=%.3f", n, tip ? 1 : 0, tip ? tip->mFade : 0.0f);
                mPhase = 1;
            } else if (mPhase == 1 && tip && tip->mFade >= 1.0f) {
                Screen("boost-tip", n);
                Log("tip %d after=%d box=%s %s / %s", n, n - mPhaseAt,
                    ClientRect(tip->mBoxX, tip->mBoxY, tip->mWidth, tip->mHeight).c_str(),
                    Narrow(tip->mTitle).c_str(), Narrow(tip->mBody).c_str());
                if (Widget* boost = FindById(mMainMenu, MainMenu::kBoostId)) {
                    Point p = boost->GetAbsPos();
                    Log("boost-button rect=%s",
                        ClientRect(p.mX, p.mY, boost->mWidth, boost->mHeight).c_str());
                }
                Next();
            } else if (n - mPhaseAt > 1000) {
                Log("error no boost tooltip by %d", n);
                Next();
            }
            break;
        }
        case kOptions:
            // OPTIONS slides the view until the dialog stands where the menu puts it for slide -1.
            if (mPhase == 0) {
                if (Widget* options = FindById(mMainMenu, MainMenu::kOptionsId)) {
                    Click(options, n + 1);
                    mPhase = 1;
                }
            } else if (OptionsDialog* dialog = mMainMenu->mOptionsDialog;
                       HeldFor(dialog && dialog->mVisible && mMainMenu->mSlide.GetValue() == -1 &&
                                   !mMainMenu->mSlide.IsActive(),
                               n, 60)) {
                Screen("options", n);
                Point p = dialog->GetAbsPos();
                Point menu = mMainMenu->GetAbsPos(), place = mMainMenu->OptionsDialogPlace(-1);
                Log("options-dialog %d rect=%s place=%s music=%.3f", n,
                    ClientRect(p.mX, p.mY, dialog->mWidth, dialog->mHeight).c_str(),
                    ClientRect(menu.mX + place.mX, menu.mY + place.mY, dialog->mWidth, dialog->mHeight)
                        .c_str(),
                    GetMusicVolume());
                Next();
            }
            break;
        case kMusic:
            // A click a quarter along the music track sets the volume there at once.
            if (mPhase == 0) {
                if (Slider* slider =
                        mMainMenu->mOptionsDialog ? mMainMenu->mOptionsDialog->musicSlider : nullptr) {
                    Point p = slider->GetAbsPos();
                    const int x = p.mX + slider->mWidth / 4, y = p.mY + slider->mHeight / 2;
                    Queue(n + 1, WM_MOUSEMOVE, 0, x, y);
                    Queue(n + 2, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
                    Queue(n + 3, WM_LBUTTONUP, 0, x, y);
                    mPhase = 1;
                } else {
                    Log("error no music slider at %d", n);
                    Next();
                }
            } else if (HeldFor(true, n, 20)) {
                Screen("music", n);
                Log("music %d %.3f", n, GetMusicVolume());
                Next();
            }
            break;
        case kOptionsBack:
            if (mPhase == 0) {
                // The OPTIONS ball, now beside the dialog, slides the view back.
                if (Widget* back = FindById(mMainMenu, MainMenu::kOptionsId)) {
                    Click(back, n + 1);
                    mPhase = 1;
                }
            } else if (Widget* help = FindById(mMainMenu, MainMenu::kHelpId);
                       HeldFor(mMainMenu->mSlide.GetValue() == 0 && !mMainMenu->mSlide.IsActive() && help &&
                                   help->mMouseVisible,
                               n, 100)) {
                Screen("options-back", n);
                Click(help, n + 1);
                Next();
            }
            break;
        case kHelp: {
            // "Next >" to the last page, then CLOSE.
            auto* help = dynamic_cast<HelpDialog*>(SettledDialog(19, n));
            if (mPhase == 0) {
                if (!HeldFor(help != nullptr, n, 30)) break;
                Screen("help", n);
                Log("help %d page=%d", n, help->GetSelectedPage());
                mPhase = 1;
            } else if (mPhase == 1 && help) {
                if (help->GetSelectedPage() < HelpDialog::kPages - 1) {
                    if (help->nextLink && HeldFor(true, n, 40)) Click(help->nextLink, n + 1);
                } else if (HeldFor(true, n, 40)) {
                    Screen("help-last", n);
                    Log("help %d page=%d prev=%d next=%d", n, help->GetSelectedPage(),
                        help->prevLink && help->prevLink->mVisible ? 1 : 0,
                        help->nextLink && help->nextLink->mVisible ? 1 : 0);
                    if (help->closeButton) Click(help->closeButton, n + 1);
                    mPhase = 2;
                }
            } else if (mPhase == 2 && !GetDialog(19)) {
                Next();
            }
            break;
        }
        case kQuitNo:
            // The quit question dims the menu behind it; NO takes it away.
            if (mPhase == 0) {
                if (Widget* quit = FindById(mMainMenu, MainMenu::kQuitId);
                    HeldFor(!GetDialog(19) && quit && quit->mMouseVisible, n, 100)) {
                    MoveTo(0, 0, n + 1);
                    mPhaseAt = n;
                    mPhase = 1;
                }
            } else if (mPhase == 1) {
                if (n - mPhaseAt < 30) break;
                Screen("undimmed", n);
                if (Widget* quit = FindById(mMainMenu, MainMenu::kQuitId)) Click(quit, n + 1);
                mPhase = 2;
            } else if (mPhase == 2) {
                if (Widget* dialog = SettledDialog(MainMenu::kQuitDialogId, n);
                    HeldFor(dialog != nullptr, n, 60)) {
                    MoveTo(0, 0, n + 1);
                    mPhase = 3;
                }
            } else if (mPhase == 3) {
                if (Widget* dialog = SettledDialog(MainMenu::kQuitDialogId, n)) {
                    Screen("quit-dim", n);
                    Point p = dialog->GetAbsPos();
                    Log("quit-dialog %d rect=%s", n,
                        ClientRect(p.mX, p.mY, dialog->mWidth, dialog->mHeight).c_str());
                    if (Widget* no = FindById(dialog, 1001)) Click(no, n + 1);
                    mPhase = 4;
                }
            } else if (!GetDialog(MainMenu::kQuitDialogId) && play && HeldFor(true, n, 60)) {
                Screen("quit-no", n);
                Click(play, n + 1);
                mPhaseAt = n;
                Next();
            }
            break;
        case kPlayZoom:
            // The PLAY ball zooms towards the player, then the board takes the screen.
            if (mPhase == 0) {
                auto* ball = dynamic_cast<CrystalBall*>(play);
                if (ball && ball->mZoom.IsActive() && ball->mZoom.GetValue() >= 0.3) {
                    Screen("play-zoom", n);
                    Log("zoom %d %.3f", n, ball->mZoom.GetValue());
                    mPhase = 1;
                } else if (n - mPhaseAt > 300) {
                    Log("error the zoom went unseen");
                    mPhase = 1;
                }
            } else if (board) {
                Screen("board", n);
                Next();
            } else if (n - mPhaseAt > 2000) {
                Log("error no board by %d", n);
                Next();
            }
            break;
        case kInGameOptions:
            // The board's menu button opens its options; MAIN MENU leaves the game for the menu.
            if (mPhase == 0) {
                if (AnswerInGameDialogs(n)) break;
                if (board && board->menuButton && HeldFor(IsGameInPlay(), n, 60)) {
                    Click(board->menuButton, n + 1);
                    mPhase = 1;
                }
            } else if (mPhase == 1) {
                if (Widget* dialog = SettledDialog(21, n); HeldFor(dialog != nullptr, n, 30)) {
                    Screen("in-game-options", n);
                    if (Widget* menu = FindById(dialog, OptionsDialog::kMainMenuId)) Click(menu, n + 1);
                    mPhase = 2;
                }
            } else if (!mBoard && !GetDialog(21)) {
                Log("left-game %d", n);
                Next();
            }
            break;
        case kLight:
            // A light over the gem at row 3, column 3 (the colour and reach of a Divur Adaz's) and a bolt
            // from the gem at row 5, column 6, both held for one picture and taken away again.
            // Long enough after GO that its word has faded from the board.
            if (AnswerInGameDialogs(n) || !board || !IsGameInPlay() || !board->game->IsSettled()) break;
            if (HeldFor(true, n, 200)) {
                Piece* lit = board->game->GetPieceAt(3, 3);
                Piece* struck = board->game->GetPieceAt(5, 6);
                if (!lit || !struck || !board->effectsAbove) {
                    Log("error no gems for the light at %d", n);
                    Next();
                    break;
                }
                Log("layout %s", Layout(board).c_str());
                auto* light = new Effect(FX_LIGHT);
                light->x = lit->x + 64;
                light->y = lit->y + 64 - 20;
                light->z = 0.08f;
                light->param0 = 30.0f;
                light->param1 = -0.1f;
                light->alpha = 1.0f;
                light->dalpha = 0;
                light->scale = 140.0f;
                light->color = Color(255, 140, 48);
                board->effectsAbove->AddEffect(light);
                auto* zap = new LightningZap(board, struck, 2);
                zap->flash.SetFixed(1.0);
                board->game->zaps.push_back(zap);
                // The lit gem, its neighbours to the left and above (inside the light's reach), and the gem
                // above the bolt's (in the row the bolt lights).
                Log("light %d cell=%s left=%s up=%s bolt=%s above=%s", n, CellRect(board, 3, 3).c_str(),
                    CellRect(board, 3, 2).c_str(), CellRect(board, 2, 3).c_str(),
                    CellRect(board, 5, 6).c_str(), CellRect(board, 4, 6).c_str());
                Screen("light", n);
                light->dead = true;
                board->game->zaps.erase(std::find(board->game->zaps.begin(), board->game->zaps.end(), zap));
                delete zap;
                Next();
            }
            break;
        case kTipMove:
            // The move that makes a line of four: its tip comes with REPLAY.
            if (AnswerInGameDialogs(n) || !board || !IsGameInPlay() || !board->game->IsSettled()) break;
            if (HeldFor(true, n, 50)) {
                if (!ArrangeLineOfFour(board)) {
                    Log("error no line of four could be arranged at %d", n);
                    Next();
                    break;
                }
                Point origin = board->GetAbsPos();
                auto cx = [&](int col) { return origin.mX + ScaleForArtRes(524 + 128 * col + 64); };
                auto cy = [&](int row) { return origin.mY + ScaleForArtRes(75 + 128 * row + 64); };
                Log("tip-move %d", n);
                Drag(cx(3), cy(5), cx(3), cy(6), n + 1);
                mPhase = 0;
                mPhaseAt = n;
                Next();
            }
            break;
        case kRewind:
            if (mPhase == 0) {
                if (Widget* tip = SettledDialog(18, n); HeldFor(tip != nullptr, n, 30)) {
                    auto* dialog = dynamic_cast<Dialog*>(tip);
                    Widget* replay = dialog && dialog->mNoButton ? dialog->mNoButton : FindById(tip, 1001);
                    if (!replay) {
                        Log("error the tip has no REPLAY at %d", n);
                        Next();
                        break;
                    }
                    Screen("tip", n);
                    Click(replay, n + 1);
                    mPhase = 1;
                    mPhaseAt = n;
                } else if (n - mPhaseAt > 3000) {
                    Log("error no tip by %d", n);
                    Next();
                }
            } else if (mPhase == 1) {
                // A rewind lasts as long as the recorded picture: on a 3-D display only moving gems are
                // recorded, so it is short.
                if (board && board->game->rewinding && HeldFor(true, n, 2)) {
                    Screen("rewind", n);
                    mPhase = 2;
                } else if (n - mPhaseAt > 500) {
                    Log("error the replay did not rewind by %d", n);
                    Next();
                }
            } else if (AnswerInGameDialogs(n)) {
                // The move played again stops at its tip; the replay ends once OK answers it.
            } else if (board && !board->game->replaying && HeldFor(true, n, 50)) {
                Log("replayed %d", n);
                Next();
            }
            break;
        case kBoard:
            if (board) {
                mFirstBoard = board;
                Screen("board", n);
                Next();
            }
            break;
        case kGo:
            if (AnswerInGameDialogs(n)) break;
            if (board && board->game->startCountdown == 0 && board->goCurve.GetValue() > 0.5) {
                Screen("go", n);
                Next();
            }
            break;
        case kMove: {
            if (AnswerInGameDialogs(n) || !board) break;
            if (Players()) {
                // The whole game is played, its updates back to back.
                if (TimeIsUp(board)) {
                    Goto(kTimeUp);
                    break;
                }
                // After the third move's picture: the time bar's glints move with the frames drawn.
                if (mMoves >= 3 && mFastForwardToUpdateNum <= n && board->game->startCountdown == 0) {
                    mFastForwardToUpdateNum = n + board->game->GetTicksLeft();
                    Log("fast-forward %d to %d", n, mFastForwardToUpdateNum);
                }
            }
            if (!IsGameInPlay() || !board->game->IsSettled()) break;
            int move[4];
            if (!board->game->FindMove(move, false, nullptr)) break;
            Point origin = board->GetAbsPos();
            auto cx = [&](int col) { return origin.mX + ScaleForArtRes(524 + 128 * col + 64); };
            auto cy = [&](int row) { return origin.mY + ScaleForArtRes(75 + 128 * row + 64); };
            ++mMoves;
            mScoreBefore = board->game->score;
            Log("move %d %d (%d,%d)-(%d,%d) score=%d", mMoves, n, move[0], move[1], move[2], move[3],
                board->game->score);
            Drag(cx(move[0]), cy(move[1]), cx(move[2]), cy(move[3]), n + 1);
            mMoveAt = n;
            Next();
            break;
        }
        case kScore:
            if (AnswerInGameDialogs(n) || !board) break;
            if (Players() && TimeIsUp(board)) {
                Goto(kTimeUp);
            } else if (board->game->score > mScoreBefore && board->game->IsSettled()) {
                Log("scored %d %d score=%d", mMoves, n, board->game->score);
                if (mMoves == 3) Screen("moves", n);
                if (mMoves == 3 && !Players())
                    Next();
                else
                    Goto(kMove);
            } else if (n - mMoveAt > 1000) {
                Log("error move %d did not score", mMoves);
                Players() ? Goto(kMove) : Next();
            }
            break;
        case kFastForward:
        case kSecondGame:
            if (AnswerInGameDialogs(n)) break;
            if (board && board->game->startCountdown == 0 && board->game->GetTicksLeft() > 0) {
                mFastForwardToUpdateNum = n + board->game->GetTicksLeft();
                Log("fast-forward %d to %d", n, mFastForwardToUpdateNum);
                Next();
            }
            break;
        case kTimeUp:
            // The closing bonus can still open a tip, which holds the board until it is answered.
            if (AnswerInGameDialogs(n, false)) break;
            if (board && board->zarn->endTicks > 0) mFastForwardToUpdateNum = 0;
            // A few updates drawn at their pace first: the speed text's picture is made while drawing.
            if (HeldFor(board && board->zarn->endTicks > 0, n, Players() ? 30 : 0)) {
                Screen("time-up", n);
                Log("game-over %d score=%d moves=%d", n, board->game->score, mMoves);
                Next();
            }
            break;
        case kGameOver:
            // The rank bar and the badge presentations come first and hold the screen until answered.
            if (AnswerEndOfGameDialogs(n)) break;
            if (Widget* again = FindById(mWidgetManager, 101); HeldFor(again != nullptr, n, 100)) {
                Screen("game-over", n);
                ProfileLine("profile");
                Click(again, n + 1);
                Next();
            }
            break;
        case kIntro:
            if (HeldFor(board && board != mFirstBoard && board->restartPicture, n, 20)) {
                Screen("snapshot-intro", n);
                Next();
            }
            break;
        case kSecondGameOver:
            if (AnswerEndOfGameDialogs(n)) break;
            if (Widget* menu = FindById(mWidgetManager, 100); HeldFor(menu != nullptr, n, 100)) {
                mFastForwardToUpdateNum = 0;
                Screen("game-over-2", n);
                Click(menu, n + 1);
                Next();
            }
            break;
        case kRankBar: {
            // The animated bar: it fills, flashes into the new rank and changes the crest; then OK. The
            // badges open over it at the next update: once the bar has run, they are answered first (the
            // next step), and the bar's OK follows them.
            auto* bar = DialogOf<RankBarWidget>(RankBarWidget::kDialogId);
            if (!bar) {
                if (mPhase == 4)
                    Next();
                else if (HeldFor(PostGame() != nullptr, n, 1000)) {
                    Log("error no rank-up by %d", n);
                    Next();
                }
                break;
            }
            if (mPhase == 0 && bar->fill >= 0.5f) {
                Screen("rankbar-fill", n);
                mPhase = 1;
            } else if (mPhase == 1 && bar->flashStretch.IsActive() && bar->flash.GetValue() >= 0.5) {
                Screen("rankbar-flash", n);
                mPhase = 2;
            } else if (mPhase == 2 && bar->newCrestFade.GetValue() >= 0.9) {
                // The new crest at its fullest.
                Screen("rankbar-crest", n);
                const Point at = bar->GetAbsPos();
                LayoutLine("rankbar", {{"crest", Moved(DrawnCrest(bar), at)},
                                       {"text0", Moved(bar->TextExtent(0), at)},
                                       {"text1", Moved(bar->TextExtent(1), at)},
                                       {"ok", AbsRect(bar->okButton)}});
                Log("rank-up %d rank=%d points=%lld", n, RankBarWidget::ProfileRank(),
                    static_cast<long long>(RankBarWidget::ProfilePoints()));
                mPhase = 3;
            } else if (mPhase == 3 && bar->okButton && !bar->flashStretch.IsActive() &&
                       !bar->newCrestFade.IsActive() && !bar->oldCrestFade.IsActive()) {
                // The rank-up has run.
                if (GetDialog(BadgeAwardDialog::kDialogId)) {
                    Next();
                    break;
                }
                Screen("rankbar-settled", n);
                Click(bar->okButton, n + 1);
                mPhase = 4;
            }
            break;
        }
        case kBadgeAwards: {
            // Each award zooms out of its cell; clicks hurry them on, then OK closes the dialog.
            auto* awards = DialogOf<BadgeAwardDialog>(BadgeAwardDialog::kDialogId);
            if (!awards) {
                // The rank bar they covered is answered now.
                if (auto* bar = DialogOf<RankBarWidget>(RankBarWidget::kDialogId)) {
                    if (mPhase == 2 && bar->okButton && HeldFor(true, n, 30)) {
                        Screen("rankbar-settled", n);
                        Click(bar->okButton, n + 1);
                        mPhase = 3;
                    }
                    break;
                }
                if (mPhase >= 2)
                    Next();
                else if (HeldFor(PostGame() != nullptr, n, 1000)) {
                    Log("awards %d count=0", n);
                    Next();
                }
                break;
            }
            BadgeWidget* grid = awards->badgeWidget;
            if (!grid) break;
            if (mPhase == 0) {
                if (!HeldFor(grid->PresentingAward(), n, 40)) break;
                std::string list;
                for (const BadgeAward& award : board ? board->awardedBadges : std::vector<BadgeAward>{})
                    list += " " + std::to_string(award.badge) + ":" + std::to_string(award.level);
                Log("awards %d count=%d%s", n, grid->AwardCount(), list.c_str());
                Screen("badge-award", n);
                BadgeLayout("badge-award", awards);
                mPhase = 1;
            } else if (mPhase == 1) {
                if (awards->mYesButton && !awards->mYesButton->mDisabled) {
                    if (!HeldFor(true, n, 30)) break;
                    Screen("badges-awarded", n);
                    Click(awards->mYesButton, n + 1);
                    mPhase = 2;
                } else if (n - mBadgeClickAt >= 60) {
                    mBadgeClickAt = n;
                    Click(grid, n + 1);
                }
            }
            break;
        }
        case kPostGame: {
            // The shop slides in from above and the buttons rise from below.
            PostGameWidget* post = PostGame();
            BoostWidget* shop = mBoostWidget;
            if (!post || !board) break;
            if (!(mSeen & 1) && shop && shop->slide.IsActive() && shop->slide.GetValue() > 0.3) {
                Screen("shop-sliding", n);
                mSeen |= 1;
            }
            if (!(mSeen & 2) && post->mButtonRise.IsActive() && post->mButtonRise.GetValue() < 0.7) {
                Screen("buttons-rising", n);
                mSeen |= 2;
            }
            // Settled once the rows have had their entrance bounce too: they bounce one after another
            // well after the panel is down, each half as big again at its height.
            bool bounced = shop != nullptr;
            for (BoostWidgetButton* row : shop ? shop->buttons : std::vector<BoostWidgetButton*>{})
                bounced = bounced && row->bounceDelay == 0 && row->bounce.IsFinished();
            if (HeldFor(shop && shop->slide.IsSet() && !shop->slide.IsActive() && post->mButtonRise.IsSet() &&
                            !post->mButtonRise.IsActive() && bounced,
                        n, 50)) {
                if (mSeen != 3) Log("error the shop's slide or the buttons' rise went unseen: %d", mSeen);
                Screen("post-game", n);
                PostGameLayout(post);
                Log("post-game %d score=%d coins=%d", n, board->game->score, GetCoinBalance());
                Next();
            }
            break;
        }
        case kShop: {
            // The dearest boost's tip says how many coins are missing; the cheapest is bought, sold back
            // while unused (the coins come back in full) and bought again.
            BoostWidget* shop = mBoostWidget;
            if (!shop || shop->buttons.size() != static_cast<size_t>(Profile::kBoostCount)) {
                Log("error no shop at %d", n);
                Next();
                break;
            }
            if (mPhase == 0) {
                int dear = 0;
                for (int i = 1; i < Profile::kBoostCount; ++i) {
                    if (GetBoostPrice(i) < GetBoostPrice(mBoost)) mBoost = i;
                    if (GetBoostPrice(i) > GetBoostPrice(dear)) dear = i;
                }
                const int coins = shop->AvailableCoins();
                Log("need %d boost=%d price=%d coins=%d", n, dear, GetBoostPrice(dear), coins);
                MoveOver(shop->buttons[dear], n + 1);
                mPhase = 1;
                mPhaseAt = n;
            } else if (mPhase == 1) {
                const TooltipEntry* tip = nullptr;
                if (mTooltipManager)
                    for (const TooltipEntry& entry : mTooltipManager->mEntries)
                        if (entry.mFade >= 1.0f) tip = &entry;
                if (tip) {
                    Screen("boost-need", n);
                    Log("tip %d %s / %s", n, Narrow(tip->mTitle).c_str(), Narrow(tip->mBody).c_str());
                    const int coins = shop->AvailableCoins(), price = GetBoostPrice(mBoost);
                    Log("buy %d boost=%d price=%d coins=%d", n, mBoost, price, coins);
                    Click(shop->buttons[mBoost], n + 1);
                    mPhase = 2;
                } else if (n - mPhaseAt > 1000) {
                    Log("error no tip over the boost by %d", n);
                    Next();
                }
            } else if (HeldFor(true, n, 60)) {
                static const char* const kSteps[] = {"bought", "sold", "rebought"};
                const char* step = kSteps[mPhase - 2];
                Screen(std::string("boost-") + step, n);
                Log("%s %d coins=%d uses=%d", step, n, shop->AvailableCoins(),
                    *BoostWidget::UsesLeft(mBoost));
                if (mPhase < 4) {
                    Click(shop->buttons[mBoost], n + 1);
                    ++mPhase;
                } else {
                    Next();
                }
            }
            break;
        }
        case kShowcase:
            // BADGES opens the showcase without a board; its OK closes it.
            if (mPhase == 0) {
                if (Widget* badges = FindById(mWidgetManager, PostGameWidget::kBadgesId)) {
                    Click(badges, n + 1);
                    mPhase = 1;
                }
            } else if (mPhase == 1) {
                auto* showcase =
                    dynamic_cast<BadgeAwardDialog*>(SettledDialog(BadgeAwardDialog::kDialogId, n));
                if (!HeldFor(showcase != nullptr, n, 30)) break;
                Screen("showcase", n);
                BadgeLayout("showcase", showcase);
                if (showcase->mYesButton) Click(showcase->mYesButton, n + 1);
                mPhase = 2;
            } else if (!GetDialog(BadgeAwardDialog::kDialogId)) {
                Next();
            }
            break;
        case kLinger:
            // Longer than the board's game-over wait: the post-game screen stays for the choice.
            if (HeldFor(true, n, 450)) {
                Log("lingered %d waiting=%d", n, board && board->waitingForChoice ? 1 : 0);
                Next();
            }
            break;
        case kLeaveGame:
            if (mPhase == 0) {
                if (Widget* menu = FindById(mWidgetManager, PostGameWidget::kMainMenuId)) {
                    Screen("post-game-again", n);
                    Click(menu, n + 1);
                    mPhase = 1;
                }
            } else if (Widget* records = mMainMenu ? FindById(mMainMenu, MainMenu::kRecordsId) : nullptr;
                       HeldFor(!mBoard && play && records && !records->mDisabled, n, 200)) {
                Screen("menu-after-game", n);
                ProfileLine("profile");
                Click(records, n + 1);
                Next();
            }
            break;
        case kRecords:
            // The personal view; the RECORDS ball, at its place beside the screen, goes back.
            if (Widget* records = FindById(mMainMenu, MainMenu::kRecordsId);
                HeldFor(mMainMenu->mSlide.GetValue() == 1 && !mMainMenu->mSlide.IsActive() && records &&
                            !records->mDisabled,
                        n, 60)) {
                Screen("records", n);
                RecordsLine(n);
                Click(records, n + 1);
                Next();
            }
            break;
        case kRecordsBack:
            if (Widget* change = mMainMenu->mChangeUserButton;
                HeldFor(mMainMenu->mSlide.GetValue() == 0 && !mMainMenu->mSlide.IsActive() && change &&
                            !change->mDisabled && change->mMouseVisible,
                        n, 100)) {
                Screen("menu-back", n);
                Click(change, n + 1);
                Next();
            }
            break;
        case kPlayers:
            if (auto* players = dynamic_cast<UserSelectionDialog*>(SettledDialog(4, n))) {
                Screen("players", n);
                Log("players %d %s", n, ListLines(players->mListWidget).c_str());
                ClickLine(players->mListWidget, players->mListWidget->GetLineCount() - 1, n + 1);
                Next();
            }
            break;
        case kAddPlayer:
            if (mPhase == 0) {
                if (SettledDialog(1, n)) {
                    Type("bob", n + 1);
                    mPhase = 1;
                }
            } else if (mPhase == 1) {
                if (auto* named = DialogOf<NewUserDialog>(1)) {
                    Log("name %s", Narrow(named->GetName()).c_str());
                    Screen("new-user", n);
                    if (Widget* ok = FindById(named, Dialog::ID_OK)) Click(ok, n + 1);
                }
                mPhase = 2;
            } else if (auto* players = dynamic_cast<UserSelectionDialog*>(SettledDialog(4, n));
                       HeldFor(!GetDialog(1) && players, n, 30)) {
                Screen("player-added", n);
                Log("players %d %s", n, ListLines(players->mListWidget).c_str());
                ProfileLine("added");
                Next();
            }
            break;
        case kSwitchPlayer:
            // OK on the selected line switches; the dialog comes back through the menu.
            if (mPhase == 0) {
                if (auto* players = dynamic_cast<UserSelectionDialog*>(SettledDialog(4, n))) {
                    if (Widget* ok = FindById(players, Dialog::ID_OK)) Click(ok, n + 1);
                    mPhase = 1;
                }
            } else if (mPhase == 1) {
                if (Widget* change = mMainMenu->mChangeUserButton;
                    HeldFor(!GetDialog(4) && change && !change->mDisabled && change->mMouseVisible, n, 60)) {
                    ProfileLine("switched");
                    Screen("switched", n);
                    Click(change, n + 1);
                    mPhase = 2;
                }
            } else if (auto* players = dynamic_cast<UserSelectionDialog*>(SettledDialog(4, n))) {
                Log("players %d %s", n, ListLines(players->mListWidget).c_str());
                Click(players->mRenameButton, n + 1);
                Next();
            }
            break;
        case kRenamePlayer:
            if (mPhase == 0) {
                if (SettledDialog(2, n)) {
                    Screen("rename", n);
                    Type("Cid", n + 1);
                    mPhase = 1;
                }
            } else if (mPhase == 1) {
                if (auto* named = DialogOf<NewUserDialog>(2)) {
                    Log("name %s", Narrow(named->GetName()).c_str());
                    if (Widget* ok = FindById(named, Dialog::ID_OK)) Click(ok, n + 1);
                }
                mPhase = 2;
            } else if (auto* players = dynamic_cast<UserSelectionDialog*>(SettledDialog(4, n));
                       HeldFor(!GetDialog(2) && players, n, 30)) {
                Screen("renamed", n);
                Log("players %d %s", n, ListLines(players->mListWidget).c_str());
                ProfileLine("renamed");
                Click(players->mDeleteButton, n + 1);
                Next();
            }
            break;
        case kDeletePlayer:
            if (mPhase == 0) {
                if (Widget* question = SettledDialog(3, n)) {
                    Screen("delete", n);
                    if (Widget* yes = FindById(question, Dialog::ID_YES)) Click(yes, n + 1);
                    mPhase = 1;
                }
            } else if (auto* players = dynamic_cast<UserSelectionDialog*>(SettledDialog(4, n));
                       HeldFor(!GetDialog(3) && players, n, 30)) {
                Screen("deleted", n);
                Log("players %d %s", n, ListLines(players->mListWidget).c_str());
                ProfileLine("deleted");
                if (Widget* ok = FindById(players, Dialog::ID_OK)) Click(ok, n + 1);
                Next();
            }
            break;
        case kPlayersDone:
            if (!GetDialog(4)) {
                ProfileLine("profile");
                Next();
            }
            break;
        case kMenuAgain:
        case kSecondStart:
            // The quit button takes clicks only once the menu's view has come round.
            if (Widget* quit = FindById(mMainMenu, MainMenu::kQuitId);
                HeldFor(!mBoard && !GetDialog(1) && play && quit && quit->mMouseVisible, n, 200)) {
                Screen(mStep == kMenuAgain ? "menu-again" : "second-start", n);
                ProfileLine("profile");
                Click(quit, n + 1);
                Next();
            }
            break;
        case kQuit:
            if (Widget* dialog = SettledDialog(MainMenu::kQuitDialogId, n)) {
                Screen("quit", n);
                if (Widget* yes = FindById(dialog, 1000)) Click(yes, n + 1);
                Next();
            }
            break;
        case kGoodbye:
            if (mQuitCountdown > 0) {
                Log("goodbye %d countdown=%d", n, mQuitCountdown);
                Screen("goodbye", n);
                Next();
            }
            break;
        default:
            break;
        }
    }

    static constexpr int64_t kShortOfRank = 1000;
    static constexpr int kStartingCoins = 2000;
    std::vector<Step> mScenario = Scenario();
    size_t mAt = 0;
    int mStep = kLoading;
    int mPhase = 0, mPhaseAt = 0;
    int mSeen = 0;
    int mBoost = 0;
    int mLastSeenUpdate = -1;
    std::atomic<bool> mUpdated{false}; // read by the loading thread
    int mBusyUntil = 0;
    int mHeldSince = -1;
    bool mFocusLostNoted = false;
    bool mLoadingShot = false;
    std::atomic<bool> mLoadHeld{false}, mLoadReleased{false}, mProgressSeen{false};
    static constexpr uint32_t kLooksSeed = 4049;
    double mLoggedProgress = -1;
    int mMoves = 0, mScoreBefore = 0, mMoveAt = 0;
    Board* mFirstBoard = nullptr;
    std::multimap<int, Input> mInput;
    std::set<int> mDialogsSeen;
    std::map<int, int> mDialogSince, mAnswered;
    // The player's script.
    std::map<int, int> mOpenSince; // open dialogs and the update each was first seen
    int mStepSince = 0;
    int mGame = 1;
    int mGamesStarted = 0;
    bool mMenuWasShown = false;
    int mTip = 0, mTipAt = 0;
    int mChainShotGame = 0;  // the game whose match chain was last shown
    std::wstring mTipHeader; // the tip answered after its replay
    bool mTipReplaySeen = false, mTipRewindShot = false, mTipReplayShot = false;
    int mPauseCause = 0, mPauseAt = 0, mClockBefore = 0, mClockHeld = 0, mClockHeldAfter = 0,
        mClockUnpaused = 0;
    bool mFocusDropped = false;
    int mFrozenFrames = 0;
    bool mBadgeEarned = false;
};

Quor3App* MakeDriverApp() {
    return new DriverApp();
}

} // namespace

int main(int argc, char** argv) {
    std::string line = '"' + std::string(argv[0]) + '"';
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            gOptions.out = argv[++i];
        else if (a == "--name" && i + 1 < argc)
            gOptions.name = argv[++i];
        else if (a == "--mode" && i + 1 < argc)
            gOptions.mode = argv[++i];
        else if (a == "--script" && i + 1 < argc)
            gOptions.script = argv[++i];
        else if (a == "--seed" && i + 1 < argc)
            gOptions.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else
            line += " " + a;
    }
    gLog.open(gOptions.out + "/" + gOptions.name + ".log");
    if (!gLog) {
        std::fprintf(stderr, "cannot write the log in %s\n", gOptions.out.c_str());
        return 2;
    }
    SetProcessCommandLine(line);
    if (gOptions.script == "player") SetTextDrawHost(&gScreenTexts);
    // As the program: the OpenGL backend is the 3-D device's module unless SORVAN_3D=off.
    Platform::RegisterGLBackendUnlessOff();
    InstallConfigScriptEngine();
    PakInterface pak;
    const std::string program = Platform::ExecutablePath();
    pak.AddPakFile(program.substr(0, program.find_last_of('/') + 1) + "main.pak");
    int code = RunQuor3App(&MakeDriverApp);
    Log("exit %d", code);
    return code;
}
