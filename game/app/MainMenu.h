#pragma once
#include "framework/anim/CurvedVal.h"
#include "framework/widget/Widget.h"
#include "game/app/MainMenu3D.h"
#include "game/app/Quor3ButtonListener.h"

#include <string>

namespace Sorvan {

class Background;
class ButtonWidget;
class CrystalBall;
class Image;
class OptionsDialog;
class Quor3ButtonWidget;
class RecordsScreen;

// The title screen and hub. While the resources load it plays the intro (the darkened scene
// brightening, the maker's logo, the pulsing "Loading..." and the tips); then three crystal balls
// (PLAY, OPTIONS, RECORDS) on the menu backdrop, the game logo, help and quit, the boost and log-in
// buttons and, for a local player, a panel with the name and coins. OPTIONS and RECORDS slide the
// whole view sideways to their screens; PLAY zooms into its ball and hands the screen to the board.
class MainMenu : public Widget, public Quor3ButtonListener {
public:
    // Button ids; an end-to-end driver clicks them by these numbers.
    enum {
        kLoginId = 0,
        kPlayId = 2,
        kQuitId = 3,
        kChangeUserId = 4,
        kBoostId = 5,
        kLogoutId = 6,
        kHelpId = 7,
        kOptionsId = 100,
        kRecordsId = 101
    };
    static constexpr int kQuitDialogId = 33;

    MainMenu();
    ~MainMenu() override;

    // The intro curves and the window controls' fade.
    void Init();
    void Update() override;
    void Draw(Graphics* g) override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    using Widget::MouseDown;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void ButtonDepress(int id) override;

    void StartGame();
    // The buttons of the live menu, made once when the intro ends.
    void CreateButtons();
    // Re-enables and re-places the buttons at the main position, the balls at the side screens.
    void RefreshLayout();
    // A board that has left is removed; a running one takes the screen once PLAY has zoomed in.
    void UpdateBoard();
    // Cameras and ball places for the screen rectangle; false (the last places kept) when it is empty.
    bool SetupView(const Rect& screen);
    // A point of the scene on the menu: x and y in menu pixels, z the depth.
    Vector3 ProjectBallPoint(const Vector3& world, const Rect& screen) const;
    // The local profile and the social account: a player without a name is asked for one.
    void UpdateProfileAndAccount();
    // Where the options dialog stands for a slide value.
    Point OptionsDialogPlace(double slide) const;

    PerspectiveCamera mSceneCamera, mBallCamera;
    CurvedVal mSlide, mBallSwing, mBackgroundFade, mMakerLogo, mLoading, mGameLogo, mUserPanel, mPanelGate,
        mTip;
    // The window controls (windowed button, sizing grip) stay hidden for the first moments of the menu.
    CurvedVal mWindowControlsFade;
    Background* mBackground = nullptr;
    CrystalBall* mPlayBall = nullptr;
    CrystalBall* mOptionsBall = nullptr;
    CrystalBall* mRecordsBall = nullptr;
    Quor3ButtonWidget* mHelpButton = nullptr;
    Quor3ButtonWidget* mQuitButton = nullptr;
    ButtonWidget* mChangeUserButton = nullptr;
    Quor3ButtonWidget* mLoginButton = nullptr;
    Quor3ButtonWidget* mBoostButton = nullptr;
    Quor3ButtonWidget* mLogoutButton = nullptr;
    OptionsDialog* mOptionsDialog = nullptr;
    RecordsScreen* mRecordsScreen = nullptr;
    float mSmoothedProgress = 0;
    bool mActive = false;
    bool mMusicSwitched = false;
    bool mScreensMade = false;
    float mBestFrameRate = 0;
    bool mLoginWanted = false;
    bool mCloseViewWhenHidden = false;
    bool mFirstShow = true;
    bool mAutoLogin = true;
    bool mLoaderReleased = false;
    bool mStartedAtOnce = false;
    bool mSlideWasActive = false;
    bool mViewValid = false;
};

} // namespace Sorvan
