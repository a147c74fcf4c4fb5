#include "game/app/BoostWidget.h"

#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"
#include "game/app/TooltipManager.h"
#include "game/common/ArtScale.h"
#include "game/common/GameDrawUtils.h"
#include "game/common/Tweak.h"
#include "game/online/FacebookWidget.h"
#include "game/player/BoostTables.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>

namespace Sorvan {

namespace {

// The boost's shop row (cels: not owned, uses-left fill, owned); null until the images are loaded.
MemoryImage* BoostRowImage(int boost) {
    switch (boost) {
    case 0:
        return IMAGE_BOOSTBAR_5_SECONDS;
    case 1:
        return IMAGE_BOOSTBAR_FREE_MULTIPLIER;
    case 2:
        return IMAGE_BOOSTBAR_MYSTERY_GEM;
    case 3:
        return IMAGE_BOOSTBAR_DETONATE;
    case 4:
        return IMAGE_BOOSTBAR_SCRAMBLE;
    default:
        return nullptr;
    }
}

bool Online() {
    return gQuor3App && gQuor3App->IsSignedIn();
}

Point Authored(const MemoryImage* image) {
    return image ? GetImageLayoutPosition(image) : Point{0, 0};
}

int Price(int boost) {
    return gQuor3App ? gQuor3App->GetBoostPrice(boost) : BoostDefaultPrice(boost);
}

// Uses left over the maximum, at most 1.
double Fill(int boost) {
    const int* uses = BoostWidget::UsesLeft(boost);
    const int most = BoostMaxUses(boost);
    if (!uses || most <= 0) return 0;
    return std::min(1.0, static_cast<double>(*uses) / most);
}

void RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body, int width,
                    const Point& anchor) {
    if (gQuor3App && gQuor3App->mTooltipManager)
        gQuor3App->mTooltipManager->RequestTooltip(owner, title, body, width, 0, 10, anchor);
}

} // namespace

// --- The rows ---

BoostWidgetButton::BoostWidgetButton(int boost, BoostWidget* owner)
    : ButtonWidget(boost, owner), shop(owner) {
    bounce.SetFixed(1.0);
    mOverAlphaFadeInSpeed = 0.07;
    mOverAlphaFadeOutSpeed = 0.07;
    mClip = false;
    mDoFinger = true;
}

void BoostWidgetButton::Update() {
    if (mIsOver) {
        const int price = Price(mId);
        const int available = shop->AvailableCoins();
        const int* uses = BoostWidget::UsesLeft(mId);
        const int left = uses ? *uses : 0;
        std::wstring body = L"^FFAACC^" + StringToWString(BoostDescription(mId));
        if (available < price && left == 0)
            body += FormatWString(L"\n^FF0000^Need %i Coins", price - available);
        else if (left == 3)
            body += FormatWString(L"\n^FFFF00^Sell for %i Coins", price);
        const Point at = GetAbsPos();
        RequestTooltip(this, StringToWString(BoostName(mId)), body, ScaleForArtRes(TWEAK_INT(5, 520)),
                       Point{at.mX + mWidth / 2, at.mY + mHeight + ScaleForArtRes(TWEAK_INT(4, 32))});
    }
    if (bounceDelay != 0 && --bounceDelay == 0)
        bounce.SetDefinitionRef(nullptr, TWEAK_CURVE(23, "b;1,1.5,0.033333,1,####    m~###     4####"));
    // The fixed value before the first bounce counts as unfinished: the row redraws until it has bounced.
    if (!bounce.IsFinished()) MarkDirty();
    ButtonWidget::Update();
}

