// The 2-D drawing of the framework's images on the 3-D device: fills, lines and polygons into the triangle
// batch, images from their texture tiles.
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DStateManager.h"
#include "framework/display/ImageTextures.h"
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Sorvan {

namespace {

constexpr uint32_t kTriangleList = 4, kTriangleStrip = 5, kTriangleFan = 6, kLineStrip = 3;

uint32_t Pack(const Color& c) {
    return (static_cast<uint32_t>(c.mAlpha & 0xFF) << 24) | (static_cast<uint32_t>(c.mRed & 0xFF) << 16) |
           (static_cast<uint32_t>(c.mGreen & 0xFF) << 8) | static_cast<uint32_t>(c.mBlue & 0xFF);
}

void Transform(const Matrix3& m, float& x, float& y) {
    float tx = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2];
    float ty = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2];
    x = tx;
    y = ty;
}

float Coordinate(const ScreenVertex& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

void Clip(const std::vector<ScreenVertex>& in, int axis, float bound, bool keepAbove,
          std::vector<ScreenVertex>& out) {
    out.clear();
    if (in.size() < 2) return;
    auto inside = [&](const ScreenVertex& v) {
        return keepAbove ? Coordinate(v, axis) >= bound : Coordinate(v, axis) < bound;
    };
    const ScreenVertex* previous = &in.back();
    for (const ScreenVertex& current : in) {
        bool a = inside(*previous), b = inside(current);
        if (a != b) {
            float p = Coordinate(*previous, axis), c = Coordinate(current, axis);
            ScreenVertex cut;
            LerpScreenVertex(*previous, current, &cut, (bound - p) / (c - p));
            out.push_back(cut);
        }
        if (b) out.push_back(current);
        previous = &current;
    }
}

} // namespace

void LerpScreenVertex(const ScreenVertex& a, const ScreenVertex& b, ScreenVertex* out, float t) {
    *out = a;
    out->x = a.x + t * (b.x - a.x);
    out->y = a.y + t * (b.y - a.y);
    out->u = a.u + t * (b.u - a.u);
    out->v = a.v + t * (b.v - a.v);
    if (a.diffuse != b.diffuse) {
        uint32_t c = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            float ca = static_cast<float>((a.diffuse >> shift) & 0xFF),
                  cb = static_cast<float>((b.diffuse >> shift) & 0xFF);
            c |= static_cast<uint32_t>(ca + t * (cb - ca)) << shift;
        }
        out->diffuse = c;
    }
}

float D3DInterface::BltDepth() {
    return mStateManager ? mStateManager->GetBltDepth() : 0.0f;
}

