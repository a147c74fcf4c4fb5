#include "framework/graphics/Matrix3.h"

#include <cmath>
#include <cstring>

namespace Sorvan {

void Matrix3::LoadIdentity() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix3::Multiply(Matrix3& out, const Matrix3& a, const Matrix3& b) {
    Matrix3 t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
    out = t;
}

void Matrix3::TransformPoint(Vector2& out, const Vector2& p, const Matrix3& mat) {
    Vector2 r;
    r.x = mat.m[0][0] * p.x + mat.m[0][1] * p.y + mat.m[0][2];
    r.y = mat.m[1][0] * p.x + mat.m[1][1] * p.y + mat.m[1][2];
    out = r;
}

void Matrix3::TransformPoint3(Vector3& out, const Matrix3& mat, const Vector3& p) {
    Vector3 r;
    r.x = mat.m[0][0] * p.x + mat.m[0][1] * p.y + mat.m[0][2] * p.z;
    r.y = mat.m[1][0] * p.x + mat.m[1][1] * p.y + mat.m[1][2] * p.z;
    r.z = mat.m[2][0] * p.x + mat.m[2][1] * p.y + mat.m[2][2] * p.z;
    out = r;
}

void Matrix3::Translate(float tx, float ty) {
    Matrix3 t;
    t.m[0][2] = tx;
    t.m[1][2] = ty;
    Multiply(*this, t, *this);
}

void Matrix3::RotateRad(float radians) {
    Matrix3 r;
    float c = std::cos(radians), s = std::sin(radians);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    Multiply(*this, r, *this);
}

void Matrix3::RotateDeg(float degrees) {
    RotateRad(degrees * 3.1415927f / 180.0f);
}

void Matrix3::Scale(float sx, float sy) {
    Matrix3 s;
    s.m[0][0] = sx;
    s.m[1][1] = sy;
    Multiply(*this, s, *this);
}

Matrix4 Matrix4::Matrix4Values(const float values[16]) {
    Matrix4 r;
    std::memcpy(r.m, values, sizeof r.m);
    return r;
}

void Matrix4::LoadIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void FrameToWorldMatrix(const Frame3D& f, Matrix4* out) {
    if (!out) return;
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c)
            out->m[i][c] = f.mAxis[i][c] * f.mScale[i];
        out->m[i][3] = 0.0f;
    }
    for (int c = 0; c < 3; ++c)
        out->m[3][c] = f.mPosition[c];
    out->m[3][3] = 1.0f;
}

void FrameToViewMatrix(Matrix4* out, const Frame3D& f) {
    if (!out) return;
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 3; ++i)
            out->m[r][i] = f.mAxis[i][r] / f.mScale[i];
        out->m[r][3] = 0.0f;
    }
    for (int i = 0; i < 3; ++i) {
        float dot =
            f.mPosition[0] * f.mAxis[i][0] + f.mPosition[1] * f.mAxis[i][1] + f.mPosition[2] * f.mAxis[i][2];
        out->m[3][i] = -dot / f.mScale[i];
    }
    out->m[3][3] = 1.0f;
}

} // namespace Sorvan
