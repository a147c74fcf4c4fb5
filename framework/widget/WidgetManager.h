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

    // The reach of what may draw anywhere: wider than any screen.
    static constexpr Rect kEverywhere{-(1 << 24), -(1 << 24), 1 << 25, 1 << 25};

    explicit WidgetManager(WidgetHost* app);
    ~WidgetManager() override;

    void DisableWidget(Widget* widget) override;
    void SetFocus(Widget* widget) override;

    // Counts an update and updates the tree once; true when the manager is dirty.
    virtual bool UpdateFrame();
    virtual bool UpdateFrameF(float fraction);
    // Draws the dirty top-level widgets and the overlays; true when a widget was drawn.
    // Draws, on a 2-D screen, only the areas named since the last draw (every layer within them, clipped
    // to them), so the pixels equal a full redraw's; a 3-D screen is drawn whole. True when a widget was
    // drawn; mDrawnRect then bounds what changed, in the screen image's coordinates.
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

    // Names an area (absolute widget coordinates) to be drawn again.
    void AddDamage(const Rect& area);
    // Names an area that something outside the widgets drew over (absolute widget coordinates) to be drawn
    // again; it does not stand for the widgets' own changes, so a widget flagged by hand is still drawn
    // where it can draw.
    void RedrawArea(const Rect& area);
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
    std::vector<Rect> mDamage; // the areas to draw again, merged where they overlap
    Rect mDrawnRect;           // what the last DrawScreen drew, in the screen image's coordinates
    bool mDamageNamed = false; // an area, even an empty one, was named since the last draw
    // The check of the dirty marking (SORVAN_CHECK_DIRTY=1): after a partial draw the whole frame is drawn
    // over it and any pixel that differs is reported, once per widget named; mStaleFrames counts them.
    bool mCheckDirty = CheckDirtyWanted();
    int mStaleFrames = 0;

private:
    static bool CheckDirtyWanted();
    // Draws every visible widget reaching the area (absolute), clipped to it, then the overlays.
    bool DrawArea(Graphics& g, const Rect& area, const Rect& shown);
    void CheckPartialDraw(Graphics& g, Image* target, const Rect& shown);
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
