// The drawing routines of DDImage that work on its locked display surface (16- or 32-bit RGB).
#include "framework/graphics/DDImage.h"
#include "framework/graphics/RotateSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Sorvan {

namespace {

int LowBit(uint32_t m) {
    if (!m) return 0;
    int s = 0;
    while (!(m & 1)) m >>= 1, ++s;
    return s;
}
int Bits(uint32_t m) {
    int n = 0;
    for (; m; m >>= 1) n += m & 1;
    return n;
}

// The locked surface with bounds-checked pixel access: callers clip, but a bad rectangle never writes
// outside the surface.
struct Surf {
    uint8_t* base;
    int pitch, width, height, bpp;
    uint32_t m[3];   // red, green, blue masks
    int s[3], n[3];  // shifts and bit counts
    const uint32_t* t[3];
    bool Valid() const { return base && (bpp == 16 || bpp == 32); }
    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t Get(int x, int y) const {
        if (bpp == 16) {
            uint16_t v;
            std::memcpy(&v, base + static_cast<ptrdiff_t>(y) * pitch + x * 2, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, base + static_cast<ptrdiff_t>(y) * pitch + x * 4, 4);
        return v;
    }
    void Put(int x, int y, uint32_t v) {
        if (!In(x, y)) return;
        if (bpp == 16) {
            uint16_t h = static_cast<uint16_t>(v);
            std::memcpy(base + static_cast<ptrdiff_t>(y) * pitch + x * 2, &h, 2);
        } else {
            std::memcpy(base + static_cast<ptrdiff_t>(y) * pitch + x * 4, &v, 4);
        }
    }
    uint32_t T(int ch, uint32_t i) const {
        uint32_t max = (1u << n[ch]) - 1;
        if (t[ch]) return t[ch][std::min(i, 2 * max)];
        return std::min(i, max);
    }
};

Surf MakeSurf(const DDSURFACEDESC& d, ImageDisplay* display) {
    Surf s{};
    s.base = static_cast<uint8_t*>(d.lpSurface);
    s.pitch = d.lPitch;
    s.width = d.dwWidth;
    s.height = d.dwHeight;
    s.bpp = static_cast<int>(d.dwRGBBitCount);
    s.m[0] = d.dwRBitMask;
    s.m[1] = d.dwGBitMask;
    s.m[2] = d.dwBBitMask;
    for (int i = 0; i < 3; ++i) {
        s.s[i] = LowBit(s.m[i]);
        s.n[i] = Bits(s.m[i]);
        s.t[i] = nullptr;
    }
    if (display && display->mRedMask == s.m[0] && display->mGreenMask == s.m[1] && display->mBlueMask == s.m[2])
        for (int i = 0; i < 3; ++i) s.t[i] = display->SaturationTable(i);
    return s;
}

uint32_t Ch(const Color& c, int i) {
    int v = i == 0 ? c.mRed : i == 1 ? c.mGreen : c.mBlue;
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
}
uint32_t Alpha(const Color& c) { return static_cast<uint32_t>(std::clamp(c.mAlpha, 0, 255)); }
bool IsWhite(const Color& c) { return c.mRed == 255 && c.mGreen == 255 && c.mBlue == 255 && c.mAlpha == 255; }

// Packed 16-bit forms: green moved to the upper half so one multiplication blends all three channels.
uint32_t PackedMask(uint32_t gm) { return gm == 0x7E0 ? 0x07E0F81Fu : 0x03E07C1Fu; }
uint32_t Packed(uint32_t x, uint32_t gm) {
    return gm == 0x7E0 ? (((x & 0x7E0) << 16) | (x & 0xF81F)) : (((x & 0x3E0) << 16) | (x & 0x7C1F));
}
uint32_t Fold(uint32_t t) { return ((t >> 16) | t) & 0xFFFF; }
uint32_t PackedArgb(uint32_t s, uint32_t gm) {
    if (gm == 0x7E0) return ((s & 0xFC00) << 11) + ((s >> 3) & 0x1F) + ((s >> 8) & 0xF800);
    return ((s >> 3) & 0x1F) + ((s >> 9) & 0x7C00) + ((s & 0xF800) << 10);
}
bool PackedLayout(const Surf& s) { return s.bpp == 16 && (s.m[1] == 0x7E0 || s.m[1] == 0x3E0); }

} // namespace

// ---- fills ----

void DDImage::SurfaceFillRect(const Rect& rect, const Color& color) {
    if (mNoLock || !LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid()) {
        uint32_t a = Alpha(color);
        Rect r = Rect::Intersection(rect, Rect(0, 0, s.width, s.height));
        if (a == 255) {
            uint32_t p = 0;
            for (int i = 0; i < 3; ++i)
                p += (s.bpp == 16 ? (s.m[i] * (Ch(color, i) + 1)) >> 8 : (s.m[i] * Ch(color, i)) >> 8) & s.m[i];
            for (int y = r.mY; y < r.mY + r.mHeight; ++y)
                for (int x = r.mX; x < r.mX + r.mWidth; ++x) s.Put(x, y, p);
        } else {
            uint32_t C = 0;
            uint32_t round = s.bpp == 16 ? 128 : 127;
            for (int i = 0; i < 3; ++i) C += (s.m[i] * (((a * Ch(color, i) + round) >> 8) + 1) >> 8) & s.m[i];
            for (int y = r.mY; y < r.mY + r.mHeight; ++y)
                for (int x = r.mX; x < r.mX + r.mWidth; ++x) {
                    uint32_t d = s.Get(x, y), o = C;
                    for (int i = 0; i < 3; ++i)
                        o += ((((d & s.m[i]) * (256 - a)) + (s.bpp == 16 ? s.m[i] : 0)) >> 8) & s.m[i];
                    s.Put(x, y, s.bpp == 16 ? (o & 0xFFFF) : o);
                }
        }
    }
    UnlockSurface();
}

void DDImage::SurfaceFillRectAdditive(const Rect& rect, const Color& color) {
    if (mNoLock || !LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid()) {
        uint32_t add[3];
        for (int i = 0; i < 3; ++i) add[i] = (Ch(color, i) * Alpha(color) / 255) >> (8 - std::min(s.n[i], 8));
        Rect r = Rect::Intersection(rect, Rect(0, 0, s.width, s.height));
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
            for (int x = r.mX; x < r.mX + r.mWidth; ++x) {
                uint32_t d = s.Get(x, y), o = 0;
                for (int i = 0; i < 3; ++i) o |= s.T(i, ((d & s.m[i]) >> s.s[i]) + add[i]) << s.s[i];
                s.Put(x, y, o);
            }
    }
    UnlockSurface();
}

void DDImage::FillScanLinesWithCoverage(const Span* spans, int count, const Color& color, int,
                                        const uint8_t* coverage, int coverageLeft, int coverageTop,
                                        int coveragePitch, int) {
    if (count <= 0 || mNoLock || !LockSurface()) return;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid()) {
        uint32_t p = 0;
        for (int i = 0; i < 3; ++i) p += (s.m[i] * Ch(color, i) >> 8) & s.m[i];
        for (int k = 0; k < count; ++k) {
            const Span& sp = spans[k];
            for (int j = 0; j < sp.mWidth; ++j) {
                int x = sp.mX + j;
                if (!s.In(x, sp.mY)) continue;
                uint32_t C = coverage[static_cast<ptrdiff_t>(sp.mY - coverageTop) * coveragePitch + (x - coverageLeft)];
                uint32_t w = ((C + 1) * Alpha(color)) >> 8;
                uint32_t d = s.Get(x, sp.mY), o = 0;
                for (int i = 0; i < 3; ++i) o += (((p & s.m[i]) * w + (d & s.m[i]) * (256 - w)) >> 8) & s.m[i];
                s.Put(x, sp.mY, o);
            }
        }
    }
    UnlockSurface();
    mSurfaceDrawn = true;
    DiscardSoftwareDataIfDrawn();
}

