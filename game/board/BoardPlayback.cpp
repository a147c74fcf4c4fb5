#include "framework/anim/PIEffect.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/board/LightningZap.h"
#include "game/boardgame/SaveStateIO.h"
#include "game/common/Tweak.h"
#include "game/resources/ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

constexpr int32_t kMaxStreamPoints = 10000000;

// A stream names a cell by one byte: 0-63, or 255 for none. Anything else is not ours.
bool IsCellByte(int cell) {
    return cell < 64 || cell == kNoCell;
}

float CellX(int col) {
    return static_cast<float>(kBoardLeft + kCellSize * col);
}

float CellY(int row) {
    return static_cast<float>(kBoardTop + kCellSize * row);
}

void PlaceOnCell(Piece* gem) {
    gem->x = CellX(gem->col);
    gem->y = CellY(gem->row);
}

// What the commands of one playback tick leave for the sounds after them.
struct PlaybackTally {
    int matchSets = 0;
    int setAverageSum = 0;
    bool lastSetFromSwap = false;
    int depth = 0;
};

} // namespace

namespace {

// Reads and applies one command; false when the command cannot be trusted.
class CommandPlayer {
public:
    CommandPlayer(Board& board, PlaybackTally& tally)
        : b(board), s(board.game->commandStream), tally(tally) {}

    bool Play(int code) {
        switch (static_cast<BoardCommand>(code)) {
        case BoardCommand::NewGem:
            return NewGem();
        case BoardCommand::Swap:
            return Swap();
        case BoardCommand::MatchSet:
            return MatchSet();
        case BoardCommand::Points:
            return PointsText();
        case BoardCommand::RemoveGem:
            return OnGem([&](Piece* g) { b.game->RemovePiece(g); });
        case BoardCommand::ColumnShift:
            return ColumnShift();
        case BoardCommand::StateBits:
            if (!Need(1)) return false;
            b.game->stateBits = s.ReadByte();
            return true;
        case BoardCommand::TicksLeft:
            if (!Need(2)) return false;
            b.game->ticksLeftShown = s.ReadShort();
            return true;
        case BoardCommand::SpeedState:
            return SpeedState();
        case BoardCommand::ZurazodAduvo:
            b.game->zurazodGlow.SetDefinitionRef(nullptr,
                                                 TWEAK_CURVE(349, "b+0,1,0.05,1,####         ~~###"));
            b.game->StartZurazodAduvo();
            return true;
        case BoardCommand::FlameDetonation: {
            if (!Need(4)) return false;
            int x = StreamX(s.ReadShort()), y = StreamY(s.ReadShort());
            b.game->explosionSum += x;
            ++b.game->explosionCount;
            b.game->FlameDetonation(x, y);
            return true;
        }
        case BoardCommand::DestroyGem:
            b.game->plainRemoval = true;
            return OnGem([&](Piece* g) { b.game->DestroyGem(g, g->x + 64, g->y + 64); });
        case BoardCommand::FallSpeedCap:
            return FallSpeedCap();
        case BoardCommand::MultiplierRaised:
            return OnGem([&](Piece* g) {
                b.game->OnMultiplierRaised(g);
                g->kind &= ~KIND_MULTIPLIER;
                if (b.effectsAbove) b.effectsAbove->RemovePieceEffects(g->id);
            });
        case BoardCommand::Zap:
            return OnGem([&](Piece* g) { b.game->zaps.push_back(new LightningZap(&b, g, 2)); });
        case BoardCommand::Lightning:
            return VevozizizaZap();
        case BoardCommand::Hint:
            return OnGem([&](Piece* g) {
                g->hintPulseCurve.SetDefinitionRef(
                    nullptr, TWEAK_CURVE(350, "b+1,1.5,0.033333,1,#+Kx  >~###       c####"));
                g->hintArrowCurve.SetDefinitionRef(
                    nullptr, TWEAK_CURVE(351, "b+0,1,0.006667,1,#### ;~###       O~### 9####"));
                g->hintDistanceCurve.SetDefinitionRef(
                    nullptr, TWEAK_CURVE(352, "b+80,64,0.006667,1,####  &}### |####  #~### z####  &~###"));
            });
        case BoardCommand::GemsPopup:
            if (!Need(1)) return false;
            b.ShowGemsPopup(s.ReadByte());
            return true;
        case BoardCommand::CascadePopup:
            if (!Need(1)) return false;
            b.ShowCascadePopup(s.ReadByte());
            return true;
        case BoardCommand::RevealMystery:
            return RevealMystery();
        case BoardCommand::Detonator:
            return OnGem([&](Piece*) {
                for (int cell = 0; cell < 64; ++cell) {
                    Piece* g = b.game->grid[cell];
                    if (!g || !(g->kind & KIND_COIN)) continue;
                    b.game->CollectCoin(g);
                    g->kind &= ~KIND_COIN;
                }
            });
        case BoardCommand::Scramble:
            return Scramble();
        default:
            return true; // codes the stream does not use carry no operands
        }
    }

private:
    static int StreamX(int16_t v) { return kBoardLeft + v / 2; }
    static int StreamY(int16_t v) { return kBoardTop + v / 2; }

