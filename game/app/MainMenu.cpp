#include "game/app/MainMenu.h"

#include "framework/anim/QivAnim.h"
#include "framework/core/DebugOutput.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"
#include "framework/resources/Buffer.h"
#include "framework/resources/SorvanCache.h"
#include "framework/manager/ResourceManager.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Background.h"
#include "game/app/BoostWidget.h"
#include "game/app/CrystalBall.h"
#include "game/app/HelpDialog.h"
#include "game/app/OptionsDialog.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3ButtonWidget.h"
#include "game/app/RecordsScreen.h"
#include "game/app/TooltipManager.h"
#include "game/board/Board.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/app/ConnectingDialog.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Sorvan {

namespace {

// A float that can differ between two runs, taken from the demo while one plays.
float DemoSyncFloat(float value) {
    if (!gSorvanAppBase) return value;
    Buffer b;
    int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    b.WriteLong(bits);
    gSorvanAppBase->DemoSyncBuffer(&b);
    b.SeekFront();
    bits = b.ReadLong();
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void DrawFaded(Graphics* g, Image* image, int x, int y, double alpha) {
    if (!image || alpha <= 0) return;
    g->SetColor(Color(255, 255, 255, static_cast<int>(255 * std::min(1.0, alpha))));
    g->SetColorizeImages(true);
    g->DrawImage(image, x, y);
    g->SetColorizeImages(false);
}

Point ImagePlace(MemoryImage* image) {
    const Point p = GetImageLayoutPosition(image);
    return Point{ScaleForArtRes(p.mX), ScaleForArtRes(p.mY)};
}

bool SocialLoggedIn() {
    return gQuor3App && gQuor3App->mSocialWidget && gQuor3App->mSocialWidget->mLoggedIn;
}

bool HasPlayerName() {
    return gQuor3App && gQuor3App->mProfile && !gQuor3App->mProfile->currentUser.empty();
}

FacebookWidget* Social() {
    return gQuor3App ? gQuor3App->mSocialWidget : nullptr;
}

// The social account's main view, when there is one.
CustomBrowserWidget* MainView() {
    FacebookWidget* social = Social();
    return social ? social->mMainView : nullptr;
}

// A page of the widget's own still on its way; the blank page of a cleared view does not count.
bool SocialPageLoading(const FacebookWidget* social) {
    return social && !social->mPageFinished && !social->mRequestedUrl.empty() &&
           social->mRequestedUrl != "about:blank";
}

// A curve started from where another stands, so that a fade turns back without a jump.
void RunFrom(CurvedVal& curve, const char* const* text) {
    const double from = curve.GetValue();
    curve.SetDefinitionRef(nullptr, text);
    curve.mValue1 = from;
}

} // namespace

MainMenu::MainMenu() {
    mWantsFocus = true;
    // The background shows through the menu: whatever draws the menu again (its own update, a button that
    // lights up, a dialog over it) draws the background under it, also in a frame drawn after input and
    // before the next update.
    mHasAlpha = true;
    mOptionsBall = new CrystalBall(kOptionsId, L"OPTIONS", this);
    mRecordsBall = new CrystalBall(kRecordsId, L"RECORDS", this);
    mPlayBall = new CrystalBall(kPlayId, L"PLAY", this);
    for (CrystalBall* ball : {mOptionsBall, mRecordsBall, mPlayBall})
        AddWidget(ball);
    mPlayBall->SetVisible(false);
}

MainMenu::~MainMenu() {
    // The menu lives as long as the application: nothing would run a deferred delete after it.
    if (mBackground) {
        if (mBackground->mParent) mBackground->mParent->RemoveWidget(mBackground);
        delete mBackground;
    }
    RemoveAllWidgets(true);
}

void MainMenu::Init() {
    const bool threeD = gSorvanAppBase && gSorvanAppBase->Is3DAccelerated();
    if (!mBackground) {
        if (threeD) {
            mBackground = new Background("images\\1200\\backgrounds\\main_menu\\main_menu.qan");
            mBackground->mScaleFactor = 0.5;
        } else {
            mBackground = new Background("images\\NonResize\\2donly\\mainmenu\\background");
            mBackground->mClip = false;
            if (mWidgetManager)
                mWidgetManager->AddWidget(mBackground);
            else if (gSorvanAppBase && gSorvanAppBase->mWidgetManager)
                gSorvanAppBase->mWidgetManager->AddWidget(mBackground);
        }
        mBackground->mZOrder = -1;
        mBackground->Resize(static_cast<int>((-1120 - 960 * -1.0) * ArtResRatio()), 0, ScaleForArtRes(1920),
                            ScaleForArtRes(1200));
    }
    // The PLAY ball's picture of the board's backdrop is taken when the ball first shows: its backdrop
    // loads beside the loading screen, which does not wait for it.

    mSlide.SetFixed(-1);
    mBackgroundFade.SetFixed(0);
    mMakerLogo.SetDefinitionRef(nullptr, TWEAK_CURVE(5, "b;0,1,0.005,1,####         ~~###"));
    mLoading.SetDefinitionRef(nullptr, TWEAK_CURVE(6, "b;0,1,0.005,1,####         ~~###"));
    mTip.SetDefinitionRef(nullptr, TWEAK_CURVE(7, "b;0,1,0.002,1,#### O####    R~###   }~###"));
    mBallSwing.SetFixed(TWEAK_DOUBLE(8, 0.3));
    mGameLogo.SetFixed(0);
    mUserPanel.SetFixed(0);
    mPanelGate.SetFixed(0);
    mOptionsBall->SetVisible(false);
    mRecordsBall->SetVisible(false);
    mWindowControlsFade.SetDefinition("b;0,1,0.00125,1,~### Q~###        O####");
    if (SorvanCacheIsConnected()) SkipIntro();
}

void MainMenu::SkipIntro() {
    // A development set-up: the menu stands at the main position at once, every intro curve at the
    // value the intro leaves it with.
    mSlide.SetFixed(0);
    mBallSwing.SetFixed(0);
    for (CurvedVal* shown : {&mBackgroundFade, &mGameLogo, &mUserPanel, &mPanelGate})
        shown->SetFixed(1);
    for (CurvedVal* gone : {&mMakerLogo, &mLoading, &mTip})
        gone->SetFixed(0);
    mOptionsBall->SetVisible(true);
    mRecordsBall->SetVisible(true);
    Update();
}

void MainMenu::MouseDown(int, int, int, int) {
    // The menu's own area takes no clicks: the shop closes by its own button only.
}

bool MainMenu::BoostShopOpen() {
    BoostWidget* shop = gQuor3App ? gQuor3App->mBoostWidget : nullptr;
    // Standing or sliding in: a shop fading out, or faded out above the screen, is closed.
    return shop && shop->mVisible && shop->mParent == this && shop->alpha.GetValue() > 0 &&
           !shop->alpha.IsActive() && mSlide.GetValue() == 0 && !(gQuor3App && gQuor3App->mBoard);
}

bool MainMenu::BoostShopMoving() {
    BoostWidget* shop = gQuor3App ? gQuor3App->mBoostWidget : nullptr;
    return shop && (shop->alpha.IsActive() || shop->offset.IsActive());
}

namespace {

// The shop's offset runs from where it stands: its curve starts at its first value.
void OffsetFrom(CurvedVal& offset, const char* const* text) {
    const double from = offset.GetValue();
    offset.SetDefinitionRef(nullptr, text);
    offset.mValue0 = from;
}

} // namespace

void MainMenu::OpenBoostShop() {
    gQuor3App->PlaySoundEffect(SOUND_BOOSTBARAPPEARS, 0, 1.0, 0);
    mGameLogo.SetDefinitionRef(nullptr, TWEAK_CURVE(146, "b;0,1,0.04,1,~###         ~####"));
    // Centred on the panel it opens: the shop is as wide as its backdrop.
    const int barWidth = IMAGE_BOOSTBAR_BKG ? IMAGE_BOOSTBAR_BKG->mWidth : 0;
    gQuor3App->ShowBoostWidget(ScaleForArtRes(TWEAK_INT(147, 960)) - barWidth / 2,
                               ScaleForArtRes(TWEAK_INT(148, 130)), this, 0);
    if (BoostWidget* shop = gQuor3App->mBoostWidget) {
        // It drops in from 500 above its place; the update puts it there before it is first drawn.
        shop->offset.SetDefinitionRef(nullptr, TWEAK_CURVE(149, "b;0,-500,0.04,1,~paR         ~####"));
        shop->alpha.SetFixed(1);
        shop->Update();
    }
}

void MainMenu::CloseBoostShop() {
    BoostWidget* shop = gQuor3App ? gQuor3App->mBoostWidget : nullptr;
    if (!shop) return;
    gQuor3App->PlaySoundEffect(SOUND_MENUSPIN, 0, 1.0, 0);
    mGameLogo.SetDefinitionRef(nullptr, TWEAK_CURVE(150, "b;0,1,0.033333,1,####  d####       =~###"));
    shop->alpha.SetDefinitionRef(nullptr, TWEAK_CURVE(151, "b;0,1,0.04,1,~###       ;~###  f####"));
    shop->CommitChanges();
    OffsetFrom(shop->offset, TWEAK_CURVE(152, "b;0,-500,0.04,1,####         ~~_&{"));
}

void MainMenu::SendBoostShopAway() {
    BoostWidget* shop = gQuor3App ? gQuor3App->mBoostWidget : nullptr;
    if (!shop) return;
    RunFrom(shop->alpha, TWEAK_CURVE(139, "b;0,1,0.02,1,~###         ~####"));
    OffsetFrom(shop->offset, TWEAK_CURVE(140, "b;0,-500,0.04,1,####         ~~_&{"));
    // A shop that closes settles its coins, so that the menu's coin count is right at once.
    shop->CommitChanges();
}

void MainMenu::UpdateBoard() {
    Board* board = gQuor3App ? gQuor3App->mBoard : nullptr;
    if (!board) return;
    // The leaving board has brought the menu back and set the PLAY ball zooming out; the ball is back once
    // the board has faded.
    if (board->leaving && mPlayBall->mZoom.GetValue() <= 0) {
        if (board->mParent) board->mParent->RemoveWidget(board);
        gQuor3App->mBoard = nullptr;
        gQuor3App->DeferDelete(board);
        if (MainViewShown() == 0) {
            OutputDebugText("Board closed\r\n");
            if (FacebookWidget* social = Social()) social->ClearMainView();
            mLoginWanted = true;
        }
        return;
    }
    // The zoomed ball hands the screen to the board, once, unless the board holds it back.
    const bool backdropShown = board->background && board->background->mVisible;
    if (!board->leaving && mPlayBall->mZoom.GetValue() == 1.0 && !backdropShown && !board->startupHold) {
        OutputDebugText("Board shown\r\n");
        if (board->background) board->background->SetVisible(true);
        if (mBackground) mBackground->SetVisible(false);
        SetVisible(false);
    }
}

Vector3 MainMenu::ProjectBallPoint(const Vector3& world, const Rect& screen) const {
    const Vector3 local = InverseTransformPoint(mBallCamera.mFrame, world);
    Vector3 s;
    mBallCamera.ProjectPoint(&s, &local);
    return {static_cast<float>(ScaleForArtRes(160) + screen.mX + screen.mWidth * s.x), screen.mHeight * s.y,
            s.z};
}

bool MainMenu::SetupView(const Rect& screen) {
    // A minimised window has no area: the balls keep the places of the last update that had one.
    if (screen.mWidth <= 0 || screen.mHeight <= 0) return false;
    const float aspect = static_cast<float>(screen.mWidth) / static_cast<float>(screen.mHeight);
    const float fov = static_cast<float>(TWEAK_DOUBLE(23, 47.0));
    for (PerspectiveCamera* camera : {&mSceneCamera, &mBallCamera}) {
        camera->SetPerspective(fov * aspect, aspect, 0.1f, 1000);
        camera->LookAt({0, 0, 0.35f}, {0, 10, 2.35f}, {0, 0, 1});
    }
    Frame3D lift = IdentityFrame();
    lift.mPosition[1] = static_cast<float>(TWEAK_DOUBLE(30, -0.0));
    mSceneCamera.mFrame = ComposeFrames(lift, mSceneCamera.mFrame);
    mBallCamera.mFrame = ComposeFrames(lift, mBallCamera.mFrame);
    Frame3D turn = IdentityFrame();
    RotateAxesZ(turn.mAxis, static_cast<float>(-TWEAK_DOUBLE(31, 0.78) * mSlide.GetValue()));
    mSceneCamera.mFrame = ComposeFrames(turn, mSceneCamera.mFrame);
    RotateAxesZ(turn.mAxis, static_cast<float>(mBallSwing.GetValue()));
    mBallCamera.mFrame = ComposeFrames(turn, mBallCamera.mFrame);

    const Vector3 play = ProjectBallPoint({0, 2.0f, 0.75f}, screen);
    const float z = static_cast<float>(mPlayBall->mZoom.GetValue());
    const float px = play.x * (1 - z) + static_cast<float>(mWidth / 2) * z;
    const float py = play.y * (1 - z) + static_cast<float>(mHeight / 2) * z;
    mPlayBall->mSubPixelX = px - static_cast<float>(static_cast<int>(px));
    mPlayBall->mSubPixelY = py - static_cast<float>(static_cast<int>(py));
    const int playSize = ScaleForArtRes(180);
    mPlayBall->Resize(static_cast<int>(px) - playSize / 2, static_cast<int>(py) - playSize / 2, playSize,
                      playSize);
    mPlayBall->mDepth = play.z;

    const Vector3 sides[2] = {ProjectBallPoint({-0.802f, 1.93f, 0.64f}, screen),
                              ProjectBallPoint({0.802f, 1.93f, 0.64f}, screen)};
    CrystalBall* balls[2] = {mOptionsBall, mRecordsBall};
    const int sideSize = ScaleForArtRes(120);
    for (int i = 0; i < 2; ++i) {
        balls[i]->Resize(static_cast<int>(sides[i].x) - sideSize / 2,
                         static_cast<int>(sides[i].y) - sideSize / 2, sideSize, sideSize);
        balls[i]->mSize.SetFixed(0.11);
        balls[i]->mDepth = sides[i].z;
    }
    const double slide = mSlide.GetValue();
    if (slide < 0) mOptionsBall->mBrightness = static_cast<float>(mGameLogo.GetValue());
    if (slide > 0) mRecordsBall->mBrightness = static_cast<float>(mGameLogo.GetValue());
    return true;
}

Rect MainMenu::ScreenRect() {
    if (!gQuor3App) return Rect(0, 0, 0, 0);
    const WinRect& bounds = gQuor3App->mScreenBounds;
    if (bounds != WinRect{}) return Rect(bounds.left, bounds.top, bounds.Width(), bounds.Height());
    return Rect(0, 0, gQuor3App->mWidth, gQuor3App->mHeight);
}

MemoryImage* MainMenu::IntroImage(MemoryImage* bound, const char* name, ResourceRef& held) {
    if (bound) return bound;
    if (!held.HasResource() && !mIntroImagesAsked && gQuor3App && gQuor3App->mResourceManager)
        held = gQuor3App->mResourceManager->GetImageRef(name);
    return held.GetSharedImage().GetMemoryImage();
}

double MainMenu::MainViewShown() {
    CustomBrowserWidget* view = MainView();
    return view ? view->GetPageAlpha() : 0.0;
}

void MainMenu::UpdateLoginRequest() {
    if (!mLoginWanted || SocialPageLoading(Social()) || mSlide.GetValue() != 0 ||
        gQuor3App->GetDialogCount() != 0)
        return;
    CustomBrowserWidget* view = MainView();
    if (view && view->mVisible && MainViewShown() != 0) return; // the page is already up
    if (SocialLoggedIn() || mAutoLogin) {
        OutputDebugText("Doing login\r\n");
        const bool firstAutomatic = mAutoLogin;
        if (FacebookWidget* social = Social()) social->ShowLoginPage();
        if (view && !firstAutomatic && !view->mShowFade.IsActive())
            view->mShowFade.SetDefinitionRef(nullptr,
                                             TWEAK_CURVE(9, "b;0,1,0.008333,1,####        +#### v~###"));
        mAutoLogin = false;
    }
    mLoginWanted = false;
}

void MainMenu::UpdateBoardBackdrops() {
    if (gQuor3App->mBoard || !mActive) return;
    // The game's two backdrops keep animating behind the menu, so that PLAY finds them loaded and in
    // motion; the light one starts once the full one's animation is in.
    Background* full = gQuor3App->mBackgrounds[0];
    Background* light = gQuor3App->mBackgrounds[1];
    if (full) full->Update();
    if (light && full && full->HasLoadedAnimation()) light->Update();
}

Point MainMenu::OptionsDialogPlace(double slide) const {
    return Point{static_cast<int>(-(ScaleForArtRes(1920) * slide) - ScaleForArtRes(1450)),
                 ScaleForArtRes(280)};
}

void MainMenu::Update() {
    Widget::Update();
    UpdateBoard();
    if (!gQuor3App) return;
    UpdateBoardBackdrops();

    UpdateLoginRequest();
    if (mCloseViewWhenHidden && MainViewShown() == 0) {
        if (FacebookWidget* social = Social()) social->ClearMainView();
        mCloseViewWhenHidden = false;
    }

    // A demo already sees the loading counts it recorded.
    const double progress = gQuor3App->GetLoadingProgress();
    mSmoothedProgress += static_cast<float>(TWEAK_DOUBLE(10, 0.02) * (progress - mSmoothedProgress));
    if (progress >= 1 && !mActive && mSmoothedProgress >= 0.995f) {
        mSmoothedProgress = 1;
        const bool cacheService = SorvanCacheIsConnected();
        if (!cacheService) {
            mTip.SetDefinitionRef(nullptr, TWEAK_CURVE(11, "b;0,1,0.005,1,~###   R~###      N####"));
            mMakerLogo.SetDefinitionRef(nullptr, TWEAK_CURVE(12, "b;0,1,0.0025,1,~###b~###         ?####"));
            mLoading.SetDefinitionRef(nullptr, TWEAK_CURVE(13, "b;0,1,0.006667,1,~###         ~####"));
            mSlide.SetDefinitionRef(nullptr, TWEAK_CURVE(14, "b;-1,0,0.00303,1,####o####         2~###"));
            const double swing = mBallSwing.GetValue();
            mBallSwing.SetDefinitionRef(nullptr, TWEAK_CURVE(15, "b;0,1,0.00303,1,~###         ~####"));
            mBallSwing.mValue1 = swing;
            mGameLogo.SetDefinition("b;0,1,0.003333,1,####   >####      c~###");
            if (HasPlayerName()) mUserPanel.SetDefinition("b;0,1,0.003333,1,####   >####      c~###");
            // A player the menu signs in by itself (the profile's log-in memory) gets no panel yet.
            mPanelGate.SetFixed(gQuor3App->mProfile && gQuor3App->mProfile->socialLinked ? 0 : 1);
            mOptionsBall->SetVisible(true);
            mRecordsBall->SetVisible(true);
        }
        if (!mMusicSwitched) {
            gQuor3App->QueueMusicEvent("Switch", "", 0);
            mMusicSwitched = true;
        }
        if (gQuor3App->mBackgrounds[0] && !mPlayBall->HasFlatImage())
            mPlayBall->SetFlatImage(gQuor3App->mBackgrounds[0]->GetFlatImage());
        mPlayBall->SetVisible(true);
        mActive = true;
        CreateButtons();
        RefreshLayout();
    }
    // The loading screen's pictures are not needed again once the intro has faded out.
    const bool introOver =
        mActive && mMakerLogo.GetValue() == 0 && mLoading.GetValue() == 0 && mSmoothedProgress == 1;
    if (!mLoaderReleased && introOver && IMAGE_LOADER_TARNWICK && gQuor3App->mResourceManager) {
        gQuor3App->mResourceManager->DeleteResources("Loader");
        mLoaderReleased = true;
    }
    if (introOver && !mIntroImagesAsked) {
        mIntroImagesAsked = true;
        for (ResourceRef* held : {&mNightRef, &mGlowRef, &mDotRef})
            held->Release();
    }
    // A first start asks for the player's name before the game it starts at once.
    if (mActive && gQuor3App->mStartAtOnce && !mStartedAtOnce && HasPlayerName() &&
        gQuor3App->GetDialogCount() == 0) {
        mStartedAtOnce = true;
        StartGame();
    }
    if (mBackground) {
        const bool cacheService = SorvanCacheIsConnected();
        // Once the scene's animation is in: it stops clipping to its own area (the menu slides it
        // further) and is drawn at twice the art scale, being laid out at half the screen's size.
        if (QivAnim* animation = mBackground->EnsureAnimation(cacheService); animation && animation->mClip) {
            animation->mClip = false;
            animation->mDrawScale *= 2;
        }
        if (!mBackground->mParent && mWidgetManager &&
            (progress >= 0.2 || !gQuor3App->Is3DAccelerated() || cacheService)) {
            mBackground->mClip = false;
            mWidgetManager->AddWidget(mBackground);
            if (!cacheService)
                mBackgroundFade.SetDefinitionRef(nullptr,
                                                 TWEAK_CURVE(22, "b;0,1,0.005,1,####         ~~###"));
        }
        if (mBackground->mParent != mWidgetManager) mBackground->Update();
    }

    const bool sliding = mSlide.IsActive();
    if (mSlideWasActive && !sliding) RefreshLayout();
    mSlideWasActive = sliding;
    const double slide = mSlide.GetValue();
    if (mBackground)
        mBackground->Resize(static_cast<int>((-1120 - 960 * slide) * ArtResRatio()), 0, ScaleForArtRes(1920),
                            ScaleForArtRes(1200));

    if (SetupView(ScreenRect())) mViewValid = true;
    const bool closing = gQuor3App->mQuitCountdown > 0;
    if (closing)
        if (CustomBrowserWidget* view = MainView()) view->SetDisabled(true);
    for (CrystalBall* ball : {mPlayBall, mOptionsBall, mRecordsBall})
        ball->mMouseVisible = !closing && !sliding;

    if (mActive && !mScreensMade && slide == 0) {
        mScreensMade = true;
        mOptionsDialog = new OptionsDialog(false);
        mOptionsDialog->SetVisible(false);
        AddWidget(mOptionsDialog);
        mRecordsScreen = new RecordsScreen();
        mRecordsScreen->SetVisible(false);
        AddWidget(mRecordsScreen);
        gQuor3App->PlayVoice(HasPlayerName() ? SOUND_VOICE_WELCOMEBACK : SOUND_VOICE_WELCOMETOVANTREL, 1.0,
                             0);
    }
    if (mOptionsDialog) {
        if (slide < -0.001) {
            const Point place = OptionsDialogPlace(slide);
            mOptionsDialog->Move(place.mX, place.mY);
            mOptionsDialog->SetVisible(true);
        } else {
            mOptionsDialog->SetVisible(false);
        }
    }
    if (mRecordsScreen) {
        if (slide > 0.001) {
            mRecordsScreen->Resize(static_cast<int>(ScaleForArtRes(2080) - ScaleForArtRes(1920) * slide), 0,
                                   ScaleForArtRes(1600), ScaleForArtRes(1200));
            mRecordsScreen->SetVisible(true);
        } else {
            mRecordsScreen->SetVisible(false);
        }
    }

    UpdateProfileAndAccount();

    UpdateUserPanel(sliding);
    if (mActive && mGameLogo.GetValue() == 0 && !mGameLogo.IsActive() && slide == 0 && !BoostShopOpen())
        mGameLogo.SetDefinition("b;0,1,0.033333,1,####  d####       =~###");

    const float panel = static_cast<float>(mUserPanel.GetValue() * mPanelGate.GetValue());
    const float sideFade = static_cast<float>(std::max(0.0, 1 - 5 * std::fabs(slide)));
    for (Quor3ButtonWidget* button : {mLoginButton, mBoostButton}) {
        if (!button) continue;
        button->mAlpha = panel;
        button->mMouseVisible = panel == 1 && !closing;
    }
    if (mChangeUserButton) {
        mChangeUserButton->SetDisabled(panel != 1);
        mChangeUserButton->mMouseVisible = !closing;
    }
    if (mLogoutButton) {
        if (SocialLoggedIn()) {
            const float target = (1 - panel) * sideFade;
            mLogoutButton->mAlpha =
                target < mLogoutButton->mAlpha ? target : std::min(target, mLogoutButton->mAlpha + 0.01f);
        } else {
            mLogoutButton->mAlpha = 0;
        }
        mLogoutButton->mMouseVisible = mLogoutButton->mAlpha == 1 && !closing;
    }
    for (Quor3ButtonWidget* button : {mHelpButton, mQuitButton}) {
        if (!button) continue;
        button->mAlpha = sideFade;
        button->mMouseVisible = slide == 0 && !closing;
    }

    if (mBoostButton && mBoostButton->mIsOver && gQuor3App->mTooltipManager)
        gQuor3App->mTooltipManager->RequestTooltip(
            this, L"BOOSTS", L"^FFAACC^Use Coins to buy Boosts to enhance your game play!",
            ScaleForArtRes(TWEAK_INT(67, 370)), 0, 100,
            Point{mBoostButton->mX + mBoostButton->mWidth / 2 - ScaleForArtRes(TWEAK_INT(66, 160)),
                  mBoostButton->mY + ScaleForArtRes(50)});

    if (mActive && mVisible) {
        const float fps = DemoSyncFloat(gQuor3App->mVirtualFPS);
        mBestFrameRate = std::max(mBestFrameRate, fps);
    }
    MarkDirty();
    if (mBackground) mBackground->MarkDirty();
}

void MainMenu::UpdateUserPanel(bool sliding) {
    const bool loggedIn = SocialLoggedIn();
    const bool atMain = mSlide.GetValue() == 0 && !sliding;
    // The user panel is for a local player only.
    if (loggedIn || !HasPlayerName()) {
        if (mUserPanel.GetValue() > 0 && !mUserPanel.IsActive())
            RunFrom(mUserPanel, TWEAK_CURVE(56, "b;0,1,0.025,1,~###         ~####"));
    } else if (mActive && mUserPanel.GetValue() == 0 && !mUserPanel.IsActive() && atMain) {
        mUserPanel.SetDefinitionRef(nullptr, TWEAK_CURVE(57, "b;0,1,0.025,1,####         ~~###"));
    }
    FacebookWidget* social = Social();
    const int loginState = social ? social->mLoginState : FacebookWidget::kLoginIdle;
    // A player the menu signs in by itself gets the panel once that log-in has come to nothing.
    if (atMain && mPanelGate.GetValue() == 0 && !mPanelGate.IsActive() && !mLoginWanted &&
        mUserPanel.GetValue() == 1 && loginState == FacebookWidget::kLoginIdle && !loggedIn)
        mPanelGate.SetDefinitionRef(nullptr, TWEAK_CURVE(58, "b;0.5,1,0.04,1,####         ~~###"));
    // The panel dims to half behind the log-in page (the wait wheel is brightest there) and comes back
    // when the page has gone unanswered. Not while the page is still up: the two fades would take
    // turns for as long as the page shows, and the log-in and boost buttons, which take the mouse only
    // at full alpha, would take a click only at the top of each swing.
    const bool loginPage = loginState == FacebookWidget::kLoginPage;
    if (loginPage && mUserPanel.GetValue() == 1 && !mUserPanel.IsActive())
        mUserPanel.SetDefinitionRef(nullptr, TWEAK_CURVE(63, "b;0.5,1,0.04,1,~###         ~####"));
    const double panel = mUserPanel.GetValue();
    if (!loggedIn && !loginPage && panel > 0 && panel < 1 && !mUserPanel.IsActive())
        mUserPanel.SetDefinitionRef(nullptr, TWEAK_CURVE(64, "b;0.5,1,0.04,1,####         ~~###"));
}

void MainMenu::CheckAccountOwner() {
    Profile* profile = gQuor3App->mProfile;
    const std::wstring& account = Social()->mSocialId;
    if (account.empty() || profile->socialId == account || account == mAskedAccount) return;
    const int open = gQuor3App->GetDialogCount();
    if (open > 1 || (open == 1 && !gQuor3App->GetDialog(kConnectingDialog))) return;
    // Every listed player is read in turn; the current one is kept in memory and put back after.
    const std::wstring current = profile->currentUser;
    Buffer kept;
    profile->WriteProfile(kept);
    std::wstring found;
    for (const std::wstring& name : std::vector<std::wstring>(profile->userNames)) {
        if (!profile->LoadProfile(name)) continue;
        if (profile->socialId == account ||
            (IsSameUserName(name, account) && IsSameUserName(name, current))) {
            found = name;
            break;
        }
    }
    kept.SeekFront();
    profile->ReadProfile(kept, current);
    gQuor3App->mPendingProfileSwitch = found;
    if (!found.empty()) {
        std::wstring text = L"This Facebook Login already exists under the profile name '" + found +
                            L"'.  Would you like to switch to that profile?";
        gQuor3App->ShowDialog(kSwitchProfileDialog, true, L"SWITCH PROFILE", text, L"",
                              Dialog::BUTTONS_YES_NO);
        mAskedAccount = account;
    } else if (!profile->socialId.empty()) {
        gQuor3App->ShowDialog(kNewProfileDialog, true, L"NEW PROFILE",
                              L"This profile is already associated with a different Facebook Login.  Would "
                              L"you like to create a new profile?",
                              L"", Dialog::BUTTONS_YES_NO);
        mAskedAccount = account;
    } else {
        profile->socialId = account;
    }
}

void MainMenu::UpdateProfileAndAccount() {
    Profile* profile = gQuor3App->mProfile;
    FacebookWidget* social = gQuor3App->mSocialWidget;
    if (!profile) return;
    // The temporary player of a sign-in begun from the welcome dialog takes the account's name and
    // keeps its statistics. A name another player holds is refused once, not every update.
    if (gQuor3App->mConnectFromNewUser && social && !social->mPlayerName.empty() &&
        !IsSameUserName(social->mPlayerName, profile->currentUser)) {
        if (profile->CreateUser(social->mPlayerName, false)) {
            profile->socialLinked = true;
            profile->moveTempFolderPending = true;
        } else {
            gQuor3App->mConnectFromNewUser = false;
        }
    }
    // An account asked about is asked about again only after a log-out.
    if (!SocialLoggedIn()) mAskedAccount.clear();
    if (HasPlayerName() && SocialLoggedIn()) CheckAccountOwner();
    // A first start (or a player deleted, or a sign-in given up) leaves no player: ask for a name,
    // or go back to the player who was there before a new player's sign-in began. The widget must be
    // idle, have its views and have no page of its own on the way.
    const bool socialReady = !social || (social->mLoginState == FacebookWidget::kLoginIdle &&
                                         social->mMainView && !SocialPageLoading(social));
    // Damaged player files found since the last look are told before anything else is asked.
    if (mActive && mSlide.GetValue() == 0 && gQuor3App->GetDialogCount() == 0 &&
        gQuor3App->ShowPlayerFileNotices())
        return;
    if (mActive && mSlide.GetValue() == 0) AskWhoPlaysOnFirstShow();
    if (mActive && mSlide.GetValue() == 0 && profile->currentUser.empty() &&
        !gQuor3App->GetDialog(kNewUserDialog) && socialReady) {
        if (!gQuor3App->mNameBeforeConnecting.empty()) {
            profile->SwitchToUser(gQuor3App->mNameBeforeConnecting);
            gQuor3App->mNameBeforeConnecting.clear();
        } else if (gQuor3App->GetDialogCount() == 0) {
            gQuor3App->ShowWelcomeDialog();
        }
    }
}

void MainMenu::CreateButtons() {
    if (mHelpButton) return;
    const auto makeImageButton = [this](int id, MemoryImage* image) {
        auto* button = new Quor3ButtonWidget(this, id);
        button->mButtonImage = image;
        if (image) {
            button->mNormalRect = image->GetCelRect(0);
            button->mOverRect = image->GetCelRect(std::min(1, image->GetCelCount() - 1));
            button->mDownRect = image->GetCelRect(std::min(2, image->GetCelCount() - 1));
            const Point place = ImagePlace(image);
            button->Resize(place.mX, place.mY, image->GetCelWidth(), image->GetCelHeight());
        }
        button->mOverAlphaFadeOutSpeed = 0.1;
        button->mOverAlphaFadeInSpeed = 0.2;
        button->mDoFinger = true;
        button->mFrameNoDraw = true;
        button->mLabelImageOffsetY = -ScaleForArtRes(TWEAK_INT(158, 3));
        return button;
    };
    mChangeUserButton = new ButtonWidget(kChangeUserId, this);
    mChangeUserButton->mBtnNoDraw = true;
    mChangeUserButton->mDoFinger = true;
    mChangeUserButton->Resize(mWidth / 2 - ScaleForArtRes(250), ScaleForArtRes(795), ScaleForArtRes(500),
                              ScaleForArtRes(90));
    AddWidget(mChangeUserButton);

    mBoostButton = makeImageButton(kBoostId, IMAGE_MAIN_MENU_BOOST_BUTTON);
    mBoostButton->mLabelImage = IMAGE_MAIN_MENU_BOOSTS_TEXT;
    mLoginButton = makeImageButton(kLoginId, IMAGE_MAIN_MENU_LOGIN_BUTTON);
    mLogoutButton = makeImageButton(kLogoutId, IMAGE_MAIN_MENU_LOGOUT_BUTTON);
    for (Quor3ButtonWidget* button : {mBoostButton, mLoginButton, mLogoutButton}) {
        button->mAlpha = 0;
        button->mZOrder = -1;
        AddWidget(button);
    }
    mHelpButton = makeImageButton(kHelpId, IMAGE_MAIN_MENU_HELP_BUTTON);
    mQuitButton = makeImageButton(kQuitId, IMAGE_MAIN_MENU_QUIT_BUTTON);
    for (Quor3ButtonWidget* button : {mHelpButton, mQuitButton}) {
        if (MemoryImage* image = static_cast<MemoryImage*>(button->mButtonImage)) {
            const bool twoCels = image->GetCelCount() > 1;
            button->mNormalRect = image->GetCelRect(twoCels ? 1 : 0);
            button->mOverRect = button->mDownRect = image->GetCelRect(0);
        }
        // Placed as the other image buttons are, at the background's priority below the balls: the PLAY
        // ball zoomed into the game's picture covers them with the rest of the menu, so the menu brought
        // back under the leaving board shows nothing of its own before the ball has begun to shrink.
        button->mZOrder = -1;
        AddWidget(button);
    }
}

void MainMenu::AskWhoPlaysOnFirstShow() {
    // Asked over nothing else: a damaged player file is told first, and a box already up is closed first.
    if (!mFirstShow || !gQuor3App || gQuor3App->GetDialogCount() > 0 ||
        !gQuor3App->mPlayerFileNotices.empty())
        return;
    if (gQuor3App->mProfile && gQuor3App->mProfile->userNames.size() > 1)
        gQuor3App->ShowUserSelectionDialog();
    mFirstShow = false;
}

void MainMenu::RefreshLayout() {
    if (!mActive) return;
    const double slide = mSlide.GetValue();
    if (slide != 0) {
        if (slide == -1 && mOptionsBall->mDisabled) {
            mOptionsBall->SetDisabled(false);
            mOptionsBall->mOptionsArrow.SetDefinition("b;0,1,0.02,1,#28b         ~~###");
        }
        if (slide == 1 && mRecordsBall->mDisabled) {
            mRecordsBall->SetDisabled(false);
            mRecordsBall->mRecordsArrow.SetDefinition("b;0,1,0.02,1,#28b         ~~###");
        }
        return;
    }
    AskWhoPlaysOnFirstShow();
    if (mAutoLogin && gQuor3App && gQuor3App->mProfile && gQuor3App->mProfile->socialLinked &&
        !gQuor3App->GetDialog(kUserListDialog))
        mLoginWanted = true;
    for (Widget* w :
         std::initializer_list<Widget*>{mOptionsBall, mRecordsBall, mHelpButton, mQuitButton, mPlayBall})
        if (w) w->SetDisabled(false);
    for (Quor3ButtonWidget* button : {mLoginButton, mBoostButton, mLogoutButton})
        if (button && button->mButtonImage) {
            const Point place = ImagePlace(static_cast<MemoryImage*>(button->mButtonImage));
            button->Resize(place.mX, place.mY, button->mButtonImage->GetCelWidth(),
                           button->mButtonImage->GetCelHeight());
        }
    if (gQuor3App && gQuor3App->mBoostWidget) gQuor3App->mBoostWidget->SetVisible(true);
}

void MainMenu::ButtonDepress(int id) {
    if (gQuor3App) gQuor3App->PlaySoundEffect(SOUND_BUTTON_RELEASE, 0, 1.0, 0);
    if (!gQuor3App || !mOptionsDialog || !mRecordsScreen || gQuor3App->mBoard) return;
    const double slide = mSlide.GetValue();
    BoostWidget* shop = gQuor3App->mBoostWidget;
    // Asked before another button sends the shop away, for the buttons that settle it themselves.
    const bool shopWasOpen = BoostShopOpen();
    if (id != kBoostId) {
        if (slide == 0 && shopWasOpen) {
            SendBoostShopAway();
        } else if (slide != 0 && shop) {
            if (shop->mParent) shop->mParent->RemoveWidget(shop);
            gQuor3App->mBoostWidget = nullptr;
            gQuor3App->DeferDelete(shop);
            shop = nullptr;
        }
    }
    switch (id) {
    case kLoginId:
        if (shopWasOpen) {
            shop->CommitChanges();
            ButtonDepress(kBoostId);
        }
        if (gQuor3App->mSocialWidget) gQuor3App->mSocialWidget->ButtonDepress(0);
        break;
    case kPlayId:
        StartGame();
        break;
    case kQuitId:
        if (AppDialog* dialog =
                gQuor3App->ShowDialog(kQuitDialogId, true, L"QUIT", L"Do you want to quit Vantrel Zarn?", L"",
                                      Dialog::BUTTONS_YES_NO)) {
            Widget* widget = dialog->GetDialogWidget();
            widget->Move(widget->mX, mHeight / 2 - ScaleForArtRes(TWEAK_INT(145, 250)));
        }
        break;
    case kChangeUserId:
        if (shop) shop->CommitChanges();
        gQuor3App->ShowUserSelectionDialog();
        break;
    case kBoostId:
        // A shop on its way in or out takes no orders until it stands.
        if (BoostShopMoving()) break;
        if (BoostShopOpen())
            CloseBoostShop();
        else
            OpenBoostShop();
        break;
    case kLogoutId:
        if (shopWasOpen) {
            shop->CommitChanges();
            ButtonDepress(kBoostId);
        }
        if (gQuor3App->mSocialWidget) gQuor3App->mSocialWidget->Logout();
        mLoginWanted = mFirstShow = mAutoLogin = false;
        break;
    case kHelpId:
        gQuor3App->AddDialogObject(new HelpDialog(false));
        break;
    case kOptionsId:
    case kRecordsId: {
        gQuor3App->PlaySoundEffect(SOUND_MENUSPIN, 0, 1.0, 0);
        const bool options = id == kOptionsId;
        const double home = options ? -1 : 1;
        if (slide == home) {
            mSlide.SetDefinition(options ? "b=-1,0,0.006667,1,####         ~~###"
                                         : "b=0,1,0.006667,1,~###         ~####");
            mGameLogo.SetDefinition("b;0,1,0.006667,1,####   @####      a~###");
            if (!SocialLoggedIn()) mUserPanel.SetDefinition("b;0,1,0.006667,1,####      e####   <~###");
            if (options) {
                if (CustomBrowserWidget* view = MainView()) {
                    view->mShowFade.SetDefinitionRef(
                        nullptr, TWEAK_CURVE(141, "b;0,1,0.008333,1,####        +#### v~###"));
                    view->SetDisabled(false);
                    if (mWidgetManager) mWidgetManager->SetFocus(view);
                }
            } else {
                mLoginWanted = true;
                mRecordsScreen->isCurrent = false;
            }
        } else {
            mSlide.SetDefinition(options ? "b=-1,0,0.006667,1,~###         ~####"
                                         : "b=0,1,0.006667,1,####         ~~###");
            const double logo = mGameLogo.GetValue(), panel = mUserPanel.GetValue();
            mGameLogo.SetDefinition("b;0,1,0.01,1,~###         ~####");
            mGameLogo.mValue1 = logo;
            mUserPanel.SetDefinition("b;0,1,0.02,1,~###         ~####");
            mUserPanel.mValue1 = panel;
            mLoginWanted = mFirstShow = mAutoLogin = false;
            if (options) {
                mOptionsBall->mOptionsArrow.SetFixed(0);
                // A game's own options dialog may have changed them since.
                mOptionsDialog->SyncControls();
                if (CustomBrowserWidget* view = MainView()) {
                    RunFrom(view->mShowFade, TWEAK_CURVE(142, "b;0,1,0.04,1,~###         ~####"));
                    view->SetDisabled(true);
                }
            } else {
                mRecordsBall->mRecordsArrow.SetFixed(0);
                mRecordsScreen->isCurrent = true;
            }
        }
        for (Widget* w :
             std::initializer_list<Widget*>{mOptionsBall, mRecordsBall, mPlayBall, mHelpButton, mQuitButton})
            if (w) w->SetDisabled(true);
        if (shop) shop->SetVisible(false);
        if (CustomBrowserWidget* view = MainView(); view && !options) {
            // Back from the records screen the log-in page comes in again; otherwise the view goes.
            if (Social()->mLoginState == FacebookWidget::kLoginPage && slide == home)
                view->mShowFade.SetDefinitionRef(nullptr,
                                                 TWEAK_CURVE(143, "b;0,1,0.02,1,####     8####    i~###"));
            else
                RunFrom(view->mShowFade, TWEAK_CURVE(144, "b;0,1,0.04,1,~###         ~####"));
        }
        break;
    }
    default:
        break;
    }
}

void MainMenu::StartGame() {
    OutputDebugText("MainMenu::StartGame\r\n");
    if (!gQuor3App) return;
    // The shop goes first, also when the game then waits behind the connecting dialog.
    if (BoostWidget* shop = gQuor3App->mBoostWidget) {
        if (shop->mParent) shop->mParent->RemoveWidget(shop);
        gQuor3App->mBoostWidget = nullptr;
        gQuor3App->DeferDelete(shop);
    }
    // While the log-in page still loads, the game waits for it behind the connecting dialog, which
    // presses PLAY again once the log-in is settled.
    if (FacebookWidget* social = gQuor3App->mSocialWidget;
        social && social->mLoginState == FacebookWidget::kLoginPage && !social->mLoggedIn) {
        if (!gQuor3App->GetDialog(kConnectingDialog))
            gQuor3App->AddDialogObject(new FacebookConnectingDialog());
        return;
    }
    if (FacebookWidget* social = gQuor3App->mSocialWidget) social->mKeepViewHidden = true;
    FacebookWidget* social = Social();
    gQuor3App->PlaySoundEffect(SOUND_CLICKFLYIN, 0, 1.0, 0);
    if (social && social->mLoggedIn) {
        if (social->mLoggingOut)
            social->OnLoggedOut();
        else
            mCloseViewWhenHidden = true;
    }
    gQuor3App->StartNewGame();
    if (Board* board = gQuor3App->mBoard) {
        if (board->background) {
            mPlayBall->SetFlatImage(board->background->GetFlatImage());
            board->background->SetVisible(false);
        }
        // The board fades in and zooms down to its own size while the ball zooms into its picture.
        board->fadeCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(153, "b;0,1,0.01,1,####  Z####       F~###"));
        board->exitZoom.SetDefinitionRef(nullptr, TWEAK_CURVE(154, "b;1,5,0.01,1,~pF[         ~####"));
        mPlayBall->mZoom.SetDefinitionRef(nullptr, TWEAK_CURVE(155, "b;0,1,0.01,1,####         ~~###"));
        // On a 3-D display the ball's sphere grows with the zoom until its lens spans the screen.
        if (gQuor3App->Is3DAccelerated())
            mPlayBall->mSize.SetDefinitionRef(nullptr,
                                              TWEAK_CURVE(156, "b;0.17,1,0.01,1,####         ~~Q(j"));
        if (CustomBrowserWidget* view = MainView())
            RunFrom(view->mShowFade, TWEAK_CURVE(157, "b;0,1,0.04,1,~###         ~####"));
        mLoginWanted = mFirstShow = mAutoLogin = false;
        UpdateBoard();
    }
}