// ---- lines ----

namespace {

template <typename Plot> void WalkLine(double x1, double y1, double x2, double y2, Plot plot) {
    double minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    double dx = x2 - x1, dy = y2 - y1;
    bool alongX = std::fabs(dx) > std::fabs(dy);
    // Walk from the end with the smaller coordinate on the walking axis.
    double smaj, sminr, emaj, eminr;
    if (alongX) {
        bool first = x1 <= x2;
        smaj = first ? x1 : x2, sminr = first ? y1 : y2, emaj = first ? x2 : x1, eminr = first ? y2 : y1;
    } else {
        bool first = y1 <= y2;
        smaj = first ? y1 : y2, sminr = first ? x1 : x2, emaj = first ? y2 : y1, eminr = first ? x2 : x1;
    }
    int step = eminr - sminr < 0 ? -1 : 1;
    double Dmaj = std::fabs(emaj - smaj), Dmin = std::fabs(eminr - sminr);
    int E = static_cast<int>(2 * Dmin), NE = static_cast<int>(2 * (Dmin - Dmaj));
    double frac = sminr - static_cast<int>(sminr);
    int d = static_cast<int>(frac * E + static_cast<int>(2 * Dmin - Dmaj));
    int maj = static_cast<int>(smaj), mn = static_cast<int>(sminr);
    auto at = [&](int a, int b) { alongX ? plot(a, b) : plot(b, a); };
    at(maj, mn);
    for (maj = static_cast<int>(smaj) + 1; maj <= emaj; ++maj) {
        if (d < 1) {
            d += E;
        } else {
            mn += step;
            double px = alongX ? maj : mn, py = alongX ? mn : maj;
            if (px < minX || px > maxX || py < minY || py > maxY) return;
            d += NE;
        }
        at(maj, mn);
    }
}

} // namespace

