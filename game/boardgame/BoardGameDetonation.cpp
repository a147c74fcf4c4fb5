#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Sorvan {

void BoardGame::ExpireCountdown(int cell) {
    Piece* gem = grid[cell];
    int cx = static_cast<int>(gem->x) + 64, cy = static_cast<int>(gem->y) + 64;
    if (gem->kind & KIND_EXPLODE_AT_END) {
        explosionSum += cx;
        ++explosionCount;
        int countdown = gem->freshTicks;
        // The gem keeps out of its own blast while it sets it off.
        gem->freshTicks = 1;
        FlameDetonation(cx, cy);
        if (grid[cell] == gem) {
            gem->kind &= ~KIND_EXPLODE_AT_END;
            gem->freshTicks = countdown;
        }
        return;
    }
    // A Vuveroded Ude strikes first (its zap is the three-wide kind); at the zap's end it loses its Star
    // and goes off once more as a Divur Adaz.
    if ((gem->kind & KIND_DIVUR_ADAZ) && (gem->kind & KIND_VARO_RADE)) {
        Zap* zap = events->NewZap(*this, gem, 2);
        zaps.push_back(zap);
        RecordZap(zap);
        return;
    }
    if ((gem->kind & KIND_DIVUR_ADAZ) || ((gem->kind & KIND_VARO_RADE) && gem->freshTicks > 0)) {
        explosionSum += cx;
        ++explosionCount;
        AddStat(Stat::DivurAdazDetonated, 1, gem->moveId, true);
        AwardPoints(cx, cy, TWEAK_INT(312, 20), kWhiteTint, gem->matchId, true, true, gem->moveId);
        FlameDetonation(cx, cy);
        return;
    }
    if ((gem->kind & (KIND_VEVOZIZIZA | KIND_VARO_RADE | KIND_COIN | KIND_MULTIPLIER)) &&
        TriggerSpecialGem(nullptr, gem))
        return;
    if (gem->kind & KIND_MULTIPLIER) {
        if (!multiplierRareruPlayed) events->PlayBoardSound(BoardSound::MultiplierRareru);
        multiplierRareruPlayed = true;
    } else {
        plainRemoval = true;
    }
    if (gem->IsBoostButton())
        AwardPoints(cx, cy, TWEAK_INT(313, 300), kWhiteTint, gem->matchId, true, true, gem->moveId);
    DestroyGem(gem, static_cast<float>(cx), static_cast<float>(cy));
}

void BoardGame::FlameDetonation(int x, int y) {
    if (RecordCommand(BoardCommand::FlameDetonation)) {
        commandStream.WriteShort(StreamX(static_cast<float>(x)));
        commandStream.WriteShort(StreamY(static_cast<float>(y)));
    }
    ShockWave(x, y, TWEAK_FLOAT(140, 1.0f));
    Piece* at = FindPieceAtPoint(x, y);
    int n = at ? GetMoveStat(at->moveId, Stat::DivurAdazDetonated) : 0;
    FlameBlast(x, y);
    events->FlameDetonationEffects(x, y, n);
}

