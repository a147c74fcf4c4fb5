#pragma once
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"

#include <functional>
#include <string>
#include <vector>

namespace Sorvan::Test {

// A widget that writes every handler call into a shared list as "name:Event(args)".
class ProbeWidget : public Widget {
public:
    ProbeWidget(std::vector<std::string>& log, std::string name, int x = 0, int y = 0, int w = 0, int h = 0)
        : mLog(log), mName(std::move(name)) {
        mX = x;
        mY = y;
        mWidth = w;
        mHeight = h;
    }
    void Note(const std::string& s) { mLog.push_back(mName + ":" + s); }
    static std::string P(int a, int b) { return "(" + std::to_string(a) + "," + std::to_string(b) + ")"; }

    void Update() override {
        Widget::Update();
        Note("Update");
        if (mOnUpdate) mOnUpdate();
    }
    void Draw(Graphics*) override {
        Note("Draw");
        if (mOnDraw) mOnDraw();
    }
    void DrawOverlay(Graphics*, int priority) override { Note("Overlay" + std::to_string(priority)); }
    void MouseEnter() override { Note("Enter"); }
    void MouseLeave() override { Note("Leave"); }
    void MouseMove(int x, int y) override { Note("Move" + P(x, y)); }
    void MouseDrag(int x, int y) override { Note("Drag" + P(x, y)); }
    void MouseDown(int x, int y, int button, int clicks) override {
        Note("Down" + P(x, y) + "b" + std::to_string(button) + "c" + std::to_string(clicks));
    }
    void MouseUp(int x, int y, int button, int clicks) override {
        Note("Up" + P(x, y) + "b" + std::to_string(button) + "c" + std::to_string(clicks));
    }
    void MouseWheel(int n) override { Note("Wheel" + std::to_string(n)); }
    void KeyDown(int key) override {
        Note("KeyDown" + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Note("KeyUp" + std::to_string(key)); }
    void KeyChar(wchar_t ch) override { Note("Char" + std::to_string(static_cast<int>(ch))); }
    void KeyMessage(Window*, uint32_t message, uint64_t wParam, int64_t) override {
        Note("Message" + std::to_string(message) + "," + std::to_string(wParam));
    }
    void GotFocus() override {
        Widget::GotFocus();
        Note("GotFocus");
    }
    void LostFocus() override {
        Widget::LostFocus();
        Note("LostFocus");
    }
    void OrderInManagerChanged() override { Note("Order"); }

    std::vector<std::string>& mLog;
    std::string mName;
    std::function<void()> mOnUpdate;
    std::function<void()> mOnDraw;
};

// Entries of the log that start with a widget's name.
inline std::vector<std::string> Of(const std::vector<std::string>& log, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& e : log)
        if (e.rfind(name + ":", 0) == 0) out.push_back(e);
    return out;
}

inline std::vector<std::string> Names(WidgetContainer& c) {
    std::vector<std::string> out;
    for (Widget* w : c.mWidgets)
        out.push_back(static_cast<ProbeWidget*>(w)->mName);
    return out;
}

} // namespace Sorvan::Test
