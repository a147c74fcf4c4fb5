#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/graphics/Color.h"
#include "game/boardgame/Zap.h"

#include <array>
#include <vector>

namespace Sorvan {

class Board;
class Graphics;
class LightningZap;
class Piece;

// Colours of the bolts by gem colour.
extern const Color LightningColors[8];

// One bolt between two points, rebuilt every few updates with a jitter that widens as it ages.
class LightningStrand {
public:
    LightningStrand(LightningZap* owner, float x1, float y1, float x2, float y2, float duration, bool thick,
                    int r, int g, int b, int a);

    void Update();
    void Draw(Graphics* g);

    LightningZap* zap;
    float x1, y1, x2, y2;
    std::vector<std::array<float, 2>> left, right;
    float progress = 0;
    float time = 0;
    float duration;
    float angle;
    float length;
    Color color;
    int cel = 0;
    int updateCount = 0;
    bool done = false;
    bool thick;
};

// A lightning strike as the screen shows it: the game's zap with the bolts it draws, the flashes and
// the chain's arcs.
class LightningZap : public Zap {
public:
    LightningZap(Board* board, Piece* gem, int kind);
    ~LightningZap() override;

    void Draw(Graphics* g);

    Board* owner;
    std::vector<LightningStrand*> strands;

protected:
    void StepStrands() override;
    void JitterArcs() override;
};

} // namespace Sorvan
