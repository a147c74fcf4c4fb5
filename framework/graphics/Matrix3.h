#pragma once
#include "framework/graphics/Rect.h"

namespace Sorvan {

// Row-major; m[r][c] multiplies coordinate c of the column vector (x, y, 1).
class Matrix3 {
public:
    float m[3][3];

    Matrix3() { LoadIdentity(); }
    void LoadIdentity();
    void Assign(const Matrix3& o) { *this = o; }
    static void Multiply(Matrix3& out, const Matrix3& a, const Matrix3& b);
    static void TransformPoint(Vector2& out, const Vector2& p, const Matrix3& mat);
    static void TransformPoint3(Vector3& out, const Matrix3& mat, const Vector3& p);
    // Each of these applies after what the matrix already does (M = Op x M).
    void Translate(float tx, float ty);
    void RotateRad(float radians);
    void RotateDeg(float degrees);
    void Scale(float sx, float sy);
};

class Matrix4 {
public:
    float m[4][4];

    Matrix4() { LoadIdentity(); }
    static Matrix4 Matrix4Values(const float values[16]);
    void LoadIdentity();
};

struct Frame3D {
    float mPosition[3];
    float mAxis[3][3];
    float mScale[3];
};

void FrameToWorldMatrix(const Frame3D& frame, Matrix4* out);
void FrameToViewMatrix(Matrix4* out, const Frame3D& frame);

} // namespace Sorvan