void D3DInterface::DrawClippedFan(const std::vector<ScreenVertex>& polygon, const Rect& clip) {
    std::vector<ScreenVertex> a, b;
    Clip(polygon, 0, static_cast<float>(clip.mX), true, a);
    Clip(a, 1, static_cast<float>(clip.mY), true, b);
    Clip(b, 0, static_cast<float>(clip.mX + clip.mWidth), false, a);
    Clip(a, 1, static_cast<float>(clip.mY + clip.mHeight), false, b);
    if (b.size() >= 3) DrawBatched(kTriangleFan, static_cast<uint32_t>(b.size() - 2), b.data());
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode) {
    if (!EnsureInScene()) return;
    SetDrawMode(drawMode);
    const float z = BltDepth();
    const uint32_t argb = Pack(color);
    float x0 = static_cast<float>(rect.mX) - 0.5f, y0 = static_cast<float>(rect.mY) - 0.5f;
    float x1 = x0 + static_cast<float>(rect.mWidth), y1 = y0 + static_cast<float>(rect.mHeight);
    ScreenVertex v[4];
    // Under a transform the corners go down the left edge first; both strips split the rectangle along
    // the same diagonal, so they cover the same pixels.
    const bool transformed = !mTransformStack.empty();
    const float plain[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    const float leftFirst[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
    const float(&corners)[4][2] = transformed ? leftFirst : plain;
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        if (transformed) {
            Transform(mTransformStack.back(), x, y);
            x -= 0.5f;
            y -= 0.5f;
        }
        v[i] = ScreenVertex{x, y, z, 1.0f, argb, 0, 0, 0};
    }
    CheckD3DResult("SetTexture NULL", SetTextureCached(0, nullptr));
    DrawBatched(kTriangleStrip, 2, v);
}

void D3DInterface::FillPoly(const Point* points, int count, const Rect* clip, const Color& color,
                            int drawMode, int tx, int ty) {
    if (count < 3 || !EnsureInScene()) return;
    SetDrawMode(drawMode);
    CheckD3DResult("SetTexture NULL", SetTextureCached(0, nullptr));
    const float z = BltDepth();
    const uint32_t argb = Pack(color);
    std::vector<ScreenVertex> polygon;
    polygon.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        float x = static_cast<float>(points[i].mX + tx), y = static_cast<float>(points[i].mY + ty);
        if (!mTransformStack.empty()) Transform(mTransformStack.back(), x, y);
        polygon.push_back(ScreenVertex{x, y, z, 1.0f, argb, 0, 0, 0});
    }
    if (clip)
        DrawClippedFan(polygon, *clip);
    else
        DrawBatched(kTriangleFan, static_cast<uint32_t>(count - 2), polygon.data());
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                            bool) {
    if (!EnsureInScene()) return;
    SetDrawMode(drawMode);
    const float z = BltDepth();
    const uint32_t argb = Pack(color);
    float p[2][2] = {{static_cast<float>(x1), static_cast<float>(y1)},
                     {static_cast<float>(x2), static_cast<float>(y2)}};
    ScreenVertex v[2];
    for (int i = 0; i < 2; ++i) {
        if (!mTransformStack.empty()) Transform(mTransformStack.back(), p[i][0], p[i][1]);
        v[i] = ScreenVertex{p[i][0], p[i][1], z, 1.0f, argb, 0, 0, 0};
    }
    CheckD3DResult("SetTexture NULL", SetTextureCached(0, nullptr));
    DrawBatched(kLineStrip, 1, v);
}

void D3DInterface::FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                             const uint8_t* coverage, int coverageLeft, int coverageTop,
                                             int coveragePitch, int coverageHeight) {
    if (count <= 0) return;
    int left = spans[0].mX, right = spans[0].mX + spans[0].mWidth - 1, top = spans[0].mY,
        bottom = spans[0].mY;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, spans[i].mX);
        right = std::max(right, spans[i].mX + spans[i].mWidth - 1);
        top = std::min(top, spans[i].mY);
        bottom = std::max(bottom, spans[i].mY);
    }
    if (right < left) return;
    // The caller's spans stay where they were: the temporary image gets moved copies.
    std::vector<Span> moved(spans, spans + count);
    for (Span& s : moved) {
        s.mX -= left;
        s.mY -= top;
    }
    MemoryImage temporary;
    temporary.Create(right - left + 1, bottom - top + 1);
    std::fill(temporary.GetBits(), temporary.GetBits() + temporary.PixelCount(), 0u);
    temporary.FillScanLinesWithCoverage(moved.data(), count, color, drawMode, coverage, coverageLeft - left,
                                        coverageTop - top, coveragePitch, coverageHeight);
    Blt(&temporary, left, top, Rect(0, 0, temporary.mWidth, temporary.mHeight), Color::White, drawMode);
    RemoveImageTextures(&temporary);
}

// Blits.
void D3DInterface::BltCore(Image* image, float x, float y, const Rect& src, const Color& color, int drawMode,
                           bool linear) {
    if (!mTransformStack.empty()) {
        Matrix3 m;
        m.Translate(x, y);
        BltMatrixCore(m, image, nullptr, color, drawMode, src, true, 0, 0, false);
        return;
    }
    MemoryImage* memory = image ? image->AsMemoryImage() : nullptr;
    if (!memory || !EnsureInScene() || !PrepareImage(memory)) return;
    SetDrawMode(drawMode);
    SetTextureLinearFilter(0, linear);
    DrawTiledImage(color, static_cast<ImageTextures*>(memory->mRenderData), memory, drawMode, x, y, src);
}