    bool Need(int bytes) { return BytesLeft(s) >= bytes; }

    // Reads a cell byte; false for a byte that names no cell.
    bool Cell(int& cell) {
        if (!Need(1)) return false;
        cell = s.ReadByte();
        return IsCellByte(cell);
    }
    Piece* At(int cell) const { return cell < 64 ? b.game->grid[cell] : nullptr; }

    template <class F> bool OnGem(F apply) {
        int cell = 0;
        if (!Cell(cell)) return false;
        if (Piece* g = At(cell)) apply(g);
        return true;
    }

    float Pace() { return b.game->GetSwapSpeedFactor(); }

    bool NewGem() {
        if (!Need(5)) return false;
        int cell = s.ReadByte();
        int code = s.ReadByte();
        int colour = static_cast<int8_t>(s.ReadByte());
        int16_t y = s.ReadShort();
        if (!IsCellByte(cell) || colour < -1 || colour > 6) return false;
        // A gem already in the cell gives way without a trace (the level transition's recolouring
        // records its gems so), taking its effects with it.
        if (Piece* old = At(cell)) {
            if (b.effectsAbove) b.effectsAbove->RemovePieceEffects(old->id);
            if (b.effectsBelow) b.effectsBelow->RemovePieceEffects(old->id);
            b.game->DropPiece(old);
        }
        auto* gem = new Piece(*b.game);
        gem->kind = b.game->streamVersion >= 4 ? KindFromPairCode(code) : KindFromCode(code);
        CellPos at = DecodeCell(cell);
        gem->col = at.col;
        gem->row = at.row;
        gem->colour = colour;
        gem->x = CellX(gem->col);
        gem->y = static_cast<float>(kBoardTop) + static_cast<float>(y) / 2;
        if (cell >= 64) {
            b.game->DeletePiece(gem);
            return true;
        }
        if (gem->kind & KIND_COIN) {
            b.PlayBoardSound(SOUND_COIN_CREATED, TWEAK_INT(331, 0), TWEAK_DOUBLE(332, 0.1), 0);
            gem->coinValue = 3;
            if (PIEFFECT_COINSPARKLE && b.effectsAbove) {
                auto* sparkle = new ParticleEffect(PIEFFECT_COINSPARKLE);
                sparkle->pieceId = gem->id;
                sparkle->follow = true;
                b.effectsAbove->AddEffect(sparkle);
            }
        }
        b.game->StartPieceEffects(gem);
        b.game->grid[cell] = gem;
        return true;
    }

