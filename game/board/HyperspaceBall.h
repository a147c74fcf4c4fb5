#pragma once

namespace Sorvan {

class CurvedVal;
class Graphics;
class MemoryImage;

// One of the two crystal balls the level transition flies across the screen, as the transition sees
// it: the host makes it, the transition steps, moves and draws it.
class HyperspaceBall {
public:
    virtual ~HyperspaceBall() = default;
    virtual void Update() = 0;
    virtual void Draw(Graphics* g) = 0;
    // The picture shown through the ball; kept alive by its owner.
    virtual void SetFlatImage(MemoryImage* image) = 0;
    // The two curves (0 and 1) the transition sets for its flight.
    virtual CurvedVal& HyperspaceCurve(int which) = 0;
    // The part of a pixel the ball is drawn beyond its whole position.
    virtual void SetSubPixelOffset(float x, float y) = 0;
};

} // namespace Sorvan