void MainMenu::ShowUnderLeavingBoard(const char* const* zoomCurve, const char* const* sizeCurve) {
    SetVisible(true);
    if (mBackground) mBackground->SetVisible(true);
    mPlayBall->mZoom.SetDefinitionRef(nullptr, zoomCurve);
    if (gQuor3App && gQuor3App->Is3DAccelerated()) mPlayBall->mSize.SetDefinitionRef(nullptr, sizeCurve);
    // A game started at once from the intro may have left the scene still brightening.
    mBackgroundFade.SetFixed(1);
}

void MainMenu::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    Widget::DrawAll(flagsMod, g);
    // The wait wheel while the social page is on its way.
    FacebookWidget* social = Social();
    if (!gQuor3App || !social || social->PageOnTop() ||
        (social->mLoginState != FacebookWidget::kLoginPage && !social->mLoggedIn))
        return;
    double a = TWEAK_DOUBLE(68, 180);
    if (HasPlayerName()) {
        const double t = mUserPanel.GetValue();
        a = t < 0.5 ? TWEAK_DOUBLE(71, 180) * t * TWEAK_DOUBLE(72, 2.0)
                    : TWEAK_DOUBLE(69, 180) * (1 - t) * TWEAK_DOUBLE(70, 2.0);
    }
    const int alpha = static_cast<int>((1 - MainViewShown()) * a);
    if (alpha != 0)
        gQuor3App->DrawWaitWheel(g, ScaleForArtRes(TWEAK_INT(73, 960)), ScaleForArtRes(TWEAK_INT(74, 900)),
                                 mUpdateCnt, alpha);
}

