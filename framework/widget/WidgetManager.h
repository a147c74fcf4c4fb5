#pragma once
#include "framework/widget/WidgetContainer.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Sorvan {

class WidgetHost;
class Window;
class Widget;
class DDImage;
class Image;
class Graphics;

// One entry of the modal stack: what a PopModal restores.
struct PreModalInfo {
    Widget* mBaseModalWidget = nullptr;
    Widget* mPrevBaseModalWidget = nullptr;
    Widget* mPrevFocusWidget = nullptr;
    FlagsMod mPrevBelowModalFlagsMod;
};

// The root of the widget tree and the only way input reaches a widget: keeps
// hover, capture, focus, the key states and the modal stack; updates and draws
// the tree each frame.
class WidgetManager : public WidgetContainer {
public:
    struct ScaleRect {
        int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    };

    explicit WidgetManager(WidgetHost* app);
    ~WidgetManager() override;

    void DisableWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    // Counts an update and updates the tree once; true when the manager is dirty.
    virtual bool UpdateFrame();
    virtual bool UpdateFrameF(float fraction);
    // Draws each dirty visible top-level widget whole, in order, then the overlays; true when a widget
    // was drawn.
    virtual bool DrawScreen();
    virtual void DrawAllTo(Graphics* g);

    // destination: where the window shows the logical screen; source: the logical part shown.
    virtual void SetMouseScaleRects(const ScaleRect& destination, const ScaleRect& source);
    // Window client coordinates to logical screen coordinates, in place.
    virtual void ScaleMouseCoords(int& x, int& y);

    virtual void MouseMove(int x, int y);
    // Codes: 1 left, 2 left double, -1 right, -2 right double, 3 middle.
    virtual void MouseDown(int x, int y, int code);
    virtual void MouseUp(int x, int y, int code);
    virtual void MouseWheel(int notches);
    virtual void MouseExit();
    virtual bool KeyDown(int key);
    virtual bool KeyUp(int key);
    virtual void KeyChar(wchar_t ch);
    // The raw keyboard message for the focus widget; true, with or without one.
    virtual bool KeyMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
    virtual void GotAppFocus();
    virtual void LostAppFocus();
    virtual void ReleaseMouseCapture();
    virtual void PushModal(Widget* widget);
    virtual void PushModal(Widget* widget, const FlagsMod& belowModalFlagsMod);
    virtual void PopModal(Widget* widget);

    void RefreshMouseOver();
    void MousePosition(int x, int y);
    void QueueOverlay(Widget* widget, int priority);
    void FlushOverlays(int maxPriority);
    Widget* GetWidgetAt(int x, int y, int* widgetX, int* widgetY);
    uint32_t GetWidgetFlags();
    void InitModalFlags(WidgetFlagsMod& flagsMod);

    WidgetHost* mApp; // the application, or null when the tree runs on its own
    Graphics* mCurrentG = nullptr;
    DDImage* mImage = nullptr;     // the display's screen image, set by the application
    Image* mScreenImage = nullptr; // drawn into instead when set (off-screen trees, tests)
    struct OverlayRequest {
        Widget* mWidget;
        int mPriority;
    };
    std::vector<OverlayRequest> mDeferredOverlayWidgets;
    int mMinDeferredOverlayPriority = 0x7FFFFFFF;
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mCapture = nullptr; // the widget that got the first button still held
    Widget* mOverWidget = nullptr;
    Widget* mBaseModalWidget = nullptr;
    FlagsMod mLostFocusFlagsMod;
    FlagsMod mBelowModalFlagsMod;
    FlagsMod mDefaultBelowModalFlagsMod{0, FlagAllowMouse | FlagAllowFocus};
    std::vector<PreModalInfo> mPreModalInfoList;
    ScaleRect mMouseSourceRect;
    ScaleRect mMouseDestRect;
    bool mMouseIn = false;
    int mLastMouseX = 0, mLastMouseY = 0;
    int mDownButtons = 0;       // bit 0 left, bit 1 right, bit 2 middle: delivered to mCapture
    int mActualDownButtons = 0; // physically held
    int mLastInputUpdateCnt = 0;
    bool mKeyDown[255] = {};
    int mLastDownButtonId = 0;
    uint32_t mWidgetFlags = FlagUpdate | FlagDraw | FlagClip | FlagAllowMouse | FlagAllowFocus;
    Window* mMainWindow = nullptr;
    // The check of the dirty marking (SORVAN_CHECK_DIRTY=1): after a 2-D frame the whole tree is drawn over
    // it and any pixel that differs is reported with the widget drawn last over it (once per widget) and
    // the widgets the frame drew; mStaleFrames counts such frames.
    bool mCheckDirty = CheckDirtyWanted();
    int mStaleFrames = 0;

private:
    static bool CheckDirtyWanted();
    // Draws the dirty (or, with all, every) visible top-level widget whole, in order; true when one was.
    bool DrawTopLevel(WidgetFlagsMod& flagsMod, Graphics& screen, bool all);
    void CheckWholeRedraw(Graphics& screen, Image* target, const std::string& drawn);
    std::set<std::string> mStaleReported;
    void EnterWidget(Widget* w);
    void LeaveWidget(Widget* w);
    void SendReleases(Widget* w, int buttons);
    void SetBaseModal(Widget* widget, const FlagsMod& belowModalFlagsMod);
    Widget* GetWidgetAtHelper(WidgetContainer* c, uint32_t flags, int x, int y, int* wx, int* wy,
                              bool& disabledHit);
};

// The manager's application sets the cursor kind (0 arrow, 1 hand, 2 drag, 3 text); nothing without one.
void SetAppCursorKind(WidgetManager* manager, int kind);
// The application's window has the focus (true without an application).
bool AppWindowHasFocus(WidgetManager* manager);

} // namespace Sorvan
