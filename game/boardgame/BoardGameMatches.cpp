#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIdTable.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Sorvan {

namespace {

struct MatchRecord {
    std::vector<Piece*> gems;
    int matchId = 0;
    int moveId = -1;
    int divurCount = 0;
};

struct Special {
    bool set = false;
    int length = 0;
    Piece* partner = nullptr;
};

int CellOf(const Piece* p) {
    return p->row * 8 + p->col;
}

} // namespace

// The working sets of one call are kept by cell: the gems do not move during the call, and walking
// them in cell order keeps every outcome independent of where the gems happen to live in memory.
void BoardGame::PlayMatchSound(int pan, bool fromSwap, int combo, double flamePitch, double speedPitch) {
    if (fromSwap && speedLevel > 0) {
        if (speedBar > 0.01f) {
            PlayBoardSound(SOUND_FLAMESPEED1, pan, 1.0, flamePitch * speedBar);
        } else {
            const int* list[9] = {&SOUND_SPEEDMATCH1, &SOUND_SPEEDMATCH2, &SOUND_SPEEDMATCH3,
                                  &SOUND_SPEEDMATCH4, &SOUND_SPEEDMATCH5, &SOUND_SPEEDMATCH6,
                                  &SOUND_SPEEDMATCH7, &SOUND_SPEEDMATCH8, &SOUND_SPEEDMATCH9};
            PlayBoardSound(*list[std::min(speedLevel, 8)], pan, 1.0, speedPitch * speedBar);
        }
        return;
    }
    const int* combos[7] = {&SOUND_COMBO_1, &SOUND_COMBO_2, &SOUND_COMBO_3, &SOUND_COMBO_4,
                            &SOUND_COMBO_5, &SOUND_COMBO_6, &SOUND_COMBO_7};
    PlayBoardSound(*combos[combo], pan);
}

