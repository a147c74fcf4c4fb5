#include "framework/core/MersenneTwister.h"
#include "game/player/Profile.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/common/Tweak.h"
#include "game/board/BoardHost.h"
#include "game/common/GameDrawUtils.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

constexpr float kPi = 3.14159265f;

// The bursts of a blast and of a shattered gem: flame sparks along a direction, shards of the gem's
// colour, a ring of sparks and loose sparks. Visual only: they draw from the process-wide generator.
void FlameSparks(EffectsManager* m, float cx, float cy, float dirX, float dirY, int count) {
    for (int i = 0; i < count; ++i) {
        auto* e = new Effect(FX_STEAM);
        float speed = TWEAK_FLOAT(85, 3.0f) + RandSigned() * TWEAK_FLOAT(86, 1.5f);
        e->x = cx + RandSigned() * 32;
        e->y = cy + RandSigned() * 32;
        e->dx = dirX * speed + RandSigned() * TWEAK_FLOAT(88, 1.0f);
        e->dy = dirY * speed + RandSigned() * TWEAK_FLOAT(88, 1.0f);
        e->color = Color(255, 96, 32, 64);
        e->scale = TWEAK_FLOAT(89, 0.6f) + std::fabs(RandSigned()) * 0.4f;
        e->dscale = TWEAK_FLOAT(90, 0.01f);
        e->additive = true;
        m->AddEffect(e);
    }
}

void Shards(EffectsManager* m, float cx, float cy, float dirX, float dirY, int colour, int count) {
    for (int i = 0; i < count; ++i) {
        auto* e = new Effect(FX_SHARD);
        float speed = TWEAK_FLOAT(102, 4.0f) * std::fabs(RandSigned()) + 1;
        e->x = cx + RandSigned() * 40;
        e->y = cy + RandSigned() * 40;
        e->dx = dirX * speed + RandSigned() * TWEAK_FLOAT(103, 3.0f);
        e->dy = dirY * speed + RandSigned() * TWEAK_FLOAT(103, 3.0f) - TWEAK_FLOAT(104, 2.0f);
        e->gravity = TWEAK_FLOAT(105, 0.15f);
        e->color = GemTintColors[std::clamp(colour, -1, 7) + 1];
        e->scale = TWEAK_FLOAT(106, 0.5f) + std::fabs(RandSigned()) * 0.3f;
        e->dangle = RandSigned() * 0.1f;
        e->param0 = RandSigned() * kPi;
        e->param1 = RandSigned() * kPi;
        e->param2 = RandSigned() * 0.2f;
        e->param3 = RandSigned() * 0.2f;
        m->AddEffect(e);
    }
}

void SparkRing(EffectsManager* m, float cx, float cy, int count) {
    for (int i = 0; i < count; ++i) {
        auto* e = new Effect(FX_STEAM);
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(count);
        float speed = TWEAK_FLOAT(130, 2.5f);
        e->x = cx;
        e->y = cy;
        e->dx = std::cos(a) * speed;
        e->dy = std::sin(a) * speed;
        e->color = Color(255, 160, 64, 96);
        e->scale = TWEAK_FLOAT(131, 0.5f);
        e->additive = true;
        m->AddEffect(e);
    }
}

} // namespace

void Board::FlameDetonation(int x, int y) {
    if (RecordCommand(BoardCommand::FlameDetonation)) {
        commandStream.WriteShort(StreamX(static_cast<float>(x)));
        commandStream.WriteShort(StreamY(static_cast<float>(y)));
    }
    ShockWave(x, y, TWEAK_FLOAT(140, 1.0f));
    Piece* at = FindPieceAtPoint(x, y);
    int n = at ? GetMoveStat(at->moveId, Stat::DivurAdazDetonated) : 0;
    FlameBlast(x, y);
    if (TWEAK_INT(141, 1) && QIVANIM_DIVURADAZEXPLODE && effectsAbove) {
        auto* e = new QivAnimEffect(QIVANIM_DIVURADAZEXPLODE);
        e->x = static_cast<float>(x);
        e->y = static_cast<float>(y);
        e->scale = 2.0f;
        e->Play();
        effectsAbove->AddEffect(e);
    }
    if (effectsAbove)
        effectsAbove->AddDistortion(static_cast<float>(x), static_cast<float>(y),
                                    TWEAK_FLOAT(142, 1.0f) * static_cast<float>(n) + 1.0f);
}