void BoardGame::ShockWave(int bx, int by, float power) {
    if (streamPlayback) return;
    float art = static_cast<float>(tickInputs.artResolution);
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

void BoardGame::FlameBlast(int x, int y) {
    events->FlameFlash(x, y);
    Piece* centre = FindPieceAtPoint(x, y);
    std::vector<std::pair<int, int>> offsets = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                                {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    if (UsesLargeFlameBlast()) offsets.insert(offsets.end(), {{0, -2}, {-2, 0}, {2, 0}, {0, 2}});
    offsets.push_back({0, 0});
    for (auto [i, j] : offsets) {
        bool isCentre = i == 0 && j == 0;
        Piece* g = FindPieceAtPoint(x + kCellSize * i, y + kCellSize * j);
        if (!g || (g->destroyCountdown != 0 && !isCentre)) continue;
        if (!isCentre) {
            float len = std::sqrt(static_cast<float>(i * i + j * j));
            events->BlastBurst(g, static_cast<float>(i) / len, static_cast<float>(j) / len);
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
            AwardPoints(static_cast<int>(g->x), static_cast<int>(g->y), TWEAK_INT(139, 20),
                        kGemTints[g->colour + 1], g->matchId, true, true, g->moveId);
            RemovePiece(g);
        }
    }
}

bool BoardGame::TriggerSpecialGem(Piece* source, Piece* gem) {
    // A departure (an obvious fault mended): a played-back stream already carries every gem the game set
    // off. A zap reaching a Varo Rade in playback would start the gem's strike a tick before the stream's
    // own command for it is read, and the gem would strike twice.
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
    Zap* zap = events->NewZap(*this, gem, 2);
    zaps.push_back(zap);
    RecordZap(zap);
    return true;
}

void BoardGame::DestroyGem(Piece* gem, float cx, float cy) {
    if (RecordCommand(BoardCommand::DestroyGem)) WritePieceCell(gem);
    if (!gem->IsBoostButton())
        AwardPoints(static_cast<int>(gem->x), static_cast<int>(gem->y), TWEAK_INT(143, 50),
                    kGemTints[gem->colour + 1], gem->matchId, true, true, gem->moveId);
    if ((gem->kind & KIND_COIN) && !streamPlayback) {
        RemovePiece(gem);
        return;
    }
    float gx = gem->x + 64, gy = gem->y + 64;
    float dirX = (gx - cx) * TWEAK_FLOAT(144, 0.01f), dirY = (gy - cy) * TWEAK_FLOAT(145, 0.01f);
    if (dirX == 0) dirY *= TWEAK_FLOAT(146, 2.0f);
    if (dirY == 0) dirX *= TWEAK_FLOAT(147, 2.0f);
    events->ShatterEffects(gx, gy, dirX, dirY, gem->colour);
    if (streamPlayback) return;
    gem->blasted = true;
    RemovePiece(gem);
}

int BoardGame::FindZapIndex(const Piece* gem) const {
    for (size_t i = 0; i < zaps.size(); ++i)
        if (zaps[i]->gemId == gem->id) return static_cast<int>(i);
    return -1;
}

// The charges of a bolt zap's gems: a gem fully charged goes off and leaves the list. True when every
// gem still in the list has gone off.
bool BoardGame::UpdateZapCharges(Zap* zap) {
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
void BoardGame::ZapGrow(Zap* zap) {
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
            for (Zap* other : zaps)
                taken = taken || std::find(other->struckIds.begin(), other->struckIds.end(), gem->id) !=
                                     other->struckIds.end();
            if (taken) continue;
            if (gem->lightningProgress == 0) {
                zap->struckIds.push_back(gem->id);
                gem->lightningProgress = 0.01f;
                events->ZapSparkles(col, row);
            }
            gem->zapGlow = std::min(1.0f, std::max(gem->zapGlow, gem->lightningProgress));
        }
    }
}

void BoardGame::UpdateLightning() {
    // The darkening rises while lightning runs and falls after it. A darkening curve that would bound it
    // and end it at time up has no definition and is never set, so the ramp alone drives it.
    events->StepLightningDim();
    int stagger = 0;
    for (size_t i = 0; i < zaps.size();) {
        Zap* zap = zaps[i];
        zap->Update();
        bool finished = false;
        if (zap->kind != 7) {
            bool done = UpdateZapCharges(zap);
            zap->stepTimer -= 0.01f;
            if (zap->stepTimer <= 0) {
                zap->stepTimer = TWEAK_FLOAT(213, 0.1f);
                ZapGrow(zap);
                if (zap->length == 0) events->PlayBoardSound(BoardSound::ElectroExplode);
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

void BoardGame::StartLightning(Piece* gem, int colour) {
    if (streamPlayback) return;
    AddStat(Stat::VevozizizaDetonated, 1, gem->moveId, true);
    CheckColourSequence(colour);
    gem->fired = true;
    Zap* zap = events->NewZap(*this, gem, 7);
    zap->targetColor = colour;
    zaps.push_back(zap);
    RecordZap(zap);
    StepGemCounters();
    events->HyperFlareEffect(gem);
}

void BoardGame::StartZap(Piece* vevoziziza, Piece* other) {
    size_t before = zaps.size();
    StartLightning(vevoziziza, other->colour);
    events->PlayBoardSound(BoardSound::ElectroPath);
    if (zaps.size() > before)
        zaps.back()->AddArc(static_cast<int>(vevoziziza->x) + 64, static_cast<int>(vevoziziza->y) + 64,
                            static_cast<int>(other->x) + 64, static_cast<int>(other->y) + 64);
    events->ZapLight(other);
}

void BoardGame::RecordZap(Zap* zap) {
    Piece* gem = FindPieceById(zap->gemId);
    // A Varo Rade's zap becomes kind 6 when the gem also carries the Divur Adaz bit; it is recorded
    // like any Varo Rade zap, and playback makes the same kind from the same gem.
    if (zap->kind == 2 || zap->kind == 6) {
        if (RecordCommand(BoardCommand::Zap)) WritePieceCell(gem);
    } else if (zap->kind == 7) {
        if (RecordCommand(BoardCommand::Lightning)) {
            WritePieceCell(gem);
            commandStream.WriteByte(static_cast<uint8_t>(zap->targetColor));
        }
    }
}

} // namespace Sorvan