    bool Swap() {
        if (!Need(3)) return false;
        int kind = s.ReadByte();
        int cellA = 0, cellB = 0;
        if (!Cell(cellA) || !Cell(cellB)) return false;
        Piece* a = At(cellA);
        Piece* bGem = At(cellB);
        if ((kind == 1 || kind == 2) && a && cellB < 64) {
            if (bGem) {
                std::swap(a->col, bGem->col);
                std::swap(a->row, bGem->row);
                b.game->grid[a->row * 8 + a->col] = a;
                b.game->grid[bGem->row * 8 + bGem->col] = bGem;
            } else if (cellA < 64) {
                b.game->grid[cellA] = nullptr;
                CellPos to = DecodeCell(cellB);
                a->col = to.col;
                a->row = to.row;
                b.game->grid[cellB] = a;
            }
        }
        for (size_t i = 0; i < b.game->swapAnims.size();) {
            SwapAnim& swap = b.game->swapAnims[i];
            if (swap.pieceA != a && !(bGem && swap.pieceB == bGem)) {
                ++i;
                continue;
            }
            for (Piece* p : {swap.pieceA, swap.pieceB})
                if (p) PlaceOnCell(p);
            b.game->swapAnims.erase(b.game->swapAnims.begin() + static_cast<long>(i));
        }
        if ((kind == 0 || kind == 1) && a && cellB < 64) {
            b.PlayBoardSound(kind == 0 ? SOUND_START_ROTATE : SOUND_BADMOVE);
            SwapAnim swap;
            swap.pieceA = a;
            swap.pieceB = bGem;
            CellPos to = DecodeCell(cellB);
            swap.dCol = to.col - a->col;
            swap.dRow = to.row - a->row;
            swap.forward = kind == 0;
            float pace = Pace();
            if (kind == 0) {
                a->selectCurve.SetDefinitionRef(nullptr,
                                                TWEAK_CURVE(333, "b+0,1,0.066667,1,~###         ~#@yd"));
                swap.progress.SetDefinitionRef(nullptr,
                                               TWEAK_CURVE(334, "b+-1,1,0.033333,1,~x:)    }Ppt+     $#LPQ"));
                if (b.game->tickInputs.threeD)
                    swap.wobble.SetDefinitionRef(
                        nullptr, TWEAK_CURVE(335, "b+-0.075,0.075,0.033333,1,P&X%     '~###    zPL=I"));
            } else {
                swap.progress.SetDefinitionRef(
                    nullptr, TWEAK_CURVE(336, "b+-1,1,0.022222,1,#$)g B####    cObb3   z~LPQ"));
                if (b.game->tickInputs.threeD)
                    swap.wobble.SetDefinitionRef(
                        nullptr, TWEAK_CURVE(337, "b+-0.075,0.075,0.022222,1,P#FJ FP###    C~###    :PL=H"));
            }
            swap.progress.mStep *= pace;
            swap.wobble.mStep *= pace;
            b.game->swapAnims.push_back(swap);
        }
        return true;
    }

    bool MatchSet() {
        if (!Need(1)) return false;
        int flags = s.ReadByte();
        if (!(flags & 2) && b.game->streamVersion >= 3) {
            if (!Need(1)) return false;
            tally.depth = s.ReadByte();
        }
        if (!Need(1)) return false;
        int n = s.ReadByte();
        if (!Need(2 * n)) return false;
        std::vector<Piece*> gems;
        Piece* special = nullptr;
        int sum = 0;
        for (int i = 0; i < n; ++i) {
            int cell = s.ReadByte();
            int code = s.ReadByte();
            if (!IsCellByte(cell)) return false;
            Piece* g = At(cell);
            if (!g) continue;
            PlaceOnCell(g);
            sum += static_cast<int>(g->x);
            if (g->kind & KIND_COIN) {
                b.game->CollectCoin(g);
                g->kind &= ~KIND_COIN;
            }
            if (code == 1) {
                b.game->MakeDivurAdaz(g);
            } else if (code == 2 && !(g->kind & KIND_VARO_RADE)) {
                // A Divur Adaz that becomes a Varo Rade is one, never both.
                g->kind &= ~KIND_DIVUR_ADAZ;
                b.game->MakeVaroRade(g);
            } else if (code == 3) {
                b.game->MakeVevoziziza(g);
            }
            if (code >= 1 && code <= 3) special = g;
            gems.push_back(g);
        }
        if (gems.empty()) return true;
        ++tally.matchSets;
        tally.setAverageSum += sum / static_cast<int>(gems.size());
        tally.lastSetFromSwap = (flags & 1) != 0;
        if (flags & 4) return true;
        float pace = Pace();
        if (special) {
            for (Piece* g : gems) {
                if (g == special || g->kind != 0) continue;
                g->scaleCurve.SetDefinitionRef(nullptr,
                                               TWEAK_CURVE(338, "b+0,1,0.033333,1,~zL>         %]Bt(|#:M@"));
                g->moveCurve.SetDefinitionRef(nullptr,
                                              TWEAK_CURVE(339, "b+0,1,0.033333,1,#.ht         ~~W[d"));
                g->alphaCurve.SetDefinitionRef(nullptr,
                                               TWEAK_CURVE(340, "b+0,1,0.033333,1,~r)6         H;?D,X#>3Z"));
                g->scaleCurve.mStep *= pace;
                g->moveCurve.mStep *= pace;
                g->alphaCurve.mStep *= pace;
                g->destCol = special->col;
                g->destRow = special->row;
                if (special->kind & KIND_DIVUR_ADAZ) b.StartSmear(g, special);
            }
            return true;
        }
        if (flags & 8) return true;
        const char* const* removal = (flags & 2) ? TWEAK_CURVE(341, "b+1,1.2,0.333333,1,#+Ky         ~~###")
                                     : b.game->UsesSlowCreation()
                                         ? TWEAK_CURVE(342, "b+1,1.22,0.033333,1,#+Kx      uw*7u   ,~###")
                                         : TWEAK_CURVE(343, "b+1,1.22,0.033333,1,#+Kx      uw*7u   ,~###");
        for (Piece* g : gems) {
            g->scaleCurve.SetDefinitionRef(nullptr, removal);
            if (!b.game->tickInputs.threeD) g->spin = 0;
            g->scaleCurve.mStep *= pace;
        }
        return true;
    }

