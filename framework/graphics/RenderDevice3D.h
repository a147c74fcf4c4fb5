#pragma once
#include "framework/graphics/RenderDevice.h"

namespace Sorvan {

class MemoryImage;
class RenderEffect;
class D3DObject;

// The 3-D device as the graphics core sees it; the display's Direct3D device implements it.
class RenderDevice3D : public RenderDevice {
public:
    // Direct3D comparison numbers used by the graphics core.
    enum { CMP_GREATER = 5, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8 };
    enum { PRIMITIVE_TRIANGLESTRIP = 5 };

    virtual void PrepareTexture(MemoryImage* image) = 0;
    virtual bool ReadBackTexture(MemoryImage* image) = 0;
    virtual int GetTextureFormatFlags() = 0;
    virtual void DrawPrimitives(uint32_t vertexFormat, int primitiveType, const void* vertices,
                                int primitiveCount, const Color& color, int drawMode, float tx, float ty,
                                bool blend) = 0;
    virtual void SetDrawDepth(float depth) = 0;
    virtual void PushTransform(const Matrix3& m, bool combine) = 0;
    virtual void PopTransform() = 0;
    virtual void PopTransformTo(Matrix3* out) = 0;
    virtual void ClearColorBuffer(const Color& color) = 0;
    virtual void ClearDepthBuffer() = 0;
    virtual void SetDepthState(int comparison, bool writeDepth) = 0;
    virtual void SetAlphaTest(int comparison) = 0;
    virtual void SetBlendOverride(int source, int destination) = 0;
    virtual void SetCulling(bool a, bool b) = 0;
    virtual void SetWorldTransform(const Matrix4* m) = 0;
    virtual void SetViewTransform(const Matrix4* m) = 0;
    virtual void SetProjectionTransform(const Matrix4* m) = 0;
    virtual void SetTexture(int stage, Image* image) = 0;
    virtual void SetTextureWrap(int stage, bool wrap) = 0;
    virtual void SetTextureLinearFilter(int stage, bool linear) = 0;
    virtual RenderEffect* GetEffect(int effectId) = 0;
    virtual void DrawObject(D3DObject* object, const Matrix4* world, const Color& color, int setDefaults) = 0;
};

} // namespace Sorvan
