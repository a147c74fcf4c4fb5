// The return-window watch: when another program opens a window whose title holds
// "Return to Vantrel Zarn", the game's window comes forward.
#include "framework/core/DebugOutput.h"
#include "platform/os/ThreadPriority.h"
#include "platform/window/DesktopWindows.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

// The desktop as a test sets it, noting what the game asks of it.
class ScriptedDesktop : public DesktopWindowsHost {
public:
    ScriptedDesktop() { SetDesktopWindowsHost(this); }
    ~ScriptedDesktop() override { SetDesktopWindowsHost(nullptr); }
    std::vector<DesktopWindow> ListTopLevelWindows(Window* ours, size_t maxTitleUnits) override {
        (void)ours;
        ++listings;
        titleUnits = maxTitleUnits;
        std::vector<DesktopWindow> cut = windows;
        for (DesktopWindow& w : cut)
            if (w.title.size() > maxTitleUnits) w.title.resize(maxTitleUnits);
        return cut;
    }
    int ProcessOf(Window* ours, uint64_t window) override {
        (void)ours;
        auto found = processes.find(window);
        return found == processes.end() ? 0 : found->second;
    }
    bool BringForward(Window* ours) override {
        (void)ours;
        ++broughtForward;
        return true;
    }
    void Open(uint64_t id, const std::wstring& title, int process = 0) {
        windows.push_back({id, title});
        processes[id] = process;
    }

    std::vector<DesktopWindow> windows;
    std::map<uint64_t, int> processes;
    int listings = 0;
    size_t titleUnits = 0;
    int broughtForward = 0;
};

class ReturnWatch : public ::testing::Test {
protected:
    ReturnWatch() {
        previousSink = SetDebugOutputSink([this](const std::string& text) { lines.push_back(text); });
    }
    ~ReturnWatch() override { SetDebugOutputSink(previousSink); }
    // One update's watch, with or without the window's focus.
    void Update(bool focus) {
        app.mHasFocus = focus;
        app.WatchReturnWindows();
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    TestGameApp app;
    ScriptedDesktop desktop;
    std::vector<std::string> lines;
    DebugOutputSink previousSink;
};

} // namespace

// A pass on the first update, focused or not, then on the updates numbered 5, 10, 15 ... while the window
// has no focus; each pass asks for titles of 255 characters.
TEST_F(ReturnWatch, PassesRunOnTheFirstUpdateAndEveryFifthUpdateWithoutTheFocus) {
    struct Step {
        bool focus;
        int listings; // after this update
    };
    const Step steps[] = {
        {true, 1},  // update 0: the first
        {false, 1}, // 1
        {false, 1}, // 2
        {false, 1}, // 3
        {false, 1}, // 4
        {false, 2}, // 5
        {false, 2}, // 6
        {false, 2}, // 7
        {false, 2}, // 8
        {false, 2}, // 9
        {true, 2},  // 10: focused
        {false, 2}, // 11
        {false, 2}, // 12
        {false, 2}, // 13
        {false, 2}, // 14
        {false, 3}, // 15: counted from the start, not from the focus's loss
    };
    int n = 0;
    for (const Step& s : steps) {
        Update(s.focus);
        EXPECT_EQ(desktop.listings, s.listings) << "update " << n;
        ++n;
    }
    EXPECT_EQ(desktop.titleUnits, 255u);
}

// A window already there at the first pass is known; one that appears later brings the game forward once,
// with the two debug lines naming its program and the game's thread.
TEST_F(ReturnWatch, AReturnWindowThatAppearsBringsTheGameForwardOnce) {
    desktop.Open(40, L"Return to Vantrel Zarn");
    Update(true);
    EXPECT_EQ(desktop.broughtForward, 0) << "there before the game's first update";
    for (int i = 1; i <= 5; ++i)
        Update(false);
    EXPECT_EQ(desktop.broughtForward, 0) << "still the same window";

    desktop.Open(41, L"Vantrel Zarn - Return to Vantrel Zarn - Browser", 4321);
    for (int i = 6; i <= 9; ++i)
        Update(false);
    EXPECT_EQ(desktop.broughtForward, 0) << "seen at the next pass only";
    lines.clear();
    Update(false); // update 10
    EXPECT_EQ(desktop.broughtForward, 1);
    const std::string thread = std::to_string(Platform::CurrentThreadId());
    EXPECT_EQ(lines, (std::vector<std::string>{"Attaching thread: 4321 to " + thread + ".  Result: 0\r\n",
                                               "Detaching thread: 4321 to " + thread + ".  Result: 0\r\n"}));
    for (int i = 11; i <= 20; ++i)
        Update(false);
    EXPECT_EQ(desktop.broughtForward, 1) << "known at the passes after";

    // Closed and opened again under a new handle: new once more.
    desktop.windows.pop_back();
    for (int i = 21; i <= 25; ++i)
        Update(false);
    desktop.Open(42, L"Return to Vantrel Zarn");
    for (int i = 26; i <= 30; ++i)
        Update(false);
    EXPECT_EQ(desktop.broughtForward, 2);
}

// Titles: the text anywhere in the first 255 characters, in exactly these letters.
TEST_F(ReturnWatch, TheTitleHoldsTheTextInItsFirst255CharactersInTheseLetters) {
    struct Case {
        std::wstring title;
        bool forward;
    };
    const Case cases[] = {
        {L"Return to Vantrel Zarn", true},
        {L"x Return to Vantrel Zarny", true},
        {std::wstring(233, L'.') + L"Return to Vantrel Zarn", true},
        {std::wstring(234, L'.') + L"Return to Vantrel Zarn", false},
        {L"return to Vantrel Zarn", false},
        {L"RETURN TO VANTREL ZARN", false},
        {L"Return to Vantrel", false},
        {L"Return  to Vantrel Zarn", false},
        {L"", false},
    };
    uint64_t id = 100;
    for (const Case& c : cases) {
        desktop.windows.clear();
        app.mReturnWatchUpdates = 0;
        Update(false);
        desktop.broughtForward = 0;
        desktop.Open(++id, c.title);
        for (int i = 1; i <= 5; ++i)
            Update(false);
        EXPECT_EQ(desktop.broughtForward, c.forward ? 1 : 0) << std::string(c.title.begin(), c.title.end());
    }
}

// Of several new windows at one pass only the first of the set (the lowest handle) brings the game
// forward.
TEST_F(ReturnWatch, SeveralNewWindowsAtOnePassBringItForwardOnce) {
    Update(true);
    desktop.Open(7, L"Return to Vantrel Zarn", 70);
    desktop.Open(3, L"Return to Vantrel Zarn", 30);
    desktop.Open(9, L"Return to Vantrel Zarn (2)", 90);
    for (int i = 1; i <= 5; ++i)
        Update(false);
    EXPECT_EQ(desktop.broughtForward, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Attaching thread: 30 to ", 0), 0u) << lines[0];
    for (int i = 6; i <= 10; ++i)
        Update(false);
    EXPECT_EQ(desktop.broughtForward, 1) << "all three are known now";
}

} // namespace Sorvan::Test
