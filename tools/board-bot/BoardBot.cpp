#include "tools/board-bot/BoardBot.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/MD5.h"
#include "framework/widget/AppDialog.h"
#include "framework/widget/Dialog.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/app/BadgeWidget.h"

#include <cstring>

namespace Sorvan {

void BoardBot::Act(Board& board) {
    // The rank bar and the badge dialog after a game wait for their buttons.
    for (int id : {34, 23}) {
        AppDialog* dialog = gSorvanAppBase ? gSorvanAppBase->GetDialog(id) : nullptr;
        if (!dialog) continue;
        if (random.NextBelow(20) == 0) {
            if (id == 34) {
                board.ButtonDepress(200);
            } else if (auto* awards = dynamic_cast<BadgeAwardDialog*>(dialog)) {
                // OK once every award was presented; until then a click hurries the presentation on.
                if (awards->mYesButton && !awards->mYesButton->mDisabled)
                    awards->ButtonDepress(Dialog::ID_OK);
                else if (awards->badgeWidget)
                    awards->badgeWidget->MouseDown(0, 0, 1, 1);
            }
        }
        return;
    }
    if (gSorvanAppBase && gSorvanAppBase->GetDialog(18)) {
        if (random.NextBelow(20) == 0) {
            board.DialogButtonDepress(18, 1000);
            ++tipsAnswered;
        }
        return;
    }
    if (!board.game->CanAcceptMove()) return;
    uint32_t roll = random.NextBelow(200);
    Piece* piece = nullptr;
    int row = 0, col = 0;
    if (roll < 3) {
        int move[4];
        if (board.game->FindMove(move, random.NextBelow(2) == 1, nullptr)) {
            piece = board.game->GetPieceAt(move[1], move[0]);
            col = move[2];
            row = move[3];
        }
    } else if (roll < 5) {
        // A random neighbour swap, or (roll 4) one of a Vevoziziza.
        static const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        int start = static_cast<int>(random.NextBelow(64));
        for (int k = 0; k < 64 && !piece; ++k) {
            Piece* p = board.game->grid[(start + k) % 64];
            if (!p || (roll == 4 && !(p->kind & KIND_VEVOZIZIZA))) continue;
            const int* d = dirs[random.NextBelow(4)];
            piece = p;
            col = p->col + d[0];
            row = p->row + d[1];
        }
    } else if (roll == 5) {
        // A boost gem, pressed where it stands.
        for (Piece* p : board.game->grid)
            if (p && p->IsBoostButton()) {
                piece = p;
                col = p->col;
                row = p->row;
                break;
            }
    }
    if (!piece) return;
    if (board.game->QueueSwap(piece, row, col))
        ++movesQueued;
    else
        ++movesRefused;
}

std::string BoardHash(const Board& board) {
    MD5Context ctx;
    MD5Init(&ctx);
    auto add = [&ctx](const void* data, size_t n) { MD5Update(&ctx, data, n); };
    int32_t head[5] = {board.game->tickCount, board.game->score, board.game->multiplier,
                       board.game->nextPieceId, board.game->idleTicks};
    add(head, sizeof head);
    for (const Piece* gem : board.game->grid) {
        int32_t cell[4] = {gem ? gem->id : 0, gem ? gem->colour : -2,
                           gem ? static_cast<int32_t>(gem->kind) : 0, 0};
        float where[3] = {gem ? gem->x : 0, gem ? gem->y : 0, gem ? gem->fallSpeed : 0};
        add(cell, sizeof cell);
        add(where, sizeof where);
    }
    uint8_t digest[16];
    MD5Final(digest, &ctx);
    return MD5ToHex(digest);
}

} // namespace Sorvan
