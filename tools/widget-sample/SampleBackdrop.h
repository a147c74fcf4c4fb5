#pragma once

// The widget samples' background: a plain fill under every other widget.
#include "framework/graphics/Graphics.h"
#include "framework/widget/Widget.h"

namespace Sorvan {

class SampleBackdrop : public Widget {
public:
    void Draw(Graphics* g) override {
        g->SetColor(Color(40, 60, 90));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

} // namespace Sorvan