void D3DInterface::BltMatrixCore(const Matrix3& matrix, Image* image, const Rect* clip, const Color& color,
                                 int drawMode, const Rect& src, bool linear, float x, float y, bool centre) {
    MemoryImage* memory = image ? image->AsMemoryImage() : nullptr;
    if (!memory || !EnsureInScene() || !PrepareImage(memory)) return;
    SetDrawMode(drawMode);
    Matrix3 m = matrix;
    if (!mTransformStack.empty()) {
        SetTextureLinearFilter(0, true);
        Matrix3 local = matrix;
        if (x != 0 || y != 0) {
            Matrix3 c;
            if (centre)
                c.Translate(-static_cast<float>(src.mWidth) * 0.5f, -static_cast<float>(src.mHeight) * 0.5f);
            Matrix3 mc;
            Matrix3::Multiply(mc, matrix, c);
            Matrix3 t;
            t.Translate(x, y);
            Matrix3::Multiply(local, t, mc);
            x = y = 0;
            centre = false;
        }
        Matrix3::Multiply(m, mTransformStack.back(), local);
    } else {
        SetTextureLinearFilter(0, linear);
    }
    DrawTiledImageMatrix(color, static_cast<ImageTextures*>(memory->mRenderData), memory, drawMode, m, src,
                         clip, x, y, centre);
}

void D3DInterface::Blt(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) {
    BltCore(image, static_cast<float>(x), static_cast<float>(y), src, color, drawMode, false);
}

void D3DInterface::BltF(Image* image, float x, float y, const Rect& src, const Rect& clip, const Color& color,
                        int drawMode) {
    const float l = std::max(x, static_cast<float>(clip.mX)), t = std::max(y, static_cast<float>(clip.mY));
    const float r = std::min(x + static_cast<float>(src.mWidth), static_cast<float>(clip.mX + clip.mWidth));
    const float b = std::min(y + static_cast<float>(src.mHeight), static_cast<float>(clip.mY + clip.mHeight));
    if (r <= l || b <= t) return;
    if (l == x && t == y && r == x + static_cast<float>(src.mWidth) &&
        b == y + static_cast<float>(src.mHeight)) {
        BltCore(image, x, y, src, color, drawMode, true);
        return;
    }
    Matrix3 m;
    m.Translate(x, y);
    BltMatrixCore(m, image, &clip, color, drawMode, src, true, 0, 0, false);
}

void D3DInterface::BltRotated(Image* image, float x, float y, const Rect* src, const Rect& clip,
                              const Color& color, int drawMode, double angle, float cx, float cy) {
    Rect source = src ? *src : Rect(0, 0, image ? image->mWidth : 0, image ? image->mHeight : 0);
    Matrix3 m;
    m.Translate(-cx, -cy);
    m.RotateRad(static_cast<float>(angle));
    m.Translate(cx + x, cy + y);
    BltMatrixCore(m, image, &clip, color, drawMode, source, true, 0, 0, false);
}

void D3DInterface::BltMatrix(Image* image, float x, float y, const Matrix3& matrix, const Rect& clip,
                             const Color& color, int drawMode, const Rect& src, bool linear) {
    BltMatrixCore(matrix, image, &clip, color, drawMode, src, linear, x, y, true);
}

void D3DInterface::BltMirror(Image* image, int x, int y, const Rect& src, const Color& color, int drawMode) {
    Matrix3 m;
    m.Translate(-static_cast<float>(src.mWidth), 0);
    m.Scale(-1, 1);
    m.Translate(static_cast<float>(x), static_cast<float>(y));
    BltMatrixCore(m, image, nullptr, color, drawMode, src, false, 0, 0, false);
}

void D3DInterface::StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip,
                              const Color& color, int drawMode, bool fast, bool mirror) {
    if (src.mWidth == 0 || src.mHeight == 0) return;
    const float sx = static_cast<float>(dest.mWidth) / static_cast<float>(src.mWidth);
    const float sy = static_cast<float>(dest.mHeight) / static_cast<float>(src.mHeight);
    Matrix3 m;
    if (mirror) {
        m.Translate(-static_cast<float>(src.mWidth), 0);
        m.Scale(-sx, sy);
    } else {
        m.Scale(sx, sy);
    }
    m.Translate(static_cast<float>(dest.mX), static_cast<float>(dest.mY));
    BltMatrixCore(m, image, &clip, color, drawMode, src, !fast, 0, 0, false);
}

