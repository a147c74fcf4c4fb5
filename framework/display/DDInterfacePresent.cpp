// Presenting the screen image: the DirectDraw blit or flip, the 3-D device's
// present path, and the render targets kept for a resized window.
#include "framework/display/DDInterface.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/FormatString.h"
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DObject.h"
#include "framework/display/DisplayRects.h"
#include "framework/display/DXSurface7.h"
#include "platform/ddraw/DDFaults.h"
#include "platform/window/WindowGeometry.h"

#include <algorithm>

namespace Sorvan {

bool DDInterface::Redraw(const WinRect* rect) {
    ScopedLock lock(mCritSect);
    if (!mInitialized) return false;
    mPresenting = true;
    if (mIs3D) {
        // A frame that needs an object the device has not loaded yet is not shown; one whose load failed
        // is drawn without it rather than never.
        for (D3DObject* object : m3DObjectSet) {
            if (!object->mFrame && !object->mLoadFailed) {
                mPresenting = false;
                return false;
            }
        }
        if (!LastD3DError.empty()) {
            // The device failed: the application's next check starts the display again without 3-D.
            OutputDebugText(LastD3DError + "\r\n");
            mPresenting = false;
            mIs3D = false;
            return false;
        }
        if (mD3DInterface) mD3DInterface->Flush(D3DInterface::FLUSH_END_SCENE);
    }
    WinRect source{0, 0, mWidth, mHeight}, destination = mPresentationRect;
    // Only a part that changed is copied and shown, and only where the window shows the picture one to one
    // with nothing drawn over it (a drawn cursor moves outside the part); otherwise the whole picture.
    const bool oneToOne = mIsWindowed && !mIsLetterbox && !mDevicePresents && !mResizeSurfaces[0] &&
                          !mCursorImage && mPresentationRect == source;
    if (rect && mDevicePresents && !mIsLetterbox) {
        source = destination = *rect;
    } else if (rect && oneToOne) {
        WinRect part{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, mWidth),
                     std::min(rect->bottom, mHeight)};
        if (part.left < part.right && part.top < part.bottom) source = destination = part;
    }
    if (mDevicePresents) return PresentThroughDevice(source, destination);
    if (!mPrimarySurface || !mDrawSurface) {
        mPresenting = false;
        return false;
    }
    if (mIsWindowed && (mPresentationRect.Width() <= 0 || mPresentationRect.Height() <= 0)) {
        // A client too small for one row or column of the fitted picture shows none of it. That is no
        // failure: reported as one, the display would be started again at every frame.
        mPresenting = false;
        return true;
    }

    DDRect src{source.left, source.top, source.right, source.bottom};
    DDRect dst{destination.left, destination.top, destination.right, destination.bottom};
    int ox = 0, oy = 0;
    if (mDD->Backend()) mDD->Backend()->ClientOrigin(mWindow, ox, oy);
    dst.left += ox, dst.right += ox, dst.top += oy, dst.bottom += oy;

    // A read-only lock waits until drawing into the draw surface has finished.
    DDSurfaceDescription d;
    if (!DDFailed(mDrawSurface->Lock(nullptr, &d, DDLOCK_READONLY | DDLOCK_WAIT)))
        mDrawSurface->Unlock(nullptr);

    bool ok = true;
    if (mIsWindowed) {
        DDSurface* source = mDrawSurface;
        for (int i = 0; i < 4 && mResizeSurfaces[i]; ++i) {
            bool last = i == 3 || !mResizeSurfaces[i + 1];
            DDRect target = last ? DDRect{mPresentationRect.left, mPresentationRect.top,
                                          mPresentationRect.right, mPresentationRect.bottom}
                                 : DDRect{0, 0, src.right / 2, src.bottom / 2};
            mResizeSurfaces[i]->Blt(&target, source, &src, DDBLT_WAIT, nullptr);
            source = mResizeSurfaces[i];
            src = target;
        }
        TakeWantedCursor();
        DrawCursor(source, false);
        bool shown = mCursorShown;
        if (mWaitForVSync && mApp && !mApp->GetDisplaySettings().mSoftVSyncWait) {
            // The beam position cannot be read here: every poll fails, so the wait is for the blank.
            uint32_t line = 0;
            if (mMissedBeamWaits < 3 && DDFailed(mDD->GetScanLine(&line))) ++mMissedBeamWaits;
            mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN);
        }
        ok = !CheckDXResult("Redraw Windowed", mPrimarySurface->Blt(&dst, source, &src, DDBLT_WAIT, nullptr));
        if (shown) {
            RestoreCursorArea(source);
            mCursorShown = true;
        }
    } else if (mApp && (mApp->GetDisplaySettings().mNoDefer || mApp->GetDisplaySettings().mTabletPC)) {
        ok = !CheckDXResult("Redraw FullScreen Blt",
                            mPrimarySurface->Blt(&dst, mDrawSurface, &src, DDBLT_WAIT, nullptr));
    } else {
        ok = !CheckDXResult("Redraw FullScreen Flip (1)",
                            mSecondarySurface->Blt(&dst, mDrawSurface, &src, DDBLT_WAIT, nullptr));
        TakeWantedCursor();
        DrawCursor(mSecondarySurface, true);
        const bool noVSync = mApp ? mApp->GetDisplaySettings().mNoVSyncFlip : DisplaySettings().mNoVSyncFlip;
        const uint32_t flags = noVSync ? uint32_t{DDFLIP_WAIT | DDFLIP_NOVSYNC} : uint32_t{DDFLIP_WAIT};
        if (ok) ok = !CheckDXResult("Redraw FullScreen Flip (2)", mPrimarySurface->Flip(nullptr, flags));
    }
    mPresenting = false;
    return ok;
}

