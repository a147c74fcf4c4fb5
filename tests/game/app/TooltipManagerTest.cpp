#include "framework/widget/WidgetManager.h"
#include "game/app/TooltipManager.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

class Tooltips : public ::testing::Test {
protected:
    Tooltips() {
        savedSound = SOUND_TOOLTIP;
        SOUND_TOOLTIP = 90;
        app.mWidgetManager->AddWidget(&owner);
    }
    ~Tooltips() override {
        app.DeleteAllDialogs();
        app.mWidgetManager->RemoveWidget(&owner);
        SOUND_TOOLTIP = savedSound;
    }
    void Ask(const std::wstring& body = L"body", Point at = Point(400, 300), int delay = 10) {
        manager.RequestTooltip(&owner, L"Title", body, 400, 1, delay, at);
    }

    TestGameApp app;
    TooltipManager manager;
    Widget owner;
    int savedSound;
};

TEST_F(Tooltips, ARepeatedRequestKeepsOneEntryThatFadesInAfterItsDelayWithOneSound) {
    for (int update = 1; update <= 9; ++update) {
        Ask();
        manager.Update();
    }
    ASSERT_EQ(1u, manager.mEntries.size());
    EXPECT_EQ(0.0f, manager.mEntries[0].mFade);
    Ask();
    manager.Update();
    EXPECT_FLOAT_EQ(0.04f, manager.mEntries[0].mFade);
    EXPECT_EQ(0, app.CountSound(90));
    Ask();
    manager.Update();
    EXPECT_EQ(1, app.CountSound(90));
    for (int i = 0; i < 40; ++i) {
        Ask();
        manager.Update();
    }
    EXPECT_EQ(1u, manager.mEntries.size());
    EXPECT_EQ(1.0f, manager.mEntries[0].mFade);
    EXPECT_EQ(1, app.CountSound(90));
}

TEST_F(Tooltips, RequestsThatStopBeforeTheDelayLeaveNothingAtTheNextUpdate) {
    Ask();
    manager.Update();
    Ask();
    manager.Update();
    manager.Update();
    EXPECT_TRUE(manager.mEntries.empty());
    EXPECT_EQ(0, app.CountSound(90));
}

TEST_F(Tooltips, ANewBodyMakesASecondEntryWhileTheOldOneFadesOut) {
    for (int i = 0; i < 20; ++i) {
        Ask(L"first");
        manager.Update();
    }
    const float shown = manager.mEntries[0].mFade;
    Ask(L"second");
    manager.Update();
    ASSERT_EQ(2u, manager.mEntries.size());
    EXPECT_FLOAT_EQ(shown - 0.04f, manager.mEntries[0].mFade);
    EXPECT_EQ(L"second", manager.mEntries[1].mBody);
    EXPECT_EQ(0.0f, manager.mEntries[1].mFade);
    for (int i = 0; i < 30; ++i) {
        Ask(L"second");
        manager.Update();
    }
    ASSERT_EQ(1u, manager.mEntries.size());
    EXPECT_EQ(L"second", manager.mEntries[0].mBody);
}

TEST_F(Tooltips, TheBoxStandsOnTheSideTheArrowSays) {
    const int h = 0; // no frame image: the box keeps no height
    const struct {
        int direction, x, y;
    } cases[] = {{0, 200, 320}, {1, 200, 280 - h}, {2, 420, 300}, {3, -20, 300}};
    for (const auto& c : cases) {
        TooltipManager m;
        m.RequestTooltip(&owner, L"", L"b", 400, c.direction, 10, Point(400, 300));
        ASSERT_EQ(1u, m.mEntries.size());
        EXPECT_EQ(c.x, m.mEntries[0].mBoxX) << c.direction;
        EXPECT_EQ(c.y, m.mEntries[0].mBoxY) << c.direction;
    }
}

TEST_F(Tooltips, AWidgetUnderAnOpenDialogGetsNone) {
    app.ShowDialog(0, true, L"H", L"L", L"OK", 3);
    Ask();
    EXPECT_TRUE(manager.mEntries.empty());
}

} // namespace

} // namespace Sorvan::Test
