#include "game/app/RecordsScreen.h"

#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeWidget.h"
#include "game/app/ConnectOptionDialog.h"
#include "game/app/PersonalScoresWidget.h"
#include "game/app/Quor3App.h"
#include "game/app/RankBarWidget.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>

namespace Sorvan {

namespace {

Point Offset(const MemoryImage* image) {
    Point p = GetImageLayoutPosition(image);
    return Point{ScaleForArtRes(p.mX), ScaleForArtRes(p.mY)};
}

FacebookWidget* Social() {
    return gQuor3App ? gQuor3App->mSocialWidget : nullptr;
}

CustomBrowserWidget* MainBrowser() {
    FacebookWidget* social = Social();
    return social ? social->mMainView : nullptr;
}

bool OnlineNotLeaving() {
    FacebookWidget* social = Social();
    return social && social->mLoggedIn && !social->mLoggingOut &&
           social->mLoginState != FacebookWidget::kLogoutPage;
}

void PlaceOnImage(ButtonWidget* button, const MemoryImage* image) {
    Point at = Offset(image);
    button->Resize(at.mX, at.mY, image ? image->GetCelWidth() : 0, image ? image->GetCelHeight() : 0);
}

} // namespace

RecordsScreen::RecordsScreen() {
    mMouseVisible = false;
    MarkDirty();
    tabButton = new ButtonWidget(0, this);
    PlaceOnImage(tabButton, IMAGE_RECORDS_TOURNAMENT_BUTTON);
    tabButton->mDoFinger = true;
    tabButton->mButtonImage = nullptr;
    tabButton->mFrameNoDraw = true;
    AddWidget(tabButton);

    rankBar = new RankBarWidget(false, 0);
    rankBar->Resize(ScaleForArtRes(TWEAK_INT(56, 375)), ScaleForArtRes(TWEAK_INT(57, 960)),
                    IMAGE_RANKUPBAR_BKG ? IMAGE_RANKUPBAR_BKG->mWidth : 0,
                    IMAGE_RANKUPBAR_BKG ? IMAGE_RANKUPBAR_BKG->mHeight : 0);
    AddWidget(rankBar);

    personalScores = new PersonalScoresWidget();
    personalScores->Move(ScaleForArtRes(435), ScaleForArtRes(390));
    AddWidget(personalScores);

    badgeShowcase = new BadgeWidget(nullptr, nullptr);
    badgeShowcase->Move(ScaleForArtRes(TWEAK_INT(58, 794)), ScaleForArtRes(TWEAK_INT(59, 320)));
    AddWidget(badgeShowcase);

    ApplyView();
    badgeShowcase->SetVisible(false);
    isCurrent = false;
}

RecordsScreen::~RecordsScreen() {
    for (Widget* w : std::initializer_list<Widget*>{tabButton, rankBar, personalScores, badgeShowcase}) {
        if (!w) continue;
        RemoveWidget(w);
        delete w;
    }
}

void RecordsScreen::ApplyView() {
    CustomBrowserWidget* browser = MainBrowser();
    if (tournamentView) {
        PlaceOnImage(tabButton, IMAGE_RECORDS_PERSONAL_BUTTON);
        if (mVisible && browser) {
            browser->mShowFade.SetFixed(1.0);
            browser->mMouseVisible = true;
        }
    } else {
        PlaceOnImage(tabButton, IMAGE_RECORDS_TOURNAMENT_BUTTON);
        FacebookWidget* social = Social();
        if (mVisible && browser && social && social->mLoggedIn && menuTransition >= TWEAK_DOUBLE(63, 0.5))
            browser->mShowFade.SetFixed(0.0);
        if (browser) browser->mMouseVisible = false;
    }
    rankBar->SetVisible(!tournamentView);
    badgeShowcase->SetVisible(!tournamentView);
    personalScores->SetVisible(!tournamentView);
}

void RecordsScreen::Update() {
    Widget::Update();
    FacebookWidget* social = Social();
    // A pending "." is a log-out under way: no page is asked for then.
    if (OnlineNotLeaving() && social->mPendingCommand != "." && !recordsPageRequested && mVisible &&
        isCurrent && menuTransition >= TWEAK_DOUBLE(60, 1.0)) {
        social->ShowRecordsPage();
        if (CustomBrowserWidget* browser = MainBrowser())
            browser->mShowFade.SetFixed(browser->mShowFade.GetValue() > 0 ? 1.0 : 0.0);
        ApplyView();
        recordsPageRequested = true;
    }
    tabGlow = std::clamp(tabGlow + (tabButton->mIsOver ? 0.05f : -0.05f), 0.0f, 1.0f);
    tabButton->mMouseVisible = menuTransition == 1.0;
    badgeShowcase->mMouseVisible = menuTransition == 1.0;
    if (tournamentView && social) {
        if (social->mRecordsFailed) {
            recordsPageRequested = false;
            if (gQuor3App)
                gQuor3App->ShowDialog(kMessageDialog, true,
                                      gQuor3App->GetString("Network Error", L"Network Error"),
                                      L"There was an error retrieving data from our servers.\n\nClick on the "
                                      L"Tournament tab again to retry.",
                                      L"OK", 3);
            social->mRecordsFailed = false;
            tournamentView = false;
            ApplyView();
        } else if (social->mPendingCommand == ".") {
            tournamentView = false;
            ApplyView();
        }
    }
    MarkDirty();
}

void RecordsScreen::Draw(Graphics* g) {
    MemoryImage* tab = tournamentView ? IMAGE_RECORDS_TOURNAMENT_TAB : IMAGE_RECORDS_PERSONAL_TAB;
    MemoryImage* button = tournamentView ? IMAGE_RECORDS_PERSONAL_BUTTON : IMAGE_RECORDS_TOURNAMENT_BUTTON;
    if (tab) {
        Point at = Offset(tab);
        g->DrawImage(tab, at.mX, at.mY);
    }
    if (button) {
        Point at = Offset(button);
        g->DrawImageCel(button, at.mX, at.mY, 0);
    }
    Profile* profile = gQuor3App ? gQuor3App->mProfile : nullptr;
    if (!tournamentView && profile && FONT_SCORE) {
        auto* font = dynamic_cast<ImageFont*>(FONT_SCORE);
        SetFontLayerColor(font, "GLOW", Color(0, 0, 0));
        const std::wstring best = FormatThousands(profile->stats[Stat::BestScore]);
        g->SetFont(FONT_SCORE);
        g->SetColor(Color(255, 255, 255));
        const Point at = BestScorePlace();
        g->DrawString(best, at.mX - FONT_SCORE->StringWidth(best) / 2, at.mY);
        SetFontLayerColor(font, "GLOW", Color(255, 255, 255));
    }
    if (tabGlow > 0 && button && button->GetCelCount() > 1) {
        g->PushState();
        g->SetColorizeImages(true);
        g->SetColor(Color(255, 255, 255, static_cast<int>(tabGlow * 255)));
        Point at = Offset(button);
        g->DrawImageCel(button, at.mX, at.mY, 1);
        g->PopState();
    }
}

Point RecordsScreen::BestScorePlace() {
    return Point{ScaleForArtRes(TWEAK_INT(61, 595)), ScaleForArtRes(TWEAK_INT(62, 329))};
}

void RecordsScreen::ButtonPress(int id) {
    if (id != 0 || !gQuor3App) return;
    FacebookWidget* social = Social();
    if (OnlineNotLeaving()) {
        gQuor3App->PlaySoundEffect(SOUND_TABBUTTON, 0, 1.0, 0.0);
        tournamentView = !tournamentView;
        tabGlow = 0;
        ApplyView();
    } else if (social && social->mLoginState == FacebookWidget::kLoginPage) {
        if (CustomBrowserWidget* browser = MainBrowser()) browser->mShowFade.SetFixed(1.0);
    } else {
        gQuor3App->PlaySoundEffect(SOUND_BADMOVE, 0, 1.0, 0.0);
        gQuor3App->AddDialogObject(new ConnectOptionDialog());
    }
}

void RecordsScreen::SetVisible(bool visible) {
    if (visible == mVisible) return;
    Widget::SetVisible(visible);
    if (!mWidgetManager) return;
    tournamentView = false;
    badgeShowcase->SetVisible(visible);
    if (visible) {
        recordsPageRequested = false;
        ApplyView();
    }
}

} // namespace Sorvan
