// quorzarn-driver: test code for the end-to-end test, not part of the program. It starts the game's
// own application object as the program does (the archive beside it, the restart loop) and drives it
// from inside: input messages handed to the window procedure at update numbers, clicks aimed at
// widgets found by their ids, screenshots read back from the window, one log line per screen reached.
//   --out DIR     the screenshots (<name>-<screen>.png) and the log (<name>.log)
//   --name NAME   (default "run")
//   --mode MODE   play: the whole script with its input; watch: no input of its own (a demo plays),
//                 the same screens noted and the same fast-forwards; again: a second start that notes
//                 the player it finds and quits
// Every other argument reaches the game's command line (-record, -play, -demofile=PATH ...).
#include "framework/app/CommandLine.h"
#include "framework/cfg/CfgAppBinding.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/DDInterface.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/app/BadgeWidget.h"
#include "game/app/CrystalBall.h"
#include "game/app/MainMenu.h"
#include "game/app/Profile.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3Dialog.h"
#include "game/board/ZarnBoard.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/d3d/gl/GLBackend.h"
#include "platform/ddraw/SdlDisplayBackend.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Sorvan;

namespace {

struct Options {
    std::string out = ".";
    std::string name = "run";
    std::string mode = "play";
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
    kMenuAgain,
    kQuit,
    kGoodbye,
    kSecondStart,
    kDone
};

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
        if (n == mLastSeenUpdate) return; // frozen: nothing ran
        mLastSeenUpdate = n;
        if (!mHasFocus && !mFocusLostNoted) {
            Log("error focus lost at %d", n);
            mFocusLostNoted = true;
        }
        NoteDialogs(n);
        if (n % 500 == 0)
            Log("update %d step=%d focus=%d loaded=%d board=%d", n, mStep, mHasFocus ? 1 : 0, mLoaded ? 1 : 0,
                mBoard ? 1 : 0);
        Script(n);
        DeliverInput(n);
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
        if (!mShutdown) Redraw();
        mUpdateAppState = 3;
        return true;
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
        if (Acting() && !mHasFocus) TakeFocus();
    }

    // In 3-D the device holds the window: the picture is read back from the screen's render target.
    bool ReadDeviceScreen(int& w, int& h, std::vector<uint32_t>& px) {
        D3DInterface* device = mDDInterface->mD3DInterface;
        w = mDDInterface->mWidth;
        h = mDDInterface->mHeight;
        return device && device->ReadRenderTargetPixels(
                             static_cast<D3DSurface*>(mDDInterface->mDeviceDrawSurface), w, h, &px);
    }

    void Shot(const std::string& screen) {
        auto* backend = dynamic_cast<SdlDisplayBackend*>(GetDisplayBackend());
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        const bool read =
            mDDInterface &&
            (mDDInterface->Is3DMode() ? ReadDeviceScreen(w, h, px)
                                      : backend && backend->ReadBack(mDDInterface->mWindow, w, h, px));
        if (!read) {
            Log("error no screenshot of %s", screen.c_str());
            return;
        }
        ImageLib::Image out;
        if (!out.Create(w, h)) return;
        for (size_t i = 0; i < px.size(); ++i)
            out.mBits[i] = px[i] | 0xFF000000u;
        std::string path = gOptions.out + "/" + gOptions.name + "-" + screen + ".png";
        if (!ImageLib::WritePNGImage(path, &out)) Log("error cannot write %s", path.c_str());
    }

    // One line per screen reached: its update number and what the game shows there.
    void Screen(const std::string& screen, int n) {
        Log("screen %s %d score=%d board=%d dialogs=%d", screen.c_str(), n, mBoard ? mBoard->score : -1,
            mBoard ? 1 : 0, GetDialogCount());
        Shot(screen);
    }

    void NoteDialogs(int n) {
        std::set<int> open;
        for (auto& [id, dialog] : mDialogMap)
            open.insert(id);
        for (int id : open)
            if (!mDialogsSeen.count(id)) Log("dialog %d shown %d", id, n);
        for (int id : mDialogsSeen)
            if (!open.count(id)) Log("dialog %d gone %d", id, n);
        mDialogsSeen = open;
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

    // A tip or help dialog that shows up during a game is answered with its first button.
    bool AnswerInGameDialogs(int n) {
        for (auto& [id, dialog] : mDialogMap) {
            if (id == 1 || id == 33) continue;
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

    void Next(int step) {
        mStep = step;
        mHeldSince = -1;
    }

    void ProfileLine(const char* what) {
        if (!mProfile) return;
        Log("%s player=%s best=%d games=%d started=%d players=%d", what,
            std::string(mProfile->currentUser.begin(), mProfile->currentUser.end()).c_str(),
            mProfile->stats[Stat::BestScore], mProfile->gamesFinished, mProfile->offlineGamesStarted,
            static_cast<int>(mProfile->userNames.size()));
    }

    void Script(int n) {
        if (n <= mBusyUntil) return; // the last action is still under way (in both modes alike)
        ZarnBoard* board = Zarn();
        Widget* play = mMainMenu ? FindById(mMainMenu, MainMenu::kPlayId) : nullptr;
        switch (mStep) {
        case kLoading: {
            const double progress = GetLoadingProgress();
            if (!mLoaded) {
                if (n % 10 == 0) Log("loading %d %.3f", n, progress);
                if (!mLoadingShot && progress > 0) {
                    mLoadingShot = true;
                    Shot("loading");
                }
                break;
            }
            Log("loaded %d", n);
            Log("display 3d=%d", mDDInterface && mDDInterface->Is3DMode() ? 1 : 0);
            Next(gOptions.mode == "again" ? kSecondStart : kNewPlayer);
            break;
        }
        case kNewPlayer:
            if (Widget* dialog = SettledDialog(1, n)) {
                Screen("new-player", n);
                Type("Tester", n + 1);
                if (Widget* ok = FindById(dialog, 1000))
                    Click(ok, n + 10);
                else
                    PressEnter(n + 10);
                Next(kMenu);
            } else if (mProfile && !mProfile->currentUser.empty()) {
                Log("error a player exists before the first start: %d", n);
                Next(kMenu);
            } else if (HeldFor(!GetDialog(1) && play, n, 1000)) {
                // The menu welcomes a player without a name once its view has come round.
                Log("error the menu asked for no name by %d", n);
                Next(kMenu);
            }
            break;
        case kMenu:
            if (HeldFor(!GetDialog(1) && play, n, 200)) {
                Screen("menu", n);
                ProfileLine("profile");
                Click(play, n + 1);
                Next(kBoard);
            }
            break;
        case kBoard:
            if (board) {
                mFirstBoard = board;
                Screen("board", n);
                Next(kGo);
            }
            break;
        case kGo:
            if (AnswerInGameDialogs(n)) break;
            if (board && board->startCountdown == 0 && board->goCurve.GetValue() > 0.5) {
                Screen("go", n);
                Next(kMove);
            }
            break;
        case kMove: {
            if (AnswerInGameDialogs(n) || !board || !IsGameInPlay() || !board->IsSettled()) break;
            int move[4];
            if (!board->FindMove(move, false, nullptr)) break;
            Point origin = board->GetAbsPos();
            auto cx = [&](int col) { return origin.mX + ScaleForArtRes(524 + 128 * col + 64); };
            auto cy = [&](int row) { return origin.mY + ScaleForArtRes(75 + 128 * row + 64); };
            ++mMoves;
            mScoreBefore = board->score;
            Log("move %d %d (%d,%d)-(%d,%d) score=%d", mMoves, n, move[0], move[1], move[2], move[3],
                board->score);
            Drag(cx(move[0]), cy(move[1]), cx(move[2]), cy(move[3]), n + 1);
            mMoveAt = n;
            Next(kScore);
            break;
        }
        case kScore:
            if (AnswerInGameDialogs(n) || !board) break;
            if (board->score > mScoreBefore && board->IsSettled()) {
                Log("scored %d %d score=%d", mMoves, n, board->score);
                if (mMoves == 3) {
                    Screen("moves", n);
                    Next(kFastForward);
                } else {
                    Next(kMove);
                }
            } else if (n - mMoveAt > 1000) {
                Log("error move %d did not score", mMoves);
                Next(kFastForward);
            }
            break;
        case kFastForward:
        case kSecondGame:
            if (AnswerInGameDialogs(n)) break;
            if (board && board->startCountdown == 0 && board->GetTicksLeft() > 0) {
                mFastForwardToUpdateNum = n + board->GetTicksLeft();
                Log("fast-forward %d to %d", n, mFastForwardToUpdateNum);
                Next(mStep == kFastForward ? kTimeUp : kSecondGameOver);
            }
            break;
        case kTimeUp:
            if (board && board->endTicks > 0) {
                mFastForwardToUpdateNum = 0;
                Screen("time-up", n);
                Next(kGameOver);
            }
            break;
        case kGameOver:
            // The rank bar and the badge presentations come first and hold the screen until answered.
            if (AnswerEndOfGameDialogs(n)) break;
            if (Widget* again = FindById(mWidgetManager, 101); HeldFor(again != nullptr, n, 100)) {
                Screen("game-over", n);
                ProfileLine("profile");
                Click(again, n + 1);
                Next(kIntro);
            }
            break;
        case kIntro:
            if (HeldFor(board && board != mFirstBoard && board->restartPicture, n, 20)) {
                Screen("snapshot-intro", n);
                Next(kSecondGame);
            }
            break;
        case kSecondGameOver:
            if (AnswerEndOfGameDialogs(n)) break;
            if (Widget* menu = FindById(mWidgetManager, 100); HeldFor(menu != nullptr, n, 100)) {
                mFastForwardToUpdateNum = 0;
                Screen("game-over-2", n);
                Click(menu, n + 1);
                Next(kMenuAgain);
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
                Next(kQuit);
            }
            break;
        case kQuit:
            if (Widget* dialog = SettledDialog(MainMenu::kQuitDialogId, n)) {
                Screen("quit", n);
                if (Widget* yes = FindById(dialog, 1000)) Click(yes, n + 1);
                Next(kGoodbye);
            }
            break;
        case kGoodbye:
            if (mQuitCountdown > 0) {
                Log("goodbye %d countdown=%d", n, mQuitCountdown);
                Screen("goodbye", n);
                Next(kDone);
            }
            break;
        default:
            break;
        }
    }

    int mStep = kLoading;
    int mLastSeenUpdate = -1;
    int mBusyUntil = 0;
    int mHeldSince = -1;
    bool mFocusLostNoted = false;
    bool mLoadingShot = false;
    int mMoves = 0, mScoreBefore = 0, mMoveAt = 0;
    Board* mFirstBoard = nullptr;
    std::multimap<int, Input> mInput;
    std::set<int> mDialogsSeen;
    std::map<int, int> mDialogSince, mAnswered;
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
        else
            line += " " + a;
    }
    gLog.open(gOptions.out + "/" + gOptions.name + ".log");
    if (!gLog) {
        std::fprintf(stderr, "cannot write the log in %s\n", gOptions.out.c_str());
        return 2;
    }
    SetProcessCommandLine(line);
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