void DDImage::SurfaceDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
    if (mNoLock || !LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid()) {
        uint32_t a = Alpha(color);
        if (a == 255) {
            uint32_t p = 0;
            for (int i = 0; i < 3; ++i) p += ((Ch(color, i) * s.m[i] + (s.m[i] >> 1)) >> 8) & s.m[i];
            WalkLine(x1, y1, x2, y2, [&](int x, int y) { s.Put(x, y, p); });
        } else {
            uint32_t C = 0;
            for (int i = 0; i < 3; ++i)
                C += (((((a * Ch(color, i) + 128) >> 8) * s.m[i]) + (s.m[i] >> 1)) >> 8) & s.m[i];
            WalkLine(x1, y1, x2, y2, [&](int x, int y) {
                if (!s.In(x, y)) return;
                uint32_t d = s.Get(x, y), o = C;
                for (int i = 0; i < 3; ++i) o += (((d & s.m[i]) * (256 - a) + (s.m[i] >> 1)) >> 8) & s.m[i];
                s.Put(x, y, o);
            });
        }
    }
    UnlockSurface();
}

void DDImage::SurfaceDrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color) {
    if (mNoLock || !LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid()) {
        uint32_t add[3];
        for (int i = 0; i < 3; ++i) add[i] = (Ch(color, i) * Alpha(color) / 255) >> (8 - std::min(s.n[i], 8));
        WalkLine(x1, y1, x2, y2, [&](int x, int y) {
            if (!s.In(x, y)) return;
            uint32_t d = s.Get(x, y), o = 0;
            for (int i = 0; i < 3; ++i) o |= s.T(i, ((d & s.m[i]) >> s.s[i]) + add[i]) << s.s[i];
            s.Put(x, y, o);
        });
    }
    UnlockSurface();
}

void DDImage::SurfaceDrawLineAAAdditive(double, double, double, double, const Color&) {}

void DDImage::SurfaceDrawLineAA(double x1, double y1, double x2, double y2, const Color& color) {
    if (mNoLock || !LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid()) {
        uint32_t a = Alpha(color);
        uint32_t p = 0;
        for (int i = 0; i < 3; ++i) p += (Ch(color, i) * s.m[i] >> 8) & s.m[i];
        auto blend = [&](int x, int y, uint32_t w) {
            if (!s.In(x, y)) return;
            uint32_t d = s.Get(x, y);
            if (s.bpp == 32) {
                if (a < 255) w = (w * (a + 1)) >> 8;
                if (w == 0) return;
                uint32_t o = 0;
                for (uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu})
                    o |= ((((d & m) >> LowBit(m)) * (256 - w) + ((p & m) >> LowBit(m)) * w) >> 8) << LowBit(m);
                s.Put(x, y, o);
                return;
            }
            if (a < 255 && ((w * (a + 1)) >> 8) == 0) return;
            if (w == 0) return;
            uint32_t gm = s.m[1] == 0x3E0 ? 0x3E0 : 0x7E0, P = PackedMask(gm);
            uint32_t cf = w >> 3, df = (256 - w) >> 3;
            if (a < 255) {
                cf = ((a + 1) * w) >> 11;
                df = (256 - (((a + 1) * w) >> 8)) >> 3;
            }
            uint32_t o = Fold((Packed(p, gm) * cf >> 5) & P) + Fold((Packed(d, gm) * df >> 5) & P);
            s.Put(x, y, o & 0xFFFF);
        };
        int X0 = static_cast<int>(x1), Y0 = static_cast<int>(y1), X1 = static_cast<int>(x2), Y1 = static_cast<int>(y2);
        double fx0 = x1, fy0 = y1, fx1 = x2, fy1 = y2;
        if (Y1 < Y0) {
            std::swap(X0, X1), std::swap(Y0, Y1), std::swap(fx0, fx1), std::swap(fy0, fy1);
        }
        int DX = X1 - X0, DY = Y1 - Y0;
        double fdx = fx1 - fx0, fdy = fy1 - fy0;
        int xstep = 1;
        if (DX < 0) {
            DX = -DX;
            fdx = -fdx;
            xstep = -1;
        }
        float ex = std::fabs(static_cast<float>(fx0) - static_cast<float>(X0));
        float ey = std::fabs(static_cast<float>(fy0) - static_cast<float>(Y0));
        uint32_t W0 = static_cast<uint32_t>((1.0f - ex) * (1.0f - ey) * 65536.0f);
        uint32_t acc = 65536 - W0;
        auto weight = [&] { return 255 - ((acc >> 8) & 0xFF); };
        blend(X0, Y0, weight());
        int x = X0, y = Y0;
        if (DX < DY) {
            int32_t adj = fdy != 0 ? static_cast<int32_t>(fdx / fdy * 65536) : 0;
            for (int k = 0; k < DY - 1; ++k) {
                acc += static_cast<uint32_t>(adj);
                if (acc > 0xFFFF) {
                    acc &= 0xFFFF;
                    x += xstep;
                }
                ++y;
                uint32_t w = weight();
                blend(x, y, w);
                if (x < s.width - 1) blend(x + xstep, y, 255 - w);
            }
        } else {
            int32_t adj = fdx != 0 ? static_cast<int32_t>(fdy / fdx * 65536) : 0;
            for (int k = 0; k < DX - 1; ++k) {
                acc += static_cast<uint32_t>(adj);
                if (acc > 0xFFFF) {
                    acc &= 0xFFFF;
                    ++y;
                }
                x += xstep;
                uint32_t w = weight();
                blend(x, y, w);
                if (y < s.height - 1) blend(x, y + 1, 255 - w);
            }
        }
        blend(X1, Y1, weight());
    }
    UnlockSurface();
}