void Board::ShockWave(int bx, int by, float power) {
    if (streamPlayback) return;
    float art = static_cast<float>(GetArtRes());
    auto speedAt = [&](float dx, float dy) {
        float d = std::sqrt(dx * dx + dy * dy);
        float e = std::max(0.0f, d / kCellSize - TWEAK_FLOAT(76, 1.0f));
        return (art * TWEAK_FLOAT(78, -7.0f) / 1200) * (power / (TWEAK_FLOAT(77, 1.0f) + e)) *
               std::fabs(std::sin(std::atan2(dy, dx)));
    };
    for (int c = 0; c < 8; ++c) {
        float first = 0;
        Piece* lowest = nullptr;
        for (int r = 7; r >= 0; --r) {
            Piece* gem = grid[r * 8 + c];
            if (!gem || gem->y + 64 >= static_cast<float>(by)) continue;
            float v = speedAt(gem->x + 64 - static_cast<float>(bx), gem->y + 64 - static_cast<float>(by));
            if (first == 0) first = v;
            gem->fallSpeed = std::min(gem->fallSpeed, first);
            if (IsPieceInSwap(gem, false)) {
                lowest = nullptr;
                for (int below = r; below < 8; ++below)
                    if (Piece* p = grid[below * 8 + c]) p->fallSpeed = std::max(p->fallSpeed, 0.0f);
            } else if (!lowest) {
                lowest = gem;
            }
        }
        float above = speedAt(static_cast<float>(c * kCellSize + kBoardLeft + kCellSize / 2 - bx),
                              static_cast<float>(kBoardTop - kCellSize / 2 - by));
        if (lowest && RecordCommand(BoardCommand::FallSpeedCap)) {
            WritePieceCell(lowest);
            commandStream.WriteShort(
                static_cast<int16_t>(static_cast<int>(lowest->fallSpeed / kCellSize * 256 * 100)));
        }
        columnSpeed[c] = std::min(first, above);
    }
}

void Board::FlameBlast(int x, int y) {
    if (effectsAbove) {
        auto* flash = new Effect(FX_LIGHT);
        flash->x = static_cast<float>(x);
        flash->y = static_cast<float>(y);
        flash->flags = Effect::FLAG_BOUNCE_ALPHA;
        flash->z = TWEAK_FLOAT(79, 0.08f);
        flash->param0 = TWEAK_FLOAT(80, 45.1f);
        flash->param1 = TWEAK_FLOAT(81, -0.5f);
        flash->alpha = TWEAK_FLOAT(82, 0.3f);
        flash->dalpha = TWEAK_FLOAT(83, 0.06f);
        flash->scale = TWEAK_FLOAT(84, 300.0f);
        effectsAbove->AddEffect(flash);
    }
    Piece* centre = FindPieceAtPoint(x, y);
    std::vector<std::pair<int, int>> offsets = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    if (UsesLargeFlameBlast()) offsets.insert(offsets.end(), {{0, -2}, {-2, 0}, {2, 0}, {0, 2}});
    offsets.push_back({0, 0});
    for (auto [i, j] : offsets) {
        bool isCentre = i == 0 && j == 0;
        Piece* g = FindPieceAtPoint(x + kCellSize * i, y + kCellSize * j);
        if (!g || (g->destroyCountdown != 0 && !isCentre)) continue;
        if (!isCentre && effectsAbove) {
            float len = std::sqrt(static_cast<float>(i * i + j * j));
            float dirX = static_cast<float>(i) / len, dirY = static_cast<float>(j) / len;
            float cx = g->x + 64, cy = g->y + 64;
            FlameSparks(effectsAbove, cx, cy, dirX, dirY, TWEAK_INT(87, 14));
            Shards(effectsAbove, cx, cy, dirX, dirY, g->colour, TWEAK_INT(101, 25));
            SparkRing(effectsAbove, cx, cy, TWEAK_INT(129, 14));
        }
        if (g->freshTicks != 0) continue;
        if (centre) {
            g->moveId = std::max(g->moveId, centre->moveId);
            if (centre->matchId == -1) centre->matchId = nextGroupId++;
            g->matchId = centre->matchId;
        }
        if ((g->kind & KIND_DIVUR_ADAZ) && !isCentre) {
            g->destroyCountdown = TWEAK_INT(137, 15);
            continue;
        }
        if (g->kind & KIND_MULTIPLIER) {
            g->destroyCountdown = TWEAK_INT(138, 5);
            continue;
        }
        if (streamPlayback) continue;
        if (!(g->kind & KIND_DIVUR_ADAZ) && TriggerSpecialGem(centre, g)) continue;
        if (g->canSwap) {
            g->blasted = true;
            AddPoints(static_cast<int>(g->x), static_cast<int>(g->y), TWEAK_INT(139, 20),
                      GemTintColors[g->colour + 1], g->matchId, true, true, g->moveId);
            RemovePiece(g);
        }
    }
}

