#include "framework/graphics/Graphics.h"
#include "framework/graphics/TriangleRasterizer.h"

#include <cmath>

namespace Sorvan {

namespace {

// For one triangle draw: the clip the triangles are cut at (the clip as set, not cut by the write limit)
// and, while it lasts, the write limit handed to the rasteriser of this thread.
class TriangleWrites {
public:
    explicit TriangleWrites(const Graphics& g)
        : mClip(g.mWriteLimited ? g.mDrawClip : g.mClipRect), mPrevious(GetTriangleWriteLimit()) {
        SetTriangleWriteLimit(g.mWriteLimited ? &g.mWriteLimit : nullptr);
    }
    ~TriangleWrites() { SetTriangleWriteLimit(mPrevious); }
    TriangleWrites(const TriangleWrites&) = delete;
    TriangleWrites& operator=(const TriangleWrites&) = delete;
    const Rect& Clip() const { return mClip; }

private:
    Rect mClip;
    const Rect* mPrevious;
};

} // namespace

void Graphics::DrawImage(Image* image, int x, int y) {
    if (!image) return;
    if (IsScaled()) {
        DrawImageSrc(Rect(0, 0, image->mWidth, image->mHeight), image, x, y);
        return;
    }
    int X = static_cast<int>(mTransX + static_cast<float>(x)),
        Y = static_cast<int>(mTransY + static_cast<float>(y));
    Rect D = Rect::Intersection(Rect(X, Y, image->mWidth, image->mHeight), mClipRect);
    if (D.mWidth < 1 || D.mHeight < 1) return;
    MakeCurrent();
    mDevice->Blt(image, D.mX, D.mY, Rect(D.mX - X, D.mY - Y, D.mWidth, D.mHeight), GetImageColor(),
                 mDrawMode);
}

void Graphics::DrawImageSrc(const Rect& S, Image* image, int x, int y) {
    if (!image) return;
    if (S.mX + S.mWidth > image->mWidth || S.mY + S.mHeight > image->mHeight) return;
    float gx = static_cast<float>(x) + mTransX, gy = static_cast<float>(y) + mTransY;
    if (IsScaled()) {
        int w = static_cast<int>(std::ceil(mScaleX * static_cast<float>(S.mWidth)));
        int h = static_cast<int>(std::ceil(mScaleY * static_cast<float>(S.mHeight)));
        int dx = static_cast<int>(
            std::floor((static_cast<float>(static_cast<int>(gx)) - mScaleOrigX) * mScaleX) + mScaleOrigX);
        int dy = static_cast<int>(
            std::floor((static_cast<float>(static_cast<int>(gy)) - mScaleOrigY) * mScaleY) + mScaleOrigY);
        MakeCurrent();
        mDevice->StretchBlt(image, Rect(dx, dy, w, h), S, mClipRect, GetImageColor(), mDrawMode, mFastStretch,
                            false);
        return;
    }
    int X = static_cast<int>(gx), Y = static_cast<int>(gy);
    Rect D = Rect::Intersection(Rect(X, Y, S.mWidth, S.mHeight), mClipRect);
    if (D.mWidth <= 0 || D.mHeight <= 0) return;
    MakeCurrent();
    mDevice->Blt(image, D.mX, D.mY, Rect(S.mX + D.mX - X, S.mY + D.mY - Y, D.mWidth, D.mHeight),
                 GetImageColor(), mDrawMode);
}

void Graphics::DrawImageMirror(const Rect& S, Image* image, int x, int y) {
    if (!image) return;
    if (S.mX + S.mWidth > image->mWidth || S.mY + S.mHeight > image->mHeight) return;
    int X = static_cast<int>(mTransX + static_cast<float>(x)),
        Y = static_cast<int>(mTransY + static_cast<float>(y));
    Rect D = Rect::Intersection(Rect(X, Y, S.mWidth, S.mHeight), mClipRect);
    if (D.mWidth <= 0 || D.mHeight <= 0) return;
    MakeCurrent();
    mDevice->BltMirror(image, D.mX, D.mY,
                       Rect(S.mX + S.mWidth - (D.mX - X) - D.mWidth, S.mY + D.mY - Y, D.mWidth, D.mHeight),
                       GetImageColor(), mDrawMode);
}

void Graphics::DrawImageStretched(Image* image, int x, int y, int w, int h) {
    if (!image) return;
    MakeCurrent();
    mDevice->StretchBlt(image, Rect(TX(x), TY(y), w, h), Rect(0, 0, image->mWidth, image->mHeight), mClipRect,
                        GetImageColor(), mDrawMode, mFastStretch, false);
}

void Graphics::DrawImageDestSrc(const Rect& R, Image* image, const Rect& S) {
    if (!image) return;
    Rect d(TX(R.mX), TY(R.mY), R.mWidth, R.mHeight);
    if (IsScaled()) {
        d.mHeight = static_cast<int>(std::ceil(mScaleY * static_cast<float>(R.mHeight)));
        d.mWidth = static_cast<int>(std::ceil(static_cast<float>(R.mWidth) * mScaleX));
        d.mX = static_cast<int>(std::floor((static_cast<float>(d.mX) - mScaleOrigX) * mScaleX) + mScaleOrigX);
        d.mY = static_cast<int>(std::floor((static_cast<float>(d.mY) - mScaleOrigY) * mScaleY) + mScaleOrigY);
    }
    MakeCurrent();
    mDevice->StretchBlt(image, d, S, mClipRect, GetImageColor(), mDrawMode, mFastStretch, false);
}

void Graphics::DrawImageMirrorDest(const Rect& R, const Rect& S, Image* image, bool mirror) {
    if (!image) return;
    if (!mirror) {
        DrawImageDestSrc(R, image, S);
        return;
    }
    MakeCurrent();
    mDevice->StretchBlt(image, Rect(TX(R.mX), TY(R.mY), R.mWidth, R.mHeight), S, mClipRect, GetImageColor(),
                        mDrawMode, mFastStretch, true);
}

void Graphics::DrawImageCel(Image* image, int x, int y, int cel) {
    if (!image) return;
    int cols = image->mNumCols > 0 ? image->mNumCols : 1;
    DrawImageCelRC(image, x, y, cel / cols, cel % cols);
}

void Graphics::DrawImageCelRC(Image* image, int x, int y, int row, int col) {
    if (!image) return;
    if (row < 0 || col < 0 || row >= image->mNumRows || col >= image->mNumCols) return;
    int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    DrawImageSrc(Rect(col * cw, row * ch, cw, ch), image, x, y);
}

void Graphics::DrawImageCelDest(Image* image, const Rect& dest, int cel) {
    if (!image) return;
    int cols = image->mNumCols > 0 ? image->mNumCols : 1;
    DrawImageCelRCDest(image, dest, cel / cols, cel % cols);
}

void Graphics::DrawImageCelRCDest(Image* image, const Rect& dest, int row, int col) {
    if (!image) return;
    if (row < 0 || col < 0 || row >= image->mNumRows || col >= image->mNumCols) return;
    int cw = image->GetCelWidth(), ch = image->GetCelHeight();
    DrawImageDestSrc(dest, image, Rect(col * cw, row * ch, cw, ch));
}

void Graphics::DrawImageBox(Image* image, const Rect& dest) {
    if (!image) return;
    DrawImageBoxSrc(dest, Rect(0, 0, image->mWidth, image->mHeight), image);
}

void Graphics::DrawImageBoxSrc(const Rect& R, const Rect& S, Image* image) {
    if (!image) return;
    if (S.mWidth <= 0 || S.mHeight <= 0) return;
    int cw = S.mWidth / 3, ch = S.mHeight / 3;
    int mw = S.mWidth - 2 * cw, mh = S.mHeight - 2 * ch;
    int n = (R.mWidth + mw - 2 * cw - 1) / mw;
    int m = (R.mHeight + mh - 2 * ch - 1) / mh;
    DrawImageSrc(Rect(S.mX, S.mY, cw, ch), image, R.mX, R.mY);
    DrawImageSrc(Rect(S.mX + cw + mw, S.mY, cw, ch), image, R.mX + R.mWidth - cw, R.mY);
    DrawImageSrc(Rect(S.mX, S.mY + ch + mh, cw, ch), image, R.mX, R.mY + R.mHeight - ch);
    DrawImageSrc(Rect(S.mX + cw + mw, S.mY + ch + mh, cw, ch), image, R.mX + R.mWidth - cw,
                 R.mY + R.mHeight - ch);

    PushState();
    ClipRect(R.mX + cw, R.mY, R.mWidth - 2 * cw, R.mHeight);
    for (int i = 0; i < n; ++i) {
        DrawImageSrc(Rect(S.mX + cw, S.mY, mw, ch), image, R.mX + cw + i * mw, R.mY);
        DrawImageSrc(Rect(S.mX + cw, S.mY + ch + mh, mw, ch), image, R.mX + cw + i * mw,
                     R.mY + R.mHeight - ch);
    }
    PopState();

    PushState();
    ClipRect(R.mX, R.mY + ch, R.mWidth, R.mHeight - 2 * ch);
    for (int j = 0; j < m; ++j) {
        DrawImageSrc(Rect(S.mX, S.mY + ch, cw, mh), image, R.mX, R.mY + ch + j * mh);
        DrawImageSrc(Rect(S.mX + cw + mw, S.mY + ch, cw, mh), image, R.mX + R.mWidth - cw,
                     R.mY + ch + j * mh);
    }
    PopState();

    PushState();
    ClipRect(R.mX + cw, R.mY + ch, R.mWidth - 2 * cw, R.mHeight - 2 * ch);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            DrawImageSrc(Rect(S.mX + cw, S.mY + ch, mw, mh), image, R.mX + cw + i * mw, R.mY + ch + j * mh);
    PopState();
}

void Graphics::DrawImageF(Image* image, float x, float y) {
    if (!image) return;
    MakeCurrent();
    mDevice->BltF(image, mTransX + x, mTransY + y, Rect(0, 0, image->mWidth, image->mHeight), mClipRect,
                  GetImageColor(), mDrawMode);
}

void Graphics::DrawImageSrcF(Image* image, float x, float y, const Rect& src) {
    if (!image) return;
    MakeCurrent();
    mDevice->BltF(image, mTransX + x, mTransY + y, src, mClipRect, GetImageColor(), mDrawMode);
}

void Graphics::DrawImageRotated(int x, int y, double angle, Image* image, const Rect* src) {
    if (!image) return;
    Rect s = src ? *src : Rect(0, 0, image->mWidth, image->mHeight);
    DrawImageRotatedAbout(x, y, s.mWidth / 2, s.mHeight / 2, angle, src, image);
}

void Graphics::DrawImageRotatedF(float x, float y, double angle, const Rect* src, Image* image) {
    if (!image) return;
    Rect s = src ? *src : Rect(0, 0, image->mWidth, image->mHeight);
    DrawImageRotatedAboutF(x, y, static_cast<float>(s.mWidth) * 0.5f, static_cast<float>(s.mHeight) * 0.5f,
                           src, angle, image);
}

void Graphics::DrawImageRotatedAbout(int x, int y, int centerX, int centerY, double angle, const Rect* src,
                                     Image* image) {
    if (!image) return;
    DrawImageRotatedAboutF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(centerX),
                           static_cast<float>(centerY), src, angle, image);
}