// ---- blits ----

namespace {

struct BltColor {
    bool white, grey;
    uint32_t a, c[3];
};

BltColor MakeBltColor(const Color& color) {
    BltColor b{};
    b.white = IsWhite(color);
    b.a = Alpha(color);
    for (int i = 0; i < 3; ++i) b.c[i] = b.a * Ch(color, i) / 255;
    b.grey = b.c[0] == b.c[1] && b.c[1] == b.c[2];
    return b;
}

// One pixel of the alpha path (and of the mirrored blit): v is the source's premultiplied native value.
inline uint32_t AlphaPixel(const Surf& s, uint32_t d, uint32_t v, const BltColor& c) {
    uint32_t A = v >> 24;
    bool opaque = A == 255;
    if (c.white) {
        if (opaque) return s.bpp == 16 ? (v & 0xFFFF) : v;
        if (PackedLayout(s)) {
            uint32_t gm = s.m[1];
            return (Fold((Packed(d, gm) * ((256 - A) >> 3) >> 5) & PackedMask(gm)) + v) & 0xFFFF;
        }
        if (s.bpp == 16) {
            uint32_t o = 0;
            for (int i = 0; i < 3; ++i) o += ((d & s.m[i]) * (256 - A) >> 8) & s.m[i];
            return (o + v) & 0xFFFF;
        }
        return (((d & 0xFF00) * (256 - A) >> 8) & 0xFF00) + (((d & 0xFF00FF) * (256 - A) >> 8) & 0xFF00FF) + v;
    }
    uint32_t k = 256 - A * c.a / 255;
    bool plain = opaque && c.a == 255;
    if (c.grey && PackedLayout(s)) {
        uint32_t gm = s.m[1], P = PackedMask(gm), f = c.c[0] >> 3;
        if (plain) return Fold((Packed(v, gm) * f >> 5) & P);
        return Fold(((Packed(v, gm) * f + Packed(d, gm) * (k >> 3)) >> 5) & P);
    }
    if (c.grey && s.bpp == 32) {
        uint32_t g = c.c[0];
        if (plain) return (((v & 0xFF00FF) * g >> 8) & 0xFF00FF) + (((v & 0xFF00) * g >> 8) & 0xFF00);
        return ((((d & 0xFF00FF) * k + (v & 0xFF00FF) * g) >> 8) & 0xFF00FF) +
               ((((d & 0xFF00) * k + (v & 0xFF00) * g) >> 8) & 0xFF00);
    }
    uint32_t o = 0;
    for (int i = 0; i < 3; ++i) {
        if (plain)
            o += ((v & s.m[i]) * c.c[i] >> 8) & s.m[i];
        else
            o += (((d & s.m[i]) * k + (v & s.m[i]) * c.c[i]) >> 8) & s.m[i];
    }
    return o;
}

bool SourceRectInside(const MemoryImage* src, const Rect& r) {
    return r.mX >= 0 && r.mY >= 0 && r.mWidth >= 0 && r.mHeight >= 0 && r.mX + r.mWidth <= src->mWidth &&
           r.mY + r.mHeight <= src->mHeight;
}

} // namespace

void DDImage::SurfaceBlt(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    MemoryImage* src = image->AsMemoryImage();
    if (!src) return;
    src->CommitBits();
    if (!SourceRectInside(src, srcRect)) return;
    DDImage* ddSrc = dynamic_cast<DDImage*>(src);
    bool white = IsWhite(color);
    if (src->mIsVolatile && !(ddSrc && ddSrc->mSurface) && !mNoLock && white) {
        SurfaceBltVolatile(src, x, y, srcRect);
        return;
    }
    if (!src->mHasTrans && !src->mHasAlpha && white) {
        if (ddSrc && ddSrc->mSurface && ((mFlags & FLAG_RENDERTARGET) || !(ddSrc->mFlags & FLAG_RENDERTARGET))) {
            if (mNoLock) return;
            bool locked = mLockCount > 0;
            if (locked && mSurface) mSurface->Unlock(nullptr);
            GenerateSurface();
            ddSrc->GenerateSurface();
            if (mSurface && ddSrc->mSurface) {
                SURFACERECT d{x, y, x + srcRect.mWidth, y + srcRect.mHeight};
                SURFACERECT s{srcRect.mX, srcRect.mY, srcRect.mX + srcRect.mWidth, srcRect.mY + srcRect.mHeight};
                DDBLTFX fx;
                mSurface->Blt(&d, ddSrc->mSurface, &s, DDBLT_WAIT_FLAG, &fx);
                mSurfaceDrawn = mSurface->HasSurface();
            }
            if (locked && mSurface) mSurface->Lock(mLockedSurfaceDesc);
            return;
        }
        if (mNoLock || !LockSurface()) return;
        mSurfaceDrawn = true;
        Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
        if (s.Valid()) {
            const uint32_t* native = src->GetNativeAlphaData(this->mDisplay);
            for (int j = 0; j < srcRect.mHeight; ++j) {
                size_t row = static_cast<size_t>(srcRect.mY + j) * src->mWidth + srcRect.mX;
                for (int i = 0; i < srcRect.mWidth; ++i) {
                    uint32_t v = src->mColorTable ? native[src->mColorIndices[row + i]] : native[row + i];
                    s.Put(x + i, y + j, s.bpp == 16 ? (v & 0xFFFF) : v);
                }
            }
        }
        UnlockSurface();
        return;
    }
    SurfaceBltRuns(src, x, y, srcRect, color, false);
}

