#include "framework/widget/WidgetManager.h"

#include "framework/core/DebugOutput.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace Sorvan {

namespace {

constexpr int kNoOverlay = 0x7FFFFFFF;

// A widget's class name without its namespaces, for the dirty check's report.
std::string WidgetName(const Widget* w);

int ButtonBit(int code) {
    if (code < 0) return 2;
    if (code == 3) return 4;
    return 1;
}

// Drops every pointer into the tree without calling anyone: used when the
// manager goes away before the widgets it still links.
void ForgetManager(WidgetContainer* c) {
    for (Widget* w : c->mWidgets) {
        w->mWidgetManager = nullptr;
        ForgetManager(w);
    }
}

} // namespace

void SetAppCursorKind(WidgetManager* manager, int kind) {
    if (manager && manager->mApp) manager->mApp->SetCursorKind(kind);
}

bool AppWindowHasFocus(WidgetManager* manager) {
    return manager && manager->mApp ? manager->mApp->WindowHasFocus() : true;
}

WidgetManager::WidgetManager(WidgetHost* app) : mApp(app) {
    mWidgetManager = this;
}

WidgetManager::~WidgetManager() {
    mOverWidget = mCapture = mFocusWidget = mBaseModalWidget = nullptr;
    mPreModalInfoList.clear();
    mDeferredOverlayWidgets.clear();
    ForgetManager(this);
    for (Widget* w : mWidgets)
        w->mParent = nullptr;
    mWidgets.clear();
}

uint32_t WidgetManager::GetWidgetFlags() {
    return mHasFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags);
}

void WidgetManager::InitModalFlags(WidgetFlagsMod& flagsMod) {
    flagsMod.mFlags = GetWidgetFlags();
    flagsMod.mBelowModalFlags = mBelowModalFlagsMod.Apply(flagsMod.mFlags);
    flagsMod.mModalBaseReached = (mBaseModalWidget == nullptr);
}

// --- Hit testing, hover ---

Widget* WidgetManager::GetWidgetAtHelper(WidgetContainer* c, uint32_t flags, int x, int y, int* wx, int* wy,
                                         bool& found) {
    flags = c->mWidgetFlagsMod.Apply(flags);
    bool belowModal = false;
    for (auto it = c->mWidgets.rbegin(); it != c->mWidgets.rend(); ++it) {
        Widget* child = *it;
        uint32_t childFlags = child->mWidgetFlagsMod.Apply(flags);
        if (belowModal) childFlags = mBelowModalFlagsMod.Apply(childFlags);
        if ((childFlags & FlagAllowMouse) && child->mVisible) {
            Widget* hit = GetWidgetAtHelper(child, childFlags, x - child->mX, y - child->mY, wx, wy, found);
            if (found) return hit;
            Rect r = child->GetInsetRect();
            if (child->mMouseVisible && x >= r.mX && x < r.mX + r.mWidth && y >= r.mY &&
                y < r.mY + r.mHeight && child->IsPointVisible(x - child->mX, y - child->mY)) {
                found = true;
                if (wx) *wx = x - child->mX;
                if (wy) *wy = y - child->mY;
                return child;
            }
        }
        if (child == mBaseModalWidget) belowModal = true;
    }
    return nullptr;
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int* widgetX, int* widgetY) {
    bool found = false;
    int wx = 0, wy = 0;
    Widget* hit = GetWidgetAtHelper(this, GetWidgetFlags(), x, y, &wx, &wy, found);
    // A disabled widget hides what lies under it instead of letting the click through.
    if (!hit || hit->mDisabled) return nullptr;
    if (widgetX) *widgetX = wx;
    if (widgetY) *widgetY = wy;
    return hit;
}

void WidgetManager::EnterWidget(Widget* w) {
    w->mIsOver = true;
    w->MouseEnter();
    if (w->mDoFinger) w->ShowFinger(true);
}

void WidgetManager::LeaveWidget(Widget* w) {
    w->mIsOver = false;
    w->MouseLeave();
    if (w->mDoFinger) w->ShowFinger(false);
}

