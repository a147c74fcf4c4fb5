#include "framework/graphics/Transform.h"

namespace Sorvan {

void Transform::Reset() {
    mComplex = mHaveRot = mHaveScale = false;
    mTransX1 = mTransY1 = mTransX2 = mTransY2 = 0;
    mScaleX = mScaleY = 1;
    mRot = 0;
    mNeedCalcMatrix = true;
}

void Transform::Translate(float x, float y) {
    if (mComplex) {
        mMatrix.Translate(x, y);
        return;
    }
    mNeedCalcMatrix = true;
    if (mHaveRot || mHaveScale) {
        mTransX2 += x;
        mTransY2 += y;
    } else {
        mTransX1 += x;
        mTransY1 += y;
    }
}

void Transform::RotateRad(float r) {
    if (!mComplex) {
        if (!mHaveScale) {
            mRot += r;
            mHaveRot = true;
            mNeedCalcMatrix = true;
            return;
        }
        MakeComplex();
    }
    mMatrix.RotateRad(r);
}

void Transform::RotateDeg(float d) {
    RotateRad(d * 3.1415927f / 180.0f);
}

void Transform::Scale(float sx, float sy) {
    bool cheap = !mComplex && !mHaveRot && mTransX1 == 0 && mTransY1 == 0 &&
                 (sx >= 0 || sx * mScaleX == -1) && sy >= 0 && ((mTransX2 == 0 && mTransY2 == 0) || sx == sy);
    if (cheap) {
        mScaleX *= sx;
        mScaleY *= sy;
        mTransX2 *= sx;
        mTransY2 *= sy;
        mHaveScale = true;
        mNeedCalcMatrix = true;
        return;
    }
    MakeComplex();
    mMatrix.Scale(sx, sy);
}

void Transform::MakeComplex() {
    if (mComplex) return;
    mComplex = true;
    CalcMatrix();
}

void Transform::CalcMatrix() {
    if (!mNeedCalcMatrix) return;
    mNeedCalcMatrix = false;
    mMatrix.LoadIdentity();
    mMatrix.m[0][2] = mTransX1;
    mMatrix.m[1][2] = mTransY1;
    mMatrix.m[2][2] = 1;
    if (mHaveScale) {
        mMatrix.m[0][0] = mScaleX;
        mMatrix.m[1][1] = mScaleY;
    } else if (mHaveRot) {
        mMatrix.RotateRad(mRot);
    }
    if (mTransX2 != 0 || mTransY2 != 0) mMatrix.Translate(mTransX2, mTransY2);
}

const Matrix3& Transform::GetMatrix() {
    CalcMatrix();
    return mMatrix;
}

void Transform::SetMatrix(const Matrix3& m) {
    mMatrix = m;
    mNeedCalcMatrix = false;
    mComplex = true;
}

} // namespace Sorvan
