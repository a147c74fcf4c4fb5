#pragma once
#include "framework/anim/CurvedVal.h"
#include "framework/widget/Widget.h"

#include <string>

namespace Sorvan {

class MemoryImage;

// The animated backdrop behind the board, as far as the board uses it: made for a picture or
// animation path, shown or hidden around the level transition, told the multiplier that was left
// behind. Loading and drawing the picture come with the backgrounds.
class Background : public Widget {
public:
    explicit Background(const std::string& path) : mPath(path) {}

    // The backdrop as one still picture; null until it has one.
    virtual MemoryImage* GetFlatImage() { return nullptr; }
    virtual void SetOldMultiplier(int multiplier) { mOldMultiplier = multiplier; }

    std::string mPath;
    int mOldMultiplier = 0;
    CurvedVal mFadeCurve; // the fade at the end of a game
};

} // namespace Sorvan
