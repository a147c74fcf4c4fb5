#pragma once
#include "framework/widget/Widget.h"

namespace Sorvan {

// The boost shop beside the finished board, as far as the board reads it: its update count (a
// widget's own) times the "BUY A BOOST!" prompt. Its buttons come with the boost screen.
class BoostWidget : public Widget {
public:
    explicit BoostWidget(bool animated = false) : mAnimated(animated) {}
    // Settles the purchases and sales made in the shop.
    virtual void CommitChanges() {}

    bool mAnimated; // slides in instead of standing at once
};

} // namespace Sorvan
