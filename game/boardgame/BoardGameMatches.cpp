#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/player/Profile.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Sorvan {

namespace {

int CellOf(const Piece* p) {
    return p->row * 8 + p->col;
}

} // namespace

void BoardGame::PlayMatchSound(int pan, bool fromSwap, int combo, double flamePitch, double speedPitch) {
    if (fromSwap && speedLevel > 0) {
        if (speedBar > 0.01f) {
            events->PlayBoardSound(BoardSound::FlameSpeed1, pan, 1.0, flamePitch * speedBar);
        } else {
            events->PlayBoardSound(NthSound(BoardSound::SpeedMatch1, std::min(speedLevel, 8)), pan, 1.0,
                                   speedPitch * speedBar);
        }
        return;
    }
    events->PlayBoardSound(NthSound(BoardSound::Combo1, combo), pan);
}

// One match of a FindMatches call: its gems of the line's colour, its group and its move.
struct BoardGame::MatchRecord {
    std::vector<Piece*> gems;
    int matchId = 0;
    int moveId = -1;
    int divurCount = 0;
};

// One call of FindMatches. Its working sets are kept by cell: the gems do not move during the call, and
// walking them in cell order keeps every outcome independent of where the gems happen to live in memory.
struct BoardGame::MatchScan {
    struct Special {
        bool set = false;
        int length = 0;
        Piece* partner = nullptr;
    };

    int tick = 0;
    bool fromSwap = false;
    Piece* swapA = nullptr;
    Piece* swapB = nullptr;
    std::array<bool, 64> marked{}, deferred{}, held{}, crossing{};
    std::array<Special, 64> specials{};
    std::array<int, 64> becameCode{};
    std::vector<Piece*> flames;
    std::vector<MatchRecord> matches;
    std::vector<int> movesMatched;
    int taken = 0, cascadeLines = 0;
    bool swapDeferred = false;
    bool anyScored = false;
    int sumAx = 0;

    // A gem matched earlier in this call keeps the colour it matched with.
    int LineColour(const Piece* g) const { return g->matchTick == tick ? g->matchColour : g->colour; }
};

// One line of three or more being taken.
struct BoardGame::LineTake {
    LineTake(std::vector<Piece*>& line, bool vertical) : line(line), vertical(vertical) {}

    std::vector<Piece*>& line;
    bool vertical;
    int colour = -1;
    bool swapped = false;
    // The line goes through a gem held for a tip: it is held with it.
    bool held = false;
    MatchRecord record;
    std::vector<Piece*> ties, candidates;
    int bestFallTick = 0;
};

int BoardGame::FindMatches(bool fromSwap, Piece* swapA, Piece* swapB) {
    MatchScan scan;
    scan.tick = tickCount;
    scan.fromSwap = fromSwap;
    scan.swapA = swapA;
    scan.swapB = swapB;
    ScanLines(scan);
    MakeMatchSpecials(scan);
    for (MatchRecord& record : scan.matches)
        ScoreMatch(scan, record);
    if (scan.anyScored && scan.taken > 0) {
        int pan = static_cast<int>(static_cast<float>(scan.sumAx / scan.taken - 972) / 1024 * 2 * 800);
        if (scan.taken > 1) events->PlayBoardSound(BoardSound::DoubleSet, pan);
        int k = scan.cascadeLines == 0 ? 1 : std::min(6, 1 + MaxMoveStat(Stat::Cascades));
        PlayMatchSound(pan, fromSwap, k, TWEAK_DOUBLE(225, 1.0), TWEAK_DOUBLE(226, 1.0));
    }
    for (int moveId : scan.movesMatched)
        AddStat(Stat::Cascades, 1, moveId, true);
    for (int cell = 0; cell < 64; ++cell)
        if (scan.marked[cell] && grid[cell]) PieceMatched(grid[cell]);

    if (fromSwap && scan.swapDeferred) return 2;
    return scan.taken > 0 ? 1 : 0;
}

