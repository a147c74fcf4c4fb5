#pragma once
#include "framework/curves/CurvedVal.h"

#include <array>
#include <vector>

namespace Sorvan {

class BoardGame;
class Piece;

// One arc of a Vevoziziza's chain: eight pairs of points from the struck gem to the source.
struct LightningArc {
    std::array<std::array<float, 2>, 16> points{};
    float time = 0;
    float bulgeX = 0, bulgeY = 0;
};

// A lightning strike from one gem as the rules run it: bolts along its row and column (kinds 2, 3
// and, for a Divur Adaz struck by lightning, 6), or the Vevoziziza's chain of arcs (kind 7). The game
// grows, charges and ends the bolt kinds; the chain strikes its gems itself. The screen's zap
// (LightningZap) adds the bolts it draws.
class Zap {
public:
    Zap(BoardGame* board, Piece* gem, int kind);
    virtual ~Zap();
    Zap(const Zap&) = delete;
    Zap& operator=(const Zap&) = delete;

    void Update();
    void AddArc(int x1, int y1, int x2, int y2);

    BoardGame* board;
    int cx, cy;
    int updateCount = 0;
    int targetColor = -1;
    int range;
    int lastSoundCount = 0;
    int color;
    int kind;
    int gemId;
    int tag;
    std::vector<LightningArc*> arcs;
    std::vector<int> struckIds;
    CurvedVal flashA, flashAAlpha, flashB, flashBAlpha, flash;
    float fade = 1.0f;
    int finishTimer = 0;
    int length = 0;
    float stepTimer = 0;
    int pointsGroup;

protected:
    // The screen's bolts, stepped once an update after the flashes and before the chain's step.
    virtual void StepStrands() {}
    // The screen's jitter of the chain's arcs, once they have aged.
    virtual void JitterArcs() {}

private:
    void VevozizizaStep();
    void StepArcs();
};

} // namespace Sorvan
