#pragma once
#include <cstdint>

namespace Sorvan {

class SorvanAppBase;
class Window;
class Widget;
class DDImage;
class Graphics;

// Owns the widget tree of the application's screen: updates and draws it each
// frame and routes mouse and keyboard input to it. The base bodies keep the
// state the application reads (keys, buttons, mouse position) and draw nothing.
class WidgetManager {
public:
    struct ScaleRect {
        int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    };

    explicit WidgetManager(SorvanAppBase* app);
    virtual ~WidgetManager();

    // Counts an update and updates the tree once; true when anything became dirty.
    virtual bool UpdateFrame();
    virtual bool UpdateFrameF(float fraction);
    // Draws the dirty widgets into the screen image; true when something was drawn.
    virtual bool DrawScreen();
    virtual void DrawAllTo(Graphics* g);

    virtual void SetMouseScaleRects(const ScaleRect& destination, const ScaleRect& source);
    // Window client coordinates to logical screen coordinates, in place.
    virtual void ScaleMouseCoords(int& x, int& y);

    virtual void MouseMove(int x, int y);
    // Buttons: 1 left, 2 left double, -1 right, -2 right double, 3 middle.
    virtual void MouseDown(int x, int y, int button);
    virtual void MouseUp(int x, int y, int button);
    virtual void MouseWheel(int notches);
    virtual void MouseExit();
    virtual bool KeyDown(int key);
    virtual bool KeyUp(int key);
    virtual void KeyChar(wchar_t ch);
    virtual void KeyMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
    virtual void GotAppFocus();
    virtual void LostAppFocus();
    virtual void ReleaseMouseCapture();
    virtual void PushModal(Widget* widget);
    virtual void PopModal(Widget* widget);
    virtual void MarkAllDirty();
    virtual void SysColorChangedAll();

    SorvanAppBase* mApp;
    bool mKeyDown[255] = {};
    // Held buttons: bit 0 left, bit 1 right, bit 2 middle.
    int mDownButtons = 0;
    Widget* mCapture = nullptr;
    int mLastMouseX = 0, mLastMouseY = 0;
    int mWidth = 0, mHeight = 0;
    Window* mMainWindow = nullptr;
    DDImage* mImage = nullptr;
    int mUpdateCnt = 0;
    ScaleRect mMouseDestRect, mMouseSourceRect;
};

} // namespace Sorvan
