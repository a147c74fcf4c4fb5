#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/graphics/Color.h"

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

// One arc of a Vevoziziza's chain: eight pairs of points from the struck gem to the source.
struct LightningArc {
    std::array<std::array<float, 2>, 16> points{};
    float time = 0;
    float bulgeX = 0, bulgeY = 0;
};

// A lightning strike from one gem: bolts along its row and column (kinds 2, 3 and, for a Divur Adaz
// struck by lightning, 6), or the Vevoziziza's chain of arcs (kind 7). The board grows, charges and
// ends the bolt kinds; the chain strikes its gems itself.
class LightningZap {
public:
    LightningZap(Board* board, Piece* gem, int kind);
    ~LightningZap();
    LightningZap(const LightningZap&) = delete;
    LightningZap& operator=(const LightningZap&) = delete;

    void Update();
    void Draw(Graphics* g);
    void AddArc(int x1, int y1, int x2, int y2);

    Board* board;
    int cx, cy;
    int updateCount = 0;
    int targetColor = -1;
    int range;
    int lastSoundCount = 0;
    int color;
    int kind;
    int gemId;
    int tag;
    std::vector<LightningStrand*> strands;
    std::vector<LightningArc*> arcs;
    std::vector<int> struckIds;
    CurvedVal flashA, flashAAlpha, flashB, flashBAlpha, flash;
    float fade = 1.0f;
    int finishTimer = 0;
    int length = 0;
    float stepTimer = 0;
    int pointsGroup;

private:
    void VevozizizaStep();
    void StepArcs();
};

} // namespace Sorvan
