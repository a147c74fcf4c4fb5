#pragma once
// A left click at the centre of a widget, through the manager as the mouse delivers it.
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"

namespace Sorvan::Test {

inline void ClickCentre(WidgetManager& manager, Widget* w) {
    const Point p = w->GetAbsPos();
    const int x = p.mX + w->mWidth / 2, y = p.mY + w->mHeight / 2;
    manager.MouseMove(x, y);
    manager.MouseDown(x, y, 1);
    manager.MouseUp(x, y, 1);
}

} // namespace Sorvan::Test
