#include "framework/widget/EditWidget.h"
#include "framework/widget/WidgetFont.h"
#include "framework/widget/WidgetManager.h"
#include "framework/widget/WidgetHost.h"
#include "tests/support/StubWidgetHost.h"

#include <gtest/gtest.h>

using namespace Sorvan;

namespace {

enum : int {
    BACK = 8,
    ENTER = 13,
    SHIFT = 16,
    CTRL = 17,
    END = 35,
    HOME = 36,
    LEFT = 37,
    RIGHT = 39,
    DEL = 46
};

struct Recorder : EditListener {
    std::vector<std::string> log;
    bool rejectText = false;
    void EditText(int id, const std::wstring& t) override {
        log.push_back("Enter" + std::to_string(id) + ":" + std::string(t.begin(), t.end()));
    }
    bool AllowKey(int, int key) override {
        log.push_back("AllowKey" + std::to_string(key));
        return true;
    }
    bool AllowText(int, const std::wstring&) override { return !rejectText; }
};

struct Edit : ::testing::Test {
    Recorder listener;
    WidgetManager manager{nullptr};
    EditWidget edit{4, &listener};
    Testing::StubWidgetHost host;
    std::string& clipboard = host.clipboard;

    void SetUp() override {
        edit.Resize(0, 0, 200, 20);
        manager.AddWidget(&edit);
        manager.SetFocus(&edit);
        SetWidgetHost(&host);
    }
    void TearDown() override {
        manager.RemoveWidget(&edit);
        SetWidgetHost(nullptr);
    }
    void Key(int key) {
        manager.KeyDown(key);
        manager.KeyUp(key);
    }
    void Chord(int modifier, int key) {
        manager.KeyDown(modifier);
        Key(key);
        manager.KeyUp(modifier);
    }
    void Text(const std::wstring& s, int cursor, int hilite = -1) {
        edit.SetText(s);
        edit.mCursorPos = cursor;
        edit.mHilitePos = hilite;
    }
    std::string State() {
        std::string s(edit.mString.begin(), edit.mString.end());
        return s + "|" + std::to_string(edit.mCursorPos) + "," + std::to_string(edit.mHilitePos);
    }
};

TEST_F(Edit, CaretMovesAndSelections) {
    struct Case {
        const char* what;
        int cursor, hilite;
        std::function<void(Edit&)> keys;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"Home", 4, -1, [](Edit& e) { e.Key(HOME); }, "foo bar|0,-1"},
        {"End", 1, -1, [](Edit& e) { e.Key(END); }, "foo bar|7,-1"},
        {"Shift+Left twice selects two", 7, -1,
         [](Edit& e) {
             e.manager.KeyDown(SHIFT);
             e.Key(LEFT);
             e.Key(LEFT);
             e.manager.KeyUp(SHIFT);
         },
         "foo bar|5,7"},
        {"Left on a selection goes to its start", 7, 5, [](Edit& e) { e.Key(LEFT); }, "foo bar|5,-1"},
        {"Right on a selection goes to its end", 2, 5, [](Edit& e) { e.Key(RIGHT); }, "foo bar|5,-1"},
        {"Ctrl+Left from the end: before the last word", 7, -1, [](Edit& e) { e.Chord(CTRL, LEFT); },
         "foo bar|4,-1"},
        {"Ctrl+Right from the start: before the next word", 0, -1, [](Edit& e) { e.Chord(CTRL, RIGHT); },
         "foo bar|4,-1"},
        {"Left at 0 stays at 0", 0, -1, [](Edit& e) { e.Key(LEFT); }, "foo bar|0,-1"},
        {"Right at the end stays there", 7, -1, [](Edit& e) { e.Key(RIGHT); }, "foo bar|7,-1"},
        {"Backspace removes before the caret", 3, -1, [](Edit& e) { e.Key(BACK); }, "fo bar|2,-1"},
        {"Delete removes at the caret", 3, -1, [](Edit& e) { e.Key(DEL); }, "foobar|3,-1"},
        {"Backspace deletes a selection", 6, 2, [](Edit& e) { e.Key(BACK); }, "for|2,-1"},
        {"Backspace at 0 removes nothing", 0, -1, [](Edit& e) { e.Key(BACK); }, "foo bar|0,-1"},
    };
    for (const Case& c : cases) {
        Text(L"foo bar", c.cursor, c.hilite);
        c.keys(*this);
        EXPECT_EQ(State(), c.after) << c.what;
    }
}

TEST_F(Edit, UndoSwapsBackAndForthAndGroupsBackspaces) {
    Text(L"abcd", 4);
    edit.mLastModifyIdx = 0;
    Key(BACK);
    Key(BACK);
    EXPECT_EQ(State(), "ab|2,-1");
    edit.ProcessKey(0, 26);
    EXPECT_EQ(State(), "abcd|4,-1") << "two backspaces were one step";
    edit.ProcessKey(0, 26);
    EXPECT_EQ(State(), "ab|2,-1");
    Key(LEFT);
    Key(BACK);
    Key(END);
    Key(BACK);
    edit.ProcessKey(0, 26);
    EXPECT_EQ(State(), "b|1,-1") << "a caret move between deletions starts a new step";
}