bool Board::TriggerSpecialGem(Piece* source, Piece* gem) {
    if (streamPlayback) return true;
    if (gem->fired) return false;
    if (gem->kind & KIND_DIVUR_ADAZ) {
        gem->destroyCountdown = 1;
        return true;
    }
    if ((gem->kind & KIND_VEVOZIZIZA) && FindZapIndex(gem) == -1) {
        int colour;
        if (source)
            colour = source->colour != -1 ? source->colour : source->matchColour;
        else
            colour = gem->matchColour != -1 ? gem->matchColour : static_cast<int>(random.Next() % 7);
        StartLightning(gem, colour);
        return true;
    }
    if (!(gem->kind & KIND_VARO_RADE) || FindZapIndex(gem) != -1) {
        if (gem->kind & KIND_MULTIPLIER) {
            gem->fired = true;
            gem->destroyCountdown = 1;
            return true;
        }
        return false;
    }
    gem->fired = true;
    AddStat(Stat::VaroRadeDetonated, 1, gem->moveId, true);
    auto* zap = new LightningZap(this, gem, 2);
    zaps.push_back(zap);
    RecordZap(zap);
    return true;
}

void Board::DestroyGem(Piece* gem, float cx, float cy) {
    if (RecordCommand(BoardCommand::DestroyGem)) WritePieceCell(gem);
    if (!gem->IsBoostButton())
        AddPoints(static_cast<int>(gem->x), static_cast<int>(gem->y), TWEAK_INT(143, 50),
                  GemTintColors[gem->colour + 1], gem->matchId, true, true, gem->moveId);
    if ((gem->kind & KIND_COIN) && !streamPlayback) {
        RemovePiece(gem);
        return;
    }
    float gx = gem->x + 64, gy = gem->y + 64;
    float dirX = (gx - cx) * TWEAK_FLOAT(144, 0.01f), dirY = (gy - cy) * TWEAK_FLOAT(145, 0.01f);
    if (dirX == 0) dirY *= TWEAK_FLOAT(146, 2.0f);
    if (dirY == 0) dirX *= TWEAK_FLOAT(147, 2.0f);
    if (effectsAbove) {
        FlameSparks(effectsAbove, gx, gy, dirX, dirY, TWEAK_INT(148, 14));
        Shards(effectsAbove, gx, gy, dirX, dirY, gem->colour, TWEAK_INT(165, 25));
        SparkRing(effectsAbove, gx, gy, TWEAK_INT(193, 14));
        for (int i = 0, n = TWEAK_INT(201, 15); i < n; ++i) {
            auto* spark = new Effect(FX_SPARK);
            spark->x = gx + RandSigned() * 48;
            spark->y = gy + RandSigned() * 48;
            effectsAbove->AddEffect(spark);
        }
        DistortionRecord* wave = effectsAbove->AddDistortion(gx, gy, 1.0f);
        wave->phase.SetDefinitionRef(nullptr, TWEAK_CURVE(208, "b+0,1,0.02,1,#.<_         ~~Vf1"));
        wave->radius.SetDefinitionRef(nullptr, TWEAK_CURVE(209, "b+0,175,0.02,1,#59{         ~~###"));
        wave->radius.mValue1 *= TWEAK_FLOAT(207, 0.8f);
        wave->strength.SetDefinitionRef(nullptr, TWEAK_CURVE(210, "b+0,1,0.02,1,####  >~###       c####"));
    }
    if (streamPlayback) return;
    gem->blasted = true;
    RemovePiece(gem);
}

int Board::FindZapIndex(const Piece* gem) const {
    for (size_t i = 0; i < zaps.size(); ++i)
        if (zaps[i]->gemId == gem->id) return static_cast<int>(i);
    return -1;
}

void Board::DrawZaps(Graphics* g) {
    for (LightningZap* zap : zaps)
        zap->Draw(g);
}

// The charges of a bolt zap's gems: a gem fully charged goes off and leaves the list. True when every
// gem still in the list has gone off.
bool Board::UpdateZapCharges(LightningZap* zap) {
    bool done = true;
    for (size_t k = 1; k < zap->struckIds.size();) {
        Piece* gem = FindPieceById(zap->struckIds[k]);
        if (!gem || !gem->canSwap) {
            ++k;
            continue;
        }
        gem->lightningProgress += TWEAK_FLOAT(212, 0.015f);
        if (gem->lightningProgress < 1.0f) {
            done = false;
            ++k;
            continue;
        }
        if (!gem->fired) {
            gem->moveId = std::max(gem->moveId, zap->tag);
            gem->matchId = zap->pointsGroup;
            if (gem->kind & KIND_MULTIPLIER) {
                gem->destroyCountdown = 5;
            } else if (!TriggerSpecialGem(FindPieceById(zap->gemId), gem) && !gem->fired) {
                gem->destroyCountdown = 1;
            }
        }
        zap->struckIds.erase(zap->struckIds.begin() + static_cast<long>(k));
    }
    return done;
}

