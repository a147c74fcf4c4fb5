#include "framework/display/DDInterface.h"

namespace Sorvan {

bool gD3DTrouble = false;

DDInterface::DDInterface(SorvanAppBase* app) : mApp(app) {}
DDInterface::~DDInterface() = default;

int DDInterface::Init(Window* window, bool windowed) {
    mWindow = window;
    mIsWindowed = windowed;
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mPresentationRect = WinRect{0, 0, mWidth, mHeight};
    mSourceRect = WinRect{0, 0, mWidth, mHeight};
    return RESULT_OK;
}

std::string DDInterface::ResultToString(int r) {
    switch (r) {
    case RESULT_OK:
        return "RESULT_OK";
    case RESULT_FAIL:
        return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL:
        return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL:
        return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL:
        return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL:
        return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH:
        return "RESULT_INVALID_COLORDEPTH";
    default:
        return "RESULT_UNKNOWN";
    }
}

DDImage* DDInterface::GetScreenImage() {
    return nullptr;
}
bool DDInterface::Redraw(const WinRect*) {
    return true;
}

void DDInterface::WindowResize(int width, int height) {
    mPresentationRect = WinRect{0, 0, width, height};
}

void DDInterface::SetCursorPos(int x, int y) {
    ScopedLock lock(mCritSect);
    mCursorX = x;
    mCursorY = y;
}

bool DDInterface::SetCursorImage(Image*) {
    return false;
}
void DDInterface::DeleteAllD3DObjects() {}
void DDInterface::RemoveImageTextures(Image*) {}
void DDInterface::SetShadeOverride(int) {}
void DDInterface::AddImage(DDImage*) {}
void DDInterface::RemoveImage(DDImage*) {}
bool DDInterface::HasDirectDraw() const {
    return false;
}
void DDInterface::RestoreDesktopMode() {}
void DDInterface::FlipToSystemSurface() {}

} // namespace Sorvan
