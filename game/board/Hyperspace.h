#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/widget/Widget.h"

namespace Sorvan {

class Board;
class HyperspaceBall;

// The transition between two levels: two crystal balls fly to the middle of the screen, the first
// showing the backdrop of the moment the transition began, the second that of update 200, when the
// board restarts; at the end the board ends the transition.
class Hyperspace : public Widget {
public:
    explicit Hyperspace(Board* board);
    ~Hyperspace() override;

    void Update() override;
    void Draw(Graphics* g) override;
    // The next level starts: the second ball shows the backdrop drawn for it.
    void ShowNextBackdrop();

    Board* board;
    HyperspaceBall* ball1; // made by the board's host; null where it has none
    HyperspaceBall* ball2;
    // The game's transition, which the flights follow.
    CurvedVal& main;
    CurvedVal second;
};

} // namespace Sorvan