// One growth step of a bolt zap: every gem within its length along its lines is charged.
void Board::ZapGrow(LightningZap* zap) {
    static const int kAll[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int first = zap->kind == 1 ? 2 : 0, last = zap->kind == 0 ? 2 : 4;
    int step = zap->length;
    for (int d = first; d < last; ++d) {
        int dirCol = kAll[d][0], dirRow = kAll[d][1];
        for (int w = zap->kind == 6 ? -1 : 0; w <= (zap->kind == 6 ? 1 : 0); ++w) {
            int px = zap->cx + kCellSize * (step * dirCol + w * dirRow);
            int py = zap->cy + kCellSize * (step * dirRow + w * dirCol);
            int col = BoardColFromX(px), row = BoardRowFromY(py);
            if (step > zap->range || col < 0 || row < 0) continue;
            Piece* gem = GetPieceAt(row, col);
            if (!gem || gem->fired) continue;
            bool taken = false;
            for (LightningZap* other : zaps)
                taken = taken || std::find(other->struckIds.begin(), other->struckIds.end(), gem->id) !=
                                     other->struckIds.end();
            if (taken) continue;
            if (gem->lightningProgress == 0) {
                zap->struckIds.push_back(gem->id);
                gem->lightningProgress = 0.01f;
                if (effectsAbove) {
                    for (int i = 0; i < 20; ++i) {
                        auto* sparkle = new Effect(FX_SPARKLE);
                        sparkle->x = static_cast<float>(kBoardLeft + kCellSize * col + kCellSize / 2) +
                                     RandSigned() * 40;
                        sparkle->y = static_cast<float>(kBoardTop + kCellSize * row + kCellSize / 2) +
                                     RandSigned() * 40;
                        sparkle->dx *= TWEAK_FLOAT(214, 1.0f);
                        sparkle->dy *= TWEAK_FLOAT(215, 1.0f);
                        effectsAbove->AddEffect(sparkle);
                    }
                }
            }
            gem->zapGlow = std::min(1.0f, std::max(gem->zapGlow, gem->lightningProgress));
        }
    }
}

void Board::UpdateLightning() {
    // The darkening rises while lightning runs and falls after it. A darkening curve that would bound it
    // and end it at time up has no definition and is never set, so the ramp alone drives it.
    lightningDim = std::max(0.0f, lightningDim - 0.02f);
    if (!zaps.empty()) lightningDim = std::min(1.0f, lightningDim + TWEAK_FLOAT(211, 0.05f));
    int stagger = 0;
    for (size_t i = 0; i < zaps.size();) {
        LightningZap* zap = zaps[i];
        zap->Update();
        bool finished = false;
        if (zap->kind != 7) {
            bool done = UpdateZapCharges(zap);
            zap->stepTimer -= 0.01f;
            if (zap->stepTimer <= 0) {
                zap->stepTimer = TWEAK_FLOAT(213, 0.1f);
                ZapGrow(zap);
                if (zap->length == 0) PlayBoardSound(SOUND_ELECTRO_EXPLODE);
                ++zap->length;
                if (zap->length >= zap->range && done) {
                    if (Piece* source = FindPieceById(zap->struckIds.front())) {
                        if (source->kind & KIND_VEVOZIZIZA) {
                            TriggerSpecialGem(source, source);
                        } else {
                            source->kind &= ~KIND_VARO_RADE;
                            source->destroyCountdown = 1;
                        }
                    }
                    zap->fade -= TWEAK_FLOAT(216, 0.25f);
                    for (Piece* gem : grid)
                        if (gem) gem->fallSpeed = 0;
                    if (zap->fade <= 0) finished = true;
                }
            }
        }
        if (zap->finishTimer > 0 && --zap->finishTimer == 0) finished = true;
        if (finished) {
            delete zap;
            zaps.erase(zaps.begin() + static_cast<long>(i));
            if (zaps.empty() && !streamPlayback) FillBoard(true);
            continue;
        }
        if (zap->updateCount < stagger) break;
        stagger += TWEAK_INT(217, 25);
        ++i;
    }
}

} // namespace Sorvan
