#include "framework/swtri/PixelStages.h"

#include <utility>

namespace Sorvan::SwTri {

void FillVariantsArgb(RasterizerVariant* table) {
    FillLayout<RASTER_LAYOUT_ARGB>(table, std::make_integer_sequence<unsigned, 64>{});
}

} // namespace Sorvan::SwTri
