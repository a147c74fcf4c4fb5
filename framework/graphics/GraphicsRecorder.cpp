#include "framework/graphics/GraphicsRecorder.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

namespace Sorvan {

void GraphicsOperation::Execute(Graphics* g) {
    // Each draw carries the scale it was made under: the state pops that ended that scale were not
    // recorded, so a replayed SET_SCALE must not reach the draws after it.
    if (mKind == SET_SCALE) return;
    g->SetScale(static_cast<float>(mScaleX), static_cast<float>(mScaleY),
                static_cast<float>(mScaleOrigX) - g->mTransX, static_cast<float>(mScaleOrigY) - g->mTransY);
    g->SetDrawMode(mDrawMode);
    g->SetColor(mColor);
    int x = static_cast<int>(mX), y = static_cast<int>(mY), w = static_cast<int>(mWidth),
        h = static_cast<int>(mHeight);
    switch (mKind) {
    case DRAW_IMAGE:
        // Only the whole-pixel form draws under a scale (the float form ignores it; its draws are
        // recorded unscaled).
        if (mScaleX != 1 || mScaleY != 1)
            g->DrawImage(mImage, x, y);
        else
            g->DrawImageF(mImage, static_cast<float>(mX), static_cast<float>(mY));
        break;
    case DRAW_IMAGE_STRETCHED:
        g->DrawImageStretched(mImage, x, y, mSrc.mWidth, mSrc.mHeight);
        break;
    case DRAW_IMAGE_SRC:
        g->DrawImageSrc(mSrc, mImage, x, y);
        break;
    case DRAW_IMAGE_DEST_SRC:
        g->DrawImageDestSrc(Rect(x, y, w, h), mImage, mSrc);
        break;
    case DRAW_IMAGE_CEL:
        g->DrawImageCel(mImage, x, y, mSrc.mX);
        break;
    case DRAW_IMAGE_CEL_DEST:
        g->DrawImageCelDest(mImage, Rect(x, y, w, h), mSrc.mX);
        break;
    case DRAW_IMAGE_ROTATED_ABOUT:
        g->DrawImageRotatedAbout(x, y, w, h, mAngle, &mSrc, mImage);
        break;
    default:
        break;
    }
}

GraphicsOperation* GraphicsRecorder::AddOperation(int kind, Graphics* g, MemoryImage* image) {
    if (!mRecording) return nullptr;
    if (kind != GraphicsOperation::SET_SCALE && (!image || image->mFilePath.empty())) return nullptr;
    GraphicsOperation& op = mOperations.emplace_back();
    op.mKind = kind;
    op.mLayer = mCurrentLayer;
    op.mDrawMode = g->GetDrawMode();
    op.mColor = g->GetColorizeImages() ? g->GetColor() : Color::White;
    op.mImage = image;
    op.mScaleX = g->mScaleX;
    op.mScaleY = g->mScaleY;
    op.mScaleOrigX = g->mScaleOrigX;
    op.mScaleOrigY = g->mScaleOrigY;
    return &op;
}

void GraphicsRecorder::DrawImageF(MemoryImage* image, Graphics* g, float x, float y) {
    if (!mSuppressDirectDraw) g->DrawImageF(image, x, y);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::DRAW_IMAGE, g, image)) {
        op->mX = x + g->mTransX;
        op->mY = y + g->mTransY;
        op->mScaleX = op->mScaleY = 1;
    }
}

void GraphicsRecorder::DrawImage(MemoryImage* image, Graphics* g, int x, int y) {
    if (!mSuppressDirectDraw) g->DrawImage(image, x, y);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::DRAW_IMAGE, g, image)) {
        op->mX = x + static_cast<int>(g->mTransX);
        op->mY = y + static_cast<int>(g->mTransY);
    }
}

