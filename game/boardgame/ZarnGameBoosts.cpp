#include "game/boardgame/ZarnGame.h"

#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Sorvan {

namespace {

constexpr uint32_t kDetonatorTargets = KIND_DIVUR_ADAZ | KIND_VEVOZIZIZA | KIND_VARO_RADE | KIND_MULTIPLIER;

void MakeBoostGem(BoardGame& board, Piece* gem, uint32_t kind) {
    gem->kind |= kind;
    gem->colour = -1;
    gem->canSwap = false;
    board.StartPieceEffects(gem);
}

} // namespace

// --- Boost gems and coin gems ---

bool ZarnGame::PrepareNewPieces(std::vector<Piece*>& newPieces) {
    if (boostGemsPending) {
        int multiplierColour = -2;
        if (OwnsBoost(Boost::Detonator))
            if (Piece* gem = GetPieceAt(7, 0)) {
                MakeBoostGem(*this, gem, KIND_DETONATOR);
                UseBoost(Boost::Detonator);
            }
        if (OwnsBoost(Boost::Scrambler))
            if (Piece* gem = GetPieceAt(7, 7)) {
                MakeBoostGem(*this, gem, KIND_SCRAMBLER);
                UseBoost(Boost::Scrambler);
            }
        if (OwnsBoost(Boost::FreeMultiplier)) {
            Piece* chosen = nullptr;
            for (int tries = 0, n = TWEAK_INT(17, 100); tries < n; ++tries) {
                uint32_t r1 = random.Next(), r2 = random.Next();
                chosen = GetPieceAt(static_cast<int>(r1 & 3), static_cast<int>(r2 & 7));
                if (chosen && !FindMove(nullptr, false, chosen)) {
                    multiplierColour = chosen->colour;
                    break;
                }
            }
            if (chosen) {
                chosen->kind = KIND_MULTIPLIER;
                StartPieceEffects(chosen);
                UseBoost(Boost::FreeMultiplier);
            }
        }
        if (OwnsBoost(Boost::MysteryGem)) {
            Piece* chosen = nullptr;
            // Gems that carry a flag are passed over without counting; the bound only stops a board
            // that has nothing else.
            for (int counted = 0, draws = 0, n = TWEAK_INT(18, 100); counted < n && draws < 100000; ++draws) {
                uint32_t r1 = random.Next(), r2 = random.Next();
                Piece* gem = GetPieceAt(static_cast<int>(r1 & 7), static_cast<int>(r2 & 7));
                if (!gem || gem->kind != 0) continue;
                chosen = gem;
                bool clash = false;
                for (auto [dr, dc] : {std::pair{0, -1}, {0, 1}, {-1, 0}, {1, 0}})
                    if (Piece* n2 = GetPieceAt(gem->row + dr, gem->col + dc))
                        clash = clash || n2->colour == multiplierColour;
                if (!clash) break;
                ++counted;
            }
            if (chosen) {
                chosen->kind |= KIND_MYSTERY;
                UseBoost(Boost::MysteryGem);
            }
        }
        boostGemsPending = false;
    }
    if (ziroRareru) return true;
    int coinColour = events->SignedIn() ? 3 : 1;
    for (Piece* gem : newPieces) {
        if (gem->colour != coinColour || activeTicks - lastCoinTick < TWEAK_INT(19, 1000)) continue;
        uint32_t r = random.Next();
        if (r % static_cast<uint32_t>(TWEAK_INT(20, 2)) != 0 || gem->kind != 0) continue;
        lastCoinTick = activeTicks;
        if (CanShowTip(8)) QueueTip(gem, 8);
        events->PlayBoardSound(BoardSound::CoinCreated, TWEAK_INT(21, 0), TWEAK_DOUBLE(22, 0.1));
        gem->kind = KIND_COIN;
        gem->coinValue = 3;
        events->CoinGemEffect(gem);
    }
    return true;
}

// --- Multiplier gems ---

bool ZarnGame::WantsMultiplierGem(std::vector<Piece*>& newPieces) {
    (void)newPieces;
    multiplierGemWanted = false;
    if (!multiplierGemAllowed || multiplierGemThreshold == 0 || ziroRareru) return false;
    int gems = MaxMoveStat(Stat::GemsCleared);
    int total = multiplier;
    for (Piece* gem : grid)
        if (gem && (gem->kind & KIND_MULTIPLIER)) ++total;
    if (total == 1)
        multiplierGemWanted =
            gems >= 12 && (lastMultiplierGemTick == 0 || activeTicks - lastMultiplierGemTick >= 1000);
    else
        multiplierGemWanted = gems >= multiplierGemThreshold;
    if (total > 7) multiplierGemWanted = false;
    return multiplierGemWanted;
}

void ZarnGame::MakeMultiplierGem(std::vector<Piece*>& newPieces) {
    if (newPieces.empty()) return;
    Piece* gem = newPieces[random.Next() % newPieces.size()];
    for (int tries = 0; tries < 7; ++tries) {
        gem->colour = static_cast<int>(random.Next() % 7);
        int same = 0;
        for (Piece* other : grid)
            if (other && other->y > 0 && other->colour == gem->colour) ++same;
        if (same > 3) break;
    }
    gem->kind |= KIND_MULTIPLIER;
    if (CanShowTip(4)) QueueTip(gem, 4);
    lastMultiplierGemTick = activeTicks;
    multiplierGemAllowed = false;
    multiplierGemThreshold = 0;
}

