#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/Rect.h"

#include <cstdint>

namespace Sorvan {

class Image;
class RenderDevice3D;

using DeviceContext = uint32_t;

// One horizontal run of pixels of row mY, from mX to mX + mWidth - 1.
struct Span {
    int32_t mY;
    int32_t mX;
    int32_t mWidth;
};

// Vertex of textured triangles as Graphics passes them: eight 32-bit words.
struct TriVertex {
    float x = 0, y = 0;
    float z = 0, rhw = 1;  // ignored by the software path
    uint32_t color = 0;    // 0xAARRGGBB; 0 means "use the draw colour"
    uint32_t specular = 0; // ignored
    float u = 0, v = 0;    // 0..1 across the whole texture
};
static_assert(sizeof(TriVertex) == 32);

// The drawing back end behind Graphics: every fill, line and blit ends in one of these calls.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual RenderDevice3D* Get3D() = 0;
    virtual bool CanFillPoly() = 0;
    virtual DeviceContext* CreateContext(DeviceContext* out, Image* destination,
                                         const DeviceContext* source) = 0;
    virtual void DeleteContext(DeviceContext* context) = 0;
    virtual void SetCurrentContext(DeviceContext* context) = 0;
    virtual void GetCurrentContext(DeviceContext* out) = 0;
    virtual void PushState() = 0;
    virtual void PopState() = 0;
    virtual void ClearRect(const Rect& rect) = 0;
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode) = 0;
    virtual void FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                           const uint8_t* coverage, int coverageLeft, int coverageTop,
                                           int coveragePitch, int unused) = 0;
    virtual void FillPoly(const Point* vertices, int count, const Rect* clip, const Color& color,
                          int drawMode, int tx, int ty) = 0;
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                          bool antiAlias) = 0;
    virtual void Blt(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) = 0;
    virtual void BltF(Image* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                      int drawMode) = 0;
    virtual void BltRotated(Image* image, float x, float y, const Rect* src, const Rect& clip,
                            const Color& color, int drawMode, double angle, float centerX, float centerY) = 0;
    virtual void BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                           const Color& color, int drawMode, const Rect& src, bool blend) = 0;
    virtual void BltTrianglesTex(Image* texture, const TriVertex (*triangles)[3], int triangleCount,
                                 const Color& color, int drawMode, float tx, float ty, bool blend,
                                 const Rect* clip) = 0;
    virtual void BltMirror(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) = 0;
    virtual void StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip,
                            const Color& color, int drawMode, bool fastStretch, bool mirror) = 0;
    // Outline covering (w + 1) x (h + 1) pixels as four fills.
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void FillScanLines(const Span* spans, int count, const Color& color, int drawMode);
};

// Accepts every call and draws nothing; the fallback for destinations without a device.
class NullRenderDevice : public RenderDevice {
public:
    static NullRenderDevice* Instance();

    RenderDevice3D* Get3D() override { return nullptr; }
    bool CanFillPoly() override { return false; }
    DeviceContext* CreateContext(DeviceContext* out, Image*, const DeviceContext*) override {
        *out = 1;
        return out;
    }
    void DeleteContext(DeviceContext*) override {}
    void SetCurrentContext(DeviceContext*) override {}
    void GetCurrentContext(DeviceContext* out) override { *out = 1; }
    void PushState() override {}
    void PopState() override {}
    void ClearRect(const Rect&) override {}
    void FillRect(const Rect&, const Color&, int) override {}
    void FillScanLinesWithCoverage(const Span*, int, const Color&, int, const uint8_t*, int, int, int,
                                   int) override {}
    void FillPoly(const Point*, int, const Rect*, const Color&, int, int, int) override {}
    void DrawLine(double, double, double, double, const Color&, int, bool) override {}
    void Blt(Image*, int, int, const Rect&, const Color&, int) override {}
    void BltF(Image*, float, float, const Rect&, const Rect&, const Color&, int) override {}
    void BltRotated(Image*, float, float, const Rect*, const Rect&, const Color&, int, double, float,
                    float) override {}
    void BltMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&,
                   bool) override {}
    void BltTrianglesTex(Image*, const TriVertex (*)[3], int, const Color&, int, float, float, bool,
                         const Rect*) override {}
    void BltMirror(Image*, int, int, const Rect&, const Color&, int) override {}
    void StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool, bool) override {}
};

} // namespace Sorvan
