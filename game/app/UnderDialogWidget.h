#pragma once
#include "framework/widget/Widget.h"

namespace Sorvan {

// The dim behind the newest open dialog. The application keeps it just behind that dialog and drives
// its strength, the under-dialog fade; it lays black at alpha 160 x fade over the screen. The grey
// drifting blur of 3-D devices comes with the 3-D effects.
class UnderDialogWidget : public Widget {
public:
    UnderDialogWidget();

    void Update() override;
    void Draw(Graphics* g) override;
};

} // namespace Sorvan
