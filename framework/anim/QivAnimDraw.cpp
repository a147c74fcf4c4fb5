#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/core/Profiler.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

namespace {

Matrix3 Translation(float x, float y) {
    Matrix3 m;
    m.m[0][2] = x;
    m.m[1][2] = y;
    return m;
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// The object with this number in a frame: first at the same index, then anywhere.
const QAObjectPos* FindObject(const QAFrame& frame, size_t index, int objectNum) {
    if (index < frame.mObjects.size() && frame.mObjects[index].mObjectNum == objectNum)
        return &frame.mObjects[index];
    for (const QAObjectPos& p : frame.mObjects)
        if (p.mObjectNum == objectNum) return &p;
    return nullptr;
}

int MultiplyChannel(int a, int b, int c) {
    return static_cast<int>(static_cast<int64_t>(a) * b * c / 65025);
}

} // namespace

Matrix3 QivAnim::AffineMultiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r;
    for (int row = 0; row < 2; ++row) {
        r.m[row][0] = a.m[row][0] * b.m[0][0] + a.m[row][1] * b.m[1][0];
        r.m[row][1] = a.m[row][0] * b.m[0][1] + a.m[row][1] * b.m[1][1];
        r.m[row][2] = a.m[row][0] * b.m[0][2] + a.m[row][1] * b.m[1][2] + a.m[row][2];
    }
    return r;
}

Matrix3 QivAnim::AffineLerp(const Matrix3& a, const Matrix3& b, float t) {
    Matrix3 r;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row][col] = t * a.m[row][col] + (1 - t) * b.m[row][col];
    return r;
}

void QivAnim::CalcObjectPos(QASpriteInst* instance, int index, bool noInterpolation, Matrix3* transform,
                            Color* color) {
    QASpriteDef* sprite = instance->mSprite;
    int n = static_cast<int>(instance->mFrame);
    const QAFrame& frame = sprite->mFrames[static_cast<size_t>(n)];
    const QAObjectPos& pos = frame.mObjects[static_cast<size_t>(index)];
    int frameCount = static_cast<int>(sprite->mFrames.size());
    bool inWorkArea = instance == mMainInst.get() && n >= sprite->mWorkAreaStart;
    // offset -1 is taken as count - 1, so that the remainder stays positive.
    auto neighbour = [&](int offset) -> const QAObjectPos* {
        int at = n;
        if (!frame.mStop) {
            if (inWorkArea) {
                int count = sprite->mWorkAreaDuration + 1;
                at = sprite->mWorkAreaStart +
                     (n - sprite->mWorkAreaStart + (offset < 0 ? count - 1 : offset)) % count;
            } else {
                at = (n + (offset < 0 ? frameCount - 1 : offset)) % frameCount;
            }
        }
        return FindObject(sprite->mFrames[static_cast<size_t>(at)], static_cast<size_t>(index),
                          pos.mObjectNum);
    };
    const QAObjectPos* next = neighbour(1);
    Matrix3 m = pos.mTransform;
    Color c = pos.mColor;
    if (mInterpolate && !noInterpolation && next) {
        float t = instance->mFrame - static_cast<float>(n);
        const QAObjectPos* prev = neighbour(-1);
        const QAObjectPos* after = neighbour(2);
        if (prev && after) {
            // A step far out of line with its neighbours is a jump: no sliding across it.
            auto origin = [](const QAObjectPos* p, int i) { return p->mTransform.m[i][2]; };
            float d1x = origin(&pos, 0) - origin(prev, 0), d1y = origin(&pos, 1) - origin(prev, 1);
            float d2x = origin(next, 0) - origin(&pos, 0), d2y = origin(next, 1) - origin(&pos, 1);
            float d3x = origin(after, 0) - origin(next, 0), d3y = origin(after, 1) - origin(next, 1);
            float l1 = Length(d1x, d1y), l3 = Length(d3x, d3y);
            if (Length(d3x - d2x, d3y - d2y) > 4 * (0.5f * std::max(l1, l3) + 0.25f * l1 + 0.25f * l3))
                t = t >= 0.5f ? 1.0f : 0.0f;
        }
        m = AffineLerp(next->mTransform, pos.mTransform, t);
        auto mix = [t](int a, int b) { return static_cast<int>(a * t + b * (1 - t) + 0.5f); };
        c = Color(mix(next->mColor.mRed, pos.mColor.mRed), mix(next->mColor.mGreen, pos.mColor.mGreen),
                  mix(next->mColor.mBlue, pos.mColor.mBlue), mix(next->mColor.mAlpha, pos.mColor.mAlpha));
    }
    *transform = AffineMultiply(instance->mObjects[static_cast<size_t>(pos.mObjectNum)].mTransform, m);
    *color = c;
}

