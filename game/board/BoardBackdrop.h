#pragma once
#include "framework/widget/Widget.h"

#include <string>

namespace Sorvan {

class MemoryImage;

// The picture behind the board, as the board sees it: a widget the host makes for a path, which the
// board places, shows and hides, and which follows the game's multiplier and end.
class BoardBackdrop : public Widget {
public:
    // The backdrop as one still picture; null when there is none.
    virtual MemoryImage* GetFlatImage() = 0;
    // The board's multiplier before the last raise.
    virtual void SetOldMultiplier(int multiplier) = 0;
    // The path it was made from, for the debug readout.
    virtual const std::string& GetPath() const = 0;
    // The fade at the end of a game follows that curve.
    virtual void StartEndFade(const char* const* curve) = 0;
};

} // namespace Sorvan