void DDImage::SurfaceBltRuns(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color, bool mirror) {
    if (mNoLock || !LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid() && SourceRectInside(src, srcRect)) {
        const uint32_t* native = src->GetNativeAlphaData(mDisplay);
        const uint8_t* rl = src->GetRLAlphaData();
        BltColor c = MakeBltColor(color);
        for (int j = 0; j < srcRect.mHeight; ++j) {
            size_t row = static_cast<size_t>(srcRect.mY + j) * src->mWidth + srcRect.mX;
            int dy = y + j;
            int i = 0;
            while (i < srcRect.mWidth) {
                int len = std::clamp(static_cast<int>(rl[row + i]), 1, srcRect.mWidth - i);
                auto val = [&](int k) {
                    return src->mColorTable ? native[src->mColorIndices[row + k]] : native[row + k];
                };
                uint32_t A = val(i) >> 24;
                if (A != 0) {
                    for (int k = i; k < i + len; ++k) {
                        int dx = mirror ? x + srcRect.mWidth - 1 - k : x + k;
                        if (!s.In(dx, dy)) continue;
                        s.Put(dx, dy, AlphaPixel(s, s.Get(dx, dy), val(k), c));
                    }
                }
                i += len;
            }
        }
    }
    UnlockSurface();
}

void DDImage::SurfaceBltAdditiveRuns(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color,
                                     bool mirror) {
    if (mNoLock || !LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid() && SourceRectInside(src, srcRect)) {
        const uint32_t* native = src->GetNativeAlphaData(mDisplay);
        src->CommitBits();
        const uint8_t* rl = src->GetRLAdditiveData(mDisplay);
        bool white = IsWhite(color);
        uint32_t a = Alpha(color);
        for (int j = 0; j < srcRect.mHeight; ++j) {
            size_t row = static_cast<size_t>(srcRect.mY + j) * src->mWidth + srcRect.mX;
            int dy = y + j;
            int i = 0;
            while (i < srcRect.mWidth) {
                int len = std::clamp(static_cast<int>(rl[row + i]), 1, srcRect.mWidth - i);
                auto val = [&](int k) {
                    return src->mColorTable ? native[src->mColorIndices[row + k]] : native[row + k];
                };
                if ((val(i) & 0xFFFFFF) != 0) {
                    for (int k = i; k < i + len; ++k) {
                        int dx = mirror ? x + srcRect.mWidth - 1 - k : x + k;
                        if (!s.In(dx, dy)) continue;
                        uint32_t d = s.Get(dx, dy), v = val(k), o = 0;
                        for (int ch = 0; ch < 3; ++ch) {
                            uint32_t M = s.m[ch];
                            if (white)
                                o |= s.T(ch, ((d & M) + (v & M)) >> s.s[ch]) << s.s[ch];
                            else
                                o |= s.T(ch, ((d & M) >> s.s[ch]) + (a * Ch(color, ch) / 255) * ((v & M) >> s.s[ch]) / 256)
                                     << s.s[ch];
                        }
                        s.Put(dx, dy, o);
                    }
                }
                i += len;
            }
        }
    }
    UnlockSurface();
}

void DDImage::SurfaceBltAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    MemoryImage* src = image->AsMemoryImage();
    if (mNoLock || !src) return;
    SurfaceBltAdditiveRuns(src, x, y, srcRect, color, false);
}

void DDImage::SurfaceBltMirror(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    MemoryImage* src = image->AsMemoryImage();
    if (!src) return;
    src->CommitBits();
    if (mNoLock) return;
    SurfaceBltRuns(src, x, y, srcRect, color, true);
}

void DDImage::SurfaceBltMirrorAdditive(Image* image, int x, int y, const Rect& srcRect, const Color& color) {
    image->mDrawn = true;
    MemoryImage* src = image->AsMemoryImage();
    if (mNoLock || !src) return;
    SurfaceBltAdditiveRuns(src, x, y, srcRect, color, true);
}

