#include "framework/graphics/TriangleRasterizer.h"

namespace Sorvan {

namespace {
RasterizeTrianglesFunc gRasterizer = nullptr;
}

void SetTriangleRasterizer(RasterizeTrianglesFunc rasterizer) {
    gRasterizer = rasterizer;
}
RasterizeTrianglesFunc GetTriangleRasterizer() {
    return gRasterizer;
}

} // namespace Sorvan
