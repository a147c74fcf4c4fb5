#pragma once
#include "framework/graphics/Color.h"

namespace Sorvan {

// Tints by colour + 1 (entry 0 serves colour -1).
extern const Color GemTintColors[9];

// Rebuilds the outline of each colour whose gem picture is loaded; a circle of radius 52 otherwise.
void RebuildGemOutline();

} // namespace Sorvan