void DDImage::SurfaceBltVolatile(MemoryImage* src, int x, int y, const Rect& srcRect) {
    const uint32_t* bits = src->mColorTable ? nullptr : src->GetBits();
    if (mNoLock || !LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid()) {
        bool fixed = gDisplayRGBOrder;
        for (int j = 0; j < srcRect.mHeight; ++j) {
            size_t row = static_cast<size_t>(srcRect.mY + j) * src->mWidth + srcRect.mX;
            for (int i = 0; i < srcRect.mWidth; ++i) {
                int dx = x + i, dy = y + j;
                if (!s.In(dx, dy)) continue;
                uint32_t sp = bits ? bits[row + i] : src->mColorTable[src->mColorIndices[row + i]];
                uint32_t A = sp >> 24, d = s.Get(dx, dy), o = 0;
                uint32_t cc[3] = {(sp >> 16) & 0xFF, (sp >> 8) & 0xFF, sp & 0xFF};
                if (s.bpp == 16 && fixed && PackedLayout(s)) {
                    uint32_t gm = s.m[1], P = PackedMask(gm), pd = Packed(d, gm);
                    uint32_t t = ((((PackedArgb(sp, gm) - pd) * (A >> 3)) >> 5) + pd) & P;
                    o = Fold(t);
                } else if (s.bpp == 16) {
                    uint32_t a1 = A + (A >> 7), a2 = (255 - A) + ((255 - A) >> 7);
                    for (int ch = 0; ch < 3; ++ch) {
                        uint32_t M = s.m[ch];
                        o += (((d & M) * a2 + ((cc[ch] * a1 * M) >> 8) + (M >> 1)) >> 8) & M;
                    }
                } else if (fixed) {
                    o = (((((sp & 0xFF00FF) - (d & 0xFF00FF)) * A >> 8) + (d & 0xFF00FF)) & 0xFF00FF) |
                        (((((sp & 0xFF00) - (d & 0xFF00)) * A >> 8) + (d & 0xFF00)) & 0xFF00);
                } else {
                    for (int ch = 0; ch < 3; ++ch) {
                        uint32_t M = s.m[ch];
                        o += (((d & M) * (256 - A) + ((cc[ch] * A) >> 8) * M + (M >> 1)) >> 8) & M;
                    }
                }
                s.Put(dx, dy, o);
            }
        }
    }
    UnlockSurface();
}

// ---- stretch ----

void DDImage::SurfaceStretchLoops(MemoryImage* src, const uint32_t* native, const Rect& dc, const RectD& sm,
                                  const Color& color, int drawMode, bool mirror) {
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (!s.Valid() || dc.mWidth <= 0 || dc.mHeight <= 0) return;
    int32_t xstep = static_cast<int32_t>(sm.mWidth * 65536 / dc.mWidth);
    int32_t ystep = static_cast<int32_t>(sm.mHeight * 65536 / dc.mHeight);
    int64_t y16 = static_cast<int32_t>(sm.mY * 65536);
    bool white = IsWhite(color);
    uint32_t ca = Alpha(color), cM[3];
    for (int i = 0; i < 3; ++i) cM[i] = Ch(color, i) * ca / 255;
    for (int j = 0; j < dc.mHeight; ++j, y16 += ystep) {
        int sy = static_cast<int>(y16 >> 16);
        if (sy < 0 || sy >= src->mHeight) continue;
        int64_t x16 = static_cast<int32_t>(sm.mX * 65536);
        for (int i = 0; i < dc.mWidth; ++i, x16 += xstep) {
            int sx = static_cast<int>(x16 >> 16);
            if (sx < 0 || sx >= src->mWidth) continue;
            int dx = mirror ? dc.mX + dc.mWidth - 1 - i : dc.mX + i, dy = dc.mY + j;
            if (!s.In(dx, dy)) continue;
            size_t idx = static_cast<size_t>(sy) * src->mWidth + sx;
            uint32_t v = src->mColorTable ? native[src->mColorIndices[idx]] : native[idx];
            uint32_t A = v >> 24, d = s.Get(dx, dy), o = 0;
            if (drawMode == 0) {
                if (white) {
                    if (A == 0) continue;
                    o = v;
                    for (int ch = 0; ch < 3; ++ch) o += ((d & s.m[ch]) * (256 - A) >> 8) & s.m[ch];
                    if (s.bpp == 16) o &= 0xFFFF;
                } else {
                    uint32_t A2 = A * ca / 255;
                    if (A2 == 0) continue;
                    uint32_t k = 256 - A2;
                    for (int ch = 0; ch < 3; ++ch)
                        o += (((d & s.m[ch]) * k + (v & s.m[ch]) * cM[ch]) >> 8) & s.m[ch];
                }
            } else {
                if (v == 0) continue;
                for (int ch = 0; ch < 3; ++ch) {
                    uint32_t M = s.m[ch];
                    if (white)
                        o |= s.T(ch, ((d & M) + (v & M)) >> s.s[ch]) << s.s[ch];
                    else
                        o |= s.T(ch, ((((v & M) >> s.s[ch]) * cM[ch]) >> 8) + ((d & M) >> s.s[ch])) << s.s[ch];
                }
            }
            s.Put(dx, dy, o);
        }
    }
}

