#pragma once
#include "framework/anim/CurvedVal.h"
#include "framework/widget/Widget.h"
#include "game/app/Quor3ButtonListener.h"

#include <string>

namespace Sorvan {

class ButtonWidget;

// The title screen: while the resources load, a night scene with the maker's logo, a ring of dots
// that follows the loading and a tip; then the menu with the game's logo, the PLAY ball and the quit
// button. It hides while a game board runs and returns when the board has left.
class MainMenu : public Widget, public Quor3ButtonListener {
public:
    enum { kLoginId = 0, kPlayId = 2, kQuitId = 3 };
    static constexpr int kQuitDialogId = 33;
    static constexpr int kRingDots = 24;

    MainMenu();
    ~MainMenu() override;

    // The menu's own start-up: the intro curves and the window controls' fade.
    void Init();
    void Update() override;
    void Draw(Graphics* g) override;
    using Widget::MouseDown;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void ButtonDepress(int id) override;

    // Starts a game from the menu.
    void StartGame();
    // The PLAY ball and the quit button, once loading has completed.
    void CreateButtons();
    // A board that has left is removed; a running one takes the screen from the menu.
    void UpdateBoard();
    // The lit dots of the loading ring at a progress 0..1.
    static int RingDotsLit(double progress);

    CurvedVal mMakerLogo, mLoading, mTip, mGameLogo, mBackgroundFade;
    // The window controls (windowed button, sizing grip) stay hidden for the first moments of the menu.
    CurvedVal mWindowControlsFade;
    float mSmoothedProgress = 0;
    bool mActive = false;
    bool mMusicSwitched = false;
    bool mLoaderReleased = false;
    bool mStartedAtOnce = false;
    float mBestFrameRate = 0;
    bool mLoginWanted = false;
    bool mAutoLogin = true;
    bool mFirstShow = true;
    std::wstring mTipText;
    ButtonWidget* mPlayButton = nullptr;
    ButtonWidget* mQuitButton = nullptr;
};

} // namespace Sorvan
