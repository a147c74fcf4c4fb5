#include "framework/graphics/GraphicsHost.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelMath.h"

#include <algorithm>
#include <cmath>

namespace Sorvan {

using namespace PixelMath;

namespace {

// Coverage blend of colour channels (cr, cg, cb) with weight v (1-255) over pixel d.
inline uint32_t CoverageBlend(uint32_t d, uint32_t cr, uint32_t cg, uint32_t cb, uint32_t v) {
    uint32_t da = A(d);
    uint32_t a = da + Div255((255 - da) * v);
    uint32_t w = DivSmall(v * 255, a);
    uint32_t r = (cr * w + R(d) * (256 - w)) >> 8;
    uint32_t g = (cg * w + G(d) * (256 - w)) >> 8;
    uint32_t b = (cb * w + B(d) * (256 - w)) >> 8;
    return Pack(a, r, g, b);
}

// A translucent colour over a pixel, four pixels at a time. The colour is fixed, so its weighed channels
// are constants; under an opaque destination the weight is the colour's alpha itself, and red with blue
// are weighed in one 16-bit-halves multiplication. Other destination alphas take the general blend, whose
// weight is 0 where both alphas are 0 (the pixel stays as it is).
struct SolidOver {
    uint32_t ca, cr, cg, cb, keep, redBlueConstant, greenConstant;
    static SolidOver Of(uint32_t color) {
        uint32_t ca = A(color), cr = R(color), cg = G(color), cb = B(color);
        return {ca, cr, cg, cb, 256 - ca, (cr * ca) << 16 | cb * ca, cg * ca};
    }
    template <class V> V operator()(V d) const {
        using PixelLanes::AllSet;
        using PixelLanes::MulHalves;
        using PixelLanes::Splat;
        V da = A(d);
        if (AllSet(Mask(da == 255))) {
            V redBlue = MulHalves(d & 0xFF00FF, Splat<V>(keep << 16 | keep)) + redBlueConstant;
            V green = MulHalves((d >> 8) & 0xFF, Splat<V>(keep)) + greenConstant;
            return 0xFF000000u | ((redBlue >> 8) & 0xFF00FF) | (green & 0xFF00);
        }
        V a = da + Div255((255 - da) * ca);
        V w = DivSmall(Splat<V>(ca * 255), a), k = 256 - w;
        return Pack(a, (cr * w + R(d) * k) >> 8, (cg * w + G(d) * k) >> 8, (cb * w + B(d) * k) >> 8);
    }
};

// Liang-Barsky style cut of a segment to the closed box [0, w-1] x [0, h-1], moving the ends along the
// line; false when nothing is left. Used only when an end lies outside the image.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, int w, int h) {
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) return false;
    double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        double r = q / p;
        if (p < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, x1) || !edge(dx, (w - 1) - x1) || !edge(-dy, y1) || !edge(dy, (h - 1) - y1)) return false;
    double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy, nx2 = x1 + t1 * dx, ny2 = y1 + t1 * dy;
    auto fit = [](double v, int hi) { return std::clamp(v, 0.0, static_cast<double>(hi)); };
    x1 = fit(nx1, w - 1);
    y1 = fit(ny1, h - 1);
    x2 = fit(nx2, w - 1);
    y2 = fit(ny2, h - 1);
    return true;
}

} // namespace

void MemoryImage::ClearRect(const Rect& rect) {
    Rect r = Rect::Intersection(rect, Bounds());
    if (r.mWidth > 0 && r.mHeight > 0) {
        uint32_t* bits = GetBits();
        for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
            uint32_t* row = bits + static_cast<size_t>(y) * mWidth + r.mX;
            std::fill(row, row + r.mWidth, 0u);
        }
    }
    BitsChanged();
}

