#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/graphics/RenderDevice.h"
#include "framework/manager/ResourceManager.h"
#include "framework/widget/Widget.h"
#include "game/app/MainMenu3D.h"
#include "game/board/Quor3ButtonListener.h"
#include "game/common/DialogIds.h"

#include <string>
#include <vector>

namespace Sorvan {

class Background;
class Graphics3D;
class ButtonWidget;
class CrystalBall;
class Image;
class MemoryImage;
class OptionsDialog;
class Quor3ButtonWidget;
class RecordsScreen;

// The loading ring: 50 stations, each an inner and an outer vertex, drawn as one strip of 98
// triangles. The two end stations always take a forty-ninth of the progress each; the others share
// the progress, so a full load spans slightly more than one turn and closes the ring.
struct LoadingRing {
    static constexpr int kStations = 50;
    static constexpr int kVertices = kStations * 2;

    // The fraction of a turn at which a station (0..49) stands for a progress 0..1; station 50 is
    // where the arc ends.
    static float StationTurn(int station, float progress);
    // The strip around (cx, cy) for an art scale (art resolution / 1200).
    static void Build(TriVertex (&out)[kVertices], float progress, float cx, float cy, float artScale);
};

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
    static constexpr int kQuitDialogId = kQuitDialog;

    MainMenu();
    ~MainMenu() override;

    // The intro curves and the window controls' fade; with the resource cache service the intro is
    // skipped.
    void Init();
    void SkipIntro();
    void Update() override;
    void Draw(Graphics* g) override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    using Widget::MouseDown;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void ButtonDepress(int id) override;
    // The boost shop open over the main position (standing, or dropping in): its own button closes it;
    // every other button of the menu sends it away.
    bool BoostShopOpen();
    // The shop drops in or rises away: it takes no orders until it stands.
    bool BoostShopMoving();
    // The boost button's opening and closing: the shop drops in, or rises and fades out, settled.
    void OpenBoostShop();
    void CloseBoostShop();
    // Another button's closing: the shop rises and fades out more slowly, settled.
    void SendBoostShopAway();

    void StartGame();
    // A board leaving for the menu shows it again at once, under the board's fade-out: the PLAY ball
    // zooms back out along zoomCurve and, on a 3-D display, shrinks back along sizeCurve.
    void ShowUnderLeavingBoard(const char* const* zoomCurve, const char* const* sizeCurve);
    // The buttons of the live menu, made once when the intro ends.
    void CreateButtons();
    // Re-enables and re-places the buttons at the main position, the balls at the side screens.
    void RefreshLayout();
    // With more than one player, the first look at the menu asks who plays, once no other box is up.
    void AskWhoPlaysOnFirstShow();
    // A board that has left is removed once PLAY has zoomed back out; a running one takes the screen
    // once PLAY has zoomed in.
    void UpdateBoard();
    // Cameras and ball places for the screen rectangle; false (the last places kept) when it is empty.
    bool SetupView(const Rect& screen);
    // A point of the scene on the menu: x and y in menu pixels, z the depth.
    Vector3 ProjectBallPoint(const Vector3& world, const Rect& screen) const;
    // The local profile and the social account: a player without a name is asked for one.
    void UpdateProfileAndAccount();
    // Where the options dialog stands for a slide value.
    Point OptionsDialogPlace(double slide) const;
    // The social account's main view: its show x load product (0 without a view).
    static double MainViewShown();
    // The user panel's fades and the gate that holds it shut until a log-in the menu began by itself
    // has settled.
    void UpdateUserPanel(bool sliding);
    // The log-in page asked for at the main position once nothing covers it.
    void UpdateLoginRequest();
    // With no board, the application's full and light board backdrops are updated behind the menu.
    void UpdateBoardBackdrops();
    // A logged-in account that another local player holds (dialog 6) or that differs from the one this
    // player is tied to (dialog 5); a player tied to none takes it.
    void CheckAccountOwner();
    // The 3-D scene behind the balls: camera, temple and the balls' floor shadows.
    void DrawScene(Graphics* g, Graphics3D* g3d, double darkness);
    void DrawLoadingRing(Graphics* g, Graphics3D* g3d);
    // Where the game picture lies in the window; the whole window until the display has said.
    static Rect ScreenRect();
    // A picture of the 3-D intro: its global when a group bound it, else taken by name and held here
    // until the intro is over.
    MemoryImage* IntroImage(MemoryImage* bound, const char* name, ResourceRef& held);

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
    // The logged-in account already asked about, so an unanswered question is not asked again.
    std::wstring mAskedAccount;
    // The 3-D intro's night, glow and ring dot, which no loading group fetches.
    ResourceRef mNightRef, mGlowRef, mDotRef;
    bool mIntroImagesAsked = false;
};

} // namespace Sorvan