void ZarnGame::UpdateMultiplierThreshold(bool ticksAdvanced) {
    if (multiplierGemThreshold == 0) multiplierGemThreshold = TWEAK_INT(97, 20);
    if (!ticksAdvanced || activeTicks % TWEAK_INT(98, 400) != 0) return;
    if ((boostsUsed & (1u << Boost::FreeMultiplier)) && multiplier == 1) return;
    uint32_t r1 = random.Next();
    if (static_cast<uint32_t>(multiplierGemThreshold) - r1 % 5 < 5u) {
        multiplierGemThreshold = 5;
    } else {
        uint32_t r2 = random.Next();
        multiplierGemThreshold -= static_cast<int32_t>(r2 % 5);
    }
}

// --- The boost gems in play ---

bool ZarnGame::RequestSwap(Piece* piece, int row, int col, bool forced, bool byPlayer) {
    if (piece && (piece->kind & KIND_DETONATOR)) {
        int moveId = nextGroupId;
        ResolveMysteryGems();
        stateAtMove.Clear();
        WriteSaveState(stateAtMove);
        RecordMoveStart(piece, row, col);
        int n = 0;
        for (Piece* gem : grid) {
            if (!gem) continue;
            if (gem->kind & KIND_COIN) {
                n = std::max(n, 1);
                CollectCoin(gem);
                gem->kind &= ~KIND_COIN;
                continue;
            }
            if (!(gem->kind & kDetonatorTargets)) continue;
            gem->moveId = moveId;
            gem->destroyCountdown = TWEAK_INT(24, 25) * n + TWEAK_INT(23, 1);
            gem->freshTicks = 0;
            ++n;
        }
        if (n == 0) {
            events->PlayBoardSound(BoardSound::DetonateFail);
            return true;
        }
        lastMatchTick = idleTicks;
        if (RecordCommand(BoardCommand::Detonator)) WritePieceCell(piece);
        events->PlayBoardSound(BoardSound::DetonateSucceed);
        RemovePiece(piece);
        return true;
    }
    if (piece && (piece->kind & KIND_SCRAMBLER)) {
        std::vector<Piece*> movable;
        std::set<const Piece*> isMovable;
        for (Piece* gem : grid)
            if (gem && IsPieceAtRest(gem) && !(gem->kind & KIND_BOOST_GEMS)) {
                movable.push_back(gem);
                isMovable.insert(gem);
            }
        if (idleTicks == 0 || movable.size() < 10 || scrambleTicks >= TWEAK_INT(25, 150)) {
            events->PlayBoardSound(BoardSound::BadMove);
            return true;
        }
        int moveId = nextGroupId;
        stateAtMove.Clear();
        WriteSaveState(stateAtMove);
        RecordMoveStart(piece, row, col);
        for (Piece* gem : movable) {
            gem->destCol = gem->col;
            gem->destRow = gem->row;
            gem->moveCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(26, "b+0,1,0.02,1,~###         ~####"));
        }
        lastMatchTick = idleTicks;
        scrambleTicks = 200;
        bool recording = RecordCommand(BoardCommand::Scramble);
        if (recording) WritePieceCell(piece);
        events->PlayBoardSound(BoardSound::Scramble);
        auto exchange = [this](Piece* a, Piece* b) {
            std::swap(a->col, b->col);
            std::swap(a->row, b->row);
            std::swap(a->x, b->x);
            std::swap(a->y, b->y);
            grid[a->row * 8 + a->col] = a;
            grid[b->row * 8 + b->col] = b;
        };
        std::vector<std::pair<Piece*, Piece*>> pairs;
        std::vector<std::pair<int, int>> cells;
        for (int attempt = 0;; ++attempt) {
            pairs.clear();
            cells.clear();
            for (Piece* c : movable) {
                for (int draw = 0; draw < 1000; ++draw) {
                    Piece* d = GetPieceAt(c->row, static_cast<int>(random.Next() & 7));
                    if (!d || d == c || !isMovable.count(d)) continue;
                    pairs.emplace_back(c, d);
                    cells.emplace_back(EncodeCell(c->row, c->col), EncodeCell(d->row, d->col));
                    break;
                }
            }
            for (auto& [c, d] : pairs) {
                exchange(c, d);
                c->moveId = moveId;
            }
            if (HasMatch() || attempt == 250) break;
            for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
                exchange(it->first, it->second);
        }
        if (recording) {
            commandStream.WriteByte(static_cast<uint8_t>(cells.size()));
            for (auto [a, b] : cells) {
                commandStream.WriteByte(static_cast<uint8_t>(a));
                commandStream.WriteByte(static_cast<uint8_t>(b));
            }
        }
        if (--scrambleCount <= 0) RemovePiece(piece);
        return true;
    }
    bool accepted = BoardGame::RequestSwap(piece, row, col, forced, byPlayer);
    if (accepted) reserved = 0;
    return accepted;
}

} // namespace Sorvan