void MemoryImage::FillRect(const Rect& rect, const Color& color, int /*drawMode*/) {
    // Cut to the image: a rectangle reaching past it must not write outside the pixels.
    Rect r = Rect::Intersection(rect, Bounds());
    if (r.mWidth > 0 && r.mHeight > 0) {
        uint32_t* bits = GetBits();
        uint32_t c = color.ToInt();
        uint32_t a = static_cast<uint32_t>(color.mAlpha);
        if (a == 255) {
            for (int y = r.mY; y < r.mY + r.mHeight; ++y) {
                uint32_t* row = bits + static_cast<size_t>(y) * mWidth + r.mX;
                std::fill(row, row + r.mWidth, c);
            }
        } else {
            SolidOver fill = SolidOver::Of(c);
            for (int y = r.mY; y < r.mY + r.mHeight; ++y)
                PixelLanes::TransformRow<PixelLanes::U32x4, uint32_t>(
                    reinterpret_cast<uint8_t*>(bits + static_cast<size_t>(y) * mWidth + r.mX), r.mWidth,
                    fill);
        }
    }
    BitsChanged();
}

void MemoryImage::FillScanLinesWithCoverage(const Span* spans, int count, const Color& color,
                                            int /*drawMode*/, const uint8_t* coverage, int coverageLeft,
                                            int coverageTop, int coveragePitch, int /*unused*/) {
    uint32_t* bits = GetBits();
    uint32_t ca = static_cast<uint32_t>(color.mAlpha) & 0xFF;
    uint32_t cr = color.mRed & 0xFF, cg = color.mGreen & 0xFF, cb = color.mBlue & 0xFF;
    for (int s = 0; s < count; ++s) {
        const Span& sp = spans[s];
        if (sp.mY < 0 || sp.mY >= mHeight) continue;
        int x0 = std::max(sp.mX, 0);
        int x1 = std::min(sp.mX + sp.mWidth, mWidth);
        const uint8_t* cov =
            coverage + static_cast<ptrdiff_t>(sp.mY - coverageTop) * coveragePitch - coverageLeft;
        uint32_t* row = bits + static_cast<size_t>(sp.mY) * mWidth;
        for (int x = x0; x < x1; ++x) {
            uint32_t v = (ca * (cov[x] + 1u)) >> 8;
            if (v) row[x] = CoverageBlend(row[x], cr, cg, cb, std::min(v, 255u));
        }
    }
    BitsChanged();
}

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                           bool antiAlias) {
    bool inside = x1 >= 0 && y1 >= 0 && x2 >= 0 && y2 >= 0 && x1 < mWidth && x2 < mWidth && y1 < mHeight &&
                  y2 < mHeight;
    if (!inside && !ClipSegment(x1, y1, x2, y2, mWidth, mHeight)) return;
    if (y1 == y2) {
        int a = static_cast<int>(std::min(x1, x2)), b = static_cast<int>(std::max(x1, x2));
        FillRect(Rect(a, static_cast<int>(y1), b - a + 1, 1), color, drawMode);
        return;
    }
    if (x1 == x2) {
        int a = static_cast<int>(std::min(y1, y2)), b = static_cast<int>(std::max(y1, y2));
        FillRect(Rect(static_cast<int>(x1), a, 1, b - a + 1), color, drawMode);
        return;
    }
    if (antiAlias) {
        if (drawMode == 0) DrawLineAA(x1, y1, x2, y2, color);
    } else if (drawMode == 0 || drawMode == 1) {
        DrawLinePlain(x1, y1, x2, y2, color, drawMode == 1);
    }
    BitsChanged();
}