bool DDInterface::PresentThroughDevice(const WinRect& sourceRect, const WinRect& destination) {
    D3DInterface* device = mD3DInterface;
    if (!device) {
        mPresenting = false;
        return false;
    }
    // A window much smaller than the picture: halve it step by step so each filtered copy stays near 2:1.
    D3DResource* source = mDeviceDrawSurface;
    WinRect src = sourceRect;
    for (D3DResource* target : mResizeTargets) {
        if (!target) break;
        WinRect half{0, 0, src.right / 2, src.bottom / 2};
        device->SetRenderTarget(target);
        device->StretchRect(source, ToRect(half), ToRect(src));
        source = target;
        src = half;
    }
    float scaleX = 1.0f, scaleY = 1.0f;
    WinRect shown = src; // the part of the back buffer that the present puts into the destination
    if (source && src.Width() > 0 && src.Height() > 0) {
        device->SetRenderTarget(device->GetRenderTarget());
        bool wider = destination.Width() > src.Width(), taller = destination.Height() > src.Height();
        if (mIsWindowed && (wider || taller)) {
            // A larger window: copy unscaled and let the present stretch it.
            device->StretchRect(source, ToRect(src), ToRect(src));
            if (wider) scaleX = static_cast<float>(destination.Width()) / static_cast<float>(src.Width());
            if (taller) scaleY = static_cast<float>(destination.Height()) / static_cast<float>(src.Height());
        } else if (mIsWindowed && destination != src) {
            // A smaller window, or a view between bars: the picture is scaled once, into the back buffer's
            // corner (the view may reach past the back buffer's edge), and the present shows it one to one.
            shown = WinRect{0, 0, destination.Width(), destination.Height()};
            device->StretchRect(source, ToRect(shown), ToRect(src));
        } else {
            if (!mIsWindowed && mIsLetterbox && !mIsWide) device->ClearColor(Color(0, 0, 0, 0));
            device->StretchRect(source, ToRect(destination), ToRect(src));
        }
    }
    TakeWantedCursor();
    if (device->IsInScene()) {
        // The cursor goes where the back buffer holds the picture; a window's cursor position is in its
        // client, where the present puts that part at the destination.
        int x = mDrawnCursorX, y = mDrawnCursorY;
        if (mIsWindowed) {
            mDrawnCursorX = shown.left + static_cast<int>(static_cast<float>(x - destination.left) / scaleX);
            mDrawnCursorY = shown.top + static_cast<int>(static_cast<float>(y - destination.top) / scaleY);
        }
        DrawCursor(nullptr, false);
        mDrawnCursorX = x;
        mDrawnCursorY = y;
    }
    device->Flush(D3DInterface::FLUSH_END_SCENE);
    bool ok = device->Present(&shown, &destination);
    device->SetRenderTarget(mDeviceDrawSurface);
    mPresenting = false;
    if (!LastD3DError.empty()) OutputDebugText(LastD3DError + "\r\n");
    return ok;
}

void DDInterface::WindowResize(int width, int height) {
    ScopedLock lock(mCritSect);
    OutputDebugText(FormatString("WindowResize(%d, %d)\r\n", width, height));
    ReleaseResizeSurfaces();
    if (width != mWidth || height != mHeight) {
        DDSurfaceDescription desc;
        desc.flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.caps = mIs3D ? DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY
                          : DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        int slot = 0;
        // The device surfaces and the DirectDraw ones fill their own slots in the same order.
        auto create = [&](int w, int h) {
            desc.width = w;
            desc.height = h;
            HRESULT hr = mDevicePresents ? CreateDeviceSurface(desc, &mResizeTargets[slot])
                                         : CreateSurface(desc, &mResizeSurfaces[slot]);
            ++slot;
            return !CheckDXResult("CreateSurface Windowed DrawSurface", hr);
        };
        if (mIs3D && mD3DInterface && mD3DInterface->SupportsRenderTargets(false) && mHeight > 2 * height) {
            int w = mWidth, h = mHeight;
            for (int i = 0; i < 3; ++i) {
                w /= 2;
                h /= 2;
                if (!create(w, h)) return;
                if (h <= 2 * height) break;
            }
        }
        if (!mDevicePresents && !create(width, height)) return;
    }
    // The whole picture is fitted into the client by one factor, centred: a client held to the picture's
    // shape while it was sized is filled whole, as a stretch would fill it. A client of another shape (a
    // window manager that ignores the shape asked of it, or none to ask) keeps the picture whole between
    // black bars rather than distorted.
    if (mIsWindowed) mPresentationRect = FitPictureInClient(mWidth, mHeight, width, height);
}

} // namespace Sorvan
