#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/RenderDevice.h"

#include <cstdint>

namespace Sorvan {

class D3DObject;
class Graphics;
class Image;
class RenderDevice3D;
class RenderEffect;
struct RenderEffectDefinition;

// Access to the 3-D device for code drawing through a Graphics that draws on it.
class Graphics3D {
public:
    Graphics* mGraphics;
    RenderDevice3D* mDevice;
    DeviceContext mContext;

    Graphics3D(Graphics* graphics, RenderDevice3D* device, DeviceContext context)
        : mGraphics(graphics), mDevice(device), mContext(context) {}

    bool SupportsTextureFormat4444();
    void DrawTriangleStrip(uint32_t vertexFormat, const void* vertices, int primitiveCount,
                           const Color& color, int drawMode, float tx, float ty);
    void DrawObject(D3DObject* object, const Matrix4* matrix);
    void PushTransform(const Matrix3& m);
    void PopTransform();
    void PopTransformTo(Matrix3* out);
    void ClearColor(const Color& color);
    void ClearZ();
    void DisableDepthTest();
    void ClearBlendOverride();
    void CullCounterClockwise();
    void SetWorldTransform(const Matrix4* m);
    void SetViewTransform(const Matrix4* m);
    void SetProjectionTransform(const Matrix4* m);
    void SetTexture(int stage, Image* image);
    void SetTextureWrap(int stage, bool wrap);
    void SetTextureLinearFilter(int stage);
    RenderEffect* GetEffect(RenderEffectDefinition* definition);
    void SetDepthDrawMode(int mode, float depthA, float depthB);

private:
    void MakeCurrent();
};

} // namespace Sorvan
