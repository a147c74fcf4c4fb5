#include "game/app/MainMenu3D.h"

#include "framework/graphics/Graphics3D.h"

#include <cmath>
#include <numbers>

namespace Sorvan {

namespace {

Vector3 Row(const float axes[3][3], int r) {
    return {axes[r][0], axes[r][1], axes[r][2]};
}

void SetRow(float axes[3][3], int r, const Vector3& v) {
    axes[r][0] = v.x;
    axes[r][1] = v.y;
    axes[r][2] = v.z;
}

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

bool NearlyEqual(const Vector3& a, const Vector3& b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

Vector3 Normalize(const Vector3& v) {
    const float length = std::sqrt(Dot(v, v));
    if (length == 0) return v;
    return {v.x / length, v.y / length, v.z / length};
}

Frame3D IdentityFrame() {
    Frame3D f{};
    for (int i = 0; i < 3; ++i) {
        f.mAxis[i][i] = 1;
        f.mScale[i] = 1;
    }
    return f;
}

void MultiplyAxes(float out[3][3], const float a[3][3], const float b[3][3]) {
    float result[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = result[r][c];
}

void RotateAxesZ(float axes[3][3], float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float rotation[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    MultiplyAxes(axes, axes, rotation);
}

Frame3D MakeFrame(const Vector3& position, const float axes[3][3], const Vector3& scales) {
    Frame3D f{};
    f.mPosition[0] = position.x;
    f.mPosition[1] = position.y;
    f.mPosition[2] = position.z;
    for (int r = 0; r < 3; ++r)
        SetRow(f.mAxis, r, Row(axes, r));
    f.mScale[0] = scales.x;
    f.mScale[1] = scales.y;
    f.mScale[2] = scales.z;
    return f;
}

Vector3 TransformPoint(const Frame3D& f, const Vector3& p) {
    const float k[3] = {f.mScale[0] * p.x, f.mScale[1] * p.y, f.mScale[2] * p.z};
    Vector3 out{f.mPosition[0], f.mPosition[1], f.mPosition[2]};
    for (int i = 0; i < 3; ++i) {
        out.x += k[i] * f.mAxis[i][0];
        out.y += k[i] * f.mAxis[i][1];
        out.z += k[i] * f.mAxis[i][2];
    }
    return out;
}

Vector3 InverseTransformPoint(const Frame3D& f, const Vector3& p) {
    const Vector3 d{p.x - f.mPosition[0], p.y - f.mPosition[1], p.z - f.mPosition[2]};
    return {Dot(Row(f.mAxis, 0), d) / f.mScale[0], Dot(Row(f.mAxis, 1), d) / f.mScale[1],
            Dot(Row(f.mAxis, 2), d) / f.mScale[2]};
}

Frame3D ComposeFrames(const Frame3D& a, const Frame3D& b) {
    Frame3D out{};
    const Vector3 position = TransformPoint(a, {b.mPosition[0], b.mPosition[1], b.mPosition[2]});
    out.mPosition[0] = position.x;
    out.mPosition[1] = position.y;
    out.mPosition[2] = position.z;
    MultiplyAxes(out.mAxis, b.mAxis, a.mAxis);
    for (int i = 0; i < 3; ++i)
        out.mScale[i] = b.mScale[i] * a.mScale[i];
    return out;
}

bool LookAt(Frame3D& frame, const Vector3& target, const Vector3& up) {
    const Vector3 d{frame.mPosition[0] - target.x, frame.mPosition[1] - target.y,
                    frame.mPosition[2] - target.z};
    if (NearlyEqual(d, Vector3{}, 0.001f)) return false;
    const Vector3 z = Normalize(d);
    if (std::fabs(Dot(up, z)) > 0.99899999) return false;
    const Vector3 x = Normalize(Cross(up, z));
    const Vector3 y = Normalize(Cross(z, x));
    SetRow(frame.mAxis, 0, x);
    SetRow(frame.mAxis, 1, y);
    SetRow(frame.mAxis, 2, z);
    return true;
}

bool PerspectiveCamera::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    Frame3D copy = mFrame;
    copy.mPosition[0] = eye.x;
    copy.mPosition[1] = eye.y;
    copy.mPosition[2] = eye.z;
    if (!Sorvan::LookAt(copy, target, up)) return false;
    mFrame = copy;
    return true;
}

void PerspectiveCamera::SetPerspective(float fovDegrees, float aspect, float nearDistance,
                                       float farDistance) {
    const float e = (fovDegrees * 0.5f * std::numbers::pi_v<float> / 180.0f) / aspect;
    mYScale = std::cos(e) / std::sin(e);
    mXScale = mYScale / aspect;
    mDepthScale = farDistance / (farDistance - nearDistance);
    mDepthOffset = -nearDistance * mDepthScale;
    mNear = nearDistance;
    mFar = farDistance;
}

void PerspectiveCamera::GetProjectionMatrix(Matrix4* out) const {
    for (auto& row : out->m)
        for (float& v : row)
            v = 0;
    out->m[0][0] = mXScale;
    out->m[1][1] = mYScale;
    out->m[2][2] = mDepthScale;
    out->m[2][3] = 1;
    out->m[3][2] = mDepthOffset;
}

void PerspectiveCamera::ProjectPoint(Vector3* out, const Vector3* in) const {
    const float w = -in->z;
    out->x = 0.5f + 0.5f * (mXScale * in->x / w);
    out->y = 0.5f - 0.5f * (mYScale * in->y / w);
    out->z = (mDepthScale * w + mDepthOffset) / mFar;
}

void ApplyCamera(const Frame3D& worldFrame, Graphics3D* g3d, const Camera& camera) {
    if (!g3d) return;
    Matrix4 world, view, projection;
    FrameToWorldMatrix(worldFrame, &world);
    Frame3D viewFrame = camera.mFrame;
    viewFrame.mScale[2] = -viewFrame.mScale[2];
    FrameToViewMatrix(&view, viewFrame);
    camera.GetProjectionMatrix(&projection);
    g3d->SetWorldTransform(&world);
    g3d->SetViewTransform(&view);
    g3d->SetProjectionTransform(&projection);
}

} // namespace Sorvan
