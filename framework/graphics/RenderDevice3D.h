#pragma once
#include "framework/graphics/RenderDevice.h"

namespace Sorvan {

class MemoryImage;
class RenderEffect;
class D3DObject;
struct RenderEffectDefinition;

// The 3-D device as the graphics core sees it; the display's Direct3D device implements it.
class RenderDevice3D : public RenderDevice {
public:
    // Direct3D comparison numbers used by the graphics core.
    enum { CMP_GREATER = 5, CMP_GREATEREQUAL = 7, CMP_ALWAYS = 8 };
    enum { PRIMITIVE_TRIANGLESTRIP = 5 };

    // Gives the image its device textures; false when it has none afterwards.
    virtual bool PrepareImage(MemoryImage* image) = 0;
    // Fills the image's bits from its render-target texture; false when they could not be read.
    virtual bool ReadBackImage(MemoryImage* image) = 0;
    // Bytes of texture memory the device holds for the image, and their format code; 0 without.
    virtual int GetImageTextureMemory(MemoryImage* image) = 0;
    virtual int GetImageTextureFormat(MemoryImage* image) = 0;
    // The device's supported texture-format codes (1 A8R8G8B8, 2 A4R4G4B4, 4 R5G6B5, 8 P8) as a mask.
    virtual int GetTextureFormatFlags() = 0;
    virtual void DrawPrimitive(uint32_t vertexFormat, int primitiveType, const void* vertices,
                               int primitiveCount, const Color& color, int drawMode, float tx, float ty,
                               bool linear) = 0;
    // Depth of the vertices of 2-D drawing.
    virtual void SetBltDepth(float depth) = 0;
    virtual void PushTransform(const Matrix3& m, bool concatenate) = 0;
    virtual void PopTransform() = 0;
    virtual void PopTransformTo(Matrix3* out) = 0;
    virtual void ClearColor(const Color& color) = 0;
    virtual void ClearZ() = 0;
    virtual void SetDepthTest(int comparison, bool writeDepth) = 0;
    virtual void SetAlphaTest(int comparison, int reference) = 0;
    virtual void SetBlendOverride(int source, int destination) = 0;
    virtual void SetCulling(bool cullClockwise, bool cullCounterClockwise) = 0;
    virtual void SetWorldTransform(const Matrix4* m) = 0;
    virtual void SetViewTransform(const Matrix4* m) = 0;
    virtual void SetProjectionTransform(const Matrix4* m) = 0;
    virtual void SetTexture(int stage, Image* image) = 0;
    virtual void SetTextureWrap(int stage, bool wrap) = 0;
    virtual void SetTextureLinearFilter(int stage, bool linear) = 0;
    // One effect per definition and device; null where the device makes none.
    virtual RenderEffect* GetEffect(RenderEffectDefinition* definition) = 0;
    virtual void DrawObject(D3DObject* object, const Matrix4* world, const Color& color,
                            bool setDefaults) = 0;
};

} // namespace Sorvan