void MainMenu::DrawScene(Graphics* g, Graphics3D* g3d, double darkness) {
    g3d->ClearZ();
    g3d->CullCounterClockwise();
    g3d->DisableDepthTest();
    ApplyCamera(IdentityFrame(), g3d, mSceneCamera);
    g3d->SetTextureLinearFilter(0);
    g3d->ClearBlendOverride();
    if (darkness < 1 && gQuor3App && gQuor3App->mTempleScene) {
        const Matrix4 identity;
        g3d->DrawObject(gQuor3App->mTempleScene, &identity);
    }
    MemoryImage* shadow = IMAGE_CRYSTAL_SHADOW;
    if (!mOptionsBall->mVisible || !shadow) return;
    // Two slowly turning flat ellipses under each ball, one of them mirrored.
    struct FloorShadow {
        Vector3 point;
        double turn; // degrees added to both draws
        float sx, sy;
    };
    const FloorShadow shadows[3] = {
        {{static_cast<float>(TWEAK_DOUBLE(82, -1.0)), static_cast<float>(TWEAK_DOUBLE(83, 2.15)),
          static_cast<float>(TWEAK_DOUBLE(84, 0))},
         0,
         static_cast<float>(TWEAK_DOUBLE(86, 1.4)),
         static_cast<float>(TWEAK_DOUBLE(87, 0.2))},
        {{static_cast<float>(TWEAK_DOUBLE(92, 0.6)), static_cast<float>(TWEAK_DOUBLE(93, 2.15)),
          static_cast<float>(TWEAK_DOUBLE(94, 0))},
         90,
         static_cast<float>(TWEAK_DOUBLE(96, 1.4)),
         static_cast<float>(TWEAK_DOUBLE(97, 0.2))},
        {{static_cast<float>(TWEAK_DOUBLE(102, -0.2)), static_cast<float>(TWEAK_DOUBLE(103, 2.15)),
          static_cast<float>(TWEAK_DOUBLE(104, 0))},
         180,
         static_cast<float>(TWEAK_DOUBLE(106, 2.0)),
         static_cast<float>(TWEAK_DOUBLE(107, 0.3))}};
    const Rect screen = ScreenRect();
    g->SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
    for (const FloorShadow& floor : shadows) {
        const Vector3 place = ProjectBallPoint(floor.point, screen);
        for (int k = 0; k < 2; ++k) {
            Transform t;
            t.Scale(k == 0 ? floor.sx : -floor.sx, floor.sy);
            t.RotateDeg(static_cast<float>((k == 0 ? 0.3 : 0.1) * mUpdateCnt + floor.turn));
            g->DrawImageTransformF(shadow, t, place.x, place.y);
        }
    }
    g->SetDrawMode(Graphics::DRAWMODE_NORMAL);
}

