#pragma once
#include "framework/graphics/Matrix3.h"

namespace Sorvan {

// A 2-D transform that stays a plain translation, rotation or scale for as long as it can,
// so that drawing can pick a cheaper operation than a full matrix blit.
class Transform {
public:
    Matrix3 mMatrix;
    bool mNeedCalcMatrix = true;
    bool mComplex = false;
    bool mHaveRot = false;
    bool mHaveScale = false;
    float mTransX1 = 0, mTransY1 = 0;
    float mTransX2 = 0, mTransY2 = 0;
    float mScaleX = 1, mScaleY = 1;
    float mRot = 0;

    Transform() { Reset(); }
    void Reset();
    void Translate(float x, float y);
    void RotateRad(float r);
    void RotateDeg(float d);
    void Scale(float sx, float sy);
    void MakeComplex();
    void CalcMatrix();
    const Matrix3& GetMatrix();
    void SetMatrix(const Matrix3& m);
};

} // namespace Sorvan
