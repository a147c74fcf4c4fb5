#include "framework/graphics/TriangleRasterizer.h"

namespace Sorvan {

namespace {
TriangleRasterizerHost* gRasterizer = nullptr;
}

void SetTriangleRasterizerHost(TriangleRasterizerHost* host) {
    gRasterizer = host;
}
TriangleRasterizerHost* GetTriangleRasterizerHost() {
    return gRasterizer;
}

} // namespace Sorvan
