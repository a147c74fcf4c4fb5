#include "framework/widget/Widget.h"

#include "framework/widget/WidgetHost.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widget/WidgetFont.h"
#include "framework/widget/WidgetManager.h"

#include <cstdlib>

namespace Sorvan {

// A widget deleted while still linked leaves its parent and the manager first: left in them, their
// next walk or event would reach freed memory.
Widget::~Widget() {
    if (mParent) mParent->RemoveWidget(this);
}

void Widget::SetVisible(bool visible) {
    if (mVisible == visible) return;
    mVisible = visible;
    if (visible) {
        // A hidden widget keeps the dirty flag its hiding set, since only drawn widgets are cleared; with it
        // the marking would stop at once, and the widget would be drawn over the widgets above it without
        // them (or, nested, not at all). Cleared first, the marking runs in full.
        mDirty = false;
        MarkDirty();
    } else {
        MarkDirtyFull();
    }
    if (mWidgetManager) mWidgetManager->RefreshMouseOver();
}

void Widget::SetColors(const int colors[][4], int count) {
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColors(const int colors[][3], int count) {
    mColors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color) {
    if (index < 0) return;
    if (static_cast<size_t>(index) >= mColors.size()) mColors.resize(index + 1, Color(0, 0, 0, 255));
    mColors[index] = color;
    MarkDirty();
}

Color Widget::GetColor(int index, const Color& fallback) {
    if (index < 0 || static_cast<size_t>(index) >= mColors.size()) return fallback;
    return mColors[index];
}

Color Widget::GetColor(int index) {
    return GetColor(index, Color(0, 0, 0, 255));
}

void Widget::SetDisabled(bool disabled) {
    if (mDisabled == disabled) return;
    mDisabled = disabled;
    if (disabled && mWidgetManager) mWidgetManager->DisableWidget(this);
    MarkDirty();
    if (!disabled && mWidgetManager) {
        // The last pointer position is absolute; Contains works in the parent's coordinates.
        Point origin = mParent ? mParent->GetAbsPos() : Point{};
        WidgetManager* m = mWidgetManager;
        if (Contains(m->mLastMouseX - origin.mX, m->mLastMouseY - origin.mY))
            m->MousePosition(m->mLastMouseX, m->mLastMouseY);
    }
}

void Widget::ShowFinger(bool on) {
    SetAppCursorKind(mWidgetManager, on ? 1 : 0);
}

void Widget::Resize(int x, int y, int width, int height) {
    if (mX == x && mY == y && mWidth == width && mHeight == height) return;
    MarkDirtyFull();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mWidgetManager) mWidgetManager->RefreshMouseOver();
}

void Widget::DrawOverlay(Graphics* g, int) {
    DrawOverlay(g);
}
void Widget::DrawOverlay(Graphics*) {}
void Widget::GotFocus() {
    mHasFocus = true;
}
void Widget::LostFocus() {
    mHasFocus = false;
}
void Widget::KeyChar(wchar_t) {}

void Widget::KeyDown(int key) {
    if (key != 9 || !mWidgetManager) return;
    Widget* next = mWidgetManager->mKeyDown[16] ? mTabPrev : mTabNext;
    if (next) mWidgetManager->SetFocus(next);
}

void Widget::KeyUp(int) {}
void Widget::KeyMessage(Window*, uint32_t, uint64_t, int64_t) {}
void Widget::MouseMove(int, int) {}
void Widget::MouseDown(int, int, int, int) {}

void Widget::MouseDown(int x, int y, int code) {
    if (code == 3)
        MouseDown(x, y, 2, 1);
    else if (code < 0)
        MouseDown(x, y, 1, -code);
    else
        MouseDown(x, y, 0, code);
}

void Widget::MouseUp(int, int, int, int) {}

void Widget::MouseUp(int x, int y, int code) {
    MouseUp(x, y);
    if (code == 3)
        MouseUp(x, y, 2, 1);
    else if (code < 0)
        MouseUp(x, y, 1, -code);
    else
        MouseUp(x, y, 0, code);
}

void Widget::MouseUp(int, int) {}
void Widget::MouseDrag(int, int) {}
void Widget::MouseWheel(int) {}
bool Widget::IsPointVisible(int, int) {
    return true;
}

Rect Widget::WriteCenteredLine(Graphics* g, int y, const std::wstring& text) {
    Font* font = g->GetFont();
    int w = FontStringWidth(font, text);
    int x = (mWidth - w) / 2;
    DrawText(g, text, x, y);
    return Rect(x, y - FontAscent(font), w, FontHeight(font));
}

Rect Widget::WriteCenteredLine(Graphics* g, int y, const std::wstring& text, const Color& textColor,
                               const Color& shadowColor, const Point& offset) {
    Font* font = g->GetFont();
    int w = FontStringWidth(font, text);
    int x = (mWidth - w) / 2;
    g->SetColor(shadowColor);
    DrawText(g, text, x + offset.mX, y + offset.mY);
    g->SetColor(textColor);
    DrawText(g, text, x, y);
    return Rect(x + std::min(offset.mX, 0), y + std::min(offset.mY, 0) - FontAscent(font),
                w + std::abs(offset.mX), FontHeight(font) + std::abs(offset.mY));
}

int Widget::WriteString(Graphics* g, const std::wstring& text, int x, int y, int width, int justification,
                        bool draw, int offset, int length) {
    bool was = g->mWriteColoredString;
    g->mWriteColoredString = true;
    int w = WriteText(g, text, x, y, width, justification, draw, offset, length);
    g->mWriteColoredString = was;
    return w;
}

int Widget::WriteWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text, int lineSpacing,
                             int justification) {
    bool was = g->mWriteColoredString;
    g->mWriteColoredString = true;
    int h = WriteTextWordWrapped(g, rect, text, lineSpacing, justification);
    g->mWriteColoredString = was;
    return h;
}

int Widget::GetWordWrappedHeight(Graphics* g, int width, const std::wstring& text, int lineSpacing) {
    return TextWordWrappedHeight(g, width, text, lineSpacing);
}

int Widget::GetNumDigits(int number) {
    int digits = 1;
    for (long long p = 10; p <= number; p *= 10)
        ++digits;
    return digits;
}

void Widget::WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing) {
    const int cellWidth = strip->GetWidth() / 10;
    long long divisor = 10;
    while (divisor <= number)
        divisor *= 10;
    int offset = 0;
    const int digits = GetNumDigits(number);
    for (int i = 0; i < digits; ++i) {
        divisor /= 10;
        if (divisor == 0) divisor = 1;
        int digit = static_cast<int>((number / divisor) % 10);
        g->PushState();
        g->ClipRect(x + offset, y, cellWidth, strip->GetHeight());
        g->DrawImage(strip, x + offset - digit * cellWidth, y);
        g->PopState();
        offset += cellWidth + spacing;
    }
}

bool Widget::Contains(int x, int y) {
    return x >= mX && x < mX + mWidth && y >= mY && y < mY + mHeight;
}

Rect Widget::GetInsetRect() {
    return Rect(mX + mMouseInsets.mLeft, mY + mMouseInsets.mTop,
                mWidth - mMouseInsets.mRight - mMouseInsets.mLeft,
                mHeight - mMouseInsets.mBottom - mMouseInsets.mTop);
}

void Widget::QueueOverlay(int priority) {
    if (mWidgetManager) mWidgetManager->QueueOverlay(this, priority);
}

} // namespace Sorvan