void MainMenu::DrawLoadingRing(Graphics* g, Graphics3D* g3d) {
    MemoryImage* dot = IntroImage(IMAGE_LOADER_WHITEDOT, "IMAGE_LOADER_WHITEDOT", mDotRef);
    if (!dot) return;
    const MemoryImage* maker = IMAGE_LOADER_TARNWICK;
    const float cx = static_cast<float>(mWidth / 2) + g->mTransX;
    const float cy =
        static_cast<float>(ScaleForArtRes(TWEAK_INT(132, 300)) + (maker ? maker->mHeight / 2 : 0));
    TriVertex ring[LoadingRing::kVertices];
    LoadingRing::Build(ring, mSmoothedProgress, cx, cy, static_cast<float>(ArtResRatio()));
    const double alpha = (TWEAK_DOUBLE(133, 0.75) +
                          TWEAK_DOUBLE(134, 0.5) * std::sin(TWEAK_DOUBLE(135, 0.03) * mUpdateCnt) * 0.25) *
                         mLoading.GetValue();
    g3d->SetTexture(0, dot);
    g3d->DrawTriangleStrip(CrystalBall::kMeshVertexFormat, ring, LoadingRing::kVertices - 2,
                           Color(255, 255, 128, static_cast<int>(std::clamp(alpha, 0.0, 1.0) * 255)),
                           Graphics::DRAWMODE_ADDITIVE, 0, 0);
}

