#include "framework/graphics/TriangleRasterizer.h"

namespace Sorvan {

namespace {
TriangleRasterizerHost* gRasterizer = nullptr;
// Per thread: a loader draws into its own images while the main thread redraws the screen.
thread_local const Rect* tWriteLimit = nullptr;
} // namespace

void SetTriangleRasterizerHost(TriangleRasterizerHost* host) {
    gRasterizer = host;
}
TriangleRasterizerHost* GetTriangleRasterizerHost() {
    return gRasterizer;
}

void SetTriangleWriteLimit(const Rect* area) {
    tWriteLimit = area;
}
const Rect* GetTriangleWriteLimit() {
    return tWriteLimit;
}

} // namespace Sorvan
