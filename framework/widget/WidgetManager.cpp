#include "framework/widget/WidgetManager.h"

#include <cstring>

namespace Sorvan {

WidgetManager::WidgetManager(SorvanAppBase* app) : mApp(app) {}
WidgetManager::~WidgetManager() = default;

bool WidgetManager::UpdateFrame() {
    ++mUpdateCnt;
    return false;
}
bool WidgetManager::UpdateFrameF(float) {
    return false;
}
bool WidgetManager::DrawScreen() {
    return false;
}
void WidgetManager::DrawAllTo(Graphics*) {}

void WidgetManager::SetMouseScaleRects(const ScaleRect& destination, const ScaleRect& source) {
    mMouseDestRect = destination;
    mMouseSourceRect = source;
    mWidth = source.mWidth;
    mHeight = source.mHeight;
}

void WidgetManager::ScaleMouseCoords(int& x, int& y) {
    const ScaleRect& d = mMouseDestRect;
    const ScaleRect& s = mMouseSourceRect;
    if (d.mWidth <= 0 || d.mHeight <= 0) return;
    x = s.mX + (x - d.mX) * s.mWidth / d.mWidth;
    y = s.mY + (y - d.mY) * s.mHeight / d.mHeight;
}

void WidgetManager::MouseMove(int x, int y) {
    mLastMouseX = x;
    mLastMouseY = y;
}

static int ButtonBit(int button) {
    if (button == 1 || button == 2) return 1;
    if (button == -1 || button == -2) return 2;
    if (button == 3) return 4;
    return 0;
}

void WidgetManager::MouseDown(int x, int y, int button) {
    mDownButtons |= ButtonBit(button);
    MouseMove(x, y);
}

void WidgetManager::MouseUp(int x, int y, int button) {
    mDownButtons &= ~ButtonBit(button);
    MouseMove(x, y);
}

void WidgetManager::MouseWheel(int) {}
void WidgetManager::MouseExit() {}

bool WidgetManager::KeyDown(int key) {
    if (key >= 0 && key < 255) mKeyDown[key] = true;
    return true;
}

bool WidgetManager::KeyUp(int key) {
    if (key >= 0 && key < 255) mKeyDown[key] = false;
    return true;
}

void WidgetManager::KeyChar(wchar_t) {}
void WidgetManager::KeyMessage(Window*, uint32_t, uint64_t, int64_t) {}
void WidgetManager::GotAppFocus() {}

void WidgetManager::LostAppFocus() {
    for (int k = 0; k < 255; ++k)
        if (mKeyDown[k]) KeyUp(k);
}

void WidgetManager::ReleaseMouseCapture() {
    mDownButtons = 0;
    mCapture = nullptr;
}

void WidgetManager::PushModal(Widget*) {}
void WidgetManager::PopModal(Widget*) {}
void WidgetManager::MarkAllDirty() {}
void WidgetManager::SysColorChangedAll() {}

} // namespace Sorvan