void WidgetManager::SendReleases(Widget* w, int buttons) {
    static const int kBits[3] = {1, 2, 4};
    static const int kCodes[3] = {1, -1, 3};
    for (int i = 0; i < 3; ++i) {
        if (!(buttons & kBits[i])) continue;
        w->mIsDown = false;
        Point p = w->GetAbsPos();
        w->MouseUp(mLastMouseX - p.mX, mLastMouseY - p.mY, kCodes[i]);
    }
}

void WidgetManager::MousePosition(int x, int y) {
    const int lastX = mLastMouseX, lastY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int wx = 0, wy = 0;
    Widget* hit = GetWidgetAt(x, y, &wx, &wy);
    if (hit != mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        if (old) LeaveWidget(old);
        mOverWidget = hit;
        if (hit) {
            EnterWidget(hit);
            hit->MouseMove(wx, wy);
        }
    } else if (hit && (lastX != x || lastY != y)) {
        hit->MouseMove(wx, wy);
    }
}

void WidgetManager::RefreshMouseOver() {
    if (mCapture) {
        if (mOverWidget && GetWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mCapture) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
    } else if (mMouseIn) {
        MousePosition(mLastMouseX, mLastMouseY);
    }
}

// --- Mouse input ---

void WidgetManager::MouseMove(int x, int y) {
    mLastInputUpdateCnt = mUpdateCnt;
    if (mDownButtons == 0) {
        mMouseIn = true;
        MousePosition(x, y);
        return;
    }
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget && mOverWidget != mCapture) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (!mCapture) return;
    Point p = mCapture->GetAbsPos();
    mCapture->MouseDrag(x - p.mX, y - p.mY);
    Widget* hit = GetWidgetAt(x, y, nullptr, nullptr);
    if (mCapture && hit == mCapture) {
        if (!mOverWidget) {
            mOverWidget = mCapture;
            EnterWidget(mCapture);
        }
    } else if (mOverWidget) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
}

void WidgetManager::MouseDown(int x, int y, int code) {
    const int bit = ButtonBit(code);
    mLastInputUpdateCnt = mUpdateCnt;
    mActualDownButtons |= bit;
    // Through the move handler: with another button already held this is a drag of the capture,
    // so no other widget is entered while the capture lasts.
    MouseMove(x, y);
    Widget* target = mCapture ? mCapture : GetWidgetAt(x, y, nullptr, nullptr);
    mDownButtons |= bit;
    mLastDownButtonId = code < 0 ? -1 : (code == 3 ? 2 : 1);
    mCapture = target;
    if (!target) return;
    if (target->WantsFocus()) SetFocus(target);
    target->mIsDown = true;
    Point p = target->GetAbsPos();
    target->MouseDown(x - p.mX, y - p.mY, code);
}

void WidgetManager::MouseUp(int x, int y, int code) {
    const int bit = ButtonBit(code);
    mLastInputUpdateCnt = mUpdateCnt;
    mActualDownButtons &= ~bit;
    if (mCapture && (mDownButtons & bit)) {
        Widget* w = mCapture;
        mDownButtons &= ~bit;
        if (mDownButtons == 0) mCapture = nullptr;
        w->mIsDown = false;
        Point p = w->GetAbsPos();
        w->MouseUp(x - p.mX, y - p.mY, code);
    } else {
        mDownButtons &= ~bit;
    }
    // As for a press: while another button is still held the capture gets a drag here, and no other
    // widget is entered until the last button is up.
    MouseMove(x, y);
}

void WidgetManager::ReleaseMouseCapture() {
    Widget* w = mCapture;
    const int buttons = mDownButtons;
    mDownButtons = 0;
    mCapture = nullptr;
    if (w && buttons) SendReleases(w, buttons);
}

void WidgetManager::MouseExit() {
    mLastInputUpdateCnt = mUpdateCnt;
    mMouseIn = false;
    Widget* old = mOverWidget;
    mOverWidget = nullptr;
    if (old) LeaveWidget(old);
}