void D3DInterface::BltTrianglesTex(Image* image, const TriVertex (*triangles)[3], int count,
                                   const Color& color, int drawMode, float tx, float ty, bool linear,
                                   const Rect* clip) {
    MemoryImage* memory = image ? image->AsMemoryImage() : nullptr;
    if (!memory || !EnsureInScene() || !PrepareImage(memory)) return;
    SetDrawMode(drawMode);
    SetTextureLinearFilter(0, linear);
    DrawTiledTriangles(static_cast<ImageTextures*>(memory->mRenderData), triangles, count, color, tx, ty,
                       clip);
}

// Textured drawing through the tiles.
void D3DInterface::CountTexturesDrawn(ImageTextures* textures) {
    if (textures->mLastFrame < mFrameNumber) {
        mTextureBytesThisFrame += static_cast<uint32_t>(textures->mTextureBytes);
        textures->mLastFrame = mFrameNumber;
    }
}

void D3DInterface::SelectTile(ImageTextures* textures, D3DTexture* texture) {
    if (textures->mPaletteSlot >= 0 && mStateManager)
        mStateManager->SetTexturePalette(static_cast<uint32_t>(textures->mPaletteSlot));
    SetTextureCached(0, texture);
}

namespace {

// Walks the tile parts of a source rectangle, row by row: fn(texture, left, top, width, height, uL, vT, uR,
// vB) with the part's offset from the rectangle's corner; false from fn ends the walk. Only the part inside
// the image is walked: what lies outside draws nothing, as in software (a cel past the image's last one
// would otherwise reach no tile and draw untextured).
template <class Fn> void ForEachTilePart(ImageTextures* textures, const Rect& src, Fn fn) {
    const int left = std::max(src.mX, 0), top = std::max(src.mY, 0);
    const int right = std::min(src.mX + src.mWidth, textures->mWidth);
    const int bottom = std::min(src.mY + src.mHeight, textures->mHeight);
    if (left >= right || top >= bottom) return;
    for (int ry = top; ry < bottom;) {
        int rowHeight = 0;
        for (int rx = left; rx < right;) {
            int w = right - rx, h = bottom - ry;
            float uL, vT, uR, vB;
            D3DTexture* texture = textures->TileAt(ry, rx, &w, &h, &uL, &vT, &uR, &vB);
            if (w <= 0 || h <= 0) return;
            if (!fn(texture, static_cast<float>(rx - src.mX), static_cast<float>(ry - src.mY),
                    static_cast<float>(w), static_cast<float>(h), uL, vT, uR, vB))
                return;
            rx += w;
            rowHeight = h;
        }
        ry += rowHeight;
    }
}

// The drawn area as a share of the viewport's, which picks the triangle representation.
float ViewportShare(D3DStateManager* states, float area) {
    if (!states) return 0.0f;
    const float w = static_cast<float>(states->ViewportRecord(VIEWPORT_WIDTH).mCurrent.AsInt());
    const float h = static_cast<float>(states->ViewportRecord(VIEWPORT_HEIGHT).mCurrent.AsInt());
    return w > 0 && h > 0 ? area / (w * h) : 0.0f;
}

// The triangles of a single-tile image's representation for the draw mode that cover the source rectangle,
// in whole-image coordinates; empty when the part is drawn as a whole quad.
std::vector<TriRep::Tri> TileTriangles(ImageTextures* textures, MemoryImage* image, int drawMode,
                                       const Rect& src, float share) {
    std::vector<TriRep::Tri> out;
    if (!image || textures->mTiles.size() != 1 || (image->mFlags & MemoryImage::FLAG_NOTRIREP)) return out;
    const TriRepList& list = drawMode == 1 ? image->AdditiveTriReps() : image->NormalTriReps();
    if (const TriRep* rep = MemoryImage::PickTriRep(list, share))
        MemoryImage::FindCelTriRep(image, *rep, out, src);
    return out;
}

// Places each representation triangle by the affine map that takes the texture window [uL, uR] x [vT, vB]
// onto the quad given by its top-left, top-right and bottom-left corners. The representation covers the
// image, which may fill only part of its texture: (maxU, maxV) scales it to texture coordinates.
// A representation keeps its triangles turning the other way from the quad's strip (top left, top right,
// bottom left), so each goes out with its last two corners swapped: the triangles stand in for the quad
// and must face as it does, or a cull mode the quad passes (a 3-D scene's counter-clockwise culling, left
// on for the 2-D drawing after it) would drop the whole picture.
void PlaceTriangles(const std::vector<TriRep::Tri>& triangles, const ScreenVertex& topLeft,
                    const ScreenVertex& topRight, const ScreenVertex& bottomLeft, float maxU, float maxV,
                    std::vector<ScreenVertex>& out) {
    const float du = topRight.u - topLeft.u, dv = bottomLeft.v - topLeft.v;
    out.clear();
    for (const TriRep::Tri& t : triangles)
        for (const TriRep::Vert& p : {t.p[0], t.p[2], t.p[1]}) {
            const float u = p.x * maxU, v = p.y * maxV;
            const float a = du != 0 ? (u - topLeft.u) / du : 0, b = dv != 0 ? (v - topLeft.v) / dv : 0;
            ScreenVertex s = topLeft;
            s.x = topLeft.x + a * (topRight.x - topLeft.x) + b * (bottomLeft.x - topLeft.x);
            s.y = topLeft.y + a * (topRight.y - topLeft.y) + b * (bottomLeft.y - topLeft.y);
            s.u = u;
            s.v = v;
            out.push_back(s);
        }
}

} // namespace