float LoadingRing::StationTurn(int station, float progress) {
    float turn = 0;
    for (int g = 0; g < station; ++g) {
        // The two end stations always show; the ones between share the progress.
        const float step = g == 0 || g == kStations - 2 ? 1.0f / 49 : progress / 49;
        turn += static_cast<float>(TWEAK_DOUBLE(129, 1.022)) * step;
    }
    return turn;
}

void LoadingRing::Build(TriVertex (&out)[kVertices], float progress, float cx, float cy, float artScale) {
    const float inner = static_cast<float>(TWEAK_DOUBLE(130, 180)) * artScale;
    const float width = static_cast<float>(TWEAK_DOUBLE(131, 60)) * artScale;
    for (int g = 0; g < kStations; ++g) {
        const float turn = StationTurn(g, progress);
        const float angle = 2 * std::numbers::pi_v<float> * turn - std::numbers::pi_v<float> / 2;
        const float u = g == 0 ? 0.0f : g == kStations - 1 ? 1.0f : 0.5f;
        for (int k = 0; k < 2; ++k) {
            TriVertex& v = out[g * 2 + k];
            const float radius = inner + width * static_cast<float>(k);
            v.x = cx + radius * std::cos(angle);
            v.y = cy + radius * std::sin(angle);
            v.z = 0;
            v.rhw = 1;
            v.color = 0;
            v.specular = 0;
            v.u = u;
            v.v = static_cast<float>(k);
        }
    }
}

