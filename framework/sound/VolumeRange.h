#pragma once
#include <algorithm>
#include <cmath>

namespace Sorvan {

// An overall volume as the mixer and the music libraries take it, 0..1 (NaN is silence): it may come from
// a settings file anyone can edit, and the libraries' integer forms of a larger one overflow.
inline double VolumeInRange(double volume) {
    return std::isnan(volume) ? 0.0 : std::clamp(volume, 0.0, 1.0);
}

} // namespace Sorvan