void D3DInterface::DrawTiledImage(const Color& color, ImageTextures* textures, MemoryImage* image,
                                  int drawMode, float x, float y, const Rect& src) {
    if (src.mWidth <= 0 || src.mHeight <= 0) return;
    CountTexturesDrawn(textures);
    const uint32_t argb = Pack(color);
    const float z = BltDepth();
    const std::vector<TriRep::Tri> triangles =
        TileTriangles(textures, image, drawMode, src,
                      ViewportShare(mStateManager, static_cast<float>(src.mWidth) * src.mHeight));
    std::vector<ScreenVertex> placed;
    ForEachTilePart(textures, src,
                    [&](D3DTexture* texture, float left, float top, float w, float h, float uL, float vT,
                        float uR, float vB) {
                        SelectTile(textures, texture);
                        const float x0 = x + left - 0.5f, y0 = y + top - 0.5f, x1 = x0 + w, y1 = y0 + h;
                        ScreenVertex v[4] = {{x0, y0, z, 1.0f, argb, 0, uL, vT},
                                             {x1, y0, z, 1.0f, argb, 0, uR, vT},
                                             {x0, y1, z, 1.0f, argb, 0, uL, vB},
                                             {x1, y1, z, 1.0f, argb, 0, uR, vB}};
                        if (triangles.empty()) {
                            DrawBatched(kTriangleStrip, 2, v);
                            return true;
                        }
                        PlaceTriangles(triangles, v[0], v[1], v[2], textures->mMaxU, textures->mMaxV, placed);
                        DrawBatched(kTriangleList, static_cast<uint32_t>(triangles.size()), placed.data());
                        return true;
                    });
}