void Graphics::DrawImageRotatedAboutF(float x, float y, float centerX, float centerY, const Rect* src,
                                      double angle, Image* image) {
    if (!image) return;
    Rect s = src ? *src : Rect(0, 0, image->mWidth, image->mHeight);
    MakeCurrent();
    mDevice->BltRotated(image, mTransX + x, mTransY + y, &s, mClipRect, GetImageColor(), mDrawMode, angle,
                        centerX, centerY);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& src, float x, float y) {
    if (!image) return;
    MakeCurrent();
    const TriangleWrites writes(*this);
    mDevice->BltMatrix(image, mTransX + x, mTransY + y, matrix, writes.Clip(), GetImageColor(), mDrawMode,
                       src, mLinearBlend);
}

void Graphics::DrawImageTransform(Image* image, Transform& t, float x, float y) {
    if (!image) return;
    DrawImageTransformEx(Rect(0, 0, image->mWidth, image->mHeight), false, t, image, x, y);
}

void Graphics::DrawImageTransformF(Image* image, Transform& t, float x, float y) {
    if (!image) return;
    DrawImageTransformEx(Rect(0, 0, image->mWidth, image->mHeight), true, t, image, x, y);
}

void Graphics::DrawImageTransformSrc(Image* image, Transform& t, const Rect& src, float x, float y) {
    if (!image) return;
    DrawImageTransformEx(src, false, t, image, x, y);
}

