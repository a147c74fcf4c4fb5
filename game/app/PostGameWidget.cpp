#include "game/app/PostGameWidget.h"

#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/app/BoostWidget.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3DialogButton.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/app/OfflineEndGameStatsWidget.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

namespace {

FacebookWidget* Social() {
    return gQuor3App ? gQuor3App->mSocialWidget : nullptr;
}

// The social widget's screen fade; the buttons follow it. 1 without a social widget.
double ScreenFade() {
    FacebookWidget* social = Social();
    return social ? social->mPostGameFade.GetValue() : 1.0;
}

Quor3DialogButton* SmallButton(int id, int x, int y, const wchar_t* label, ButtonListener* listener) {
    MemoryImage* image = IMAGE_RECORDS_SMALL_BUTTON;
    auto* button = new Quor3DialogButton(listener, image, id);
    button->Resize(x, y, image ? image->GetCelWidth() : 0, image ? image->GetCelHeight() : 0);
    StyleQuor3DialogButton(button);
    button->mLabel = label;
    return button;
}

} // namespace

PostGameWidget::PostGameWidget(Board* board, bool online) : mBoard(board), mOnline(online) {
    if (gQuor3App && gQuor3App->mProfile) {
        int32_t& started =
            mOnline ? gQuor3App->mProfile->onlineGamesStarted : gQuor3App->mProfile->offlineGamesStarted;
        started = SaturatingSum(started, 1);
    }
    mMouseVisible = false;
    mClip = false;
    MarkDirty();

    if (gQuor3App) {
        const int barWidth = IMAGE_BOOSTBAR_BKG ? IMAGE_BOOSTBAR_BKG->mWidth : 0;
        gQuor3App->ShowBoostWidget(ScaleForArtRes(TWEAK_INT(4, 800)) - barWidth / 2,
                                   ScaleForArtRes(TWEAK_INT(5, 50)), nullptr, 1);
    }

    mMainMenuButton =
        SmallButton(kMainMenuId, ScaleForArtRes(TWEAK_INT(6, 800)) - ScaleForArtRes(TWEAK_INT(7, 480)),
                    ScaleForArtRes(TWEAK_INT(8, 1200)), L"MAIN MENU", this);
    mPlayAgainButton = MakeQuor3DialogButton(kPlayAgainId, ScaleForArtRes(TWEAK_INT(9, 400)), this);
    mPlayAgainButton->Move(ScaleForArtRes(TWEAK_INT(10, 800)) - ScaleForArtRes(TWEAK_INT(11, 200)),
                           ScaleForArtRes(TWEAK_INT(12, 1200)));
    mPlayAgainButton->mLabel = L"PLAY AGAIN";
    mBadgesButton =
        SmallButton(kBadgesId, ScaleForArtRes(TWEAK_INT(13, 800)) + ScaleForArtRes(TWEAK_INT(14, 220)),
                    ScaleForArtRes(TWEAK_INT(15, 1200)), L"BADGES", this);
    for (Widget* button : {mMainMenuButton, mPlayAgainButton, mBadgesButton})
        AddWidget(button);
    mButtonRise.SetDefinition("b;0,1,0.01,1,~ozJ         ~####");

    FacebookWidget* social = Social();
    if (mOnline) {
        if (social) {
            social->ShowMainBrowser();
            if (social->mMainView)
                social->mMainView->mShowFade.SetDefinitionRef(
                    nullptr, TWEAK_CURVE(16, "b;0,1,0.008333,1,####        +#### v~###"));
        }
        return;
    }
    // The offline results page starts by setting the social widget's fade back to 1, as every page does.
    // Without a page (it could not be written) nothing would, and the buttons would stay as faded out as
    // the last game left them on its way to the menu, taking no click.
    if (social) social->mPostGameFade.SetFixed(1.0);
    mStatsWidget = new OfflineEndGameStatsWidget(board);
    mStatsWidget->Resize(0, 0, ScaleForArtRes(TWEAK_INT(17, 1600)), ScaleForArtRes(TWEAK_INT(18, 1200)));
    AddWidget(mStatsWidget);
    MemoryImage* connect = IMAGE_RECORDS_FB_BUTTON;
    mConnectButton = new Quor3DialogButton(this, connect, kConnectId);
    if (connect) {
        const Point at = GetImageLayoutPosition(connect);
        mConnectButton->Resize(ScaleForArtRes(at.mX),
                               ScaleForArtRes(at.mY) + ScaleForArtRes(TWEAK_INT(19, -5)),
                               connect->GetCelWidth(), connect->GetCelHeight());
    }
    AddWidget(mConnectButton);
}

