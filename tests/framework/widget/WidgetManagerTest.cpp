#include "tests/framework/widget/ProbeWidget.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Sorvan;
using namespace Sorvan::Test;
using V = std::vector<std::string>;

namespace {

// Two side-by-side widgets A (0..49) and B (50..99) on a 100x100 screen.
struct Routing : ::testing::Test {
    V log;
    WidgetManager manager{nullptr};
    ProbeWidget a{log, "A", 0, 0, 50, 100};
    ProbeWidget b{log, "B", 50, 0, 50, 100};

    void SetUp() override {
        manager.SetMouseScaleRects({0, 0, 100, 100}, {0, 0, 100, 100});
        manager.AddWidget(&a);
        manager.AddWidget(&b);
        log.clear();
    }
    void TearDown() override {
        manager.RemoveWidget(&a);
        manager.RemoveWidget(&b);
    }
};

TEST_F(Routing, DragOntoAnotherWidgetStaysWithThePressedOne) {
    manager.MouseMove(10, 10);
    manager.MouseDown(10, 10, 1);
    manager.MouseMove(60, 20);
    manager.MouseMove(70, 20);
    manager.MouseUp(70, 20, 1);
    EXPECT_EQ(log, (V{"A:Enter", "A:Move(10,10)", "A:Down(10,10)b0c1", "A:Drag(60,20)", "A:Leave",
                      "A:Drag(70,20)", "A:Up(70,20)b0c1", "B:Enter", "B:Move(20,20)"}));
    EXPECT_FALSE(a.mIsDown);
    EXPECT_EQ(manager.mOverWidget, &b);
}

TEST_F(Routing, DraggingBackOntoThePressedWidgetEntersItAgain) {
    manager.MouseDown(10, 10, 1);
    manager.MouseMove(60, 10);
    manager.MouseMove(20, 10);
    EXPECT_EQ(manager.mOverWidget, &a);
    EXPECT_TRUE(a.mIsOver);
    EXPECT_EQ(Of(log, "B"), V{});
}

TEST_F(Routing, SecondButtonGoesToTheCaptureUntilBothAreUp) {
    manager.MouseDown(10, 10, 1);
    manager.MouseMove(60, 10);
    manager.MouseDown(60, 10, -1);
    EXPECT_EQ(Of(log, "B"), V{});
    EXPECT_EQ(Of(log, "A").back(), "A:Down(60,10)b1c1");
    EXPECT_EQ(manager.mDownButtons, 3);
    manager.MouseUp(60, 10, 1);
    EXPECT_FALSE(a.mIsDown) << "cleared at the first release";
    EXPECT_EQ(manager.mCapture, &a);
    manager.MouseUp(60, 10, -1);
    EXPECT_EQ(manager.mCapture, nullptr);
    EXPECT_EQ(Of(log, "A").back(), "A:Up(60,10)b1c1");
    EXPECT_EQ(manager.mOverWidget, &b);
}

TEST_F(Routing, DisabledWidgetSwallowsTheClick) {
    ProbeWidget cover{log, "C", 40, 0, 20, 100};
    manager.AddWidget(&cover);
    cover.SetDisabled(true);
    log.clear();
    manager.MouseMove(45, 10);
    manager.MouseDown(45, 10, 1);
    manager.MouseUp(45, 10, 1);
    EXPECT_EQ(log, V{});
    EXPECT_EQ(manager.mCapture, nullptr);
    manager.RemoveWidget(&cover);
}

TEST_F(Routing, ButtonCodesTranslate) {
    struct Case {
        int code;
        const char* down;
    };
    for (const Case& c : {Case{1, "A:Down(5,5)b0c1"}, Case{2, "A:Down(5,5)b0c2"}, Case{-1, "A:Down(5,5)b1c1"},
                          Case{-2, "A:Down(5,5)b1c2"}, Case{3, "A:Down(5,5)b2c1"}}) {
        log.clear();
        manager.MouseDown(5, 5, c.code);
        EXPECT_EQ(Of(log, "A").back(), c.down) << c.code;
        manager.MouseUp(5, 5, c.code < 0 ? -1 : (c.code == 3 ? 3 : 1));
    }
}

TEST_F(Routing, WantsFocusDecidesWhetherAPressMovesTheFocus) {
    b.mWantsFocus = true;
    manager.MouseDown(60, 5, 1);
    manager.MouseUp(60, 5, 1);
    EXPECT_EQ(manager.mFocusWidget, &b);
    manager.MouseDown(5, 5, 1);
    manager.MouseUp(5, 5, 1);
    EXPECT_EQ(manager.mFocusWidget, &b) << "A does not want the focus";
    manager.MouseWheel(-2);
    EXPECT_EQ(Of(log, "B").back(), "B:Wheel-2") << "the wheel goes to the focus, not the pointer";
}

TEST_F(Routing, ModalPushMasksBelowAndPopRestoresFocus) {
    ProbeWidget dialog{log, "D", 20, 20, 20, 20};
    dialog.mWantsFocus = true;
    a.mWantsFocus = true;
    manager.MouseDown(5, 5, 1);
    manager.MouseUp(5, 5, 1);
    manager.MouseMove(60, 60);
    ASSERT_EQ(manager.mFocusWidget, &a);
    ASSERT_EQ(manager.mOverWidget, &b);
    manager.AddWidget(&dialog);
    log.clear();
    manager.PushModal(&dialog);
    EXPECT_EQ(log, (V{"B:Leave", "A:LostFocus"}));
    log.clear();
    manager.MouseMove(70, 70);
    manager.MouseDown(70, 70, 1);
    manager.MouseUp(70, 70, 1);
    EXPECT_EQ(log, V{}) << "beside the modal widget nothing below it is hit";
    manager.MouseDown(25, 25, 1);
    manager.MouseUp(25, 25, 1);
    EXPECT_EQ(manager.mFocusWidget, &dialog);
    manager.RemoveWidget(&dialog);
    log.clear();
    manager.PopModal(&dialog);
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, &a);
    EXPECT_EQ(log, V{"A:GotFocus"});
}