void D3DInterface::DrawTiledImageMatrix(const Color& color, ImageTextures* textures, MemoryImage* image,
                                        int drawMode, const Matrix3& matrix, const Rect& src,
                                        const Rect* clip, float tx, float ty, bool centre) {
    if (src.mWidth <= 0 || src.mHeight <= 0) return;
    CountTexturesDrawn(textures);
    const uint32_t argb = Pack(color);
    const float z = BltDepth();
    const float offset = centre ? 0.0f : 0.5f;
    const float originX = centre ? -static_cast<float>(src.mWidth) * 0.5f : 0.0f;
    const float originY = centre ? -static_cast<float>(src.mHeight) * 0.5f : 0.0f;
    Rect clipRect = clip ? *clip : Rect();
    std::vector<ScreenVertex> placed;
    // The clip edges in screen space; with a device transform they move with it.
    float left = 0, top = 0, right = 0, bottom = 0;
    auto clipEdges = [&] {
        left = static_cast<float>(clipRect.mX);
        top = static_cast<float>(clipRect.mY);
        right = left + static_cast<float>(clipRect.mWidth);
        bottom = top + static_cast<float>(clipRect.mHeight);
        if (!mTransformStack.empty()) {
            Transform(mTransformStack.back(), left, top);
            Transform(mTransformStack.back(), right, bottom);
        }
    };
    clipEdges();
    // A clip that is the whole viewport cuts nothing, unless a device transform moves it.
    bool clipApplies = false;
    if (clip) {
        int vw = 0, vh = 0;
        if (mStateManager) {
            vw = static_cast<int>(mStateManager->ViewportRecord(VIEWPORT_WIDTH).mCurrent.AsInt());
            vh = static_cast<int>(mStateManager->ViewportRecord(VIEWPORT_HEIGHT).mCurrent.AsInt());
        }
        clipApplies = !mTransformStack.empty() || clipRect.mX != 0 || clipRect.mY != 0 ||
                      clipRect.mWidth != vw || clipRect.mHeight != vh;
    }
    ForEachTilePart(
        textures, src,
        [&](D3DTexture* texture, float lx, float ly, float w, float h, float uL, float vT, float uR,
            float vB) {
            lx += originX;
            ly += originY;
            const float corners[4][4] = {
                {lx, ly, uL, vT}, {lx + w, ly, uR, vT}, {lx, ly + h, uL, vB}, {lx + w, ly + h, uR, vB}};
            ScreenVertex v[4];
            for (int i = 0; i < 4; ++i) {
                float px = corners[i][0], py = corners[i][1];
                Transform(matrix, px, py);
                v[i] = ScreenVertex{px + tx - offset, py + ty - offset, z, 1.0f, argb, 0,
                                    corners[i][2],    corners[i][3]};
            }
            if (mPrimitiveFilter) {
                if (!mPrimitiveFilter(mPrimitiveFilterValue, kTriangleStrip, 2, v, 32, &clipRect))
                    return false;
                clipEdges();
            }
            SelectTile(textures, texture);
            bool clipped = false;
            if (clipApplies)
                for (const ScreenVertex& p : v)
                    if (p.x < left || p.x >= right || p.y < top || p.y >= bottom) clipped = true;
            if (clipped) {
                std::vector<ScreenVertex> polygon = {v[0], v[1], v[3], v[2]};
                DrawClippedFan(polygon, Rect(static_cast<int>(left), static_cast<int>(top),
                                             static_cast<int>(right - left), static_cast<int>(bottom - top)));
                return true;
            }
            const float share =
                ViewportShare(mStateManager, std::hypot(v[1].x - v[0].x, v[1].y - v[0].y) *
                                                 std::hypot(v[2].x - v[0].x, v[2].y - v[0].y));
            const std::vector<TriRep::Tri> triangles = TileTriangles(textures, image, drawMode, src, share);
            if (triangles.empty()) {
                DrawBatched(kTriangleStrip, 2, v);
                return true;
            }
            PlaceTriangles(triangles, v[0], v[1], v[2], textures->mMaxU, textures->mMaxV, placed);
            // Small draws of many triangles are not worth offering to the filter one by one.
            const bool offer = mPrimitiveFilter && (share > 0.125f || triangles.size() < 40);
            for (size_t t = 0; t < triangles.size(); ++t) {
                ScreenVertex* corners = &placed[3 * t];
                if (offer &&
                    !mPrimitiveFilter(mPrimitiveFilterValue, kTriangleList, 1, corners, 32, &clipRect))
                    continue;
                DrawBatched(kTriangleList, 1, corners);
            }
            return true;
        });
}