void MainMenu::Draw(Graphics* g) {
    if (mUpdateCnt == 0) Update();
    QueueOverlay(0);
    const double P = mSmoothedProgress, F = mBackgroundFade.GetValue(), slide = mSlide.GetValue();
    const double n = std::min(1.0, TWEAK_DOUBLE(75, 2.3) - TWEAK_DOUBLE(76, 2.0) * P * F);
    const double b = std::clamp(TWEAK_DOUBLE(77, 3.0) * P * F, 0.0, 1.0);
    const double n2 = n - TWEAK_DOUBLE(78, 0.4) * b;
    const double d = std::min(1.0, TWEAK_DOUBLE(79, 1.9) - TWEAK_DOUBLE(80, 2.1) * P);
    Graphics3D* g3d = g->Get3D();
    const bool threeD = g3d != nullptr;

    if (threeD && d > 0 && n2 > 0)
        if (MemoryImage* night = IntroImage(IMAGE_MAIN_MENU_NIGHT, "IMAGE_MAIN_MENU_NIGHT", mNightRef)) {
            const int e = static_cast<int>(std::min(1.0, TWEAK_DOUBLE(81, 3.0) * P) * 255);
            g->SetColorizeImages(true);
            g->SetColor(Color(e, e, e, static_cast<int>(d * 255)));
            g->DrawImageStretched(night, 0, 0, night->mWidth * 2, night->mHeight * 2);
            g->SetColorizeImages(false);
        }
    if (threeD) DrawScene(g, g3d, d);
    if (!threeD) {
        if (MemoryImage* foreground = IMAGE_2DONLY_MAINMENU_FOREGROUND) {
            const int grey = 255 - static_cast<int>(std::max(0.0, TWEAK_DOUBLE(112, 160) * d));
            g->SetColorizeImages(true);
            g->SetColor(Color(grey, grey, grey));
            g->DrawImage(foreground,
                         static_cast<int>(-TWEAK_DOUBLE(113, 600) * slide - TWEAK_DOUBLE(114, 600)),
                         GetImageLayoutPosition(foreground).mY);
            g->SetColorizeImages(false);
        }
    }
    if (mActive) {
        if (MemoryImage* vantrel = IMAGE_MAIN_MENU_VANTREL) {
            const Point place = ImagePlace(vantrel);
            DrawFaded(g, vantrel, place.mX, place.mY, mGameLogo.GetValue());
        }
        const double alpha = mUserPanel.GetValue() * mPanelGate.GetValue();
        if (mUserPanel.GetValue() > 0 && alpha > 0) {
            if (MemoryImage* bar = IMAGE_MAIN_MENU_MINI_BOOST_BAR) {
                const Point place = ImagePlace(bar);
                DrawFaded(g, bar, place.mX, place.mY, alpha);
            }
            g->SetColor(Color(255, 255, 255, static_cast<int>(alpha * 255)));
            g->PushColorMult();
            // The panel is the local player's: their own coins, also while a sign-in fades it out.
            if (gQuor3App && gQuor3App->mProfile)
                gQuor3App->DrawCoinCounter(ScaleForArtRes(880), g, gQuor3App->mProfile->stats[Stat::Coins],
                                           ScaleForArtRes(994), true);
            g->PopColorMult();
            if (FONT_DIALOG_HEADER && gQuor3App && gQuor3App->mProfile) {
                if (auto* font = dynamic_cast<ImageFont*>(FONT_DIALOG_HEADER)) {
                    SetFontLayerColor(font, "OUTLINE", Color(64, 0, 32));
                    SetFontLayerColor(font, "GLOW", Color(224, 64, 160));
                }
                g->SetFont(FONT_DIALOG_HEADER);
                g->SetColor(Color(255, 255, 255, static_cast<int>(alpha * 255)));
                g->WriteString(gQuor3App->mProfile->currentUser, ScaleForArtRes(TWEAK_INT(115, 960)),
                               ScaleForArtRes(TWEAK_INT(116, 840)), -1, 0);
            }
            if (FONT_LINK) {
                const bool over = mChangeUserButton && mChangeUserButton->mIsOver;
                g->SetFont(FONT_LINK);
                g->SetColor(over ? Color(TWEAK_INT(117, 255), TWEAK_INT(118, 200), TWEAK_INT(119, 255),
                                         static_cast<int>(alpha * 255))
                                 : Color(255, 255, 255, static_cast<int>(alpha * 255)));
                g->WriteString(L"Click here to change user", ScaleForArtRes(960),
                               ScaleForArtRes(TWEAK_INT(120, 880)), -1, 0);
            }
            if (MemoryImage* text = IMAGE_MAIN_MENU_LOGIN_TEXT) {
                const Point place = ImagePlace(text);
                DrawFaded(g, text, place.mX, place.mY, alpha);
            }
        }
    }
    if (threeD && d > 0)
        if (MemoryImage* glow = IntroImage(IMAGE_LOADER_GEOM_GLOW, "IMAGE_LOADER_GEOM_GLOW", mGlowRef)) {
            const int m = static_cast<int>(std::min(1.0, TWEAK_DOUBLE(121, 3.0) * P) * 255);
            g->SetColorizeImages(true);
            g->SetColor(Color(m, m, m, static_cast<int>(d * 255)));
            g->DrawImage(glow, static_cast<int>(TWEAK_DOUBLE(122, 1200) * ArtResRatio() * (-slide - 1)), 0);
            g->SetColorizeImages(false);
        }
    const double logo = mMakerLogo.GetValue();
    if (logo > 0)
        if (MemoryImage* maker = IMAGE_LOADER_TARNWICK)
            DrawFaded(g, maker, mWidth / 2 - maker->mWidth / 2, ScaleForArtRes(TWEAK_INT(123, 300)), logo);
    const double loading = mLoading.GetValue();
    if (SorvanCacheIsConnected() && !mActive && FONT_MULTIPLIER) {
        g->SetFont(FONT_MULTIPLIER);
        g->SetColor(Color(255, 255, 255));
        g->WriteString(L"Loading...", mWidth / 2, ScaleForArtRes(TWEAK_INT(124, 600)), -1, 0);
    } else if (!threeD && loading > 0 && FONT_MULTIPLIER) {
        const double alpha =
            (TWEAK_DOUBLE(125, 0.75) +
             TWEAK_DOUBLE(126, 0.5) * std::sin(TWEAK_DOUBLE(127, 0.03) * mUpdateCnt) * 0.25) *
            loading;
        g->SetFont(FONT_MULTIPLIER);
        g->SetColor(Color(255, 255, 255, static_cast<int>(std::clamp(alpha, 0.0, 1.0) * 255)));
        g->WriteString(L"Loading...", mWidth / 2, ScaleForArtRes(TWEAK_INT(128, 850)), -1, 0);
    }
    if (threeD && loading > 0) DrawLoadingRing(g, g3d);
    // The tip index counts the program's ends: the first start shows no tip, each later one the tip
    // before the index, round the list.
    if (gQuor3App && !gQuor3App->mTips.empty() && gQuor3App->mTipIndex >= 1 && FONT_LOADER_TIP) {
        const double factor = std::clamp(TWEAK_DOUBLE(136, 2.0) * P - TWEAK_DOUBLE(137, 0.15), 0.0, 1.0);
        const int alpha = static_cast<int>(mTip.GetValue() * 255 * factor);
        if (alpha > 0) {
            const size_t count = gQuor3App->mTips.size();
            const size_t index = static_cast<size_t>(gQuor3App->mTipIndex - 1) % count;
            const std::wstring& tip = gQuor3App->mTips[index];
            g->SetFont(FONT_LOADER_TIP);
            if (auto* font = dynamic_cast<ImageFont*>(FONT_LOADER_TIP))
                SetFontLayerColor(font, "GLOW", Color(64, 0, 32, 128));
            g->SetColor(Color(255, 255, 255, alpha));
            g->WriteString(tip, mWidth / 2, ScaleForArtRes(TWEAK_INT(138, 1165)), -1, 0);
        }
    }
}

} // namespace Sorvan
