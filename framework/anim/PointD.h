#pragma once

namespace Sorvan {

// A point or vector of two doubles: the coordinates of paths, polygons and particles.
struct PointD {
    double x = 0;
    double y = 0;
    constexpr bool operator==(const PointD&) const = default;
};

} // namespace Sorvan