    bool PointsText() {
        if (!Need(15)) return false;
        int x = StreamX(s.ReadShort()), y = StreamY(s.ReadShort());
        int32_t points = s.ReadLong();
        uint32_t colour = static_cast<uint32_t>(s.ReadLong());
        int group = s.ReadShort();
        bool flag = s.ReadByte() != 0;
        points = std::min(points, kMaxStreamPoints);
        b.ShowPoints(x, y, points, Color::ColorARGBExact(colour), group, true, flag, -1);
        return true;
    }

    bool ColumnShift() {
        if (!Need(3)) return false;
        int c = s.ReadByte(), r = s.ReadByte(), n = s.ReadByte();
        if (c > 7 || r > 7 || n > r) return false;
        if (n > 0)
            if (Piece* old = b.game->grid[r * 8 + c]) b.game->DropPiece(old);
        for (int k = 0; k < n; ++k) {
            Piece* g = b.game->grid[(r - k - 1) * 8 + c];
            b.game->grid[(r - k) * 8 + c] = g;
            if (g) ++g->row;
        }
        b.game->grid[(r - n) * 8 + c] = nullptr;
        return true;
    }

    bool SpeedState() {
        if (!Need(2)) return false;
        int chain = s.ReadByte();
        b.game->speedBar = static_cast<float>(s.ReadByte()) / 255;
        if (chain == b.game->speedLevel) return true;
        if (chain > 0) {
            if (b.game->speedLevel == 0)
                b.game->zurazodGlow.SetDefinitionRef(nullptr,
                                                     TWEAK_CURVE(344, "b+0,1,0.05,1,####         ~~###"));
            b.game->speedLevelMax = std::max(b.game->speedLevelMax, chain);
            b.game->chainTextCurve.SetDefinitionRef(
                nullptr, TWEAK_CURVE(345, "b+0,1,0.033333,1,#### ;I-7l        f####"));
            b.game->chainScaleCurve.SetDefinitionRef(
                nullptr, TWEAK_CURVE(346, "b+1,2,0.033333,1,####  >4###       c####"));
        } else {
            b.game->speedLevelLast = b.game->speedLevel;
            b.game->zurazodGlow.SetDefinitionRef(
                nullptr, TWEAK_CURVE(347, "b+0,1,0.003333,1,~###       +~###  @####X####"));
            b.game->chainScaleCurve.SetDefinitionRef(
                nullptr, TWEAK_CURVE(348, "b+0,2,0.003333,1,P###  RF###  t`###    X####"));
        }
        b.game->speedLevel = chain;
        return true;
    }

    bool FallSpeedCap() {
        int cell = 0;
        if (!Cell(cell) || !Need(2)) return false;
        float cap = static_cast<float>(s.ReadShort()) / 200;
        Piece* g = At(cell);
        if (!g) return true;
        for (int r = 0; r <= g->row; ++r)
            if (Piece* p = b.game->grid[r * 8 + g->col]) p->fallSpeed = std::min(p->fallSpeed, cap);
        return true;
    }

    bool VevozizizaZap() {
        int cell = 0;
        if (!Cell(cell) || !Need(1)) return false;
        int colour = s.ReadByte();
        if (colour > 6 && colour != 255) return false;
        if (Piece* g = At(cell)) {
            auto* zap = new LightningZap(&b, g, 7);
            zap->targetColor = colour == 255 ? -1 : colour;
            b.game->zaps.push_back(zap);
        }
        return true;
    }

    bool RevealMystery() {
        int cell = 0;
        if (!Cell(cell) || !Need(1)) return false;
        int k = s.ReadByte();
        if (Piece* g = At(cell)) {
            g->kind &= ~KIND_MYSTERY;
            if (k == 1) b.game->MakeDivurAdaz(g);
            if (k == 2) b.game->MakeVaroRade(g);
            if (k == 3) b.game->MakeVevoziziza(g);
        }
        return true;
    }

