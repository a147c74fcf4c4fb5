#include "game/boardgame/BoardGame.h"

#include "game/common/Tweak.h"
#include "game/boardgame/BoardSounds.h"

#include <array>
#include <utility>

namespace Sorvan {

void BoardGame::MakeDivurAdaz(Piece* gem) {
    if (gem->colour == -1) return;
    events->PlayBoardSound(BoardSound::PowerGemCreated);
    gem->kind = (gem->kind & ~0x14C0u) | KIND_DIVUR_ADAZ;
    gem->freshTicks = TWEAK_INT(51, 25);
    events->DivurAdazCreationEffect(gem);
}

void BoardGame::MakeVevoziziza(Piece* gem) {
    events->PlayBoardSound(BoardSound::VevozizizaCreate);
    gem->kind = KIND_VEVOZIZIZA;
    gem->matchTick = tickCount;
    gem->matchColour = gem->colour;
    gem->colour = -1;
    gem->freshTicks = TWEAK_INT(52, 25);
    events->VevozizizaEffect(gem);
}

void BoardGame::MakeVaroRade(Piece* gem) {
    if (gem->colour == -1) return;
    events->PlayBoardSound(BoardSound::LaserGemCreated);
    gem->kind = (gem->kind & ~0x14C0u) | KIND_VARO_RADE;
    gem->freshTicks = TWEAK_INT(53, 25);
    events->VaroRadeEffect(gem);
}

void BoardGame::StartPieceEffects(Piece* gem) {
    if (gem->kind & KIND_MULTIPLIER)
        events->MultiplierGemEffect(gem);
    else if (gem->kind & KIND_VARO_RADE)
        events->VaroRadeEffect(gem);
    else if (gem->kind & KIND_REVERTS)
        return;
    else if (gem->kind & KIND_VEVOZIZIZA)
        events->VevozizizaEffect(gem);
    else if (gem->kind & KIND_BOOST_GEMS)
        events->BoostGemEffect(gem);
}

void BoardGame::ResolveMysteryGems() {
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            Piece* gem = grid[row * 8 + col];
            if (!gem || !(gem->kind & KIND_MYSTERY)) continue;
            gem->kind &= ~KIND_MYSTERY;
            int code;
            switch (random.Next() % 3) {
            case 0:
                MakeDivurAdaz(gem);
                code = 1;
                break;
            case 1:
                MakeVevoziziza(gem);
                code = 3;
                break;
            default:
                MakeVaroRade(gem);
                code = 2;
                break;
            }
            if (RecordCommand(BoardCommand::RevealMystery)) {
                WritePieceCell(gem);
                commandStream.WriteByte(static_cast<uint8_t>(code));
            }
            break;
        }
    }
}

void BoardGame::RecolourBoard(bool plain) {
    std::array<std::pair<int, uint32_t>, 64> before{};
    for (int cell = 0; cell < 64; ++cell)
        if (Piece* gem = grid[cell]) before[cell] = {gem->colour, gem->kind};
    do {
        for (Piece* gem : grid) {
            if (!gem) continue;
            if (gem->kind & KIND_REVERTS) gem->kind = 0;
            if (plain) {
                gem->colour = 0;
                gem->kind = 0;
            }
            if (gem->colour != -1 && !(gem->kind & KIND_COIN))
                gem->colour = static_cast<int>(random.Next() % 7);
        }
    } while (HasMatch());
    // The stream has no command that recolours a gem: each changed gem is recorded as new in its
    // cell, which playback puts in place of the old one.
    for (int cell = 0; cell < 64; ++cell) {
        Piece* gem = grid[cell];
        if (!gem) continue;
        StartPieceEffects(gem);
        if (before[cell] != std::make_pair(gem->colour, gem->kind)) RecordNewGem(gem);
    }
}

void BoardGame::StepGemCounters() {
    for (Piece* gem : grid) {
        if (!gem || (gem->kind & (KIND_WORK_80 | KIND_LOCKED)) || gem->coinValue <= 0) continue;
        if (gem->kind & KIND_REVERTS) --gem->coinValue;
    }
}

bool BoardGame::MatchesNewMultiplierGem() {
    return AnyRunOfThree(grid, [this](int first, int last, int step) {
        for (int cell = first; cell <= last; cell += step)
            if ((grid[cell]->kind & KIND_MULTIPLIER) && grid[cell]->birthTick == tickCount) return true;
        return false;
    });
}

int BoardGame::GetLevelPoints() {
    return TWEAK_INT(40, 2500) + TWEAK_INT(41, 750) * level;
}

// The colour sequence belongs to a mode that neither board plays (UsesColourSequence answers false),
// so its fields keep their reset values and only travel with the saved state.
void BoardGame::PickColourSequence() {}

void BoardGame::CheckColourSequence(int colour) {
    (void)colour;
}

void BoardGame::StepBackColourSequence() {}

void BoardGame::CompleteColourSequence() {}

} // namespace Sorvan
