#pragma once
#include "framework/graphics/Rect.h"

#include <string>

namespace Sorvan {

class Widget;

// The one way a widget shows a tooltip; asking again every update keeps it shown. The drawing of
// the tooltips comes with the tooltip manager itself.
class TooltipManager {
public:
    virtual ~TooltipManager() = default;
    virtual void RequestTooltip(Widget* owner, const std::wstring& title, const std::wstring& body, int width,
                                int direction, int delay, const Point& anchor) {
        (void)owner, (void)title, (void)body, (void)width, (void)direction, (void)delay, (void)anchor;
    }
};

} // namespace Sorvan