void WidgetManager::MouseWheel(int notches) {
    mLastInputUpdateCnt = mUpdateCnt;
    if (mFocusWidget) mFocusWidget->MouseWheel(notches);
}

// --- Keys ---

bool WidgetManager::KeyDown(int key) {
    mLastInputUpdateCnt = mUpdateCnt;
    if (key >= 0 && key < 255) mKeyDown[key] = true;
    if (mFocusWidget) mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key) {
    mLastInputUpdateCnt = mUpdateCnt;
    if (key >= 0 && key < 255) mKeyDown[key] = false;
    if (key == 9 && mKeyDown[17]) return true;
    if (mFocusWidget) mFocusWidget->KeyUp(key);
    return true;
}

void WidgetManager::KeyChar(wchar_t ch) {
    mLastInputUpdateCnt = mUpdateCnt;
    if (ch == 9 && mKeyDown[17]) return;
    if (mFocusWidget) mFocusWidget->KeyChar(ch);
}

bool WidgetManager::KeyMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (mFocusWidget) mFocusWidget->KeyMessage(window, message, wParam, lParam);
    return true;
}

// --- Focus ---

void WidgetManager::SetFocus(Widget* widget) {
    if (widget == mFocusWidget) return;
    Widget* old = mFocusWidget;
    mFocusWidget = nullptr;
    if (old) old->LostFocus();
    if (widget && widget->mWidgetManager == this) {
        mFocusWidget = widget;
        if (mHasFocus) widget->GotFocus();
    }
}

void WidgetManager::GotAppFocus() {
    if (mHasFocus) return;
    mHasFocus = true;
    if (mFocusWidget) mFocusWidget->GotFocus();
}

void WidgetManager::LostAppFocus() {
    if (!mHasFocus) return;
    mActualDownButtons = 0;
    for (int key = 0; key < 255; ++key)
        if (mKeyDown[key]) KeyUp(key);
    mHasFocus = false;
    if (mFocusWidget) mFocusWidget->LostFocus();
}

