#pragma once
// Conversions between the window layer's rectangles and the graphics and
// surface rectangles, shared by the display's presenting and cursor code.
#include "framework/graphics/Rect.h"
#include "platform/ddraw/DDrawTypes.h"
#include "platform/window/WindowGeometry.h"

#include <algorithm>

namespace Sorvan {

inline Rect ToRect(const WinRect& r) {
    return Rect(r.left, r.top, r.Width(), r.Height());
}

inline DDRect ToDD(const WinRect& r) {
    return DDRect{r.left, r.top, r.right, r.bottom};
}

// The overlap of two rectangles; empty (not inverted) when they do not meet.
inline WinRect Intersect(const WinRect& a, const WinRect& b) {
    WinRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

inline bool Empty(const WinRect& r) {
    return r.Width() <= 0 || r.Height() <= 0;
}

} // namespace Sorvan