void QivAnim::UpdateTransforms(QASpriteInst* instance, const Matrix3* parentTransform, const Color& color,
                               bool noInterpolation) {
    instance->mTransform = parentTransform ? *parentTransform : mTransform;
    instance->mColor = color;
    const QAFrame& frame = instance->mSprite->mFrames[static_cast<size_t>(instance->mFrame)];
    bool childFlag = noInterpolation || instance->mDelay > 0 || frame.mStop;
    for (size_t k = 0; k < frame.mObjects.size(); ++k) {
        const QAObjectPos& pos = frame.mObjects[k];
        if (!pos.mIsSprite) continue;
        QASpriteInst* child = instance->mObjects[static_cast<size_t>(pos.mObjectNum)].mChild.get();
        if (!child) continue;
        Matrix3 m;
        Color c;
        CalcObjectPos(instance, static_cast<int>(k), childFlag, &m, &c);
        if (parentTransform) m = AffineMultiply(*parentTransform, m);
        UpdateTransforms(child, &m, c, childFlag);
    }
    for (QAParticleEffect& record : instance->mParticleEffects) {
        if (!record.mAttachEmitter) continue;
        PIEffect* effect = record.mEffect.get();
        Matrix3 m;
        if (record.mTransform) {
            m = AffineMultiply(instance->mTransform, Translation(static_cast<float>(effect->mWidth) / 2,
                                                                 static_cast<float>(effect->mHeight) / 2));
        } else {
            const Matrix3& t = instance->mTransform;
            float x = static_cast<float>(record.mX), y = static_cast<float>(record.mY);
            m = Translation(t.m[0][0] * x + t.m[0][1] * y + t.m[0][2],
                            t.m[1][0] * x + t.m[1][1] * y + t.m[1][2]);
        }
        effect->mEmitterTransform = AffineMultiply(
            Translation(static_cast<float>(mParticleOffsetX), static_cast<float>(mParticleOffsetY)), m);
    }
}

void QivAnim::Draw(Graphics* g) {
    if (!mLoaded || !EnsureMainInstance()) return;
    ProfilerScope profile("QivAnim::Draw");
    if (mTransformsDirty) {
        UpdateTransforms(mMainInst.get(), nullptr, mColor, false);
        mTransformsDirty = false;
    }
    if (mMirrored)
        DrawSpriteMirrored(g, mMainInst.get(), nullptr, mColor, mAdditive, false);
    else
        DrawSprite(g, mMainInst.get(), nullptr, mColor, mAdditive, false);
}

void QivAnim::DrawParticles(Graphics* g, QASpriteInst* instance, const Matrix3* parentTransform,
                            const Color& color, bool front) {
    for (QAParticleEffect& record : instance->mParticleEffects) {
        PIEffect* effect = record.mEffect.get();
        if (record.mTransform) {
            if (record.mAttachEmitter) {
                effect->mDrawTransform =
                    Translation(-static_cast<float>(mParticleOffsetX), -static_cast<float>(mParticleOffsetY));
            } else {
                // The main instance has no parent: the animation's own placement stands in.
                Matrix3 base = parentTransform ? *parentTransform : mTransform;
                if (!parentTransform) {
                    Matrix3 scale;
                    scale.m[0][0] = scale.m[1][1] = mDrawScale;
                    base = AffineMultiply(base, scale);
                }
                effect->mDrawTransform =
                    AffineMultiply(base, Translation(static_cast<float>(effect->mWidth) / 2,
                                                     static_cast<float>(effect->mHeight) / 2));
            }
            effect->mTint = color;
        }
        if (record.mBehind != front) effect->Draw(g);
    }
}