TEST_F(Routing, NestedModalsPopInOrder) {
    ProbeWidget d1{log, "D1", 10, 10, 10, 10};
    ProbeWidget d2{log, "D2", 30, 30, 10, 10};
    manager.AddWidget(&d1);
    manager.AddWidget(&d2);
    manager.SetFocus(&a);
    manager.PushModal(&d1);
    manager.SetFocus(&d1);
    manager.PushModal(&d2);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    manager.PopModal(&d1);
    EXPECT_EQ(manager.mBaseModalWidget, &d2) << "only the top entry can be popped";
    manager.PopModal(&d2);
    EXPECT_EQ(manager.mBaseModalWidget, &d1);
    EXPECT_EQ(manager.mFocusWidget, &d1);
    manager.SetFocus(nullptr);
    manager.PopModal(&d1);
    EXPECT_EQ(manager.mBaseModalWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, &a);
    manager.RemoveWidget(&d1);
    manager.RemoveWidget(&d2);
}

TEST_F(Routing, ModalOpenedOverAHeldButtonReleasesIt) {
    ProbeWidget dialog{log, "D", 60, 60, 10, 10};
    manager.AddWidget(&dialog);
    manager.MouseDown(5, 5, 1);
    log.clear();
    manager.PushModal(&dialog);
    EXPECT_EQ(log, (V{"A:Leave", "A:Up(5,5)b0c1"}));
    EXPECT_EQ(manager.mCapture, nullptr);
    EXPECT_EQ(manager.mDownButtons, 0);
    manager.PopModal(&dialog);
    manager.RemoveWidget(&dialog);
}

TEST_F(Routing, KeysFocusAndCtrlTab) {
    manager.SetFocus(&a);
    log.clear();
    manager.KeyDown(17);
    manager.KeyDown(9);
    manager.KeyChar(9);
    manager.KeyUp(9);
    manager.KeyUp(17);
    EXPECT_EQ(log, (V{"A:KeyDown17", "A:KeyDown9", "A:KeyUp17"}));
    EXPECT_FALSE(manager.mKeyDown[9]);
    manager.KeyDown(300);
    EXPECT_EQ(log.back(), "A:KeyDown300") << "codes past the table are still delivered";
}

// The raw keyboard message goes to the focus widget, and the manager answers true with or without one.
TEST_F(Routing, KeyMessagesReachTheFocusAndAreAnsweredTrue) {
    EXPECT_TRUE(manager.KeyMessage(nullptr, 0x100, 65, 0));
    EXPECT_TRUE(log.empty()) << "no focus: delivered to nobody";
    manager.SetFocus(&b);
    log.clear();
    EXPECT_TRUE(manager.KeyMessage(nullptr, 0x101, 66, 0));
    EXPECT_EQ(log, (V{"B:Message257,66"}));
}

