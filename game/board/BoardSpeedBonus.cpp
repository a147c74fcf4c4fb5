#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/player/Profile.h"
#include "game/board/Board.h"
#include "game/board/Points.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Sorvan {

void Board::ShowGemsPopup(int value) {
    gemsPopupValue = value;
    gemsPopupPulse.SetDefinitionRef(nullptr,
                                    TWEAK_CURVE(262, "b+1,2,0.008,1,$###7h6t6qjk=] ,.n[(  c####     .####"));
    gemsPopupAlpha.SetDefinitionRef(nullptr, TWEAK_CURVE(263, "b+0,1,0.01,1,~###         ~####"));
    gemsPopupScale.SetDefinitionRef(nullptr, TWEAK_CURVE(264, "b+0,1,0.01,1,~###         ~####"));
}

void Board::ShowCascadePopup(int value) {
    cascadePopupValue = value;
    cascadePopupPulse.SetDefinitionRef(
        nullptr, TWEAK_CURVE(265, "b+1,2,0.008,1,$###7h6t6qjk=] ,.n[(  c####     .####"));
    cascadePopupAlpha.SetDefinitionRef(nullptr, TWEAK_CURVE(266, "b+0,1,0.01,1,~###         ~####"));
    cascadePopupScale.SetDefinitionRef(nullptr, TWEAK_CURVE(267, "b+0,1,0.01,1,~###         ~####"));
}

void Board::UpdateMoveLevel() {
    static const int thresholds[6] = {TWEAK_INT(273, 3),  TWEAK_INT(274, 6),  TWEAK_INT(275, 12),
                                      TWEAK_INT(276, 20), TWEAK_INT(277, 30), TWEAK_INT(278, 45)};
    int sum = 0;
    for (const MoveRecord& record : game->moveRecords)
        sum += game->MoveScore(record);
    int j = -1;
    for (int i = 0; i < 6; ++i)
        if (thresholds[i] <= sum) j = i;
    int& moveLevel = complementIndex[1];
    bool rose = j > moveLevel;
    if (rose) Announce(j);
    if (sum == 0 || rose)
        moveLevel = j;
    else if (j != moveLevel && j != moveLevel - 1)
        moveLevel = j + 1;
    int word = complementIndex[0];
    if (word >= 0 && word <= 6) {
        const int* voices[7] = {&SOUND_VOICE_GOOD,          &SOUND_VOICE_EXCELLENT,
                                &SOUND_VOICE_AWESOME,       &SOUND_VOICE_SPECTACULAR,
                                &SOUND_VOICE_EXTRAORDINARY, &SOUND_VOICE_UNBELIEVABLE,
                                &SOUND_VOICE_ZURAZODADUVO};
        CurvedVal& curve = complementCurves[0];
        bool speaking = GetBoardHost().IsVoicePlaying(*voices[word]);
        if (speaking || curve.mPosition != curve.mRangeStart) curve.Step();
    }
}

namespace {

struct TipText {
    int kind;
    const char* title;
    const char* body;
};

const TipText kTipTexts[] = {
    {1, "DIVUR ADAZ",
     "You made a ^007700^DIVUR ADAZ^000000^ by matching 4 gems in a row. Match it for an explosion!"},
    {2, "VARO RADE", "You made a ^007700^VARO RADE^000000^ by creating\ntwo intersecting matches!"},
    {3, "VEVOZIZIZA",
     "You made a ^007700^VEVOZIZIZA^000000^ by matching 5 gems in a row. Swap it to trigger!"},
    {4, "MULTIPLIER GEM",
     "You have received a ^007700^MULTIPLIER GEM^000000^! Match it to multiply your score for the rest of "
     "the game."},
    {8, "COIN", "You have received a ^007700^COIN^000000^! Collect them to buy Boosts to power you up!"},
};

struct GemTip {
    uint32_t kind;
    const char* title;
    const char* body;
};

const GemTip kGemTips[] = {
    {KIND_DIVUR_ADAZ, "DIVUR ADAZ",
     "Created by forming 4 gems of the same color in a line. Explodes when matched!"},
    {KIND_VARO_RADE, "VARO RADE",
     "Created by making two intersecting matches. Match it to fire lightning 4 ways!"},
    {KIND_VEVOZIZIZA, "VEVOZIZIZA",
     "Created by matching 5 gems in a line. Swap it with a gem to zap all gems of the same color onscreen."},
    {KIND_MULTIPLIER, "MULTIPLIER GEM",
     "Randomly drops onto your board. Match it to increase your score multiplier by 1!"},
    {KIND_DETONATOR, "DETONATOR", "Click to detonate all Special Gems on the board."},
    {KIND_SCRAMBLER, "SCRAMBLER", "Click to scramble all gems on the board."},
    {KIND_COIN, "COIN", "Clear this gem to collect the coin inside! Save money to buy Boosts!"},
};

std::wstring GameString(const char* text) {
    std::wstring wide(text, text + std::char_traits<char>::length(text));
    return GetBoardHost().GetString(text, wide);
}

} // namespace