void WidgetManager::DisableWidget(Widget* widget) {
    if (widget == mOverWidget) {
        mOverWidget = nullptr;
        LeaveWidget(widget);
    }
    if (widget == mCapture) {
        const int buttons = mDownButtons;
        mCapture = nullptr;
        mDownButtons = 0;
        SendReleases(widget, buttons);
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (widget == mBaseModalWidget) mBaseModalWidget = nullptr;
    for (OverlayRequest& r : mDeferredOverlayWidgets)
        if (r.mWidget == widget) r.mWidget = nullptr;
}

// --- Modal stack ---

void WidgetManager::SetBaseModal(Widget* widget, const FlagsMod& belowModalFlagsMod) {
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = belowModalFlagsMod;
    if (!widget) return;
    if (belowModalFlagsMod.mRemoveFlags & FlagAllowMouse) {
        if (mOverWidget && IsBelow(mOverWidget, widget)) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
        if (mCapture && IsBelow(mCapture, widget)) {
            Widget* old = mCapture;
            const int buttons = mDownButtons;
            mCapture = nullptr;
            mDownButtons = 0;
            SendReleases(old, buttons);
        }
    }
    if ((belowModalFlagsMod.mRemoveFlags & FlagAllowFocus) && mFocusWidget && IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::PushModal(Widget* widget) {
    PushModal(widget, mDefaultBelowModalFlagsMod);
}

void WidgetManager::PushModal(Widget* widget, const FlagsMod& belowModalFlagsMod) {
    mPreModalInfoList.push_back({widget, mBaseModalWidget, mFocusWidget, mBelowModalFlagsMod});
    SetBaseModal(widget, belowModalFlagsMod);
}

void WidgetManager::PopModal(Widget* widget) {
    if (mPreModalInfoList.empty() || mPreModalInfoList.back().mBaseModalWidget != widget) return;
    while (!mPreModalInfoList.empty()) {
        PreModalInfo info = mPreModalInfoList.back();
        SetBaseModal(info.mPrevBaseModalWidget, info.mPrevBelowModalFlagsMod);
        if (!mFocusWidget) {
            mFocusWidget = info.mPrevFocusWidget;
            if (mFocusWidget) mFocusWidget->GotFocus();
        }
        mPreModalInfoList.pop_back();
        if (info.mPrevBaseModalWidget) break;
    }
}

// --- Update ---

bool WidgetManager::UpdateFrame() {
    WidgetFlagsMod flagsMod;
    InitModalFlags(flagsMod);
    ++mUpdateCnt;
    mLastWMUpdateCount = mUpdateCnt;
    UpdateAll(flagsMod);
    return mDirty;
}

bool WidgetManager::UpdateFrameF(float fraction) {
    WidgetFlagsMod flagsMod;
    InitModalFlags(flagsMod);
    UpdateAllF(flagsMod, fraction);
    return mDirty;
}

// --- Drawing ---

void WidgetManager::QueueOverlay(Widget* widget, int priority) {
    mDeferredOverlayWidgets.push_back({widget, priority});
    if (priority < mMinDeferredOverlayPriority) mMinDeferredOverlayPriority = priority;
}

void WidgetManager::FlushOverlays(int maxPriority) {
    if (!mCurrentG) return;
    Graphics g(*mCurrentG);
    while (mMinDeferredOverlayPriority != kNoOverlay && mMinDeferredOverlayPriority <= maxPriority) {
        const int current = mMinDeferredOverlayPriority;
        // Index loop: a DrawOverlay may queue further requests.
        for (size_t i = 0; i < mDeferredOverlayWidgets.size(); ++i) {
            if (mDeferredOverlayWidgets[i].mPriority != current || !mDeferredOverlayWidgets[i].mWidget)
                continue;
            Widget* w = mDeferredOverlayWidgets[i].mWidget;
            mDeferredOverlayWidgets[i].mWidget = nullptr;
            g.PushState();
            g.Translate(-mMouseSourceRect.mX, -mMouseSourceRect.mY);
            g.Translate(w->mX, w->mY);
            g.SetFastStretch(!g.mIs3D);
            g.SetLinearBlend(g.mIs3D);
            w->DrawOverlay(&g, current);
            g.PopState();
        }
        int lowest = kNoOverlay;
        for (const OverlayRequest& r : mDeferredOverlayWidgets)
            if (r.mWidget && r.mPriority < lowest) lowest = r.mPriority;
        mMinDeferredOverlayPriority = lowest;
    }
    if (mMinDeferredOverlayPriority == kNoOverlay) mDeferredOverlayWidgets.clear();
}

bool WidgetManager::DrawScreen() {
    WidgetFlagsMod flagsMod;
    InitModalFlags(flagsMod);
    int dirtyCount = 0;
    for (Widget* w : mWidgets)
        if (w->mDirty && w->mVisible) ++dirtyCount;
    mDeferredOverlayWidgets.clear();
    mMinDeferredOverlayPriority = kNoOverlay;

    Image* target = mScreenImage ? mScreenImage : mImage;
    if (!target) return false;

    Graphics g(target);
    mCurrentG = &g;
    // Any display image is held locked for the frame, the application's or an off-screen tree's. A lock
    // that fails does not stop the frame; only a lock taken is given back.
    auto* display = dynamic_cast<DDImage*>(target);
    const bool locked = display && display->LockSurface();
    bool drew = false;
    Graphics screen(g);
    screen.Translate(-mMouseSourceRect.mX, -mMouseSourceRect.mY);
    std::string drawn;
    if (mCheckDirty)
        for (Widget* w : mWidgets)
            if (w->mDirty && w->mVisible) drawn += (drawn.empty() ? "" : ", ") + WidgetName(w);
    if (dirtyCount > 0) drew = DrawTopLevel(flagsMod, screen, false);
    FlushOverlays(kNoOverlay);
    if (mCheckDirty && drew && !g.mIs3D) CheckWholeRedraw(screen, target, drawn);
    if (locked) display->UnlockSurface();
    mCurrentG = nullptr;
    // The manager's own flag means a redraw is pending; a drawn frame settles it.
    mDirty = false;
    return drew;
}

bool WidgetManager::DrawTopLevel(WidgetFlagsMod& flagsMod, Graphics& screen, bool all) {
    const bool is3D = screen.mIs3D;
    bool drew = false;
    // Each dirty widget is drawn whole, subtree and all: the dirty marking has already marked every widget
    // whose pixels that redraw touches.
    for (Widget* w : mWidgets) {
        if (w == mBaseModalWidget) flagsMod.mModalBaseReached = true;
        if (!(w->mDirty || all) || !w->mVisible) continue;
        screen.PushState();
        screen.SetFastStretch(!is3D);
        screen.SetLinearBlend(is3D);
        screen.Translate(w->mX, w->mY);
        w->DrawAll(flagsMod, &screen);
        w->mDirty = false;
        screen.PopState();
        drew = true;
    }
    return drew;
}

namespace {

// The target's pixels as they stand (a locked display surface or software pixels), row after row; false
// where they cannot be read without changing where the image keeps them.
bool ReadTarget(Image* target, std::vector<uint8_t>& out, int& rowBytes) {
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    auto* display = dynamic_cast<DDImage*>(target);
    if (display && display->mSurface) {
        if (display->mLockCount <= 0 || !display->mLockedSurfaceDesc.lpSurface) return false;
        pixels = static_cast<const uint8_t*>(display->mLockedSurfaceDesc.lpSurface);
        pitch = display->mLockedSurfaceDesc.lPitch;
        rowBytes = target->mWidth * static_cast<int>(display->mLockedSurfaceDesc.dwRGBBitCount / 8);
    } else if (MemoryImage* memory = target->AsMemoryImage(); memory && memory->mBits) {
        pixels = reinterpret_cast<const uint8_t*>(memory->mBits);
        rowBytes = pitch = target->mWidth * 4;
    } else {
        return false;
    }
    out.resize(static_cast<size_t>(rowBytes) * target->mHeight);
    for (int y = 0; y < target->mHeight; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * rowBytes,
                    pixels + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(rowBytes));
    return true;
}

std::string WidgetName(const Widget* w) {
    const char* raw = typeid(*w).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                      std::free);
    std::string name = status == 0 && plain ? plain.get() : raw;
    const size_t scope = name.rfind("::");
    return scope == std::string::npos ? name : name.substr(scope + 2);
}

// The widget drawn last at an absolute point: the deepest visible one, in drawing order, whose own rectangle
// holds it; path names it from its top-level widget down.
void TopmostAt(WidgetContainer* c, int x, int y, int ox, int oy, const std::string& outer, Widget*& found,
               std::string& path) {
    for (Widget* w : c->mWidgets) {
        if (!w->mVisible) continue;
        const int wx = ox + w->mX, wy = oy + w->mY;
        const std::string name = outer.empty() ? WidgetName(w) : outer + " > " + WidgetName(w);
        if (x >= wx && y >= wy && x < wx + w->mWidth && y < wy + w->mHeight) {
            found = w;
            path = name;
        }
        TopmostAt(w, x, y, wx, wy, name, found, path);
    }
}

} // namespace

bool WidgetManager::CheckDirtyWanted() {
    static const bool wanted = [] {
        const char* value = std::getenv("SORVAN_CHECK_DIRTY");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return wanted;
}

void WidgetManager::CheckWholeRedraw(Graphics& screen, Image* target, const std::string& drawn) {
    std::vector<uint8_t> partial, full;
    int rowBytes = 0;
    if (!ReadTarget(target, partial, rowBytes)) return;
    // The whole tree drawn over the same pixels: what the dirty widgets' redraw must have left.
    WidgetFlagsMod flagsMod;
    InitModalFlags(flagsMod);
    mDeferredOverlayWidgets.clear();
    mMinDeferredOverlayPriority = kNoOverlay;
    DrawTopLevel(flagsMod, screen, true);
    FlushOverlays(kNoOverlay);
    if (!ReadTarget(target, full, rowBytes) || full.size() != partial.size()) return;
    const int bytes = target->mWidth > 0 ? rowBytes / target->mWidth : 4;
    // The differing pixels grouped by the widget drawn last over them: the one that changed unmarked, or
    // the see-through one drawn over its own old pixels.
    struct Stale {
        int left, top, right, bottom, count;
    };
    std::map<std::string, Stale> groups;
    std::vector<std::string> order;
    for (int y = 0; y < target->mHeight; ++y) {
        const uint8_t* a = partial.data() + static_cast<size_t>(y) * rowBytes;
        const uint8_t* b = full.data() + static_cast<size_t>(y) * rowBytes;
        if (std::memcmp(a, b, static_cast<size_t>(rowBytes)) == 0) continue;
        for (int x = 0; x < target->mWidth; ++x) {
            if (std::memcmp(a + x * bytes, b + x * bytes, static_cast<size_t>(bytes)) == 0) continue;
            const int sx = x + mMouseSourceRect.mX, sy = y + mMouseSourceRect.mY;
            Widget* top = nullptr;
            std::string path;
            TopmostAt(this, sx, sy, 0, 0, std::string(), top, path);
            if (!top) path = "no widget";
            auto [it, added] = groups.try_emplace(path, Stale{sx, sy, sx, sy, 0});
            if (added) order.push_back(path);
            Stale& g = it->second;
            g.left = std::min(g.left, sx);
            g.top = std::min(g.top, sy);
            g.right = std::max(g.right, sx);
            g.bottom = std::max(g.bottom, sy);
            ++g.count;
        }
    }
    if (order.empty()) return;
    ++mStaleFrames;
    for (const std::string& path : order) {
        if (!mStaleReported.insert(path).second) continue;
        const Stale& g = groups[path];
        OutputDebugText("stale pixels after a redraw of the dirty widgets at " + std::to_string(g.left) +
                        "," + std::to_string(g.top) + " " + std::to_string(g.right - g.left + 1) + "x" +
                        std::to_string(g.bottom - g.top + 1) + " (" + std::to_string(g.count) +
                        " pixels), under " + path + "; drawn: " + drawn + "\n");
    }
}

void WidgetManager::DrawAllTo(Graphics* g) {
    Graphics copy(*g);
    copy.mTransX = 0;
    copy.mTransY = 0;
    mCurrentG = &copy;
    std::vector<OverlayRequest> setAside = std::move(mDeferredOverlayWidgets);
    const int setAsideMin = mMinDeferredOverlayPriority;
    mDeferredOverlayWidgets.clear();
    mMinDeferredOverlayPriority = kNoOverlay;
    WidgetFlagsMod flagsMod;
    InitModalFlags(flagsMod);
    for (Widget* w : mWidgets) {
        if (w == mBaseModalWidget) flagsMod.mModalBaseReached = true;
        if (!w->mVisible) continue;
        g->PushState();
        g->SetFastStretch(true);
        g->Translate(w->mX, w->mY);
        w->DrawAll(flagsMod, g);
        g->PopState();
    }
    FlushOverlays(kNoOverlay);
    mDeferredOverlayWidgets = std::move(setAside);
    mMinDeferredOverlayPriority = setAsideMin;
    mCurrentG = nullptr;
}

// --- Mouse scaling ---

void WidgetManager::SetMouseScaleRects(const ScaleRect& destination, const ScaleRect& source) {
    mMouseDestRect = destination;
    mMouseSourceRect = source;
    mWidth = source.mWidth + 2 * source.mX;
    mHeight = source.mHeight + 2 * source.mY;
}

void WidgetManager::ScaleMouseCoords(int& x, int& y) {
    const ScaleRect& d = mMouseDestRect;
    const ScaleRect& s = mMouseSourceRect;
    if (d.mWidth == 0 || d.mHeight == 0) return;
    x = (x - d.mX) * s.mWidth / d.mWidth + s.mX;
    y = (y - d.mY) * s.mHeight / d.mHeight + s.mY;
}

} // namespace Sorvan