PostGameWidget::~PostGameWidget() {
    RemoveAllWidgets(true);
    if (gQuor3App && gQuor3App->mBoostWidget) {
        BoostWidget* shop = gQuor3App->mBoostWidget;
        if (shop->mParent) shop->mParent->RemoveWidget(shop);
        gQuor3App->DeferDelete(shop);
        gQuor3App->mBoostWidget = nullptr;
    }
}

void PostGameWidget::Update() {
    Widget::Update();
    FacebookWidget* social = Social();
    const double fade = ScreenFade();
    const bool takesMouse = fade == 1.0 && !(social && social->mMouseVisible);
    if (mButtonRise.IsSet()) {
        const int rest = ScaleForArtRes(TWEAK_INT(20, 1120));
        const int screen = GetArtRes();
        const double v = mButtonRise.GetValue();
        for (Quor3DialogButton* button : {mMainMenuButton, mPlayAgainButton, mBadgesButton}) {
            int y = static_cast<int>(rest + (screen - rest) * v);
            if (button != mPlayAgainButton) y += ScaleForArtRes(TWEAK_INT(21, 5));
            button->Move(button->mX, y);
            button->mAlpha = static_cast<float>(fade);
            button->mMouseVisible = takesMouse;
        }
    }
    if (mOnline) {
        if (social && social->mPendingCommand == ".") {
            social->OnLoggedOut();
            social->mPendingCommand = "MainMenu";
        }
        return;
    }
    if (!mConnectButton) return;
    mConnectButton->mAlpha = static_cast<float>(fade);
    mConnectButton->mMouseVisible = fade == 1.0;
    if (social && social->mLoggedIn && gQuor3App->GetDialogCount() == 0 && social->mPendingCommand.empty()) {
        if (social->mMainView) social->mMainView->mShowFade.SetFixed(0);
        gQuor3App->ShowDialog(
            kOnlineModeDialogId, true, L"ONLINE MODE",
            L"You are now connected to Facebook!\n\nWhen connected, you will earn online Gold "
            L"Coins instead of offline Silver Coins, and you will have a separate online "
            L"Rank.\n\nYour offline Coins and experience points are still intact.",
            L"OK", 3);
    }
}

void PostGameWidget::Draw(Graphics*) {
    if (mWidgetManager) mWidgetManager->QueueOverlay(this, 0);
}

void PostGameWidget::ButtonDepress(int id) {
    PlayButtonSound(SOUND_BUTTON_RELEASE);
    if (ScreenFade() < 1.0 || !gQuor3App) return;
    FacebookWidget* social = Social();
    switch (id) {
    case kConnectId: {
        if (!social || social->mLoginState == FacebookWidget::kLoginPage) return;
        BoostWidget* shop = gQuor3App->mBoostWidget;
        if (shop) shop->CommitChanges();
        if (WidgetManager* manager = gQuor3App->mWidgetManager) {
            if (social->mParent == manager) manager->BringToFront(social);
            if (social->mMainView && social->mMainView->mParent == manager)
                manager->BringToFront(social->mMainView);
            if (shop && shop->mParent == manager && social->mParent == manager)
                manager->PutBehind(shop, social);
        }
        social->ButtonDepress(kConnectId);
        break;
    }
    case kMainMenuId:
    case kPlayAgainId:
        if (social) social->ButtonDepress(id);
        break;
    case kBadgesId: {
        auto* showcase = new BadgeAwardDialog(nullptr);
        showcase->mOpenCurve.SetDefinitionRef(nullptr,
                                              TWEAK_CURVE(22, "b+0,2,0.033333,1,####        cY### >P###"));
        gQuor3App->AddDialogObject(showcase);
        break;
    }
    default:
        break;
    }
}

} // namespace Sorvan