void GraphicsRecorder::DrawImageStretched(MemoryImage* image, Graphics* g, int x, int y, int w, int h) {
    if (!mSuppressDirectDraw || image->mFilePath.empty()) g->DrawImageStretched(image, x, y, w, h);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::DRAW_IMAGE_STRETCHED, g, image)) {
        op->mX = x + static_cast<int>(g->mTransX);
        op->mY = y + static_cast<int>(g->mTransY);
        op->mSrc.mWidth = w;
        op->mSrc.mHeight = h;
    }
}

void GraphicsRecorder::DrawImageSrc(Graphics* g, const Rect& src, MemoryImage* image, int x, int y) {
    if (!mSuppressDirectDraw) g->DrawImageSrc(src, image, x, y);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::DRAW_IMAGE_SRC, g, image)) {
        op->mX = x + static_cast<int>(g->mTransX);
        op->mY = y + static_cast<int>(g->mTransY);
        op->mSrc = src;
    }
}

void GraphicsRecorder::DrawImageDestSrc(Graphics* g, const Rect& src, MemoryImage* image, const Rect& dest) {
    if (!mSuppressDirectDraw) g->DrawImageDestSrc(dest, image, src);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::DRAW_IMAGE_DEST_SRC, g, image)) {
        op->mX = dest.mX + static_cast<int>(g->mTransX);
        op->mY = dest.mY + static_cast<int>(g->mTransY);
        op->mWidth = dest.mWidth;
        op->mHeight = dest.mHeight;
        op->mSrc = src;
    }
}

void GraphicsRecorder::DrawImageCel(Graphics* g, MemoryImage* image, int x, int y, int cel) {
    if (!mSuppressDirectDraw) g->DrawImageCel(image, x, y, cel);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::DRAW_IMAGE_CEL, g, image)) {
        op->mX = x + static_cast<int>(g->mTransX);
        op->mY = y + static_cast<int>(g->mTransY);
        op->mSrc.mX = cel;
    }
}

void GraphicsRecorder::DrawImageCelDest(Graphics* g, const Rect& dest, MemoryImage* image, int cel) {
    if (!mSuppressDirectDraw) g->DrawImageCelDest(image, dest, cel);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::DRAW_IMAGE_CEL_DEST, g, image)) {
        op->mX = dest.mX + static_cast<int>(g->mTransX);
        op->mY = dest.mY + static_cast<int>(g->mTransY);
        op->mWidth = dest.mWidth;
        op->mHeight = dest.mHeight;
        op->mSrc.mX = cel;
    }
}

void GraphicsRecorder::DrawImageRotatedAbout(int x, int y, int centerX, int centerY, const Rect* src,
                                             float angle, MemoryImage* image, Graphics* g) {
    if (!mSuppressDirectDraw) g->DrawImageRotatedAbout(x, y, centerX, centerY, angle, src, image);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::DRAW_IMAGE_ROTATED_ABOUT, g, image)) {
        op->mX = x + static_cast<int>(g->mTransX);
        op->mY = y + static_cast<int>(g->mTransY);
        op->mWidth = centerX;
        op->mHeight = centerY;
        op->mAngle = angle;
        op->mSrc = src ? *src : Rect(0, 0, image->mWidth, image->mHeight);
    }
}

void GraphicsRecorder::SetScale(Graphics* g, float sx, float sy, float originX, float originY) {
    // Not a draw: the state takes the scale even while direct drawing is suppressed, so the draws after
    // it are recorded with it.
    g->SetScale(sx, sy, originX, originY);
    if (GraphicsOperation* op = AddOperation(GraphicsOperation::SET_SCALE, g, nullptr)) {
        op->mScaleX = sx;
        op->mScaleY = sy;
        op->mScaleOrigX = originX;
        op->mScaleOrigY = originY;
    }
}

void GraphicsRecorder::DrawImageTransform(MemoryImage* image, Graphics* g, Transform& t, float x, float y) {
    DrawImageTransformEx(Rect(0, 0, image->mWidth, image->mHeight), false, t, g, image, x, y);
}

void GraphicsRecorder::DrawImageTransformSrc(MemoryImage* image, Graphics* g, Transform& t, const Rect& src,
                                             float x, float y) {
    DrawImageTransformEx(src, false, t, g, image, x, y);
}