void DDImage::StretchBlt(Image* image, const Rect& dest, const Rect& src, const Rect& clip, const Color& color,
                         int drawMode, bool fastStretch, bool mirror) {
    image->mDrawn = true;
    MemoryImage* ms = image->AsMemoryImage();
    DDImage* ddSrc = dynamic_cast<DDImage*>(image);
    CommitBits();
    Rect dc;
    RectD sm;
    mSurfaceDrawn = false;
    if (mirror) {
        if (!StretchBltMirrorClipPoints(dc, sm, dest, src, clip)) return;
        if (ms) {
            ms->CommitBits();
            const uint32_t* native = ms->GetNativeAlphaData(mDisplay);
            if (mNoLock || !LockSurface()) return;
            mSurfaceDrawn = true;
            SurfaceStretchLoops(ms, native, dc, sm, color, drawMode, true);
            UnlockSurface();
        }
        DiscardSoftwareDataIfDrawn();
        return;
    }
    if (!StretchBltClipPoints(dc, sm, dest, src, clip)) return;
    if (!fastStretch) {
        if (!IsOpaque() || Is3D() || !ms) {
            MemoryImage::StretchBlt(image, dest, src, clip, color, drawMode, false, false);
            return;
        }
        MemoryImage temp(mApp);
        temp.Create(dc.mWidth, dc.mHeight);
        temp.SlowStretchBlt(ms, Rect(0, 0, dc.mWidth, dc.mHeight), sm);
        Blt(&temp, dc.mX, dc.mY, Rect(0, 0, dc.mWidth, dc.mHeight), color, drawMode);
        return;
    }
    if (ddSrc && IsWhite(color) && drawMode == 0 && !ddSrc->mHasTrans && !ddSrc->mHasAlpha && mSurface &&
        mSurface->HasSurface() && !mNoLock) {
        SURFACERECT d{dc.mX, dc.mY, dc.mX + dc.mWidth, dc.mY + dc.mHeight};
        SURFACERECT s{static_cast<int>(sm.mX), static_cast<int>(sm.mY), static_cast<int>(sm.mX + sm.mWidth),
                      static_cast<int>(sm.mY + sm.mHeight)};
        bool locked = mLockCount > 0;
        if (locked) mSurface->Unlock(nullptr);
        ddSrc->GenerateSurface();
        if (ddSrc->mSurface) {
            DDBLTFX fx;
            mSurface->Blt(&d, ddSrc->mSurface, &s, DDBLT_WAIT_FLAG, &fx);
            mSurfaceDrawn = true;
        }
        if (locked && mSurface->Lock(mLockedSurfaceDesc) != 0) return;
        DiscardSoftwareDataIfDrawn();
        return;
    }
    if (ms) {
        ms->CommitBits();
        const uint32_t* native = ms->GetNativeAlphaData(mDisplay);
        if (mNoLock || !LockSurface()) return;
        mSurfaceDrawn = true;
        SurfaceStretchLoops(ms, native, dc, sm, color, drawMode, false);
        UnlockSurface();
    }
    DiscardSoftwareDataIfDrawn();
}

// ---- rotation ----

