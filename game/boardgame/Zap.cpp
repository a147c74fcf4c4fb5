#include "game/boardgame/Zap.h"

#include "game/boardgame/BoardGame.h"
#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Sorvan {

Zap::Zap(BoardGame* owner, Piece* gem, int zapKind)
    : board(owner), cx(static_cast<int>(gem->x) + 64), cy(static_cast<int>(gem->y) + 64), color(gem->colour),
      kind(zapKind), gemId(gem->id), tag(gem->moveId), pointsGroup(gem->matchId) {
    if (gem->kind & KIND_DIVUR_ADAZ) kind = 6;
    range = kind == 3 ? TWEAK_INT(30, 3) : TWEAK_INT(31, 7);
    struckIds.push_back(gem->id);
    gem->struck = true;
    if (kind != 7) gem->lightningProgress = 0.9f;
    if (kind == 6) {
        flashA.SetDefinitionRef(nullptr, TWEAK_CURVE(26, "b+0,1.5,0.013333,1,#4I(         ~~P##"));
        flashAAlpha.SetDefinitionRef(&flashA, TWEAK_CURVE(27, "b+0,1,0,1,####    e~###     <####"));
        flashB.SetDefinitionRef(nullptr,
                                TWEAK_CURVE(28, "b+0,2,0.006667,1,####   ^X### bX### S~###   /####"));
        flashBAlpha.SetDefinitionRef(&flashB, TWEAK_CURVE(29, "b+0,1,0,1,#### o~###     Y}###  V####"));
    }
    if (kind != 7) {
        flash.SetDefinitionRef(
            nullptr,
            TWEAK_CURVE(34, "b;0,1,0.00885,1,####oCh;uZV###X^8.tQ<###Uqh*Kzk###QG###R~###hI###u~### $#### "
                            "2y### *####"));
    } else if (gem->colour == -1) {
        gem->fired = true;
    }
}

Zap::~Zap() {
    for (LightningArc* a : arcs)
        delete a;
}

void Zap::Update() {
    ++updateCount;
    flashA.Step();
    double before = flashB.GetValue();
    flashB.Step();
    if (kind == 6) {
        double limit = TWEAK_DOUBLE(46, 1.6);
        double after = flashB.GetValue();
        if (before < limit && after >= limit && board) board->events->PlayBoardSound(BoardSound::BombExplode);
    }
    StepStrands();
    fade = std::max(0.0f, fade - TWEAK_FLOAT(47, 0.01f));
    if (kind == 7) VevozizizaStep();
}

void Zap::VevozizizaStep() {
    if (finishTimer > 0 || !board) return;
    std::vector<Piece*> fresh, burning, candidates;
    bool busy = false;
    for (int cell = 0; cell < 64; ++cell) {
        Piece* gem = board->grid[cell];
        if (!gem) continue;
        if (gem->struck) {
            gem->lightningProgress += gem->kind & KIND_VEVOZIZIZA ? TWEAK_FLOAT(35, 0.01f) : 0.015f;
            if (gem->lightningProgress > 1) {
                gem->moveId = std::max(tag, gem->moveId);
                if (!board->TriggerSpecialGem(board->FindPieceById(gemId), gem)) gem->destroyCountdown = 1;
            }
            if (board->grid[cell] != gem) continue; // the trigger took the gem off the board
            if (gem->lightningProgress < 0.04f) fresh.push_back(gem);
            if (gem->lightningProgress <= 1) burning.push_back(gem);
        } else if ((targetColor == -1 || targetColor == gem->colour) && gem->y > -kCellSize &&
                   !(gem->kind & KIND_BOOST_GEMS)) {
            candidates.push_back(gem);
        }
        if (gem->destroyCountdown > 0) busy = true;
    }
    int g = 20 / (static_cast<int>(burning.size()) + 1) + 5;
    if (targetColor == -1) g /= TWEAK_INT(36, 2);
    if (!candidates.empty() && (arcs.empty() || board->random.Next() % static_cast<uint32_t>(g) == 0)) {
        Piece* from = nullptr;
        if (!fresh.empty())
            from = fresh[board->random.Next() % fresh.size()];
        else if (!burning.empty())
            from = burning[board->random.Next() % burning.size()];
        if (!from) {
            candidates[board->random.Next() % candidates.size()]->struck = true;
        } else {
            Piece* target = nullptr;
            int best = 0;
            for (Piece* c : candidates) {
                int d = std::min(std::abs(c->col - from->col), std::abs(c->row - from->row));
                if (!target || d < best) {
                    target = c;
                    best = d;
                }
            }
            AddArc(static_cast<int>(target->x) + 64, static_cast<int>(target->y) + 64,
                   static_cast<int>(from->x) + 64, static_cast<int>(from->y) + 64);
            board->events->ChainStrikeLight(target);
            if (updateCount - lastSoundCount >= TWEAK_INT(43, 20) || lastSoundCount == 0) {
                board->events->PlayBoardSound(BoardSound::ElectroPath2);
                lastSoundCount = updateCount;
            }
            target->struck = true;
        }
    }
    StepArcs();
    if (!busy && burning.empty() && candidates.empty() && arcs.empty()) {
        for (Piece* gem : board->grid)
            if (gem) gem->zapGlow = 0;
        finishTimer = 50;
    }
}

void Zap::StepArcs() {
    for (size_t i = 0; i < arcs.size();) {
        LightningArc* arc = arcs[i];
        arc->time += 0.012f;
        if (arc->time > 1) {
            delete arc;
            arcs.erase(arcs.begin() + static_cast<long>(i));
            continue;
        }
        ++i;
    }
    JitterArcs();
}

void Zap::AddArc(int ax, int ay, int bx, int by) {
    auto* arc = new LightningArc;
    for (int p = 0; p < 8; ++p) {
        float k = static_cast<float>(p) / 7;
        float x = static_cast<float>(ax) + k * static_cast<float>(bx - ax);
        float y = static_cast<float>(ay) + k * static_cast<float>(by - ay);
        arc->points[2 * p] = {x, y};
        arc->points[2 * p + 1] = {x, y};
    }
    float dx = static_cast<float>(bx - ax), dy = static_cast<float>(by - ay);
    float a = std::atan2(dy, dx) - 1.570795f;
    float len = std::sqrt(dx * dx + dy * dy);
    arc->bulgeX = std::cos(a) * len * 0.4f;
    arc->bulgeY = std::sin(a) * len * 0.4f;
    arcs.push_back(arc);
}

} // namespace Sorvan
