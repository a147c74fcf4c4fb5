// The software cursor: drawn over the presented picture, its background kept
// and put back when it moves.
#include "framework/display/DDInterface.h"

#include "framework/display/D3DInterface.h"
#include "framework/display/DXSurface7.h"
#include "framework/display/DisplayRects.h"
#include "framework/graphics/Graphics.h"

#include <algorithm>

namespace Sorvan {

void DDInterface::TakeWantedCursor() {
    // The cursor thread may have stored a newer position without moving the cursor.
    mCursorX = mNextCursorX;
    mCursorY = mNextCursorY;
    mDrawnCursorX = mCursorX;
    mDrawnCursorY = mCursorY;
}

bool DDInterface::SetCursorImage(Image* image) {
    ScopedLock lock(mCritSect);
    MemoryImage* m = image ? image->AsMemoryImage() : nullptr;
    if (m == mCursorImage) return false;
    mCursorImage = m;
    return true;
}

void DDInterface::SetCursorPos(int x, int y) {
    ScopedLock lock(mCritSect);
    mCursorX = mNextCursorX = x;
    mCursorY = mNextCursorY = y;
    if (mDevicePresents) {
        if (mApp) mApp->SetCustomCursorDirty();
        return;
    }
    if (mPresenting || !mInitialized) return;
    if (mCursorShown) {
        MoveCursor(mPrimarySurface, x, y);
    } else {
        mDrawnCursorX = x;
        mDrawnCursorY = y;
        DrawCursor(mPrimarySurface, true);
    }
}

void DDInterface::DrawCursor(DDSurface* target, bool screenCoordinates) {
    if (!mCursorImage || (mApp && !mApp->IsMouseIn())) {
        mCursorShown = false;
        return;
    }
    if (mDevicePresents) {
        if (!m3DRenderDevice) return;
        int x = mDrawnCursorX - mCursorWidth / 2 + (mCursorWidth - mCursorImage->mWidth) / 2;
        int y = mDrawnCursorY - mCursorHeight / 2 + (mCursorHeight - mCursorImage->mHeight) / 2;
        m3DRenderDevice->BltF(mCursorImage, static_cast<float>(x), static_cast<float>(y),
                              Rect(0, 0, mCursorImage->mWidth, mCursorImage->mHeight), ToRect(VisibleRect()),
                              Color::White, 0);
        return;
    }
    if (!mPrimarySurface || !mOldCursorArea || !mNewCursorArea || !target) return;
    DDSurfaceDescription pd;
    mPrimarySurface->GetSurfaceDesc(&pd);
    WinRect area{mDrawnCursorX - mCursorWidth / 2, mDrawnCursorY - mCursorHeight / 2, 0, 0};
    area.right = area.left + mCursorWidth;
    area.bottom = area.top + mCursorHeight;
    WinRect r = Intersect(area, VisibleRect());
    if (screenCoordinates && mDD->Backend()) {
        int ox = 0, oy = 0;
        mDD->Backend()->ClientOrigin(mWindow, ox, oy);
        area.left += ox, area.right += ox, area.top += oy, area.bottom += oy;
        r.left += ox, r.right += ox, r.top += oy, r.bottom += oy;
    }
    auto part = [&](const WinRect& rr) {
        return DDRect{rr.left - area.left, rr.top - area.top, rr.right - area.left, rr.bottom - area.top};
    };
    HRESULT hr = DDERR_INVALIDRECT;
    if (!Empty(r)) {
        DDRect dr = ToDD(r), pr = part(r);
        hr = mOldCursorArea->Blt(&pr, target, &dr, DDBLT_WAIT, nullptr);
        if (DDFailed(hr)) {
            r = Intersect(r, WinRect{0, 0, pd.width, pd.height});
            if (!Empty(r)) {
                dr = ToDD(r), pr = part(r);
                hr = mOldCursorArea->Blt(&pr, target, &dr, DDBLT_WAIT, nullptr);
            }
        }
    }
    mCursorShown = !DDFailed(hr);
    if (!mCursorShown) return;
    mCursorRect = r;
    mCursorArea = area;
    int ix = (mCursorWidth - mCursorImage->mWidth) / 2, iy = (mCursorHeight - mCursorImage->mHeight) / 2;
    if (target == mDrawSurface && mScreenImage) {
        Graphics g(mScreenImage);
        g.DrawImage(mCursorImage, area.left + ix, area.top + iy);
        return;
    }
    mNewCursorArea->Blt(nullptr, mOldCursorArea, nullptr, DDBLT_WAIT, nullptr);
    {
        Graphics g(mNewCursorAreaImage);
        g.DrawImage(mCursorImage, ix, iy);
    }
    DDRect dr = ToDD(r), pr = part(r);
    target->Blt(&dr, mNewCursorArea, &pr, DDBLT_WAIT, nullptr);
}

void DDInterface::RestoreCursorArea(DDSurface* target) {
    if (!mCursorShown || !mPrimarySurface || !target) return;
    WinRect area{mDrawnCursorX - mCursorWidth / 2, mDrawnCursorY - mCursorHeight / 2, 0, 0};
    area.right = area.left + mCursorWidth;
    area.bottom = area.top + mCursorHeight;
    WinRect r = Intersect(area, WinRect{0, 0, mWidth, mHeight});
    if (!Empty(r)) {
        DDRect dr = ToDD(r);
        DDRect pr{r.left - area.left, r.top - area.top, r.right - area.left, r.bottom - area.top};
        target->Blt(&dr, mOldCursorArea, &pr, DDBLT_WAIT, nullptr);
    }
    mCursorShown = false;
}

void DDInterface::MoveCursor(DDSurface* primary, int x, int y) {
    if (mDevicePresents) return;
    if (!mCursorImage || !primary || !mOldCursorArea || !mNewCursorArea) {
        mCursorShown = false;
        return;
    }
    int ox = 0, oy = 0;
    if (mDD->Backend()) mDD->Backend()->ClientOrigin(mWindow, ox, oy);
    auto areaAt = [&](int cx, int cy) {
        WinRect a{cx - mCursorWidth / 2 + ox, cy - mCursorHeight / 2 + oy, 0, 0};
        a.right = a.left + mCursorWidth;
        a.bottom = a.top + mCursorHeight;
        return a;
    };
    WinRect vis = VisibleRect();
    vis.left += ox, vis.right += ox, vis.top += oy, vis.bottom += oy;
    WinRect oldArea = areaAt(mDrawnCursorX, mDrawnCursorY), newArea = areaAt(x, y);
    WinRect oldR = Intersect(oldArea, vis), newR = Intersect(newArea, vis);
    WinRect whole{0, 0, primary->Width(), primary->Height()};
    auto part = [](const WinRect& r, const WinRect& a) {
        return DDRect{r.left - a.left, r.top - a.top, r.right - a.left, r.bottom - a.top};
    };
    // Save the background at the new place.
    if (!Empty(newR)) {
        DDRect dr = ToDD(newR), pr = part(newR, newArea);
        if (DDFailed(mNewCursorArea->Blt(&pr, primary, &dr, DDBLT_WAIT, nullptr))) {
            newR = Intersect(newR, whole);
            if (!Empty(newR)) {
                dr = ToDD(newR), pr = part(newR, newArea);
                mNewCursorArea->Blt(&pr, primary, &dr, DDBLT_WAIT, nullptr);
            }
        }
    }
    int ix = (mCursorWidth - mCursorImage->mWidth) / 2, iy = (mCursorHeight - mCursorImage->mHeight) / 2;
    // Where the areas overlap the screen shows the old cursor: take the true background from the old area.
    // The overlap in the new area's coordinates; the same pixels lie at +(sx, sy) in the old area.
    int sx = x - mDrawnCursorX, sy = y - mDrawnCursorY;
    WinRect ov = Intersect(WinRect{-sx, -sy, -sx + mCursorWidth, -sy + mCursorHeight},
                           WinRect{0, 0, mCursorWidth, mCursorHeight});
    if (!Empty(ov)) {
        DDRect to = ToDD(ov), from{ov.left + sx, ov.top + sy, ov.right + sx, ov.bottom + sy};
        mNewCursorArea->Blt(&to, mOldCursorArea, &from, DDBLT_WAIT, nullptr);
        Graphics g(mOldCursorAreaImage);
        g.DrawImage(mCursorImage, ix + sx, iy + sy);
    }
    if (!Empty(oldR)) {
        DDRect dr = ToDD(oldR), pr = part(oldR, oldArea);
        primary->Blt(&dr, mOldCursorArea, &pr, DDBLT_WAIT, nullptr);
    }
    mOldCursorArea->Blt(nullptr, mNewCursorArea, nullptr, DDBLT_WAIT, nullptr);
    {
        Graphics g(mNewCursorAreaImage);
        g.DrawImage(mCursorImage, ix, iy);
    }
    if (!Empty(newR)) {
        DDRect dr = ToDD(newR), pr = part(newR, newArea);
        primary->Blt(&dr, mNewCursorArea, &pr, DDBLT_WAIT, nullptr);
    }
    mDrawnCursorX = x;
    mDrawnCursorY = y;
    mCursorShown = true;
}

} // namespace Sorvan
