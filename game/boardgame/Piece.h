#pragma once
#include "framework/curves/CurvedVal.h"

#include <cstdint>

namespace Sorvan {

class BoardGame;

// Kind flags of a gem.
enum PieceKind : uint32_t {
    KIND_DIVUR_ADAZ = 0x1,
    KIND_VEVOZIZIZA = 0x2,
    KIND_VARO_RADE = 0x4,
    KIND_MULTIPLIER = 0x20,
    KIND_WORK_40 = 0x40, // working bits of the match and counter logic
    KIND_WORK_80 = 0x80,
    KIND_REVERTS = 0x400, // reverts to a plain gem only when the board is recoloured
    KIND_LOCKED = 0x800,  // refuses swaps
    KIND_COIN = 0x8000,
    KIND_DETONATOR = 0x10000,
    KIND_SCRAMBLER = 0x20000,
    KIND_MYSTERY = 0x40000,
    KIND_EXPLODE_AT_END = 0x80000,
    KIND_BOOST_GEMS = KIND_DETONATOR | KIND_SCRAMBLER,
};

// The one-byte gem kind code of the command stream and the match records. The code of the flags alone
// knows no Divur Adaz (0 for it, 2 for a Vuveroded Ude); every writer can meet a Divur Adaz, so the
// code they write tests its flag first and gives 1 for both.
int KindCodeFromFlags(uint32_t kind);
int KindCode(uint32_t kind);
uint32_t KindFromCode(int code);
// A new gem's kind byte: its kind code, and in the high four bits the code of a second special kind it
// carries (a Flame that is also a Star, a Multiplier Gem that is also a Star); 0 there for one kind.
int KindPairCode(uint32_t kind);
uint32_t KindFromPairCode(int code);

// One gem: its cell, its position (the top-left of its 128-pixel cell picture, art pixels), its
// colour and kind, its curves and the little state the rules keep per gem.
class Piece {
public:
    // Takes the board's next id.
    explicit Piece(BoardGame& board);
    // A given id; the board's counter is left alone (saved games).
    Piece(BoardGame& board, int id);
    ~Piece() = default;
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;

    void Init(int id);
    // Distance from the gem's centre to the edge of its picture in direction angle (radians).
    float GemEdgeRadius(float angle) const;
    // The gem's own visual work of one tick (shake, flames and sparks, lights): its board's screen
    // does it; a game alone has none.
    void UpdateEffects();
    bool IsBoostButton() const { return (kind & KIND_BOOST_GEMS) != 0; }

    BoardGame* board;
    int id = 0;
    int col = 0;
    int row = 0;
    float x = 0, y = 0;
    int birthTick = 0;
    float fallSpeed = 0;
    CurvedVal scaleCurve;
    CurvedVal alphaCurve;
    CurvedVal selectCurve;
    float spin = 0;
    bool struck = false;
    float lightningProgress = 0;
    bool fired = false;
    bool blasted = false;
    bool canMatch = true;
    bool removalCounted = false;
    bool canSwap = true;
    bool tipHold = false;
    int freshTicks = 0;
    int moveId = -1;
    int lastMoveId = -1;
    int matchId = -1;
    CurvedVal moveCurve;
    int destCol = 0, destRow = 0;
    int matchTick = 0;
    int swapTick = -1;
    int fallTick = 0;
    int matchColour = -1;
    int colour = -1;
    uint32_t kind = 0;
    int destroyCountdown = 0;
    bool selected = false;
    int coinValue = 0;
    float shakeX = 0, shakeY = 0;
    float shake = 0;
    float shakeAngle = 0;
    CurvedVal hintArrowCurve;
    CurvedVal hintDistanceCurve;
    CurvedVal hintPulseCurve;
    CurvedVal streakCurve;
    float driftX = 0, driftY = 0;
    // One of the gem's stated fields; the zaps keep it up but nothing reads it: the glow is drawn from
    // lightningProgress.
    float zapGlow = 0;
};

// Edge distances by colour, spin frame and direction: entry ((c + 7 f) x 256 + d). One frame per spin
// cel of the gem pictures, one colour per gem colour; the screen, which knows the art, checks the counts.
constexpr int kGemOutlineColors = 7;
constexpr int kGemOutlineFrames = 20;
constexpr int kGemOutlineDirections = 256;
const float* GemOutline();
// The same table for the board's art to fill from the gem pictures (a circle of radius 52 until then).
float* GemOutlineToBuild();

} // namespace Sorvan