void BoostWidgetButton::Draw(Graphics* g) {
    if (!shop->Shown()) return;
    const double fill = Fill(mId);
    const bool owned = fill > 0;
    const int price = Price(mId);
    const bool affordable = shop->AvailableCoins() >= price;
    const bool full = BoostWidget::ActiveCount() >= 3;
    g->SetColorizeImages(true);

    if (FONT_TOOLTIP) {
        g->SetFont(FONT_TOOLTIP);
        std::wstring text;
        if (owned) {
            const int* uses = BoostWidget::UsesLeft(mId);
            text = FormatWString(L"%i left", uses ? *uses : 0);
            g->SetColor(Color(0, 255, 0));
        } else {
            text = FormatWString(L"%i", price);
            if (affordable && !full)
                g->SetColor(Color(255, 255, 0));
            else if (mIsOver && !full)
                g->SetColor(Color(255, 0, 0));
            else
                g->SetColor(Color(128, 128, 128));
        }
        const int below = owned ? TWEAK_INT(6, 30) : TWEAK_INT(7, 30);
        g->WriteString(text, 0, mHeight + ScaleForArtRes(below), mWidth, 0);
    }

    g->SetColor(Color::White);
    g->PushState();
    if (IsButtonDown()) g->Translate(ScaleForArtRes(TWEAK_INT(8, 2)), ScaleForArtRes(TWEAK_INT(9, 2)));
    const float scale = static_cast<float>(bounce.GetValue());
    const bool scaled = scale != 1.0f;
    Graphics3D* g3 = g->Get3D();
    if (scaled)
        ScaleGraphicsAbout(g, scale, scale, static_cast<float>(mWidth / 2), static_cast<float>(mHeight / 2));
    if (IMAGE_BOOSTBAR_BUTTON_BACK)
        g->DrawImage(IMAGE_BOOSTBAR_BUTTON_BACK, ScaleForArtRes(TWEAK_INT(10, -16)),
                     ScaleForArtRes(TWEAK_INT(11, -17)));
    if (MemoryImage* row = BoostRowImage(mId); row && row->GetCelCount() >= 3) {
        if (owned) {
            g->DrawImageCel(row, 0, 0, 2);
            const Rect cel = row->GetCelRect(1);
            const int hidden = static_cast<int>((1 - fill) * cel.mHeight);
            const int shown = static_cast<int>(fill * cel.mHeight);
            g->DrawImageSrc(Rect(cel.mX, cel.mY + hidden, cel.mWidth, shown), row, 0,
                            static_cast<int>((1 - fill) * mHeight));
        } else {
            if (!affordable && !full)
                g->SetColor(Color(128, 80, 80));
            else if (full)
                g->SetColor(Color(80, 128, 80));
            g->DrawImageCel(row, 0, 0, 0);
            g->SetColor(Color::White);
        }
    }
    if (mOverAlpha > 0 && !full && (owned || affordable) && IMAGE_BOOSTBAR_BUTTON_GLOW) {
        const int v = static_cast<int>(mOverAlpha * 80);
        g->SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
        g->SetColor(Color(v, v, v));
        g->DrawImage(IMAGE_BOOSTBAR_BUTTON_GLOW, mWidth / 2 - IMAGE_BOOSTBAR_BUTTON_GLOW->mWidth / 2,
                     mHeight / 2 - IMAGE_BOOSTBAR_BUTTON_GLOW->mHeight / 2);
        g->SetDrawMode(Graphics::DRAWMODE_NORMAL);
        g->SetColor(Color::White);
    }
    if (scaled) {
        if (g3)
            g3->PopTransform();
        else
            g->PopState();
    }
    g->PopState();
    g->SetColorizeImages(false);
}

// --- The shop ---

BoostWidget::BoostWidget(bool animated) : mAnimated(animated) {
    const Point panel = Authored(IMAGE_BOOSTBAR_BKG);
    for (int i = 0; i < kBoostCount; ++i) {
        auto* row = new BoostWidgetButton(i, this);
        MemoryImage* image = BoostRowImage(i);
        const Point at = Authored(image);
        row->Resize(ScaleForArtRes(at.mX), ScaleForArtRes(at.mY - panel.mY), image ? image->GetCelWidth() : 0,
                    image ? image->GetCelHeight() : 0);
        if (mAnimated) row->bounceDelay = at.mX / 7 + 150;
        buttons.push_back(row);
        AddWidget(row);
    }
    if (Online()) {
        MemoryImage* coins = IMAGE_BOOSTBAR_GET_COINS;
        buyCoinsButton = new ButtonWidget(kBuyCoinsId, this);
        if (coins) {
            buyCoinsButton->mButtonImage = coins;
            buyCoinsButton->mNormalRect = coins->GetCelRect(0);
            buyCoinsButton->mOverRect = coins->GetCelRect(std::min(1, coins->GetCelCount() - 1));
            buyCoinsButton->mDownRect = coins->GetCelRect(std::min(2, coins->GetCelCount() - 1));
            const Point at = Authored(coins);
            buyCoinsButton->Resize(ScaleForArtRes(at.mX), ScaleForArtRes(at.mY - 37), coins->GetCelWidth(),
                                   coins->GetCelHeight());
        }
        buyCoinsButton->mDoFinger = true;
        buyCoinsButton->SetVisible(false);
        AddWidget(buyCoinsButton);
    }
    mClip = false;
    MarkDirty();
    alpha.SetFixed(1.0);
    if (mAnimated) {
        slide.SetDefinitionRef(nullptr, TWEAK_CURVE(24, "b;0,1,0.01,1,####         ~~###"));
        catcherDrop.SetDefinitionRef(nullptr, TWEAK_CURVE(25, "b;0,1,0.006667,1,~###      Y~###   G####"));
    } else {
        slide.SetFixed(1.0);
        catcherDrop.SetFixed(0);
    }
}