bool QivAnim::PlaceObject(QASpriteInst* instance, size_t index, const Matrix3* parentTransform,
                          const Color& color, bool noInterpolation, Matrix3* m, Color* drawColor) {
    const QAObjectPos& pos =
        instance->mSprite->mFrames[static_cast<size_t>(instance->mFrame)].mObjects[index];
    QAObjectInst& object = instance->mObjects[static_cast<size_t>(pos.mObjectNum)];
    Matrix3 t;
    Color c;
    if (pos.mIsSprite) {
        if (!object.mChild) return false;
        t = object.mChild->mTransform;
        c = object.mChild->mColor;
    } else {
        CalcObjectPos(instance, static_cast<int>(index), noInterpolation, &t, &c);
    }
    if (!parentTransform || pos.mIsSprite) {
        Matrix3 scale;
        scale.m[0][0] = scale.m[1][1] = mDrawScale;
        *m = AffineMultiply(AffineMultiply(mTransform, scale), t);
    } else {
        *m = AffineMultiply(*parentTransform, t);
    }
    *drawColor = Color(MultiplyChannel(c.mRed, object.mColor.mRed, color.mRed),
                       MultiplyChannel(c.mGreen, object.mColor.mGreen, color.mGreen),
                       MultiplyChannel(c.mBlue, object.mColor.mBlue, color.mBlue),
                       MultiplyChannel(c.mAlpha, object.mColor.mAlpha, color.mAlpha));
    return drawColor->mAlpha != 0;
}

void QivAnim::DrawSprite(Graphics* g, QASpriteInst* instance, const Matrix3* parentTransform,
                         const Color& color, bool additive, bool noInterpolation) {
    DrawInstance(g, instance, parentTransform, color, additive, noInterpolation, false);
}

void QivAnim::DrawSpriteMirrored(Graphics* g, QASpriteInst* instance, const Matrix3* parentTransform,
                                 const Color& color, bool additive, bool noInterpolation) {
    DrawInstance(g, instance, parentTransform, color, additive, noInterpolation, true);
}

// The mirrored drawing asks no listener and recurses mirrored.
void QivAnim::DrawInstance(Graphics* g, QASpriteInst* instance, const Matrix3* parentTransform,
                           const Color& color, bool additive, bool noInterpolation, bool mirrored) {
    DrawParticles(g, instance, parentTransform, color, false);
    const QAFrame& frame = instance->mSprite->mFrames[static_cast<size_t>(instance->mFrame)];
    bool flag = noInterpolation || instance->mDelay > 0 || frame.mStop;
    QivAnimListener* listener = mirrored ? nullptr : mListener;
    for (size_t k = 0; k < frame.mObjects.size(); ++k) {
        const QAObjectPos& pos = frame.mObjects[k];
        QAObjectInst& object = instance->mObjects[static_cast<size_t>(pos.mObjectNum)];
        if (listener && object.mAskBefore)
            object.mAskBefore =
                listener->OnBeforeObjectDraw(mListenerId, g, instance, &object, parentTransform, &color);
        Matrix3 m;
        Color drawColor;
        if (!PlaceObject(instance, k, parentTransform, color, flag, &m, &drawColor)) continue;
        bool add = additive || pos.mAdditive;
        if (!pos.mIsSprite)
            DrawImageObject(g, pos, m, drawColor, add, mirrored);
        else if (mirrored)
            DrawSpriteMirrored(g, object.mChild.get(), &m, drawColor, add, flag);
        else
            DrawSprite(g, object.mChild.get(), &m, drawColor, add, flag);
        if (listener && object.mAskAfter)
            object.mAskAfter =
                listener->OnAfterObjectDraw(mListenerId, g, instance, &object, parentTransform, &color);
    }
    DrawParticles(g, instance, parentTransform, color, true);
    g->SetColorizeImages(false);
    g->SetDrawMode(Graphics::DRAWMODE_NORMAL);
}