    bool Scramble() {
        int unused = 0;
        if (!Cell(unused) || !Need(1)) return false;
        int n = s.ReadByte();
        if (!Need(2 * n)) return false;
        std::vector<std::pair<Piece*, Piece*>> pairs;
        for (int i = 0; i < n; ++i) {
            int cellA = s.ReadByte(), cellB = s.ReadByte();
            if (!IsCellByte(cellA) || !IsCellByte(cellB)) return false;
            Piece* a = At(cellA);
            Piece* bGem = At(cellB);
            if (a && bGem && a != bGem) pairs.push_back({a, bGem});
        }
        b.PlayBoardSound(SOUND_SCRAMBLE);
        // Every gem gets its target before any pair moves, so a gem in two pairs slides to its first.
        for (auto& [a, bGem] : pairs) {
            for (Piece* g : {a, bGem}) {
                g->destCol = g->col;
                g->destRow = g->row;
                g->moveCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(353, "b;0,1,0.02,1,~###         ~####"));
            }
        }
        for (auto& [a, bGem] : pairs) {
            std::swap(a->col, bGem->col);
            std::swap(a->row, bGem->row);
            std::swap(a->x, bGem->x);
            std::swap(a->y, bGem->y);
            b.game->grid[a->row * 8 + a->col] = a;
            b.game->grid[bGem->row * 8 + bGem->col] = bGem;
        }
        if (b.game->scrambleCount > 1) --b.game->scrambleCount;
        return true;
    }

    Board& b;
    Buffer& s;
    PlaybackTally& tally;
};

} // namespace

void Board::PlaybackTick() {
    game->explosionSum = game->explosionCount = 0;
    game->plainRemoval = false;
    PlaybackTally tally;
    CommandPlayer player(*this, tally);
    while (!game->commandStream.AtEnd()) {
        int64_t at = game->commandStream.GetReadBitPos();
        int head = game->commandStream.ReadByte();
        int64_t due = game->lastCommandTick;
        if (head & kDeltaShortFlag) {
            if (BytesLeft(game->commandStream) < 2) {
                game->RejectPlayback();
                break;
            }
            due += game->commandStream.ReadShort();
        } else if (head & kDeltaByteFlag) {
            if (BytesLeft(game->commandStream) < 1) {
                game->RejectPlayback();
                break;
            }
            due += game->commandStream.ReadByte();
        }
        if (game->tickCount < due) {
            game->commandStream.SetReadBitPos(at);
            break;
        }
        if (!player.Play(head & kCommandMask)) {
            game->RejectPlayback();
            break;
        }
        game->lastCommandTick = game->tickCount;
    }
    if ((game->lastCommandTick == 0 && game->commandStream.AtEnd()) || game->tickCount == game->streamEndTick)
        game->replaying = false;

    game->PlayRemovalSounds();
    Widget::Update();
    ++game->tickCount;
    if (tally.matchSets > 0) {
        int pan = static_cast<int>(static_cast<float>(tally.setAverageSum / tally.matchSets - 972) / 1024 *
                                   2 * 800);
        if (tally.matchSets > 1) PlayBoardSound(SOUND_DOUBLESET, pan);
        game->PlayMatchSound(pan, tally.lastSetFromSwap, std::min(tally.depth + 1, 6), TWEAK_DOUBLE(354, 1.0),
                             TWEAK_DOUBLE(355, 1.0));
    }
    game->StepBoardCurves();
    StartMultiplierFade();
    for (Piece* gem : game->grid) {
        if (!gem || gem->scaleCurve.Step()) continue;
        if (gem->scaleCurve.GetValue() > 1)
            gem->scaleCurve.SetDefinitionRef(nullptr, TWEAK_CURVE(356, "b+0,1.2,0.05,1,~###         ~#Blc"));
    }
    for (Piece* gem : game->grid)
        if (gem) gem->selectCurve.Step();
    for (Piece* gem : game->grid) {
        if (!gem) continue;
        float v = static_cast<float>(gem->moveCurve.GetValue());
        if (v == 0) continue;
        gem->x = v * CellX(gem->destCol) + (1 - v) * CellX(gem->col);
        gem->y = v * CellY(gem->destRow) + (1 - v) * CellY(gem->row);
    }
    game->StepGemMotionCurves();
    UpdateFlameLoop(TWEAK_FLOAT(357, 2.5f));
    if (effectsBelow) effectsBelow->Update();
    if (!game->IsPaused()) UpdateBoardParticles();
    for (Piece* gem : game->grid)
        if (gem) gem->UpdateEffects();
    game->UpdateTimeBar();
    game->UpdateSwaps();
    game->UpdateFalling();
    game->UpdateLightning();
    UpdateCounters();
    if (game->zaps.empty() && game->zurazod > 0)
        game->zurazod = std::max(game->zurazod - TWEAK_FLOAT(358, 0.00125f), 0.0f);
}

} // namespace Sorvan
