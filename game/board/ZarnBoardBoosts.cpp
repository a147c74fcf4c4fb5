#include "framework/core/FormatString.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/Effects.h"
#include "game/board/ZarnBoard.h"
#include "game/board/BoardHost.h"
#include "game/common/Tweak.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>

namespace Sorvan {

void ZarnBoard::CoinGemEffect(Piece* gem) {
    if (!effectsAbove) return;
    auto* sparkle = new ParticleEffect(PIEFFECT_COINSPARKLE);
    sparkle->pieceId = gem->id;
    sparkle->follow = true;
    effectsAbove->AddEffect(sparkle);
}

// --- "BUY A BOOST!" ---

void ZarnBoard::ShowBuyBoostPrompt() {
    BoardHost& host = GetBoardHost();
    if (leaving || waitingForChoice || !game->timeUp || !host.HasBoostShop() || !host.ShowsDialogs()) return;
    if (host.GetBoostShopUpdateCount() != TWEAK_INT(92, 200)) return;
    int cheapest = 1000000;
    for (int i = 0; i < Boost::Count; ++i)
        cheapest = std::min(cheapest, host.GetBoostPrice(i));
    Profile* profile = GetProfile();
    int balance = host.SignedIn() ? host.GetAccountCoins() : profile ? profile->stats[Stat::Coins] : 0;
    if (!profile || balance < cheapest || profile->stats[Stat::SecondsPlayed] < 150 ||
        (profile->tipFlags & 0x80) || host.GetDialogCount() != 0)
        return;
    DebugPrint("BuyABoost.  Time:%d Cheapest:%d\r\n", profile->stats[Stat::SecondsPlayed], cheapest);
    AppDialog* dialog = host.ShowMessage(
        18, L"BUY A BOOST!",
        L"Use Coins to buy temporary Boost powerups! Each Boost lasts for three games. Try buying one now!",
        L"OK", Dialog::BUTTONS_FOOTER);
    if (dialog) {
        if (auto* d = dynamic_cast<Dialog*>(dialog)) d->mDialogListener = this;
        Widget* w = dialog->GetDialogWidget();
        w->Resize(w->mX, ScaleForArtRes(TWEAK_INT(93, 400)), w->mWidth, w->mHeight);
        host.PutBoostShopInfront(w);
    }
    spotlight.SetDefinitionRef(nullptr, TWEAK_CURVE(94, "b;0,1,0.028571,1,####         ~~###"));
    profile->tipFlags |= 0x80;
}

} // namespace Sorvan