void QivAnim::DrawImageObject(Graphics* g, const QAObjectPos& pos, Matrix3 m, Color color, bool additive,
                              bool mirrored) {
    if (pos.mResNum < 0 || static_cast<size_t>(pos.mResNum) >= mImages.size()) return;
    QAImage& record = mImages[static_cast<size_t>(pos.mResNum)];
    m = AffineMultiply(m, record.mTransform);
    // A frame number past the record's images or cels draws nothing.
    Image* image = nullptr;
    Rect cel;
    if (pos.mFrameNum == 0 || record.mImages.size() == 1) {
        image = record.mImages.empty() ? nullptr : record.mImages[0].GetMemoryImage();
        if (!image || pos.mFrameNum < 0 || pos.mFrameNum >= image->GetCelCount()) return;
        cel = image->GetCelRect(pos.mFrameNum);
    } else {
        if (pos.mFrameNum < 0 || static_cast<size_t>(pos.mFrameNum) >= record.mImages.size()) return;
        image = record.mImages[static_cast<size_t>(pos.mFrameNum)].GetMemoryImage();
        if (!image) return;
        cel = image->GetCelRect(0);
    }
    Rect src = pos.mHasSrcRect ? pos.mSrcRect : cel;
    if (mImageScale != 1.0f)
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                m.m[row][col] /= mImageScale;
    float w = static_cast<float>(src.mWidth), h = static_cast<float>(src.mHeight);
    float m00 = m.m[0][0], m01 = m.m[0][1], m10 = m.m[1][0], m11 = m.m[1][1];

    g->SetColorizeImages(true);
    g->SetDrawMode(additive ? Graphics::DRAWMODE_ADDITIVE : record.mDrawMode);
    bool rotation =
        mVersion == 1 || (m00 == m11 && m01 == -m10 && std::fabs(m00 * m00 + m01 * m01 - 1) < 0.01f);
    auto rotatedCorner = [&](float* cx, float* cy, float* angle) {
        *angle = std::atan2(m01, m00);
        float c = std::cos(-*angle), s = std::sin(-*angle);
        *cx = m.m[0][2] + (c * w - s * h) / 2;
        *cy = m.m[1][2] + (s * w + c * h) / 2;
    };
    if (mirrored) {
        float width = static_cast<float>(mAnimWidth);
        if (mDrawScale != 1.0f) m.m[0][2] += width * (1 - mDrawScale);
        g->SetColor(color);
        if (m00 == 1 && m01 == 0 && m10 == 0 && m11 == 1) {
            g->DrawImageSrcF(image, width - m.m[0][2] - w, m.m[1][2], src);
        } else if (rotation) {
            float cx, cy, angle;
            rotatedCorner(&cx, &cy, &angle);
            g->DrawImageRotatedF(width - cx - w / 2, cy - h / 2, -angle, &src, image);
        } else {
            Matrix3 placed = AffineMultiply(m, Translation(w / 2, h / 2));
            placed.m[0][2] = width - placed.m[0][2];
            placed.m[0][1] = -placed.m[0][1];
            placed.m[1][0] = -placed.m[1][0];
            g->DrawImageMatrix(image, placed, src, 0, 0);
        }
        return;
    }
    bool white = color.IsWhite();
    auto tint = [&](Color plain, Color tinted) {
        g->SetColor(mDebugTint ? (white ? plain : tinted) : color);
    };
    if (std::fabs(m00 - 1) <= 0.001f && std::fabs(m01) <= 0.001f && std::fabs(m10) <= 0.001f &&
        std::fabs(m11 - 1) <= 0.001f) {
        float x = m.m[0][2], y = m.m[1][2];
        if (std::fabs(x - std::trunc(x)) <= 0.001f && std::fabs(y - std::trunc(y)) <= 0.001f) {
            tint(Color(0, 255, 0), Color(128, 255, 0));
            g->DrawImageSrc(src, image, static_cast<int>(x), static_cast<int>(y));
        } else {
            tint(Color(0, 0, 255), Color(128, 0, 255));
            g->DrawImageSrcF(image, x, y, src);
        }
    } else if (rotation) {
        float cx, cy, angle;
        rotatedCorner(&cx, &cy, &angle);
        tint(Color(0, 0, 255), Color(64, 64, 255));
        g->DrawImageRotatedF(cx - w / 2, cy - h / 2, angle, &src, image);
    } else {
        tint(Color(255, 0, 0), Color(255, 0, 0));
        g->DrawImageMatrix(image, AffineMultiply(m, Translation(w / 2, h / 2)), src, 0, 0);
    }
}

} // namespace Sorvan
