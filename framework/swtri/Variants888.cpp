#include "framework/swtri/PixelStages.h"

#include <utility>

namespace Sorvan::SwTri {

void FillVariants888(RasterizerVariant* table) {
    FillLayout<RASTER_LAYOUT_888>(table, std::make_integer_sequence<unsigned, 64>{});
}

} // namespace Sorvan::SwTri