BoostWidget::~BoostWidget() {
    DebugPrint("Boost widget killed at UpdateCnt %d\r\n",
               gSorvanAppBase ? gSorvanAppBase->GetUpdateCount() : 0);
    RemoveAllWidgets(true);
    if (gQuor3App && gQuor3App->mBoostWidget == this) gQuor3App->mBoostWidget = nullptr;
}

int* BoostWidget::UsesLeft(int boost) {
    if (boost < 0 || boost >= kBoostCount || !gQuor3App) return nullptr;
    if (Online()) return &gQuor3App->mSocialWidget->mBoostCounts[boost];
    return gQuor3App->mProfile ? &gQuor3App->mProfile->offlineBoostGames[boost] : nullptr;
}

int BoostWidget::ActiveCount() {
    int active = 0;
    for (int i = 0; i < kBoostCount; ++i)
        if (const int* uses = UsesLeft(i); uses && *uses > 0) ++active;
    return active;
}

int BoostWidget::AvailableCoins() const {
    return (gQuor3App ? gQuor3App->GetCoinBalance() : 0) + pendingCoins;
}

void BoostWidget::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    CommitChanges();
}

void BoostWidget::Resize(int x, int y, int width, int height) {
    homeY = y;
    Widget::Resize(x, y, width, height);
}

void BoostWidget::Update() {
    if (slide.IsActive() || offset.IsActive()) {
        offset.Step();
        const int h = IMAGE_BOOSTBAR_BKG ? IMAGE_BOOSTBAR_BKG->mHeight : mHeight;
        const int a = mParent ? mParent->GetAbsPos().mY : 0;
        const double y = (a + homeY + h) * slide.GetValue() - h - a + offset.GetValue() * GetArtRes() / 1200;
        Widget::Resize(mX, static_cast<int>(y), mWidth, mHeight);
        MarkDirty();
    }
    if (buyCoinsButton && !catcherDrop.IsActive() && !buyCoinsButton->mVisible)
        buyCoinsButton->SetVisible(true);

    if (buyCoinsButton && buyCoinsButton->mIsOver) {
        const Point at = buyCoinsButton->GetAbsPos();
        RequestTooltip(buyCoinsButton, L"BUY COINS",
                       L"^FFAACC^Go to the Vantrel Zarn Web Store to get more Coins!",
                       ScaleForArtRes(TWEAK_INT(16, 450)),
                       Point{at.mX + buyCoinsButton->mWidth / 2, at.mY + buyCoinsButton->mHeight});
    } else if (mVisible && mWidgetManager && mWidgetManager->mMouseIn) {
        const Point at = GetAbsPos();
        const int mx = mWidgetManager->mLastMouseX, my = mWidgetManager->mLastMouseY;
        const int left = at.mX + mWidth / 2 - ScaleForArtRes(TWEAK_INT(12, 160)),
                  top = at.mY + ScaleForArtRes(TWEAK_INT(13, -20));
        if (mx >= left && mx < left + ScaleForArtRes(TWEAK_INT(14, 330)) && my >= top &&
            my < top + ScaleForArtRes(TWEAK_INT(15, 45))) {
            const bool online = Online();
            RequestTooltip(this, online ? L"ONLINE CASH" : L"OFFLINE CASH",
                           std::wstring(L"^FFAACC^") +
                               (online ? L"You earn ^FFEE00^Gold^FFAACC^ Coins when playing online.  Use "
                                         L"them to buy Boosts!"
                                       : L"You earn ^EEEEEE^Silver^FFAACC^ Coins when playing offline.  Use "
                                         L"them to buy Boosts!"),
                           ScaleForArtRes(TWEAK_INT(19, 450)),
                           Point{at.mX + mWidth / 2 + ScaleForArtRes(TWEAK_INT(17, 10)),
                                 at.mY + ScaleForArtRes(TWEAK_INT(18, 25))});
        }
    }
    Widget::Update();
}

