#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

#include <cstdint>

namespace Sorvan {

class MemoryImage;

// The software triangle rasteriser as images call it. It lives above the graphics core and installs
// itself with SetTriangleRasterizerHost when it is initialised; until then matrix and triangle blits
// draw nothing.
class TriangleRasterizerHost {
public:
    virtual ~TriangleRasterizerHost() = default;
    // A triangle strip of `count` vertices, five 32-bit words each (float x, float y, float u, float v,
    // uint32 ARGB colour), clipped to `clip`, drawn into `bits` (pitch in bytes). destFormat 0x8888
    // keeps the destination alpha, 0x888 treats it as opaque.
    virtual void RasterizeTriangles(const Rect& clip, const Color& colour, const float* vertices, int count,
                                    MemoryImage* texture, int drawMode, uint32_t* bits, int pitch,
                                    int destFormat, bool blend, bool vertexColors) = 0;
};

void SetTriangleRasterizerHost(TriangleRasterizerHost* host);
TriangleRasterizerHost* GetTriangleRasterizerHost();

// The only destination pixels the triangles drawn from this thread may write (null: no limit beyond the
// clip). Unlike the clip it changes nothing of how the triangles are cut and interpolated, so each pixel
// it lets through gets the value of the same draw without it: a screen redrawn in parts gives the
// pixels of a whole redraw. Graphics sets it around its triangle draws (Graphics::SetWriteLimit).
void SetTriangleWriteLimit(const Rect* area);
const Rect* GetTriangleWriteLimit();

} // namespace Sorvan