void GraphicsRecorder::DrawImageTransformF(MemoryImage* image, Graphics* g, Transform& t, float x, float y) {
    DrawImageTransformEx(Rect(0, 0, image->mWidth, image->mHeight), true, t, g, image, x, y);
}

void GraphicsRecorder::DrawImageTransformEx(const Rect& S, bool floatPath, Transform& t, Graphics* g,
                                            MemoryImage* image, float x, float y) {
    float hw = static_cast<float>(S.mWidth) * 0.5f, hh = static_cast<float>(S.mHeight) * 0.5f;
    if (t.mComplex) {
        if (!mSuppressDirectDraw) g->DrawImageMatrix(image, t.GetMatrix(), S, x, y);
    } else if (t.mHaveRot) {
        float cx = hw - t.mTransX1, cy = hh - t.mTransY1;
        float px = x + t.mTransX2 - cx + 0.5f, py = y + t.mTransY2 - cy + 0.5f;
        if (floatPath)
            g->DrawImageRotatedAboutF(px, py, cx, cy, &S, t.mRot, image);
        else
            DrawImageRotatedAbout(static_cast<int>(px), static_cast<int>(py), static_cast<int>(cx),
                                  static_cast<int>(cy), &S, t.mRot, image, g);
    } else if (!t.mHaveScale) {
        float px = x + t.mTransX1 + t.mTransX2 - hw + 0.5f, py = y + t.mTransY1 + t.mTransY2 - hh + 0.5f;
        if (floatPath)
            g->DrawImageSrcF(image, px, py, S);
        else
            DrawImageSrc(g, S, image, static_cast<int>(px), static_cast<int>(py));
    } else if (t.mScaleX == -1 && t.mScaleY == 1) {
        g->DrawImageMirror(S, image, static_cast<int>(x + t.mTransX1 + t.mTransX2 - hw + 0.5f),
                           static_cast<int>(y + t.mTransY1 + t.mTransY2 - hh + 0.5f));
    } else {
        Rect d(static_cast<int>(x + t.mTransX2 - hw * t.mScaleX),
               static_cast<int>(y + t.mTransY2 - hh * t.mScaleY), static_cast<int>(2 * hw * t.mScaleX),
               static_cast<int>(2 * hh * t.mScaleY));
        if (t.mScaleX < 0) {
            // As Graphics draws it: a mirrored scale draws the mirrored picture into the rectangle of
            // positive width.
            d.mX += d.mWidth;
            d.mWidth = -d.mWidth;
            g->DrawImageMirrorDest(d, S, image, true);
        } else {
            DrawImageDestSrc(g, S, image, d);
        }
    }
}

void GraphicsRecorder::DrawNextLayer(Graphics* g, int layer) {
    if (mOperations.empty() || mOperations.back().mLayer < layer) return;
    // Layers only grow from oldest to newest: scan back to the first operation below the layer.
    size_t i = mOperations.size();
    while (i > 0 && mOperations[i - 1].mLayer >= layer)
        --i;
    int target = mOperations[i].mLayer;
    g->PushState();
    g->SetColorizeImages(true);
    for (; i < mOperations.size() && mOperations[i].mLayer == target; ++i)
        mOperations[i].Execute(g);
    g->PopState();
}

void GraphicsRecorder::DiscardFromLayer(int layer) {
    while (!mOperations.empty() && mOperations.back().mLayer >= layer)
        mOperations.pop_back();
}

void GraphicsRecorder::DiscardUpToLayer(int layer) {
    while (!mOperations.empty() && mOperations.front().mLayer <= layer)
        mOperations.pop_front();
}

int GraphicsRecorder::GetFirstLayer() const {
    return mOperations.empty() ? -1 : mOperations.front().mLayer;
}
int GraphicsRecorder::GetLastLayer() const {
    return mOperations.empty() ? -1 : mOperations.back().mLayer;
}

} // namespace Sorvan
