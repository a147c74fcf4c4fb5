#pragma once

namespace Sorvan {

// The sounds the game plays, by name. The game decides which one sounds at each point and with what pan,
// volume and pitch; the screen maps each name to its loaded sound and plays it (a game alone plays none).
enum class BoardSound {
    BadMove,
    BombExplode,
    CoinCreated,
    CoinsCashed,
    CountdownWarning,
    DetonateFail,
    DetonateSucceed,
    DoubleSet,
    ElectroExplode,
    ElectroPath,
    ElectroPath2,
    FlameBonus,
    FlameSpeed1,
    GemHit,
    GemShatters,
    LaserGemCreated,
    MultiplierAppears,
    MultiplierRareru,
    PowerGemCreated,
    Preblast,
    Scramble,
    SmallExplode,
    StartRotate,
    VevozizizaCreate,
    // In order: the speed level (and the cascade depth) picks one by its offset from the first.
    SpeedMatch1,
    SpeedMatch2,
    SpeedMatch3,
    SpeedMatch4,
    SpeedMatch5,
    SpeedMatch6,
    SpeedMatch7,
    SpeedMatch8,
    SpeedMatch9,
    Combo1,
    Combo2,
    Combo3,
    Combo4,
    Combo5,
    Combo6,
    Combo7,
    Count
};

// The voice lines the game speaks; the interrupt argument of each call stays the game's.
enum class BoardVoice { BonusSeconds, Go, ThirtySeconds, TimeUp, ZurazodAduvo, Count };

// The sound at this offset (0 is first itself) in one of the ordered runs above.
constexpr BoardSound NthSound(BoardSound first, int offset) {
    return static_cast<BoardSound>(static_cast<int>(first) + offset);
}

} // namespace Sorvan
