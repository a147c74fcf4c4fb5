#pragma once
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/Rect.h"

namespace Sorvan {

class Graphics3D;

// The small 3-D toolkit of the main menu: frames (position, three axis rows, three scales) and a
// perspective camera whose projection places the crystal balls on the screen.
bool NearlyEqual(const Vector3& a, const Vector3& b, float eps);
Vector3 Normalize(const Vector3& v);
Frame3D IdentityFrame();
// out = a x b as row-major 3 x 3 matrices.
void MultiplyAxes(float out[3][3], const float a[3][3], const float b[3][3]);
void RotateAxesZ(float axes[3][3], float angle);
Frame3D MakeFrame(const Vector3& position, const float axes[3][3], const Vector3& scales);
Vector3 TransformPoint(const Frame3D& f, const Vector3& p);
Vector3 InverseTransformPoint(const Frame3D& f, const Vector3& p);
// b placed inside a.
Frame3D ComposeFrames(const Frame3D& a, const Frame3D& b);
// Turns the frame to look from its position at the target; false (frame unchanged) when the two
// coincide or the view runs along the up vector.
bool LookAt(Frame3D& frame, const Vector3& target, const Vector3& up);

class Camera {
public:
    virtual ~Camera() = default;
    virtual void GetProjectionMatrix(Matrix4* out) const = 0;
    // Screen fractions (0..1) in x and y, depth in z.
    virtual void ProjectPoint(Vector3* out, const Vector3* in) const = 0;

    Frame3D mFrame = IdentityFrame();
};

class PerspectiveCamera : public Camera {
public:
    bool LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);
    void SetPerspective(float fovDegrees, float aspect, float nearDistance, float farDistance);
    void GetProjectionMatrix(Matrix4* out) const override;
    void ProjectPoint(Vector3* out, const Vector3* in) const override;

    float mNear = 1.0f, mFar = 10000.0f;
    float mXScale = 0, mYScale = 0;
    float mDepthScale = 0, mDepthOffset = 0; // q and c of the projection
};

// Hands the world, view and projection of the camera to the 3-D device.
void ApplyCamera(const Frame3D& worldFrame, Graphics3D* g3d, const Camera& camera);

} // namespace Sorvan
