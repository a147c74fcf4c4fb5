#include "framework/graphics/Graphics3D.h"

#include "framework/graphics/RenderDevice3D.h"

namespace Sorvan {

void Graphics3D::MakeCurrent() {
    mDevice->SetCurrentContext(&mContext);
}

bool Graphics3D::SupportsTextureFormat4444() {
    return (mDevice->GetTextureFormatFlags() & 2) != 0;
}

void Graphics3D::DrawTriangleStrip(uint32_t vertexFormat, const void* vertices, int primitiveCount,
                                   const Color& color, int drawMode, float tx, float ty) {
    MakeCurrent();
    mDevice->DrawPrimitive(vertexFormat, RenderDevice3D::PRIMITIVE_TRIANGLESTRIP, vertices, primitiveCount,
                           color, drawMode, tx, ty, true);
}

void Graphics3D::DrawObject(D3DObject* object, const Matrix4* matrix) {
    MakeCurrent();
    mDevice->DrawObject(object, matrix, Color::White, false);
}

void Graphics3D::PushTransform(const Matrix3& m) {
    MakeCurrent();
    mDevice->PushTransform(m, true);
}

void Graphics3D::PopTransform() {
    MakeCurrent();
    mDevice->PopTransform();
}

void Graphics3D::PopTransformTo(Matrix3* out) {
    MakeCurrent();
    mDevice->PopTransformTo(out);
}

void Graphics3D::ClearColor(const Color& color) {
    MakeCurrent();
    mDevice->ClearColor(color);
}

void Graphics3D::ClearZ() {
    MakeCurrent();
    mDevice->ClearZ();
}

void Graphics3D::DisableDepthTest() {
    MakeCurrent();
    mDevice->SetDepthTest(RenderDevice3D::CMP_ALWAYS, false);
}

void Graphics3D::ClearBlendOverride() {
    MakeCurrent();
    mDevice->SetBlendOverride(0xFFFF, 0xFFFF);
}

void Graphics3D::CullCounterClockwise() {
    MakeCurrent();
    mDevice->SetCulling(false, true);
}

void Graphics3D::SetWorldTransform(const Matrix4* m) {
    MakeCurrent();
    mDevice->SetWorldTransform(m);
}

void Graphics3D::SetViewTransform(const Matrix4* m) {
    MakeCurrent();
    mDevice->SetViewTransform(m);
}

void Graphics3D::SetProjectionTransform(const Matrix4* m) {
    MakeCurrent();
    mDevice->SetProjectionTransform(m);
}

void Graphics3D::SetTexture(int stage, Image* image) {
    MakeCurrent();
    mDevice->SetTexture(stage, image);
}

void Graphics3D::SetTextureWrap(int stage, bool wrap) {
    MakeCurrent();
    mDevice->SetTextureWrap(stage, wrap);
}

void Graphics3D::SetTextureLinearFilter(int stage) {
    MakeCurrent();
    mDevice->SetTextureLinearFilter(stage, true);
}

RenderEffect* Graphics3D::GetEffect(RenderEffectDefinition* definition) {
    return mDevice->GetEffect(definition);
}

void Graphics3D::SetDepthDrawMode(int mode, float a, float b) {
    MakeCurrent();
    switch (mode) {
    case 0:
        mDevice->SetAlphaTest(RenderDevice3D::CMP_ALWAYS, 0);
        mDevice->SetDepthTest(RenderDevice3D::CMP_ALWAYS, false);
        mDevice->SetBltDepth(b);
        break;
    case 1:
    case 2:
        mDevice->SetAlphaTest(RenderDevice3D::CMP_GREATER, 0);
        mDevice->SetDepthTest(RenderDevice3D::CMP_ALWAYS, true);
        mDevice->SetBltDepth(a);
        break;
    case 3:
    case 4:
        mDevice->SetAlphaTest(RenderDevice3D::CMP_GREATER, 0);
        mDevice->SetDepthTest(RenderDevice3D::CMP_GREATEREQUAL, false);
        mDevice->SetBltDepth(b);
        break;
    default:
        return;
    }
    mDevice->SetBlendOverride(0xFFFF, 0xFFFF);
}

} // namespace Sorvan