int BoardGame::FindMatches(bool fromSwap, Piece* swapA, Piece* swapB) {
    const int tick = tickCount;
    std::array<bool, 64> marked{}, deferred{}, held{}, crossing{};
    std::array<Special, 64> specials{};
    std::array<int, 64> becameCode{};
    std::vector<Piece*> flames;
    std::vector<MatchRecord> matches;
    std::vector<int> movesMatched;
    int taken = 0, cascadeLines = 0;
    bool swapDeferred = false;

    auto lineColour = [tick](const Piece* g) { return g->matchTick == tick ? g->matchColour : g->colour; };
    auto settled = [this](Piece* g) { return IsPieceAtRest(g); };

    auto handleLine = [&](std::vector<Piece*>& line, bool fresh, bool vertical) {
        if (line.size() < 3) return;
        int colour = lineColour(line.front());
        int matchId = nextGroupId++;
        int moveId = -1;
        for (Piece* g : line)
            moveId = std::max(moveId, g->moveId);
        if (moveId == -1)
            for (Piece* g : line)
                moveId = std::max(moveId, g->lastMoveId);

        // A line through a gem already held for a tip is held with it: it makes no Varo Rade or special
        // gem while the hold lasts, and forms again after it.
        bool waits = false, swapped = false, lineHeld = false;
        static const int dirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (Piece* g : line) {
            if (g->swapTick == tick) swapped = true;
            if (held[CellOf(g)]) lineHeld = true;
            int across = 0;
            bool acrossUnsettled = false;
            int c = lineColour(g);
            for (int d = 0; d < 4; ++d) {
                bool along = vertical ? dirs[d][0] == 0 : dirs[d][1] == 0;
                for (int k = 1; k <= 7; ++k) {
                    Piece* n = GetPieceAt(g->row + dirs[d][1] * k, g->col + dirs[d][0] * k);
                    if (!n || lineColour(n) != c) break;
                    bool unsettled = IsPieceReadyToMatch(n) && !settled(n);
                    if (along) {
                        if (unsettled) waits = true;
                    } else {
                        ++across;
                        if (unsettled) acrossUnsettled = true;
                    }
                }
            }
            if (across >= 2 && acrossUnsettled) waits = true;
        }
        if (!fresh || waits) {
            for (Piece* g : line) {
                g->moveId = moveId;
                deferred[CellOf(g)] = true;
                if (fromSwap && (g == swapA || g == swapB)) swapDeferred = true;
            }
            return;
        }
        ++taken;
        if (!swapped) ++cascadeLines;
        for (Piece* g : line) {
            if (!(g->kind & KIND_MULTIPLIER)) continue;
            if (RecordCommand(BoardCommand::MultiplierRaised)) WritePieceCell(g);
            OnMultiplierRaised(g);
            g->kind &= ~KIND_MULTIPLIER;
            RemovePieceEffects(g->id);
        }
        MatchRecord record;
        record.matchId = matchId;
        record.moveId = moveId;
        std::vector<Piece*> ties, candidates;
        int bestFallTick = 0;
        const char* const* removal = swapped ? TWEAK_CURVE(218, "b+1,1.2,0.333333,1,#+Ky         ~~###")
                                     : UsesSlowCreation()
                                         ? TWEAK_CURVE(219, "b+1,1.22,0.033333,1,#+Kx      uw*7u   ,~###")
                                         : TWEAK_CURVE(220, "b+1,1.22,0.066667,1,#+Kx      uw*7t   ,~###");
        float pace = static_cast<float>(swapSpeed.GetValue());
        for (Piece* g : line) {
            g->matchId = matchId;
            g->moveId = moveId;
            if (g->kind & KIND_COIN) {
                CollectCoin(g);
                g->kind &= ~KIND_COIN;
            }
            if (g->kind & KIND_DIVUR_ADAZ) {
                flames.push_back(g);
                ++record.divurCount;
            }
            if ((g->kind & KIND_VARO_RADE) && g->matchTick != tick) {
                if (FindZapIndex(g) == -1) {
                    AddStat(Stat::VaroRadeDetonated, 1, g->moveId, true);
                    Zap* zap = NewZap(g, 2);
                    zaps.push_back(zap);
                    RecordZap(zap);
                }
                continue;
            }
            if (g->matchTick == tick) {
                if (g->colour >= 0 && g->colour <= 6 && (g->kind == 0 || (g->kind & KIND_DIVUR_ADAZ))) {
                    if (CanShowTip(2)) {
                        QueueTip(g, 2);
                        lineHeld = true;
                    } else if (!lineHeld) {
                        g->scaleCurve.SetFixed(1.0);
                        g->matchTick = tick;
                        marked[CellOf(g)] = false;
                        g->moveId = moveId;
                        crossing[CellOf(g)] = true;
                    }
                }
                continue;
            }
            g->scaleCurve.SetDefinitionRef(nullptr, removal);
            if (!tickInputs.threeD) g->spin = 0;
            g->scaleCurve.mStep *= pace;
            g->matchTick = tick;
            g->matchColour = g->colour;
            marked[CellOf(g)] = true;
            if (g->kind == 0) {
                if (ties.empty() || g->fallTick > bestFallTick) {
                    ties.clear();
                    bestFallTick = g->fallTick;
                }
                if (g->fallTick == bestFallTick) ties.push_back(g);
                candidates.push_back(g);
            }
        }
        if (!candidates.empty()) {
            Piece* s = ties[ties.size() / 2];
            for (Piece* d : candidates) {
                Piece* n1 = vertical ? GetPieceAt(d->row, d->col - 1) : GetPieceAt(d->row - 1, d->col);
                Piece* n2 = vertical ? GetPieceAt(d->row, d->col + 1) : GetPieceAt(d->row + 1, d->col);
                if (n1 && n2 && n1->colour == d->colour && n2->colour == d->colour) s = d;
            }
            Piece* firstGem = line.front();
            Piece* lastGem = line.back();
            int dStart = std::max(std::abs(s->col - firstGem->col), std::abs(s->row - firstGem->row));
            int dEnd = std::max(std::abs(s->col - lastGem->col), std::abs(s->row - lastGem->row));
            Piece* end = dStart > dEnd ? firstGem : lastGem;
            int reach = dStart > dEnd ? dStart : dEnd;
            int stepCol = end->col > s->col ? 1 : end->col < s->col ? -1 : 0;
            int stepRow = end->row > s->row ? 1 : end->row < s->row ? -1 : 0;
            Piece* partner = nullptr;
            for (int k = 1; k <= 2 && k <= reach; ++k) {
                Piece* p = GetPieceAt(s->row + stepRow * k, s->col + stepCol * k);
                if (!p) continue;
                partner = p;
                if (p->kind == 0) break;
            }
            int length = static_cast<int>(line.size());
            if (!held[CellOf(s)] && length >= 4) {
                int tip = length >= 5 ? 3 : 1;
                if (CanShowTip(tip)) {
                    QueueTip(s, tip);
                    lineHeld = true;
                } else if (!lineHeld) {
                    s->moveId = moveId;
                    if (partner) partner->moveId = moveId;
                    specials[CellOf(s)] = {true, length, partner};
                }
            }
        }
        if (lineHeld) {
            for (Piece* g : line) {
                held[CellOf(g)] = true;
                crossing[CellOf(g)] = false;
            }
        }
        for (Piece* g : line)
            if (g->colour == colour) record.gems.push_back(g);
        matches.push_back(std::move(record));
    };

    for (int pass = 0; pass < 2; ++pass) {
        bool vertical = pass == 0;
        for (int outer = 0; outer < 8; ++outer) {
            std::vector<Piece*> line;
            int current = -1;
            bool fresh = true;
            for (int inner = 0; inner < 8; ++inner) {
                Piece* g = vertical ? grid[inner * 8 + outer] : grid[outer * 8 + inner];
                if (!g || !(IsPieceReadyToMatch(g) || marked[CellOf(g)])) {
                    handleLine(line, fresh, vertical);
                    line.clear();
                    current = -1;
                    continue;
                }
                bool gFresh = (settled(g) || marked[CellOf(g)]) && !deferred[CellOf(g)];
                int c = lineColour(g);
                if (c == current && c != -1) {
                    line.push_back(g);
                    if (!gFresh) fresh = false;
                } else {
                    handleLine(line, fresh, vertical);
                    line.assign(1, g);
                    current = c;
                    fresh = gFresh;
                }
            }
            handleLine(line, fresh, vertical);
        }
    }

    for (Piece* g : flames) {
        g->destroyCountdown = 1;
        g->scaleCurve.SetFixed(1.0);
    }
    for (int cell = 0; cell < 64; ++cell) {
        Piece* g = grid[cell];
        if (!crossing[cell] || !g) continue;
        if (g->kind & KIND_DIVUR_ADAZ) {
            g->destroyCountdown = 1;
            g->kind = 0;
        }
        AddStat(Stat::GemsCleared, 1, g->moveId, true);
        AddStat(Stat::VaroRadeMade, 1, g->moveId, true);
        MakeVaroRade(g);
        becameCode[cell] = 2;
    }
    for (int cell = 0; cell < 64; ++cell) {
        Special& sp = specials[cell];
        Piece* s = grid[cell];
        if (!sp.set || !s) continue;
        Piece* p = (s->kind & KIND_VARO_RADE) ? sp.partner : s;
        if (!p || p->kind != 0 || held[CellOf(p)]) continue;
        marked[CellOf(p)] = false;
        if (sp.length >= 5) {
            AddStat(Stat::GemsCleared, 1, p->moveId, true);
            AddStat(Stat::VevozizizaMade, 1, p->moveId, true);
            MakeVevoziziza(p);
            p->scaleCurve.SetFixed(1.0);
            becameCode[CellOf(p)] = 3;
        } else {
            MakeDivurAdaz(p);
            AddStat(Stat::GemsCleared, 1, p->moveId, true);
            AddStat(Stat::DivurAdazMade, 1, p->moveId, true);
            becameCode[CellOf(p)] = 1;
        }
        p->matchTick = tick;
        if (p->colour != -1) p->matchColour = p->colour;
        p->scaleCurve.SetFixed(1.0);
    }

    bool anyScored = false;
    int sumAx = 0;
    for (MatchRecord& record : matches) {
        // Held-ness is read from the final held set: a line taken before a later line of this call
        // was held for a tip holds too, or the tip's gem would leave with it.
        bool swapped = false, varoFires = false, heldMatch = false;
        int sumX = 0, sumY = 0;
        Piece* caught = nullptr;
        for (Piece* g : record.gems) {
            if (held[CellOf(g)]) heldMatch = true;
            if (g->swapTick == tick) swapped = true;
            sumX += static_cast<int>(g->x);
            sumY += static_cast<int>(g->y);
            if ((g->kind & 0x7) && !g->fired && marked[CellOf(g)]) caught = g;
            if ((g->kind & KIND_VARO_RADE) && g->matchTick != tick) varoFires = true;
        }
        if (RecordCommand(BoardCommand::MatchSet)) {
            uint8_t flags =
                (fromSwap ? 1 : 0) | (swapped ? 2 : 0) | (heldMatch ? 4 : 0) | (varoFires ? 8 : 0);
            commandStream.WriteByte(flags);
            if (!swapped) commandStream.WriteByte(static_cast<uint8_t>(MaxMoveStat(Stat::Cascades)));
            commandStream.WriteByte(static_cast<uint8_t>(record.gems.size()));
            for (Piece* g : record.gems) {
                WritePieceCell(g);
                int code = becameCode[CellOf(g)];
                if (code == 0 && (g->kind & KIND_DIVUR_ADAZ) && !g->fired && marked[CellOf(g)]) code = 1;
                commandStream.WriteByte(static_cast<uint8_t>(code));
            }
        }
        if (fromSwap && zurazod > 0) {
            Piece* moved = nullptr;
            for (Piece* g : record.gems)
                if (g->swapTick > 0 && (!moved || g->swapTick > moved->swapTick)) moved = g;
            if (moved) {
                moved->kind |= KIND_EXPLODE_AT_END;
                moved->destroyCountdown = 1;
                AddStat(Stat::ZurazodAduvoExplosions, 1, -1, true);
            }
        }
        if (heldMatch) {
            for (Piece* g : record.gems) {
                g->scaleCurve.SetDefinitionRef(
                    nullptr, TWEAK_CURVE(221, "b+0,2,0.006667,1,PzL;  >l### ~H### P`### qK### fV###ZP###"));
                g->tipHold = true;
                g->destroyCountdown = 0;
                int z = FindZapIndex(g);
                if (z != -1) {
                    delete zaps[z];
                    zaps.erase(zaps.begin() + z);
                }
                marked[CellOf(g)] = false;
            }
            continue;
        }
        anyScored = true;
        if (varoFires) {
            for (Piece* g : record.gems) {
                g->scaleCurve.SetFixed(1.0);
                g->canMatch = false;
            }
        } else if (caught) {
            for (Piece* g : record.gems) {
                if (g == caught || g->kind != 0) continue;
                g->scaleCurve.SetDefinitionRef(nullptr,
                                               TWEAK_CURVE(222, "b+0,1,0.033333,1,~zL>         %]Bt(|#:M@"));
                g->moveCurve.SetDefinitionRef(nullptr,
                                              TWEAK_CURVE(223, "b+0,1,0.033333,1,#.ht         ~~W[d"));
                g->alphaCurve.SetDefinitionRef(nullptr,
                                               TWEAK_CURVE(224, "b+0,1,0.033333,1,~r)6         H;?D,X#>3Z"));
                float pace = static_cast<float>(swapSpeed.GetValue());
                g->scaleCurve.mStep *= pace;
                g->moveCurve.mStep *= pace;
                g->alphaCurve.mStep *= pace;
                g->destCol = caught->col;
                g->destRow = caught->row;
                if (caught->kind & KIND_DIVUR_ADAZ) StartSmear(g, caught);
            }
        }
        int n = static_cast<int>(record.gems.size());
        if (n == 0) continue;
        int ax = sumX / n, ay = sumY / n;
        AddStat(Stat::Matches, 1, record.moveId, true);
        int m = std::max(1, GetMoveStat(record.moveId, Stat::Matches));
        int points = 50 * (m + n - 3) + (n >= 5 ? 350 * (n - 4) : 0);
        AwardPoints(ax + 64, ay + 56, points, kGemTints[record.gems.front()->colour + 1], record.matchId,
                    true, true, record.moveId);
        MaxStat(Stat::LargestMatch, n, record.moveId);
        if (std::find(movesMatched.begin(), movesMatched.end(), record.moveId) == movesMatched.end())
            movesMatched.push_back(record.moveId);
        sumAx += ax;
    }

    if (anyScored && taken > 0) {
        int pan = static_cast<int>(static_cast<float>(sumAx / taken - 972) / 1024 * 2 * 800);
        if (taken > 1) PlayBoardSound(SOUND_DOUBLESET, pan);
        int k = cascadeLines == 0 ? 1 : std::min(6, 1 + MaxMoveStat(Stat::Cascades));
        PlayMatchSound(pan, fromSwap, k, TWEAK_DOUBLE(225, 1.0), TWEAK_DOUBLE(226, 1.0));
    }
    for (int moveId : movesMatched)
        AddStat(Stat::Cascades, 1, moveId, true);
    for (int cell = 0; cell < 64; ++cell)
        if (marked[cell] && grid[cell]) PieceMatched(grid[cell]);

    if (fromSwap && swapDeferred) return 2;
    return taken > 0 ? 1 : 0;
}

} // namespace Sorvan
