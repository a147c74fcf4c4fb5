#include "framework/graphics/RenderDevice.h"

namespace Sorvan {

void RenderDevice::DrawRect(const Rect& r, const Color& color, int drawMode) {
    FillRect(Rect(r.mX, r.mY, r.mWidth + 1, 1), color, drawMode);
    FillRect(Rect(r.mX, r.mY + r.mHeight, r.mWidth + 1, 1), color, drawMode);
    FillRect(Rect(r.mX, r.mY + 1, 1, r.mHeight - 1), color, drawMode);
    FillRect(Rect(r.mX + r.mWidth, r.mY + 1, 1, r.mHeight - 1), color, drawMode);
}

void RenderDevice::FillScanLines(const Span* spans, int count, const Color& color, int drawMode) {
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].mX, spans[i].mY, spans[i].mWidth, 1), color, drawMode);
}

NullRenderDevice* NullRenderDevice::Instance() {
    static NullRenderDevice instance;
    return &instance;
}

} // namespace Sorvan