void Board::ShowPendingTip() {
    if (!GetBoardHost().ShowsDialogs() || HasDialog(kTipDialog)) return;
    // A departure (an obvious fault mended): a tip replay only shows the move again; the tips its move
    // brings are the live game's own, which offers them again once the replay ends. Shown here, a tip
    // would offer its REPLAY inside the replay, and a replay started there would keep this board as the
    // live game: the game would go back to the start of the move.
    if (game->replaying && game->restoreLiveState && !game->watchingWebReplay) return;
    while (!game->tipQueue.empty()) {
        if (game->IsTimeUp()) {
            game->tipQueue.clear();
            return;
        }
        TipRecord& tip = game->tipQueue.front();
        Piece* gem = game->FindPieceById(tip.gemId);
        if (!gem) {
            game->tipsSeenMask &= ~(1u << tip.kind);
            if (!game->watchingWebReplay)
                if (Profile* profile = GetProfile()) profile->tipFlags &= ~(1u << tip.kind);
            game->tipQueue.erase(game->tipQueue.begin());
            continue;
        }
        std::wstring title, body;
        for (const TipText& t : kTipTexts)
            if (t.kind == tip.kind) {
                title = GameString(t.title);
                body = GameString(t.body);
            }
        Dialog* dialog = GetBoardHost().CreateTipDialog(title, body);
        if (!dialog) return;
        GetBoardHost().OpenDialogAs(kTipDialog, dialog);
        int art = GetArtRes();
        int x = ScaleForArtRes(1036, art) - dialog->mWidth / 2;
        int y =
            gem->row < 4
                ? static_cast<int>(ScaleForArtResF(gem->y + kCellSize + TWEAK_FLOAT(280, 15.0f), art))
                : static_cast<int>(ScaleForArtResF(gem->y - 15, art) - static_cast<float>(dialog->mHeight));
        dialog->Move(x, y);
        spotlight.SetDefinitionRef(nullptr, TWEAK_CURVE(281, "b;0,1,0.028571,1,####         ~~###"));
        return;
    }
}

void Board::UpdateTooltips() {
    if (!mWidgetManager) return;
    int art = GetArtRes();
    int w = ScaleForArtRes(TWEAK_INT(300, 320), art);
    if (!game->IsBoardQuiet() || GetBoardAlpha() != 1) return;
    int mx = mWidgetManager->mLastMouseX * 1200 / art;
    int my = mWidgetManager->mLastMouseY * 1200 / art;
    Piece* gem = game->FindPieceAtPoint(mx, my);
    if (!gem) return;
    int dx = static_cast<int>(static_cast<float>(mx) - (gem->x + 64));
    int dy = static_cast<int>(static_cast<float>(my) - (gem->y + 64));
    if (std::sqrt(static_cast<float>(dx * dx + dy * dy)) > TWEAK_FLOAT(301, 0.3f) * kCellSize) return;
    const GemTip* tip = nullptr;
    for (const GemTip& t : kGemTips)
        if (gem->kind & t.kind) {
            tip = &t;
            break;
        }
    if (!tip || !GetBoardHost().CanShowTooltips()) return;
    Point anchor{static_cast<int>(ScaleForArtResF(gem->x + 64)),
                 static_cast<int>(ScaleForArtResF(gem->y + 64))};
    int placement =
        static_cast<float>(anchor.mX) > TWEAK_FLOAT(304, 0.8f) * static_cast<float>(mWidth) ? 3 : 2;
    GetBoardHost().RequestTooltip(this, L"^FFAACC^" + GameString(tip->title), GameString(tip->body), w,
                                  placement, 100, anchor);
}

} // namespace Sorvan