TEST_F(Edit, ClipboardCopyCutAndPasswordMask) {
    Text(L"hello world", 5, 0);
    edit.ProcessKey(0, 3);
    EXPECT_EQ(clipboard, "hello");
    EXPECT_EQ(State(), "hello world|5,0") << "copy keeps the selection";
    edit.ProcessKey(0, 24);
    EXPECT_EQ(State(), " world|0,-1");
    edit.ProcessKey(0, 26);
    EXPECT_EQ(State(), "hello world|5,0");
    edit.mPasswordChar = L'*';
    Text(L"secret", 6, 0);
    edit.ProcessKey(0, 3);
    EXPECT_EQ(clipboard, "******");
    EXPECT_EQ(edit.GetDisplayString(), L"******");
    clipboard.clear();
    Text(L"abc", 3, -1);
    edit.ProcessKey(0, 3);
    EXPECT_EQ(clipboard, "") << "nothing selected, nothing copied";
}

TEST_F(Edit, RejectedTextRestoresEverything) {
    Text(L"abc", 2, 0);
    listener.rejectText = true;
    Key(DEL);
    EXPECT_EQ(State(), "abc|2,0");
}

TEST_F(Edit, LetterKeyDownsNeverReachProcessKey) {
    for (int key = 60; key <= 92; ++key) {
        listener.log.clear();
        manager.KeyDown(key);
        manager.KeyUp(key);
        const bool asked = !listener.log.empty();
        EXPECT_EQ(asked, key < 65 || key >= 90) << key;
    }
    listener.log.clear();
    Text(L"go", 2);
    Key(ENTER);
    EXPECT_EQ(listener.log.back(), "Enter4:go");
}

TEST_F(Edit, CharLimitAndSetTextSelectsAll) {
    edit.SetText(L"abcdef");
    EXPECT_EQ(State(), "abcdef|6,0");
    edit.mMaxChars = 5;
    Key(HOME);
    EXPECT_EQ(State(), "abcde|0,-1");
}

TEST_F(Edit, CaretBlinksEvery41UpdatesWhileFocused) {
    EXPECT_TRUE(edit.mShowingCursor);
    for (int i = 0; i < 40; ++i)
        manager.UpdateFrame();
    EXPECT_TRUE(edit.mShowingCursor);
    manager.UpdateFrame();
    EXPECT_FALSE(edit.mShowingCursor);
    manager.SetFocus(nullptr);
    for (int i = 0; i < 100; ++i)
        manager.UpdateFrame();
    EXPECT_FALSE(edit.mShowingCursor);
}

TEST_F(Edit, HiliteWordAndClickPositions) {
    Text(L"one two three", 5);
    edit.HiliteWord();
    EXPECT_EQ(State(), "one two three|7,4");
    edit.mHilitePos = -1;
    // Without a font every character is 0 wide: 5 pixels past the left edge lies past them all.
    EXPECT_EQ(edit.GetCharAt(4, 0), 0);
    EXPECT_EQ(edit.GetCharAt(5, 0), 13);
}

} // namespace

namespace {

struct Typing : Edit {
    void SetUp() override {
        Edit::SetUp();
        Font* font = MakeWidgetSysFont(10, 0);
        edit.SetFont(font);
        FontDelete(font);
    }
    void Type(const std::wstring& s) {
        for (wchar_t c : s)
            manager.KeyChar(c);
    }
};

TEST_F(Typing, TypedRunIsOneUndoStepThatSwapsBack) {
    Type(L"abc");
    EXPECT_EQ(State(), "abc|3,-1");
    edit.ProcessKey(0, 26);
    EXPECT_EQ(State(), "|0,-1");
    edit.ProcessKey(0, 26);
    EXPECT_EQ(State(), "abc|3,-1");
}

TEST_F(Typing, ACharacterReplacingASelectionIsAStepOfItsOwn) {
    Type(L"abc");
    Chord(SHIFT, LEFT);
    Chord(SHIFT, LEFT);
    Type(L"xy");
    EXPECT_EQ(State(), "axy|3,-1");
    edit.ProcessKey(0, 26);
    EXPECT_EQ(State(), "ax|2,-1") << "the character after the replacement is undone alone";
    edit.ProcessKey(0, 26);
    EXPECT_EQ(State(), "axy|3,-1");
}

TEST_F(Typing, LimitsSelectionReplaceAndPaste) {
    edit.mMaxChars = 5;
    Type(L"abcdef");
    EXPECT_EQ(State(), "abcde|5,-1");
    edit.SetText(L"old");
    Type(L"x");
    EXPECT_EQ(State(), "x|1,-1") << "SetText selects all; typing replaces it";
    clipboard = "12\r\n34";
    edit.ProcessKey(0, 22);
    EXPECT_EQ(State(), "x12|3,-1") << "paste stops at the line break";
    Type(std::wstring(1, wchar_t(7)));
    EXPECT_EQ(State(), "x12|3,-1") << "control characters are refused";
}

TEST_F(Typing, PixelLimitDropsFromTheEnd) {
    edit.mMaxPixels = FontStringWidth(edit.mFont, L"abc");
    Type(L"abcd");
    EXPECT_EQ(edit.mString, L"abc");
}

} // namespace