// The columns, then the rows: each run of one colour among gems ready to match is a line.
void BoardGame::ScanLines(MatchScan& scan) {
    for (int pass = 0; pass < 2; ++pass) {
        bool vertical = pass == 0;
        for (int outer = 0; outer < 8; ++outer) {
            std::vector<Piece*> line;
            int current = -1;
            bool fresh = true;
            for (int inner = 0; inner < 8; ++inner) {
                Piece* g = vertical ? grid[inner * 8 + outer] : grid[outer * 8 + inner];
                if (!g || !(IsPieceReadyToMatch(g) || scan.marked[CellOf(g)])) {
                    TakeLine(scan, line, fresh, vertical);
                    line.clear();
                    current = -1;
                    continue;
                }
                bool gFresh = (IsPieceAtRest(g) || scan.marked[CellOf(g)]) && !scan.deferred[CellOf(g)];
                int c = scan.LineColour(g);
                if (c == current && c != -1) {
                    line.push_back(g);
                    if (!gFresh) fresh = false;
                } else {
                    TakeLine(scan, line, fresh, vertical);
                    line.assign(1, g);
                    current = c;
                    fresh = gFresh;
                }
            }
            TakeLine(scan, line, fresh, vertical);
        }
    }
}

void BoardGame::TakeLine(MatchScan& scan, std::vector<Piece*>& line, bool fresh, bool vertical) {
    if (line.size() < 3) return;
    LineTake take(line, vertical);
    take.colour = scan.LineColour(line.front());
    take.record.matchId = nextGroupId++;
    for (Piece* g : line)
        take.record.moveId = std::max(take.record.moveId, g->moveId);
    if (take.record.moveId == -1)
        for (Piece* g : line)
            take.record.moveId = std::max(take.record.moveId, g->lastMoveId);

    bool waits = LineWaits(scan, take);
    if (!fresh || waits) {
        for (Piece* g : line) {
            g->moveId = take.record.moveId;
            scan.deferred[CellOf(g)] = true;
            if (scan.fromSwap && (g == scan.swapA || g == scan.swapB)) scan.swapDeferred = true;
        }
        return;
    }
    ++scan.taken;
    if (!take.swapped) ++scan.cascadeLines;
    for (Piece* g : line) {
        if (!(g->kind & KIND_MULTIPLIER)) continue;
        if (RecordCommand(BoardCommand::MultiplierRaised)) WritePieceCell(g);
        OnMultiplierRaised(g);
        g->kind &= ~KIND_MULTIPLIER;
        events->RemovePieceEffects(g->id);
    }
    MarkLineGems(scan, take);
    if (!take.candidates.empty()) PlaceLineSpecial(scan, take);
    if (take.held) {
        for (Piece* g : line) {
            scan.held[CellOf(g)] = true;
            scan.crossing[CellOf(g)] = false;
        }
    }
    for (Piece* g : line)
        if (g->colour == take.colour) take.record.gems.push_back(g);
    scan.matches.push_back(std::move(take.record));
}

