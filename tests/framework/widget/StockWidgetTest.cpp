#include "framework/graphics/Graphics.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/ListWidget.h"
#include "framework/widget/Slider.h"
#include "framework/widget/WidgetManager.h"
#include "framework/widget/WidgetHost.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/StubWidgetHost.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Sorvan;
using V = std::vector<std::string>;

namespace {

struct Listener : ButtonListener, DialogListener, CheckboxListener, SliderListener, ListListener {
    V log;
    void ButtonPress(int id) override { log.push_back("Press" + std::to_string(id)); }
    void ButtonDepress(int id) override { log.push_back("Depress" + std::to_string(id)); }
    void ButtonDownTick(int id) override { log.push_back("Tick" + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { log.push_back("Enter" + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { log.push_back("Leave" + std::to_string(id)); }
    void DialogButtonPress(int d, int b) override {
        log.push_back("DPress" + std::to_string(d) + "," + std::to_string(b));
    }
    void DialogButtonDepress(int d, int b) override {
        log.push_back("DDepress" + std::to_string(d) + "," + std::to_string(b));
    }
    void CheckboxChecked(int id, bool c) override {
        log.push_back("Checked" + std::to_string(id) + (c ? "on" : "off"));
    }
    void SliderValueChanged(int id, double v) override {
        log.push_back("Value" + std::to_string(id) + "=" + Testing::Num(v));
    }
    void SliderReleased(int id, double v) override {
        log.push_back("Released" + std::to_string(id) + "=" + Testing::Num(v));
    }
    void ListClicked(int id, int i, int c) override {
        log.push_back("Clicked" + std::to_string(id) + ":" + std::to_string(i) + "x" + std::to_string(c));
    }
    void ListClosed(int id) override { log.push_back("Closed" + std::to_string(id)); }
    void ListHiliteChanged(int id, int o, int n) override {
        log.push_back("Hilite" + std::to_string(id) + ":" + std::to_string(o) + ">" + std::to_string(n));
    }
};

struct Screen : ::testing::Test {
    Listener listener;
    WidgetManager manager{nullptr};
    void SetUp() override { manager.SetMouseScaleRects({0, 0, 800, 600}, {0, 0, 800, 600}); }
    void Click(int x, int y, int code = 1) {
        manager.MouseMove(x, y);
        manager.MouseDown(x, y, code);
        manager.MouseUp(x, y, code < 0 ? -1 : 1);
    }
};

TEST_F(Screen, ButtonReportsPressesDepressesTicksAndHover) {
    ButtonWidget button(7, &listener);
    button.Resize(10, 10, 50, 20);
    manager.AddWidget(&button);
    Click(20, 20);
    EXPECT_EQ(listener.log, (V{"Enter7", "Press7", "Depress7"}));
    listener.log.clear();
    manager.MouseDown(20, 20, 1);
    manager.UpdateFrame();
    manager.MouseMove(100, 100);
    manager.UpdateFrame();
    manager.MouseUp(100, 100, 1);
    EXPECT_EQ(listener.log, (V{"Press7", "Tick7", "Leave7"})) << "released away: no depress, no tick outside";
    listener.log.clear();
    manager.MouseDown(20, 20, -1);
    manager.LostAppFocus();
    manager.MouseUp(20, 20, -1);
    EXPECT_EQ(listener.log, (V{"Enter7", "Press7"})) << "right button presses too; no depress without focus";
    manager.RemoveWidget(&button);
}

TEST_F(Screen, ButtonHoverFades) {
    ButtonWidget button(1, nullptr);
    button.Resize(0, 0, 10, 10);
    manager.AddWidget(&button);
    button.mOverAlphaFadeInSpeed = 0.1;
    manager.MouseMove(5, 5);
    for (int i = 0; i < 10; ++i)
        manager.UpdateFrame();
    // Ten steps of 0.1 add up to just under 1 in binary; the face is drawn at alpha 254 of 255.
    EXPECT_NEAR(button.mOverAlpha, 1.0, 1e-9);
    manager.UpdateFrame();
    EXPECT_EQ(button.mOverAlpha, 1.0);
    ButtonWidget other(2, nullptr);
    other.Resize(50, 0, 10, 10);
    manager.AddWidget(&other);
    other.mOverAlphaFadeOutSpeed = 0.05;
    manager.MouseMove(55, 5);
    manager.MouseMove(100, 100);
    EXPECT_DOUBLE_EQ(other.mOverAlpha, 0.5) << "leaving an unfaded button starts a short fade-out";
    manager.RemoveWidget(&button);
    manager.RemoveWidget(&other);
}

TEST_F(Screen, ButtonDrawsRaisedAndSunkenBoxes) {
    struct Case {
        bool inverted;
        V fills;
    };
    const std::vector<Case> cases = {
        {false,
         {"(0,0,20,10)[212,212,212,255]", "(0,0,19,1)[255,255,255,255]", "(0,0,1,9)[255,255,255,255]",
          "(0,9,20,1)[0,0,0,255]", "(19,0,1,10)[0,0,0,255]", "(1,8,18,1)[132,132,132,255]",
          "(18,1,1,8)[132,132,132,255]"}},
        {true,
         {"(0,0,20,10)[212,212,212,255]", "(0,0,19,1)[0,0,0,255]", "(0,0,1,9)[0,0,0,255]",
          "(0,9,20,1)[255,255,255,255]", "(19,0,1,10)[255,255,255,255]", "(1,1,17,1)[132,132,132,255]",
          "(1,1,1,7)[132,132,132,255]"}},
    };
    for (const Case& c : cases) {
        Testing::RecordingImage image(100, 100);
        Graphics g(&image);
        ButtonWidget button(1, nullptr);
        button.mWidth = 20;
        button.mHeight = 10;
        button.mInverted = c.inverted;
        button.Draw(&g);
        V fills;
        for (const std::string& call : image.mCalls)
            if (call.rfind("FillRect", 0) == 0) fills.push_back(call.substr(8, call.size() - 9));
        EXPECT_EQ(fills, c.fills) << c.inverted;
    }
}

TEST_F(Screen, CheckboxTogglesAndTells) {
    Checkbox box(3, &listener);
    box.Resize(0, 0, 10, 10);
    manager.AddWidget(&box);
    Click(5, 5);
    Click(5, 5, -2);
    box.SetChecked(true, false);
    box.SetChecked(false);
    EXPECT_EQ(listener.log, (V{"Checked3on", "Checked3off", "Checked3off"}));
    EXPECT_FALSE(box.IsChecked());
    manager.RemoveWidget(&box);
}

// A check box and a slider take the application's stock pictures as they stand when they are made: a
// picture loaded later does not reach them, and without an application they have none.
TEST_F(Screen, CheckboxAndSliderTakeTheStockPicturesAtConstruction) {
    MemoryImage blank, checked, bar, handle, later;
    Testing::StubWidgetHost host;
    host.stock = {{StockImage::CheckboxBlank, &blank},
                  {StockImage::CheckboxChecked, &checked},
                  {StockImage::SliderBar, &bar},
                  {StockImage::SliderHandle, &handle}};
    SetWidgetHost(&host);
    Checkbox box(1, nullptr);
    Slider slider(2, nullptr);
    for (auto& [which, image] : host.stock)
        image = &later;
    Checkbox laterBox(3, nullptr);
    SetWidgetHost(nullptr);
    Checkbox bare(4, nullptr);
    Slider bareSlider(5, nullptr);
    const std::vector<Image*> made = {box.mUncheckedImage, box.mCheckedImage, slider.mTrackImage,
                                      slider.mThumbImage};
    EXPECT_EQ(made, (std::vector<Image*>{&blank, &checked, &bar, &handle}));
    EXPECT_EQ(laterBox.mUncheckedImage, &later);
    const std::vector<Image*> none = {bare.mUncheckedImage, bare.mCheckedImage, bareSlider.mTrackImage,
                                      bareSlider.mThumbImage};
    EXPECT_EQ(none, (std::vector<Image*>(4, nullptr)));
}

TEST_F(Screen, CheckboxDrawsItsBoxWithoutImages) {
    Testing::RecordingImage image(100, 100);
    Graphics g(&image);
    Checkbox box(1, nullptr);
    box.mWidth = 12;
    box.mHeight = 12;
    box.mChecked = true;
    box.Draw(&g);
    ASSERT_EQ(image.mCalls.size(), 4u);
    EXPECT_EQ(image.mCalls[0], "FillRect(0,0,12,12)[255,255,255,255]0");
    EXPECT_EQ(image.mCalls[1], "FillRect(1,1,10,10)[80,80,80,255]0");
    EXPECT_EQ(image.mCalls[2].substr(0, 17), "DrawLine(1,1,10,1");
}

TEST_F(Screen, SliderJumpsDragsAndReportsAtRelease) {
    Slider slider(4, &listener);
    slider.Resize(0, 0, 200, 20);
    manager.AddWidget(&slider);
    manager.MouseDown(50, 5, 1);
    EXPECT_DOUBLE_EQ(slider.mVal, 0.25);
    EXPECT_EQ(listener.log, V{}) << "the jump is heard of only at the release";
    manager.MouseUp(50, 5, 1);
    EXPECT_EQ(listener.log, (V{"Value4=0.25", "Released4=0.25"}));
    listener.log.clear();
    manager.RemoveWidget(&slider);
}

TEST_F(Screen, SliderDragClampsAndStaysQuietAtTheEnds) {
    MemoryImage thumb;
    thumb.Create(20, 10);
    Slider slider(4, &listener);
    slider.mThumbImage = &thumb;
    slider.Resize(0, 0, 220, 20);
    manager.AddWidget(&slider);
    manager.MouseDown(5, 5, 1); // on the thumb at 0: drag from 5 pixels into it
    EXPECT_TRUE(slider.mDragging);
    manager.MouseMove(105, 5);
    manager.MouseMove(400, 5);
    manager.MouseMove(500, 5);
    manager.MouseMove(-50, 5);
    manager.MouseUp(-50, 5, 1);
    EXPECT_EQ(listener.log, (V{"Value4=0.5", "Value4=1", "Value4=0", "Value4=0", "Released4=0"}));
    EXPECT_FALSE(slider.mDragging);
    manager.RemoveWidget(&slider);
}

TEST_F(Screen, SliderTrackTiling) {
    MemoryImage track;
    track.Create(30, 6);
    Testing::RecordingImage image(300, 100);
    Graphics g(&image);
    Slider slider(1, nullptr);
    slider.mTrackImage = &track;
    slider.mWidth = 100;
    slider.mHeight = 10;
    slider.Draw(&g);
    V blts;
    for (const std::string& c : image.mCalls)
        if (c.rfind("Blt", 0) == 0) blts.push_back(c.substr(0, c.find(')') + 1));
    ASSERT_EQ(blts.size(), 10u) << "start cap, 8 middle cells, end cap";
    EXPECT_EQ(blts[0], "Blt(0,2)");
    EXPECT_EQ(blts[1], "Blt(10,2)");
    EXPECT_EQ(blts[8], "Blt(80,2)");
    EXPECT_EQ(blts[9], "Blt(90,2)");
}

TEST_F(Screen, ListLinesAcrossLinkedColumns) {
    ListWidget a(1, nullptr, &listener), b(2, nullptr, &listener), c(3, nullptr, &listener);
    a.mChildList = &b;
    b.mParentList = &a;
    b.mChildList = &c;
    c.mParentList = &b;
    b.SetColor(ListWidget::COLOR_TEXT, Color(1, 2, 3));
    b.AddLine(L"a", true);
    b.AddLine(L"c", true);
    EXPECT_EQ(b.AddLine(L"b", true), 1);
    EXPECT_EQ(b.AddLine(L"D", true), 0) << "upper case sorts first";
    EXPECT_EQ(b.mLines, (std::vector<std::wstring>{L"D", L"a", L"b", L"c"}));
    EXPECT_EQ(a.mLines, (std::vector<std::wstring>{L"-", L"-", L"-", L"-"}));
    EXPECT_EQ(c.mLineColors[2], Color(1, 2, 3));
    b.RemoveLine(-1);
    b.RemoveLine(99);
    b.SetLineColor(-1, Color(9, 9, 9));
    b.SetColor(L"zzz", Color(9, 9, 9));
    b.SetLine(99, L"x");
    EXPECT_EQ(b.GetStringAt(99), L"");
    EXPECT_EQ(a.GetLineCount(), 4) << "bad indices change nothing";
    b.RemoveLine(0);
    EXPECT_EQ(c.GetLineCount(), 3);
    b.SetSelect(1);
    EXPECT_EQ(a.mSelectIdx, 1);
    b.RemoveAll();
    EXPECT_EQ(a.GetLineCount() + b.GetLineCount() + c.GetLineCount(), 0);
    EXPECT_EQ(c.mSelectIdx, -1);
}

TEST_F(Screen, ListSortKeysPadNumbers) {
    for (int places : {3, 0}) {
        ListWidget list(1, nullptr, nullptr);
        list.mMaxNumericPlaces = places;
        for (const wchar_t* s : {L"100", L"7", L"12"})
            list.AddLine(s, false);
        list.Sort(true);
        if (places == 3)
            EXPECT_EQ(list.mLines, (std::vector<std::wstring>{L"7", L"12", L"100"}));
        else
            EXPECT_EQ(list.mLines, (std::vector<std::wstring>{L"100", L"12", L"7"}));
    }
}

TEST_F(Screen, ListHiliteFollowsThePointerAndClicksReport) {
    ListWidget list(5, nullptr, &listener);
    list.mItemHeight = 20;
    list.Resize(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(list.mPageSize, 4.6);
    for (const wchar_t* s : {L"a", L"b", L"c"})
        list.AddLine(s, false);
    manager.AddWidget(&list);
    manager.MouseMove(10, 2);
    EXPECT_EQ(list.mHiliteIdx, 0) << "truncated toward zero above the first row";
    manager.MouseMove(10, 30);
    Click(10, 50, 2);
    manager.MouseMove(10, 90);
    EXPECT_EQ(listener.log,
              (V{"Hilite5:-1>0", "Hilite5:0>1", "Hilite5:1>2", "Clicked5:2x2", "Hilite5:2>-1"}));
    listener.log.clear();
    manager.RemoveWidget(&list);
    EXPECT_EQ(listener.log, V{"Closed5"});
}

struct DialogTest : Screen {
    void SetUp() override {
        Screen::SetUp();
        ASSERT_EQ(GetWidgetHost(), nullptr); // the labels are the built-in ones
    }
};

TEST_F(DialogTest, ButtonsLabelsAndLayout) {
    Dialog yesNo(nullptr, nullptr, 9, true, L"", L"", L"", Dialog::BUTTONS_YES_NO);
    EXPECT_EQ(yesNo.mYesButton->mLabel, L"YES");
    EXPECT_EQ(yesNo.mNoButton->mLabel, L"NO");
    yesNo.Resize(0, 0, 400, 200);
    EXPECT_EQ(yesNo.mYesButton->GetRect(), Rect(24, 152, 172, 24));
    EXPECT_EQ(yesNo.mNoButton->GetRect(), Rect(204, 152, 172, 24));
    yesNo.SetColor(Dialog::COLOR_BUTTON_TEXT, Color(1, 2, 3));
    EXPECT_EQ(yesNo.mNoButton->GetColor(ButtonWidget::COLOR_LABEL), Color(1, 2, 3));
    Dialog okCancel(nullptr, nullptr, 9, true, L"", L"", L"", Dialog::BUTTONS_OK_CANCEL);
    EXPECT_EQ(okCancel.mYesButton->mLabel, L"OK");
    EXPECT_EQ(okCancel.mNoButton->mLabel, L"CANCEL");
    Dialog footer(nullptr, nullptr, 9, true, L"", L"", L"Go on", Dialog::BUTTONS_FOOTER);
    EXPECT_EQ(footer.mYesButton->mLabel, L"Go on");
    EXPECT_EQ(footer.mNoButton, nullptr);
    footer.Resize(0, 0, 300, 100);
    EXPECT_EQ(footer.mYesButton->GetRect(), Rect(24, 52, 252, 24));
    Dialog none(nullptr, nullptr, 9, true, L"", L"", L"", 0);
    EXPECT_EQ(none.mYesButton, nullptr);
    EXPECT_EQ(none.GetPreferredHeight(300), 48) << "insets only";
    EXPECT_EQ(footer.GetPreferredHeight(300), 48 + 24 + 8) << "footer becomes the button, no footer line";
}

TEST_F(DialogTest, PressAndReleaseAnswer) {
    Dialog dialog(nullptr, nullptr, 9, true, L"", L"", L"", Dialog::BUTTONS_YES_NO);
    dialog.mDialogListener = &listener;
    dialog.Resize(100, 100, 400, 200);
    manager.AddWidget(&dialog);
    manager.PushModal(&dialog);
    manager.MouseDown(130, 260, 1);
    EXPECT_EQ(listener.log, V{"DPress9,1000"});
    manager.MouseMove(10, 10);
    manager.MouseUp(10, 10, 1);
    EXPECT_EQ(dialog.mResult, Dialog::NO_RESULT) << "moved off: unanswered";
    Click(310, 260);
    EXPECT_EQ(dialog.mResult, 1001);
    EXPECT_EQ(listener.log.back(), "DDepress9,1001");
    manager.PopModal(&dialog);
    manager.RemoveWidget(&dialog);
}

// The listener interfaces have default bodies: one that hears only releases needs nothing else.
TEST_F(DialogTest, AListenerOverridesOnlyWhatItNeeds) {
    struct ReleasesOnly : DialogListener {
        V log;
        void DialogButtonDepress(int d, int b) override {
            log.push_back("DDepress" + std::to_string(d) + "," + std::to_string(b));
        }
    } releases;
    Dialog dialog(nullptr, nullptr, 9, true, L"", L"", L"", Dialog::BUTTONS_YES_NO);
    dialog.mDialogListener = &releases;
    dialog.Resize(100, 100, 400, 200);
    manager.AddWidget(&dialog);
    manager.PushModal(&dialog);
    Click(130, 260);
    EXPECT_EQ(dialog.mResult, 1000);
    EXPECT_EQ(releases.log, V{"DDepress9,1000"});
    manager.PopModal(&dialog);
    manager.RemoveWidget(&dialog);
}

TEST_F(DialogTest, DraggingStopsEightPixelsBeyondTheEdges) {
    Dialog dialog(nullptr, nullptr, 9, false, L"", L"", L"", 0);
    dialog.Resize(100, 100, 200, 100);
    manager.AddWidget(&dialog);
    manager.MouseDown(150, 150, 1);
    EXPECT_TRUE(dialog.mDragging);
    manager.MouseMove(-500, -500);
    EXPECT_EQ(dialog.mX, -8);
    EXPECT_EQ(dialog.mY, -8);
    EXPECT_EQ(dialog.mDragMouseX, 8);
    manager.MouseMove(5000, 5000);
    EXPECT_EQ(dialog.mX, 800 - 200 + 8);
    EXPECT_EQ(dialog.mY, 600 - 100 + 8);
    EXPECT_EQ(dialog.mDragMouseX, 200 - 9);
    manager.MouseUp(5000, 5000, 1);
    EXPECT_FALSE(dialog.mDragging);
    manager.MouseDown(700, 550, 2);
    EXPECT_FALSE(dialog.mDragging) << "a double click's second press does not drag";
    manager.MouseUp(700, 550, 1);
    manager.RemoveWidget(&dialog);
}

} // namespace
