#pragma once
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"
#include "framework/widget/WidgetContainer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

class Graphics;
class Image;
class Window;

struct Insets {
    int mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
};

// Base of everything that draws and takes input. The handlers are called by the
// widget manager; the base bodies are thin.
class Widget : public WidgetContainer {
public:
    Widget() = default;
    // A widget deleted while still in a tree leaves it first, so no hover,
    // focus, capture or modal pointer is left pointing at it.
    ~Widget() override;

    virtual void OrderInManagerChanged() {}
    virtual void SetVisible(bool visible);
    virtual void SetColors(const int colors[][4], int count);
    virtual void SetColors(const int colors[][3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColor(int index, const Color& fallback);
    virtual Color GetColor(int index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowFinger(bool on);
    virtual void ResizeRect(const Rect& r) { Resize(r.mX, r.mY, r.mWidth, r.mHeight); }
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y) { Resize(x, y, mWidth, mHeight); }
    virtual bool WantsFocus() { return mWantsFocus; }
    virtual void DrawOverlay(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(wchar_t ch);
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void KeyMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseMove(int x, int y);
    virtual void MouseDown(int x, int y, int button, int clickCount);
    virtual void MouseDown(int x, int y, int code);
    virtual void MouseUp(int x, int y, int button, int clickCount);
    virtual void MouseUp(int x, int y, int code);
    virtual void MouseUp(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int notches);
    virtual bool IsPointVisible(int x, int y);
    virtual Rect WriteCenteredLine(Graphics* g, int y, const std::wstring& text, const Color& textColor,
                                   const Color& shadowColor, const Point& shadowOffset);
    virtual Rect WriteCenteredLine(Graphics* g, int y, const std::wstring& text);
    virtual int WriteString(Graphics* g, const std::wstring& text, int x, int y, int width = -1,
                            int justification = -1, bool draw = true, int offset = 0, int length = -1);
    virtual int WriteWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text,
                                 int lineSpacing = -1, int justification = -1);
    virtual int GetWordWrappedHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing = -1);
    virtual int GetNumDigits(int number);
    virtual void WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing);
    virtual bool Contains(int x, int y);
    virtual Rect GetInsetRect();

    // Asks the manager to call DrawOverlay after (or under a higher-priority widget during) the draw pass.
    void QueueOverlay(int priority = 0);

    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mHasTransparencies = false;
    std::vector<Color> mColors;
    Insets mMouseInsets;
    bool mDoFinger = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;

    // While above zero the application's deferred deletion keeps this widget
    // alive: a caller further up the stack is still reading it.
    int mDeletionHolds = 0;
};

} // namespace Sorvan