void MemoryImage::DrawLinePlain(double x1, double y1, double x2, double y2, const Color& color,
                                bool additive) {
    uint32_t* bits = GetBits();
    uint32_t ca = color.mAlpha & 0xFF;
    uint32_t cr = color.mRed & 0xFF, cg = color.mGreen & 0xFF, cb = color.mBlue & 0xFF;
    auto plot = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
        uint32_t& d = bits[static_cast<size_t>(y) * mWidth + x];
        if (additive) {
            d = Pack(255, gSaturationTable[R(d) + cr * ca / 255], gSaturationTable[G(d) + cg * ca / 255],
                     gSaturationTable[B(d) + cb * ca / 255]);
        } else if (ca == 255) {
            d = Pack(255, (cr * 255 + 127) >> 8, (cg * 255 + 127) >> 8, (cb * 255 + 127) >> 8);
        } else {
            auto ch = [&](uint32_t c, uint32_t dc) {
                uint32_t p = (c * ca + 128) >> 8;
                uint32_t s = (p * 255 + 127) >> 8;
                return std::min(s + ((dc * (256 - ca) + 127) >> 8), 255u);
            };
            d = Pack(255, ch(cr, R(d)), ch(cg, G(d)), ch(cb, B(d)));
        }
    };
    bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    // Work in (major, minor) coordinates.
    double sM = xMajor ? x1 : y1, sm = xMajor ? y1 : x1, eM = xMajor ? x2 : y2, em = xMajor ? y2 : x2;
    if (eM < sM) {
        std::swap(sM, eM);
        std::swap(sm, em);
    }
    int step = em >= sm ? 1 : -1;
    double dM = std::fabs(eM - sM), dm = std::fabs(em - sm);
    int minor = static_cast<int>(sm);
    int lo = std::min(static_cast<int>(sm), static_cast<int>(em)),
        hi = std::max(static_cast<int>(sm), static_cast<int>(em));
    int major = static_cast<int>(sM);
    auto put = [&](int M, int m) {
        if (xMajor)
            plot(M, m);
        else
            plot(m, M);
    };
    put(major, minor);
    int err = static_cast<int>(2 * dm - dM);
    int incFlat = static_cast<int>(2 * dm), incStep = static_cast<int>(2 * (dm - dM));
    for (int M = major + 1; M <= eM; ++M) {
        if (err > 0) {
            minor += step;
            if (minor < lo || minor > hi) break;
            err += incStep;
        } else {
            err += incFlat;
        }
        put(M, minor);
    }
}

void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* bits = GetBits();
    uint32_t ca = color.mAlpha & 0xFF;
    uint32_t cr = color.mRed & 0xFF, cg = color.mGreen & 0xFF, cb = color.mBlue & 0xFF;
    auto plot = [&](int x, int y, int weight) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
        uint32_t v = static_cast<uint32_t>(weight);
        if (ca != 255) v = (v * (ca + 1)) >> 8;
        if (!v) return;
        uint32_t& d = bits[static_cast<size_t>(y) * mWidth + x];
        d = CoverageBlend(d, cr, cg, cb, v);
    };
    int X1 = static_cast<int>(x1), Y1 = static_cast<int>(y1), X2 = static_cast<int>(x2),
        Y2 = static_cast<int>(y2);
    if (Y2 < Y1) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int dir = X2 >= X1 ? 1 : -1;
    int adx = std::abs(X2 - X1), ady = Y2 - Y1;
    float J = (1.0f - std::fabs(static_cast<float>(x1 - X1))) *
              (1.0f - std::fabs(static_cast<float>(y1 - Y1))) * 65536.0f;
    uint32_t F = static_cast<uint32_t>(65536.0f - J);
    int e = static_cast<int>(F >> 8);
    plot(X1, Y1, std::max(255 - e, 0));
    double dx = std::fabs(x2 - x1), dy = y2 - y1;
    int x = X1, y = Y1;
    if (adx < ady) {
        uint32_t stepF = static_cast<uint32_t>(dx / dy * 65536.0);
        for (int i = 0; i < ady - 1; ++i) {
            ++y;
            F += stepF;
            if (F >= 65536) {
                x += dir;
                F &= 0xFFFF;
            }
            e = static_cast<int>((F & 0xFFFF) >> 8);
            if (e != 255) plot(x, y, 255 - e);
            int nx = x + dir;
            if (e != 0 && nx >= 0 && nx < mWidth) plot(nx, y, e);
        }
    } else {
        uint32_t stepF = static_cast<uint32_t>(dy / dx * 65536.0);
        for (int i = 0; i < adx - 1; ++i) {
            F += stepF;
            if (F >= 65536) {
                ++y;
                F &= 0xFFFF;
            }
            x += dir;
            e = static_cast<int>((F & 0xFFFF) >> 8);
            if (e != 255) plot(x, y, 255 - e);
            if (e != 0 && y + 1 < mHeight) plot(x, y + 1, e);
        }
    }
    if (e != 255) plot(X2, Y2, 255 - e);
}

} // namespace Sorvan