void Graphics::DrawImageTransformSrcF(Image* image, Transform& t, const Rect& src, float x, float y) {
    if (!image) return;
    DrawImageTransformEx(src, true, t, image, x, y);
}

void Graphics::DrawImageTransformEx(const Rect& S, bool floatPath, Transform& t, Image* image, float x,
                                    float y) {
    if (!image) return;
    float hw = static_cast<float>(S.mWidth) * 0.5f, hh = static_cast<float>(S.mHeight) * 0.5f;
    if (t.mComplex || (mIs3D && floatPath)) {
        DrawImageMatrix(image, t.GetMatrix(), S, x, y);
    } else if (t.mHaveRot) {
        float cx = hw - t.mTransX1, cy = hh - t.mTransY1;
        float px = x + t.mTransX2 - cx + 0.5f, py = y + t.mTransY2 - cy + 0.5f;
        if (floatPath)
            DrawImageRotatedAboutF(px, py, cx, cy, &S, t.mRot, image);
        else
            DrawImageRotatedAbout(static_cast<int>(px), static_cast<int>(py), static_cast<int>(cx),
                                  static_cast<int>(cy), t.mRot, &S, image);
    } else if (!t.mHaveScale) {
        float px = x + t.mTransX1 + t.mTransX2 - hw + 0.5f, py = y + t.mTransY1 + t.mTransY2 - hh + 0.5f;
        if (floatPath)
            DrawImageSrcF(image, px, py, S);
        else
            DrawImageSrc(S, image, static_cast<int>(px), static_cast<int>(py));
    } else if (t.mScaleX == -1 && t.mScaleY == 1) {
        DrawImageMirror(S, image, static_cast<int>(x + t.mTransX1 + t.mTransX2 - hw + 0.5f),
                        static_cast<int>(y + t.mTransY1 + t.mTransY2 - hh + 0.5f));
    } else {
        Rect d(static_cast<int>(x + t.mTransX2 - hw * t.mScaleX),
               static_cast<int>(y + t.mTransY2 - hh * t.mScaleY), static_cast<int>(2 * hw * t.mScaleX),
               static_cast<int>(2 * hh * t.mScaleY));
        bool mirror = t.mScaleX < 0;
        if (mirror) {
            // A mirrored scale draws the mirrored picture into the rectangle of positive width.
            d.mX += d.mWidth;
            d.mWidth = -d.mWidth;
        }
        DrawImageMirrorDest(d, S, image, mirror);
    }
}

void Graphics::DrawTriangleTex(const TriVertex vertices[3], Image* texture) {
    if (!texture) return;
    TriVertex tri[1][3] = {{vertices[0], vertices[1], vertices[2]}};
    MakeCurrent();
    const TriangleWrites writes(*this);
    mDevice->BltTrianglesTex(texture, tri, 1, GetImageColor(), mDrawMode, mTransX, mTransY, mLinearBlend,
                             &writes.Clip());
}

void Graphics::DrawTexturedQuad(Image* texture, const TriVertex triangles[2][3]) {
    if (!texture) return;
    MakeCurrent();
    const TriangleWrites writes(*this);
    mDevice->BltTrianglesTex(texture, triangles, 2, GetImageColor(), mDrawMode, mTransX, mTransY,
                             mLinearBlend, &writes.Clip());
}

void Graphics::DrawTrianglesTexAdditive(Image* texture, const TriVertex (*triangles)[3], int count,
                                        const Color& color, float tx, float ty) {
    if (!texture) return;
    MakeCurrent();
    // Unclipped, but within a partial redraw's area all the same.
    const TriangleWrites writes(*this);
    mDevice->BltTrianglesTex(texture, triangles, count, color, 1, tx, ty, true, nullptr);
}

} // namespace Sorvan