void DDImage::SurfaceBltRotated(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                const Color& color, int drawMode, double angle, float centerX, float centerY) {
    if (!SourceRectInside(src, srcRect) || srcRect.mWidth >= 32768 || srcRect.mHeight >= 32768) return;
    double c = std::cos(angle), sn = std::sin(angle);
    Rect cl = Rect::Intersection(clip, Bounds());
    // The pivot is placed in single precision here, as it always has been on surfaces.
    float pivotX = x + centerX, pivotY = y + centerY;
    RectD bounds = RotatedBounds(pivotX, pivotY, srcRect.mWidth, srcRect.mHeight, angle, centerX, centerY);
    RectD area = RectD::Intersection(bounds, RectD(cl.mX, cl.mY, cl.mWidth, cl.mHeight));
    if (!(area.mWidth > 0) || !(area.mHeight > 0)) return;
    src->CommitBits();
    const uint32_t* bits = src->mColorTable ? nullptr : src->GetBits();
    int32_t du = static_cast<int32_t>(c * 65536), dv = static_cast<int32_t>(sn * 65536);
    if (!LockSurface()) return;
    mSurfaceDrawn = true;
    Surf s = MakeSurf(mLockedSurfaceDesc, mDisplay);
    if (s.Valid()) {
        bool white = IsWhite(color), additive = drawMode != 0;
        uint32_t ca = Alpha(color), cc[3] = {Ch(color, 0), Ch(color, 1), Ch(color, 2)};
        int X0 = static_cast<int>(area.mX), Y0 = static_cast<int>(area.mY);
        int last = static_cast<int>(area.mWidth - 1.0);
        size_t stride = static_cast<size_t>(src->mWidth);
        size_t rectOff = static_cast<size_t>(srcRect.mY) * stride + srcRect.mX;
        auto at = [&](size_t off) { return bits ? bits[off] : src->mColorTable[src->mColorIndices[off]]; };
        for (int r = 0; r < area.mHeight; ++r) {
            int Y = Y0 + r;
            float a = static_cast<float>(X0 - centerX - x), b = static_cast<float>(Y - centerY - y);
            double U = (a * c - b * sn + centerX) * 65536, V = (a * sn + b * c + centerY) * 65536;
            if (!(std::fabs(U) < 2147483647.0) || !(std::fabs(V) < 2147483647.0)) continue;
            int64_t u0 = static_cast<int32_t>(U), v0 = static_cast<int32_t>(V);
            int64_t st = 0, en = last;
            if (!RotatedRowRange(u0, du, srcRect.mWidth, false, st, en)) continue;
            if (!RotatedRowRange(v0, dv, srcRect.mHeight, true, st, en)) continue;
            for (int64_t i = st; i <= en; ++i) {
                int dx = X0 + static_cast<int>(i);
                if (!s.In(dx, Y)) continue;
                int32_t u = static_cast<int32_t>(u0 + i * du), v = static_cast<int32_t>(v0 + i * dv);
                size_t off = rectOff + static_cast<size_t>(v >> 16) * stride + static_cast<size_t>(u >> 16);
                uint32_t p[4] = {at(off), at(off + 1), at(off + stride), at(off + stride + 1)};
                uint32_t fx = (static_cast<uint32_t>(u) & 0xFFFE) + 1, fy = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
                uint32_t w[4] = {((((65536 - fx) * (65536 - fy)) >> 16) * (p[0] >> 24)) >> 16,
                                 (((fx * (65536 - fy)) >> 16) * (p[1] >> 24)) >> 16,
                                 ((((65536 - fx) * fy) >> 16) * (p[2] >> 24)) >> 16,
                                 (((fx * fy) >> 16) * (p[3] >> 24)) >> 16};
                if (!white && !additive)
                    for (uint32_t& k : w) k = (k * ca) >> 8;
                uint32_t wd = 256 - (w[0] + w[1] + w[2] + w[3]);
                uint32_t F[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    F[0] += ((p[k] >> 16) & 0xFF) * w[k];
                    F[1] += ((p[k] >> 8) & 0xFF) * w[k];
                    F[2] += (p[k] & 0xFF) * w[k];
                }
                uint32_t d = s.Get(dx, Y), o = 0;
                if (additive) {
                    for (int ch = 0; ch < 3; ++ch) {
                        uint32_t cp = cc[ch] * ca / 255, n = static_cast<uint32_t>(s.n[ch]);
                        uint32_t G = ch == 0 ? ((F[0] >> (16 - n)) * cp) >> 8 : (F[ch] * cp) >> (24 - n);
                        o |= s.T(ch, G + ((d & s.m[ch]) >> s.s[ch])) << s.s[ch];
                    }
                } else if (white && s.bpp == 16 && gDisplayRGBOrder && PackedLayout(s)) {
                    uint32_t gm = s.m[1];
                    uint32_t Fr = F[0] >> 8, Fg = F[1] >> 8, Fb = F[2] >> 8;
                    uint32_t col = gm == 0x7E0 ? (((Fg >> 2) << 21) | ((Fr >> 3) << 11) | (Fb >> 3))
                                               : (((Fg >> 3) << 21) | ((Fr >> 3) << 10) | (Fb >> 3));
                    o = Fold(((Packed(d, gm) * (wd >> 3) >> 5) & PackedMask(gm)) + col);
                } else if (white && s.bpp == 32 && gDisplayRGBOrder) {
                    const uint32_t fm[3] = {0xFF0000, 0xFF00, 0xFF};
                    for (int ch = 0; ch < 3; ++ch) {
                        int sh = 16 - 8 * ch;
                        o |= (((F[ch] + ((d & fm[ch]) >> sh) * wd) >> 8) & 0xFF) << sh;
                    }
                } else if (white) {
                    for (int ch = 0; ch < 3; ++ch) {
                        uint32_t n = static_cast<uint32_t>(s.n[ch]);
                        o |= ((F[ch] >> (16 - n)) << s.s[ch]) + (((d & s.m[ch]) * wd >> 8) & s.m[ch]);
                    }
                } else {
                    for (int ch = 0; ch < 3; ++ch) {
                        uint32_t n = static_cast<uint32_t>(s.n[ch]);
                        uint32_t part = ch < 2 ? ((F[ch] * (cc[ch] + 1)) >> (24 - n)) << s.s[ch]
                                               : (((F[ch] >> 8) * (cc[ch] + 1)) >> (16 - n)) << s.s[ch];
                        o |= part + (((d & s.m[ch]) * wd >> 8) & s.m[ch]);
                    }
                }
                s.Put(dx, Y, o);
            }
        }
    }
    UnlockSurface();
}

} // namespace Sorvan