// A line waits while a gem of its colour along it, or two across it one of which is unsettled, may
// still join it. Notes too whether the line was swapped this tick and whether it crosses a held gem.
bool BoardGame::LineWaits(const MatchScan& scan, LineTake& take) {
    static const int dirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    bool waits = false;
    for (Piece* g : take.line) {
        if (g->swapTick == scan.tick) take.swapped = true;
        if (scan.held[CellOf(g)]) take.held = true;
        int across = 0;
        bool acrossUnsettled = false;
        int c = scan.LineColour(g);
        for (int d = 0; d < 4; ++d) {
            bool along = take.vertical ? dirs[d][0] == 0 : dirs[d][1] == 0;
            for (int k = 1; k <= 7; ++k) {
                Piece* n = GetPieceAt(g->row + dirs[d][1] * k, g->col + dirs[d][0] * k);
                if (!n || scan.LineColour(n) != c) break;
                bool unsettled = IsPieceReadyToMatch(n) && !IsPieceAtRest(n);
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
    return waits;
}

// Each gem of a taken line: coins are collected, a Divur Adaz will go off, a Varo Rade fires, a gem
// already taken by a crossing line becomes a Varo Rade, and the rest start to shrink away. A line
// through a gem held for a tip makes no Varo Rade or special gem while the hold lasts.
void BoardGame::MarkLineGems(MatchScan& scan, LineTake& take) {
    const int tick = scan.tick;
    const char* const* removal = take.swapped ? TWEAK_CURVE(218, "b+1,1.2,0.333333,1,#+Ky         ~~###")
                                 : UsesSlowCreation()
                                     ? TWEAK_CURVE(219, "b+1,1.22,0.033333,1,#+Kx      uw*7u   ,~###")
                                     : TWEAK_CURVE(220, "b+1,1.22,0.066667,1,#+Kx      uw*7t   ,~###");
    float pace = static_cast<float>(swapSpeed.GetValue());
    for (Piece* g : take.line) {
        g->matchId = take.record.matchId;
        g->moveId = take.record.moveId;
        if (g->kind & KIND_COIN) {
            CollectCoin(g);
            g->kind &= ~KIND_COIN;
        }
        if (g->kind & KIND_DIVUR_ADAZ) {
            scan.flames.push_back(g);
            ++take.record.divurCount;
        }
        if ((g->kind & KIND_VARO_RADE) && g->matchTick != tick) {
            if (FindZapIndex(g) == -1) {
                AddStat(Stat::VaroRadeDetonated, 1, g->moveId, true);
                Zap* zap = events->NewZap(*this, g, 2);
                zaps.push_back(zap);
                RecordZap(zap);
            }
            continue;
        }
        if (g->matchTick == tick) {
            if (g->colour >= 0 && g->colour <= 6 && (g->kind == 0 || (g->kind & KIND_DIVUR_ADAZ))) {
                if (CanShowTip(2)) {
                    QueueTip(g, 2);
                    take.held = true;
                } else if (!take.held) {
                    g->scaleCurve.SetFixed(1.0);
                    g->matchTick = tick;
                    scan.marked[CellOf(g)] = false;
                    g->moveId = take.record.moveId;
                    scan.crossing[CellOf(g)] = true;
                }
            }
            continue;
        }
        g->scaleCurve.SetDefinitionRef(nullptr, removal);
        if (!tickInputs.threeD) g->spin = 0;
        g->scaleCurve.mStep *= pace;
        g->matchTick = tick;
        g->matchColour = g->colour;
        scan.marked[CellOf(g)] = true;
        if (g->kind == 0) {
            if (take.ties.empty() || g->fallTick > take.bestFallTick) {
                take.ties.clear();
                take.bestFallTick = g->fallTick;
            }
            if (g->fallTick == take.bestFallTick) take.ties.push_back(g);
            take.candidates.push_back(g);
        }
    }
}

// A line of four makes a Divur Adaz, of five or more a Vevoziziza: in the middle one of the gems that
// fell last, or where a plain gem of the line has its colour on both sides across it; its partner is
// the nearest gem toward the line's farther end.
void BoardGame::PlaceLineSpecial(MatchScan& scan, LineTake& take) {
    Piece* s = take.ties[take.ties.size() / 2];
    for (Piece* d : take.candidates) {
        Piece* n1 = take.vertical ? GetPieceAt(d->row, d->col - 1) : GetPieceAt(d->row - 1, d->col);
        Piece* n2 = take.vertical ? GetPieceAt(d->row, d->col + 1) : GetPieceAt(d->row + 1, d->col);
        if (n1 && n2 && n1->colour == d->colour && n2->colour == d->colour) s = d;
    }
    Piece* firstGem = take.line.front();
    Piece* lastGem = take.line.back();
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
    int length = static_cast<int>(take.line.size());
    if (scan.held[CellOf(s)] || length < 4) return;
    int tip = length >= 5 ? 3 : 1;
    if (CanShowTip(tip)) {
        QueueTip(s, tip);
        take.held = true;
    } else if (!take.held) {
        s->moveId = take.record.moveId;
        if (partner) partner->moveId = take.record.moveId;
        scan.specials[CellOf(s)] = {true, length, partner};
    }
}

// After every line is taken: the Divur Adaz caught go off, crossings become Varo Rades, and the
// special gems the lines earned are made.
void BoardGame::MakeMatchSpecials(MatchScan& scan) {
    const int tick = scan.tick;
    for (Piece* g : scan.flames) {
        g->destroyCountdown = 1;
        g->scaleCurve.SetFixed(1.0);
    }
    for (int cell = 0; cell < 64; ++cell) {
        Piece* g = grid[cell];
        if (!scan.crossing[cell] || !g) continue;
        if (g->kind & KIND_DIVUR_ADAZ) {
            g->destroyCountdown = 1;
            g->kind = 0;
        }
        AddStat(Stat::GemsCleared, 1, g->moveId, true);
        AddStat(Stat::VaroRadeMade, 1, g->moveId, true);
        MakeVaroRade(g);
        scan.becameCode[cell] = 2;
    }
    for (int cell = 0; cell < 64; ++cell) {
        MatchScan::Special& sp = scan.specials[cell];
        Piece* s = grid[cell];
        if (!sp.set || !s) continue;
        Piece* p = (s->kind & KIND_VARO_RADE) ? sp.partner : s;
        if (!p || p->kind != 0 || scan.held[CellOf(p)]) continue;
        scan.marked[CellOf(p)] = false;
        if (sp.length >= 5) {
            AddStat(Stat::GemsCleared, 1, p->moveId, true);
            AddStat(Stat::VevozizizaMade, 1, p->moveId, true);
            MakeVevoziziza(p);
            p->scaleCurve.SetFixed(1.0);
            scan.becameCode[CellOf(p)] = 3;
        } else {
            MakeDivurAdaz(p);
            AddStat(Stat::GemsCleared, 1, p->moveId, true);
            AddStat(Stat::DivurAdazMade, 1, p->moveId, true);
            scan.becameCode[CellOf(p)] = 1;
        }
        p->matchTick = tick;
        if (p->colour != -1) p->matchColour = p->colour;
        p->scaleCurve.SetFixed(1.0);
    }
}

// One match of the call: written into the stream, then held for a tip, or scored: a firing Varo Rade
// keeps its line in place, a special gem caught in it draws the line's plain gems to it.
void BoardGame::ScoreMatch(MatchScan& scan, MatchRecord& record) {
    const int tick = scan.tick;
    // Held-ness is read from the final held set: a line taken before a later line of this call
    // was held for a tip holds too, or the tip's gem would leave with it.
    bool swapped = false, varoFires = false, heldMatch = false;
    int sumX = 0, sumY = 0;
    Piece* caught = nullptr;
    for (Piece* g : record.gems) {
        if (scan.held[CellOf(g)]) heldMatch = true;
        if (g->swapTick == tick) swapped = true;
        sumX += static_cast<int>(g->x);
        sumY += static_cast<int>(g->y);
        if ((g->kind & 0x7) && !g->fired && scan.marked[CellOf(g)]) caught = g;
        if ((g->kind & KIND_VARO_RADE) && g->matchTick != tick) varoFires = true;
    }
    if (RecordCommand(BoardCommand::MatchSet)) {
        uint8_t flags =
            (scan.fromSwap ? 1 : 0) | (swapped ? 2 : 0) | (heldMatch ? 4 : 0) | (varoFires ? 8 : 0);
        commandStream.WriteByte(flags);
        if (!swapped) commandStream.WriteByte(static_cast<uint8_t>(MaxMoveStat(Stat::Cascades)));
        commandStream.WriteByte(static_cast<uint8_t>(record.gems.size()));
        // Each gem's special byte is the special gem it became in this call (1 Divur Adaz, 2 Varo Rade,
        // 3 Vevoziziza), or 1 for a Divur Adaz caught in the match, 0 otherwise: what playback makes of the
        // gem. Taken only from the special gems still marked here, it would be 0 for every gem made special
        // in this call (those leave the marked set), and a played-back game would never show them.
        for (Piece* g : record.gems) {
            WritePieceCell(g);
            int code = scan.becameCode[CellOf(g)];
            if (code == 0 && (g->kind & KIND_DIVUR_ADAZ) && !g->fired && scan.marked[CellOf(g)]) code = 1;
            commandStream.WriteByte(static_cast<uint8_t>(code));
        }
    }
    if (scan.fromSwap && zurazod > 0) {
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
            scan.marked[CellOf(g)] = false;
        }
        return;
    }
    scan.anyScored = true;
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
            g->moveCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(223, "b+0,1,0.033333,1,#.ht         ~~W[d"));
            g->alphaCurve.SetDefinitionRef(nullptr,
                                           TWEAK_CURVE(224, "b+0,1,0.033333,1,~r)6         H;?D,X#>3Z"));
            float pace = static_cast<float>(swapSpeed.GetValue());
            g->scaleCurve.mStep *= pace;
            g->moveCurve.mStep *= pace;
            g->alphaCurve.mStep *= pace;
            g->destCol = caught->col;
            g->destRow = caught->row;
            if (caught->kind & KIND_DIVUR_ADAZ) events->StartSmear(g, caught);
        }
    }
    int n = static_cast<int>(record.gems.size());
    if (n == 0) return;
    int ax = sumX / n, ay = sumY / n;
    AddStat(Stat::Matches, 1, record.moveId, true);
    int m = std::max(1, GetMoveStat(record.moveId, Stat::Matches));
    int points = 50 * (m + n - 3) + (n >= 5 ? 350 * (n - 4) : 0);
    AwardPoints(ax + 64, ay + 56, points, kGemTints[record.gems.front()->colour + 1], record.matchId, true,
                true, record.moveId);
    MaxStat(Stat::LargestMatch, n, record.moveId);
    if (std::find(scan.movesMatched.begin(), scan.movesMatched.end(), record.moveId) ==
        scan.movesMatched.end())
        scan.movesMatched.push_back(record.moveId);
    scan.sumAx += ax;
}

} // namespace Sorvan