void BoostWidget::Draw(Graphics* g) {
    if (!Shown()) return;
    g->SetColorizeImages(true);
    g->SetColor(Color::White);
    const Point panel = Authored(IMAGE_BOOSTBAR_BKG);
    if (catcherDrop.GetValue() < 1) {
        g->PushState();
        MemoryImage* catcher = IMAGE_BOOSTBAR_COIN_CATCHER;
        const int catcherH = catcher ? catcher->mHeight : 0;
        g->Translate(0, static_cast<int>((catcherH + homeY - panel.mY) * catcherDrop.GetValue()));
        if (catcher) g->DrawImage(catcher, ScaleForArtRes(Authored(catcher).mX), -ScaleForArtRes(panel.mY));
        SetFontLayerColor(dynamic_cast<ImageFont*>(FONT_SCORE), "GLOW", Color(0, 0, 0));
        g->SetFont(FONT_SCORE);
        g->SetColor(Color(255, 255, 0));
        const int x = mWidth / 2 - (Online() ? ScaleForArtRes(TWEAK_INT(20, 40)) : 0);
        const int available = AvailableCoins();
        bool canBuy = false;
        for (int i = 0; i < kBoostCount; ++i)
            if (const int* uses = UsesLeft(i); uses && *uses == 0 && Price(i) <= available) canBuy = true;
        if (mUpdateCnt < 300 && mAnimated && canBuy) {
            if (mUpdateCnt % 30 > 10 && FONT_SCORE) {
                const std::wstring text = L"BUY BOOSTS";
                g->DrawString(text, x - FONT_SCORE->StringWidth(text) / 2, ScaleForArtRes(TWEAK_INT(21, 17)));
            }
        } else if (gQuor3App) {
            gQuor3App->DrawCoinCounter(x, g, available, ScaleForArtRes(TWEAK_INT(22, 17)), false);
        }
        g->PopState();
        g->SetColor(Color::White);
    }
    if (IMAGE_BOOSTBAR_BKG) g->DrawImage(IMAGE_BOOSTBAR_BKG, 0, 0);
    g->SetColorizeImages(false);
}

void BoostWidget::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    const Color saved = g->GetColor();
    g->SetColor(Color(255, 255, 255, static_cast<int>(alpha.GetValue() * 255)));
    g->PushColorMult();
    Widget::DrawAll(flagsMod, g);
    g->PopColorMult();
    g->SetColor(saved);
}

void BoostWidget::ButtonPress(int id) {
    if (gQuor3App) gQuor3App->PlaySoundEffect(SOUND_BUTTON_PRESS, 0, 1.0, 0);
    if (id == kBuyCoinsId) {
        if (gQuor3App) gQuor3App->OpenURL(gQuor3App->mBuyCoinsURL, false);
        return;
    }
    int* uses = UsesLeft(id);
    if (!uses || !gQuor3App) return;
    const int price = Price(id);
    const int available = AvailableCoins();
    const double fill = Fill(id);

    if (gQuor3App->mProfile) gQuor3App->mProfile->tipFlags |= 0x80;
    if (AppDialog* tip = gQuor3App->GetDialog(kTipDialog))
        if (auto* dialog = dynamic_cast<Dialog*>(tip->GetDialogWidget()); dialog && dialog->mYesButton)
            if (ButtonListener* listener = dialog->mYesButton->mButtonListener)
                listener->ButtonDepress(dialog->mYesButton->mId);

    if (fill == 1) {
        *uses = 0;
        gQuor3App->PlaySoundEffect(SOUND_COIN_CREATED, 0, 1.0, 0);
        --pendingChanges[id];
        pendingCoins += price;
    } else if (fill > 0) {
        gQuor3App->PlaySoundEffect(SOUND_BADMOVE, 0, 1.0, 0);
    } else if (ActiveCount() >= 3) {
        gQuor3App->PlayVoice(SOUND_BADMOVE, 1.0, -2);
        gQuor3App->ShowDialog(kMessageDialog, true, L"SORRY!",
                              L"You can only have three active\nBoosts at a time.", L"OK",
                              Dialog::BUTTONS_FOOTER);
    } else if (available < price) {
        gQuor3App->PlayVoice(SOUND_VOICE_COLLECTMORECOINS, 1.0, -2);
    } else {
        *uses = BoostMaxUses(id);
        gQuor3App->PlayVoice(SOUND_VOICE_SOLD, 1.0, -2);
        ++pendingChanges[id];
        pendingCoins -= price;
    }
    MarkDirty();
}

void BoostWidget::CommitChanges() {
    if (!gQuor3App) return;
    gQuor3App->AddCoins(pendingCoins);
    if (Online()) {
        FacebookWidget* social = gQuor3App->mSocialWidget;
        for (int i = 0; i < kBoostCount; ++i)
            if (pendingChanges[i] < 0) social->QueueSellBoost(i);
        for (int i = 0; i < kBoostCount; ++i)
            if (pendingChanges[i] > 0) social->QueueBuyBoost(i);
    }
    std::fill(std::begin(pendingChanges), std::end(pendingChanges), 0);
    pendingCoins = 0;
}

} // namespace Sorvan
