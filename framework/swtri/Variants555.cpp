#include "framework/swtri/PixelStages.h"

#include <utility>

namespace Sorvan::SwTri {

// The additive entries saturate through fixed tables of the destination's own channel widths, not the
// display's: a display in a 32-bit mode holds 255 as every maximum, and a 5-bit channel added up to 62
// would then spill into its neighbour; without a display there would be no tables at all.
void FillVariants555(RasterizerVariant* table) {
    FillLayout<RASTER_LAYOUT_555>(table, std::make_integer_sequence<unsigned, 64>{});
}

} // namespace Sorvan::SwTri
