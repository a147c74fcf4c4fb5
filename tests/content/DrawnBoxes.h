#pragma once
// A drawing surface that draws nothing and keeps the screen rectangle of every picture, glyph and fill
// drawn on it. It reaches kMargin pixels beyond the window on every side, so that what is drawn off the
// window is kept too instead of being clipped away; Begin hands out a Graphics whose origin is the
// window's top-left corner.
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "tests/support/RecordingRenderDevice.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Sorvan::Test {

struct DrawnBox {
    Rect rect;                    // window pixels
    const Image* image = nullptr; // the picture drawn from; null for a fill
    Rect src;                     // the part of the picture drawn unscaled; empty otherwise
};

class DrawnBoxes : public Testing::RecordingImage {
public:
    static constexpr int kMargin = 2000;

    DrawnBoxes(int windowWidth, int windowHeight)
        : Testing::RecordingImage(windowWidth + 2 * kMargin, windowHeight + 2 * kMargin) {}

    std::unique_ptr<Graphics> Begin() {
        auto g = std::make_unique<Graphics>(this);
        g->Translate(kMargin, kMargin);
        return g;
    }

    void Blt(Image* image, int x, int y, const Rect& src, const Color&, int) override {
        Keep(image, Rect(x, y, src.mWidth, src.mHeight), src);
    }
    void BltF(Image* image, float x, float y, const Rect& src, const Rect&, const Color&, int) override {
        Keep(image,
             Rect(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), src.mWidth, src.mHeight),
             src);
    }
    void BltMirror(Image* image, int x, int y, const Rect& src, const Color&, int) override {
        Keep(image, Rect(x, y, src.mWidth, src.mHeight));
    }
    void StretchBlt(Image* image, const Rect& dest, const Rect&, const Rect&, const Color&, int, bool,
                    bool) override {
        Keep(image, dest);
    }
    void BltRotated(Image* image, float x, float y, const Rect* src, const Rect&, const Color&, int,
                    double angle, float cx, float cy) override {
        if (!src) return;
        // The cel turned about (x + cx, y + cy).
        const double c = std::cos(angle), s = std::sin(angle);
        float xs[4], ys[4];
        const float px[4] = {0, 1, 0, 1}, py[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            const double dx = px[k] * src->mWidth - cx, dy = py[k] * src->mHeight - cy;
            xs[k] = static_cast<float>(x + cx + dx * c + dy * s);
            ys[k] = static_cast<float>(y + cy - dx * s + dy * c);
        }
        KeepCorners(image, xs, ys);
    }
    void BltMatrix(Image* image, float x, float y, const Matrix3& m, const Rect&, const Color&, int,
                   const Rect& src, bool) override {
        const float hw = static_cast<float>(src.mWidth) / 2, hh = static_cast<float>(src.mHeight) / 2;
        const float px[4] = {-hw, hw, -hw, hw}, py[4] = {-hh, -hh, hh, hh};
        float xs[4], ys[4];
        for (int k = 0; k < 4; ++k) {
            Vector2 out;
            Matrix3::TransformPoint(out, Vector2{px[k], py[k]}, m);
            xs[k] = out.x + x;
            ys[k] = out.y + y;
        }
        KeepCorners(image, xs, ys);
    }
    void FillRect(const Rect& r, const Color& c, int) override {
        if (c.mAlpha > 0) Keep(nullptr, r);
    }

    std::vector<DrawnBox> boxes;

private:
    void Keep(const Image* image, const Rect& r, const Rect& src = Rect()) {
        if (r.mWidth > 0 && r.mHeight > 0)
            boxes.push_back({Rect(r.mX - kMargin, r.mY - kMargin, r.mWidth, r.mHeight), image, src});
    }
    void KeepCorners(const Image* image, const float* xs, const float* ys) {
        const float left = *std::min_element(xs, xs + 4), right = *std::max_element(xs, xs + 4);
        const float top = *std::min_element(ys, ys + 4), bottom = *std::max_element(ys, ys + 4);
        // Within a pixel of the edges a scaled picture's corners are rounding, not placement.
        Keep(image, Rect(static_cast<int>(std::ceil(left - 0.5f)), static_cast<int>(std::ceil(top - 0.5f)),
                         static_cast<int>(right - left + 0.5f), static_cast<int>(bottom - top + 0.5f)));
    }
};

} // namespace Sorvan::Test