TEST_F(Routing, TabMovesAlongTheChain) {
    a.mTabNext = &b;
    b.mTabPrev = &a;
    manager.SetFocus(&a);
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &b);
    manager.KeyUp(9);
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &b) << "no tabNext: the focus stays";
    manager.KeyDown(16);
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &a);
}

TEST_F(Routing, LostAppFocusReleasesKeysInCodeOrder) {
    manager.SetFocus(&a);
    for (int k : {65, 16, 200, 9})
        manager.KeyDown(k);
    log.clear();
    manager.LostAppFocus();
    EXPECT_EQ(log, (V{"A:KeyUp9", "A:KeyUp16", "A:KeyUp65", "A:KeyUp200", "A:LostFocus"}));
    log.clear();
    manager.LostAppFocus();
    EXPECT_EQ(log, V{});
    manager.GotAppFocus();
    EXPECT_EQ(log, V{"A:GotFocus"});
}

TEST_F(Routing, HidingOrDisablingUnderThePointer) {
    ProbeWidget top{log, "T", 0, 0, 50, 100};
    manager.AddWidget(&top);
    manager.MouseMove(10, 10);
    ASSERT_EQ(manager.mOverWidget, &top);
    log.clear();
    top.SetVisible(false);
    EXPECT_EQ(log, (V{"T:Leave", "A:Enter", "A:Move(10,10)"}));
    top.SetVisible(true);
    manager.MouseDown(10, 10, 1);
    log.clear();
    top.SetDisabled(true);
    EXPECT_EQ(log, (V{"T:Leave", "T:Up(10,10)b0c1"}));
    top.SetDisabled(false);
    EXPECT_EQ(manager.mOverWidget, &top) << "enabling under the pointer enters it";
    manager.MouseUp(10, 10, 1);
    manager.RemoveWidget(&top);
}

TEST_F(Routing, MouseExitLeavesAndInsetsShrinkTheHitArea) {
    manager.MouseMove(10, 10);
    manager.MouseExit();
    EXPECT_EQ(log.back(), "A:Leave");
    a.mMouseInsets = {5, 6, 7, 8};
    EXPECT_EQ(a.GetInsetRect(), Rect(5, 6, 38, 86));
    log.clear();
    manager.MouseMove(2, 2);
    EXPECT_EQ(log, V{});
    manager.MouseMove(5, 6);
    EXPECT_EQ(manager.mOverWidget, &a);
}

TEST(WidgetManagerScale, MouseScaleRects) {
    WidgetManager m(nullptr);
    int x = 10, y = 10;
    m.ScaleMouseCoords(x, y);
    EXPECT_EQ(x, 10) << "no window rectangle yet: unchanged";
    m.SetMouseScaleRects({100, 50, 300, 300}, {80, 0, 800, 600});
    EXPECT_EQ(m.mWidth, 960);
    EXPECT_EQ(m.mHeight, 600);
    struct Case {
        int x, y, ex, ey;
    };
    // Divisions truncate toward zero, also left of and above the window rectangle.
    for (const Case& c : {Case{100, 50, 80, 0}, Case{250, 200, 480, 300}, Case{101, 51, 82, 2},
                          Case{99, 49, 78, -2}, Case{98, 47, 75, -6}}) {
        int px = c.x, py = c.y;
        m.ScaleMouseCoords(px, py);
        EXPECT_EQ(px, c.ex) << c.x;
        EXPECT_EQ(py, c.ey) << c.y;
    }
}

TEST(WidgetBase, ColorsDigitsAndCodes) {
    Widget w;
    w.SetColor(1, Color(1, 2, 3));
    w.SetColor(5, Color(9, 9, 9));
    ASSERT_EQ(w.mColors.size(), 6u);
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(w.GetColor(i), Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(10), Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(10, Color(1, 1, 1, 1)), Color(1, 1, 1, 1));
    struct Case {
        int n, digits;
    };
    for (const Case& c :
         {Case{0, 1}, Case{9, 1}, Case{10, 2}, Case{1000, 4}, Case{-50, 1}, Case{2147483647, 10}})
        EXPECT_EQ(w.GetNumDigits(c.n), c.digits) << c.n;
    w.mX = 10;
    w.mY = 20;
    w.mWidth = 100;
    w.mHeight = 50;
    w.mMouseInsets = {5, 6, 7, 8};
    EXPECT_EQ(w.GetInsetRect(), Rect(15, 26, 88, 36));
}

} // namespace
