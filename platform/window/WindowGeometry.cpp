#include "platform/window/WindowGeometry.h"

#include "platform/window/MessageIds.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace Sorvan {

WinRect AdjustWindowRect(WinRect r, uint32_t style) {
    if (style & WS_CAPTION) {
        int f = (style & WS_THICKFRAME) ? kSizingFrame : kFixedFrame;
        r.left -= f;
        r.right += f;
        r.top -= f + kCaptionHeight;
        r.bottom += f;
    } else if (style & WS_THICKFRAME) {
        r.left -= kSizingFrame;
        r.right += kSizingFrame;
        r.top -= kSizingFrame;
        r.bottom += kSizingFrame;
    }
    return r;
}

AspectRatio ReduceRatio(int w, int h) {
    int g = std::gcd(w, h);
    if (g == 0) return AspectRatio{w, h};
    return AspectRatio{w / g, h / g};
}

void WindowedClientSize(int width, int height, bool fixedAspect, AspectRatio ra, bool bigWindow,
                        int screenHeight, int preferredHeight, int workAreaHeight, int& w, int& h) {
    w = width;
    h = height;
    if (fixedAspect && ra.den != 0) w = ra.num * h / ra.den;
    if (!bigWindow) return;
    h = std::min(height, static_cast<int>(screenHeight * 0.75));
    if (preferredHeight != -1) h = preferredHeight;
    h = std::min(h, static_cast<int>(std::min<double>(height, workAreaHeight * 0.9)));
    AspectRatio r = fixedAspect ? ra : ReduceRatio(width, height);
    if (r.den != 0) w = r.num * h / r.den;
}

void ClampToWorkArea(int px, int py, int winW, int winH, const WinRect& work, int& x, int& y) {
    x = std::max(px, work.left + 4);
    y = std::max(py, work.top + 4);
    if (x + winW >= work.right - 4) x = work.right - 4 - winW;
    if (y + winH >= work.bottom - 4) y = work.bottom - 4 - winH;
}

void CenterInWorkArea(int winW, int winH, const WinRect& work, int& x, int& y) {
    x = work.left + (work.Width() - winW) / 2;
    y = work.top + static_cast<int>((work.Height() - winH) * 0.382);
}

// The shared part of both sizing rules: the client size (w, h) that keeps R
// for a proposed client size, limited to the screen.
static void AspectSize(int ncw, int nch, AspectRatio r, int screenW, int screenH, int& w, int& h) {
    w = std::max(ncw, r.num * nch / r.den);
    if (w >= screenW) w = screenW;
    h = r.den * w / r.num;
    if (h > screenH) {
        h = screenH;
        w = r.num * h / r.den;
    }
}

bool KeepClientAspect(const WinRect& cur, int cw, int ch, int& x, int& y, int& cx, int& cy, AspectRatio r,
                      int screenW, int screenH, int virtualW, int virtualH) {
    auto inside = [&](int l, int t, int rr, int b) {
        return l >= 0 && t >= 0 && rr <= virtualW && b <= virtualH;
    };
    if (!inside(cur.left, cur.top, cur.right, cur.bottom) || !inside(x, y, x + cx, y + cy)) return false;
    if (cur.Height() == 0 || cy == 0 || r.num == 0 || r.den == 0) return false;
    float a = static_cast<float>(cur.Width()) / static_cast<float>(cur.Height());
    float b = static_cast<float>(cx) / static_cast<float>(cy);
    if (std::fabs(a - b) <= 0.01f) return false;
    int ncw = cw + cx - cur.Width();
    int nch = ch + cy - cur.Height();
    int w = 0, h = 0;
    AspectSize(ncw, nch, r, screenW, screenH, w, h);
    cx += w - ncw;
    cy += h - nch;
    if (x + cx > virtualW) x = virtualW - cx;
    (void)y;
    return true;
}

bool SizeFromCorner(uint64_t edge, const WinRect& cur, int cw, int ch, WinRect& p, AspectRatio r, int screenW,
                    int screenH) {
    if (edge != WMSZ_BOTTOMRIGHT) {
        p = cur;
        return false;
    }
    if (r.num == 0 || r.den == 0) return true;
    int ncw = cw + p.Width() - cur.Width();
    int nch = ch + p.Height() - cur.Height();
    int w = 0, h = 0;
    AspectSize(ncw, nch, r, screenW, screenH, w, h);
    p.right += w - ncw;
    p.bottom += h - nch;
    return true;
}

bool InSizingCorner(int x, int y, int clientW, int clientH) {
    int d = std::abs(clientW - x) + std::abs(clientH - y);
    return d <= clientW / 40;
}

WinRect FitPictureInClient(int pictureW, int pictureH, int clientW, int clientH) {
    if (pictureW <= 0 || pictureH <= 0 || clientW <= 0 || clientH <= 0)
        return WinRect{0, 0, clientW, clientH};
    const float want = static_cast<float>(pictureW) / static_cast<float>(pictureH);
    const float real = static_cast<float>(clientW) / static_cast<float>(clientH);
    if (std::fabs(want - real) < 0.0001f) return WinRect{0, 0, clientW, clientH};
    if (want > real) {
        // Wider than the client: full width, bars above and below.
        const float scale = static_cast<float>(clientW) / static_cast<float>(pictureW);
        const int h = static_cast<int>(std::floor(static_cast<float>(pictureH) * scale));
        const int y = (clientH - h) / 2;
        return WinRect{0, y, clientW, y + h};
    }
    const float scale = static_cast<float>(clientH) / static_cast<float>(pictureH);
    const int w = static_cast<int>(std::floor(static_cast<float>(pictureW) * scale));
    const int x = (clientW - w) / 2;
    return WinRect{x, 0, x + w, clientH};
}

} // namespace Sorvan