void D3DInterface::DrawTiledTriangles(ImageTextures* textures, const TriVertex (*triangles)[3], int count,
                                      const Color& color, float tx, float ty, const Rect* clip) {
    if (textures->mMaxU > 1 || textures->mMaxV > 1 || textures->mTiles.empty()) return;
    CountTexturesDrawn(textures);
    SelectTile(textures, textures->mTiles[0].mTexture);
    const float z = BltDepth();
    const uint32_t argb = Pack(color);
    FlushBatch();
    std::vector<ScreenVertex> gathered;
    auto drawGathered = [&] {
        if (gathered.empty()) return;
        uint32_t n = static_cast<uint32_t>(gathered.size() / 3);
        DrawPrimitiveInternal(kTriangleList, n, gathered.data(), 32, 0x1C4);
        mPrimitives += n;
        mDrawCalls += 1;
        gathered.clear();
    };
    Rect clipRect = clip ? *clip : Rect();
    for (int t = 0; t < count; ++t) {
        ScreenVertex v[3];
        // Reversed winding: A, C, B.
        const TriVertex* order[3] = {&triangles[t][0], &triangles[t][2], &triangles[t][1]};
        for (int i = 0; i < 3; ++i) {
            const TriVertex& p = *order[i];
            float x = tx + p.x, y = ty + p.y;
            if (!mTransformStack.empty()) Transform(mTransformStack.back(), x, y);
            v[i] = ScreenVertex{
                x, y, z, 1.0f, p.color ? p.color : argb, 0, p.u * textures->mMaxU, p.v * textures->mMaxV};
        }
        if (mPrimitiveFilter && !mPrimitiveFilter(mPrimitiveFilterValue, kTriangleList, 1, v, 32, &clipRect))
            continue;
        if (clip) {
            drawGathered();
            DrawClippedFan(std::vector<ScreenVertex>(v, v + 3), clipRect);
            continue;
        }
        gathered.insert(gathered.end(), v, v + 3);
        if (gathered.size() == 300) drawGathered();
    }
    drawGathered();
}

void D3DInterface::DrawPrimitive(uint32_t vertexFormat, int primitiveType, const void* vertices,
                                 int primitiveCount, const Color& color, int drawMode, float x, float y,
                                 bool linear) {
    int vertexCount = 0;
    switch (primitiveType) {
    case 1:
        vertexCount = primitiveCount;
        break;
    case 2:
        vertexCount = 2 * primitiveCount;
        break;
    case 3:
        vertexCount = primitiveCount + 1;
        break;
    case 4:
        vertexCount = 3 * primitiveCount;
        break;
    case 5:
    case 6:
        vertexCount = primitiveCount + 2;
        break;
    default:
        return;
    }
    if (vertexCount <= 0 || primitiveCount <= 0 || !vertices || !mStateManager || !EnsureInScene()) return;
    FlushBatch();
    mStateManager->GetCurrentContext()->PushMark();
    SetDrawMode(drawMode);
    SetTextureLinearFilter(0, linear);
    mStateManager->SetFVF(vertexFormat);
    const int stride = static_cast<int>(mStateManager->GetFVFSize());
    const uint32_t argb = Pack(color);
    const void* drawn = vertices;
    std::vector<uint8_t> copy;
    if ((vertexFormat & 0x04) && (argb != 0 || x != 0 || y != 0 || !mTransformStack.empty())) {
        copy.assign(static_cast<const uint8_t*>(vertices),
                    static_cast<const uint8_t*>(vertices) + static_cast<size_t>(stride) * vertexCount);
        for (int i = 0; i < vertexCount; ++i) {
            uint8_t* v = copy.data() + static_cast<size_t>(stride) * i;
            float p[2];
            std::memcpy(p, v, sizeof p);
            p[0] += x;
            p[1] += y;
            if (!mTransformStack.empty()) Transform(mTransformStack.back(), p[0], p[1]);
            std::memcpy(v, p, sizeof p);
            uint32_t diffuse;
            std::memcpy(&diffuse, v + 16, 4);
            if (diffuse == 0) std::memcpy(v + 16, &argb, 4);
        }
        drawn = copy.data();
    }
    DrawPrimitiveInternal(static_cast<uint32_t>(primitiveType), static_cast<uint32_t>(primitiveCount), drawn,
                          stride, vertexFormat);
    mPrimitives += static_cast<uint32_t>(primitiveCount);
    mDrawCalls += 1;
    mStateManager->GetCurrentContext()->UnwindMark();
}

} // namespace Sorvan
