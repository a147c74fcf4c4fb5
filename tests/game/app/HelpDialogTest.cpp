// The how-to-play dialog: its two forms, the pages behind tabs and links, and the profile bit.
#include "game/app/HelpDialog.h"

#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3DialogButton.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <functional>

namespace Sorvan::Test {

namespace {

class Help : public ::testing::Test {
protected:
    ~Help() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
    }
    // Which pages show, as a string of 0 and 1 (page 0 first).
    static std::string Shown(const HelpDialog& d) {
        std::string shown;
        for (HelpWindow* page : d.pages)
            shown += page->mVisible ? '1' : '0';
        return shown;
    }
    TestGameApp app;
};

} // namespace

TEST_F(Help, FromTheMenuItClosesAndAtAGameStartItStartsTheGameAndOffersTheBox) {
    HelpDialog menu(false);
    EXPECT_EQ(menu.closeButton->mLabel, L"CLOSE");
    EXPECT_EQ(menu.closeButton->mId, 1000);
    EXPECT_EQ(menu.dontShowBox, nullptr);
    EXPECT_EQ(menu.mId, 19);
    EXPECT_FALSE(menu.mDraggable);

    app.profile.tipFlags = 1;
    HelpDialog first(true);
    EXPECT_EQ(first.closeButton->mLabel, L"START GAME");
    ASSERT_NE(first.dontShowBox, nullptr);
    EXPECT_TRUE(first.dontShowBox->mChecked) << "the box starts from the profile's bit";
}

TEST_F(Help, TabsAndLinksSelectOnePageAndTheLinksShowWhereThereIsAPageToGoTo) {
    HelpDialog d(false);
    EXPECT_EQ(d.GetSelectedPage(), 0);
    EXPECT_EQ(Shown(d), "1000");
    struct Step {
        int id;
        int page;
        bool prev, next;
    } steps[] = {
        {HelpDialog::kNextId, 1, true, true},
        {HelpDialog::kNextId, 2, true, true},
        {HelpDialog::kNextId, 3, true, false},
        {HelpDialog::kNextId, 3, true, false}, // the hidden link: stays
        {0, 0, false, true},
        {HelpDialog::kPrevId, 0, false, true}, // and at the other end
        {2, 2, true, true},
        {7, 2, true, true}, // not a tab: unchanged
    };
    for (const Step& step : steps) {
        d.ButtonDepress(step.id);
        EXPECT_EQ(d.GetSelectedPage(), step.page) << "after " << step.id;
        EXPECT_EQ(d.prevLink->mVisible, step.prev) << "after " << step.id;
        EXPECT_EQ(d.nextLink->mVisible, step.next) << "after " << step.id;
        std::string expected = "0000";
        expected[step.page] = '1';
        EXPECT_EQ(Shown(d), expected);
        for (int t = 0; t < HelpDialog::kPages; ++t)
            EXPECT_EQ(d.tabs[t]->mDisabled, t == step.page);
    }
}

// Pressing a tab starts the pages' animations over, which changes what the shown page draws: the page
// is marked dirty, and with it the dialog, so the next frame draws it, even when the tab was the shown
// page's own.
TEST_F(Help, PressingATabMarksTheShownPageDirty) {
    auto* d = new HelpDialog(false);
    app.AddDialog(19, d);
    const std::function<void(WidgetContainer*)> drawn = [&](WidgetContainer* c) {
        c->mDirty = false;
        for (Widget* w : c->mWidgets)
            drawn(w);
    };
    for (int id : {0, 0, 2, 2}) {
        drawn(app.mWidgetManager);
        d->ButtonDepress(id);
        EXPECT_TRUE(d->pages[id]->mDirty) << "after tab " << id;
        EXPECT_TRUE(d->mDirty) << "after tab " << id;
    }
}

TEST_F(Help, TheBoxAndTheProfileBitStayEqual) {
    app.profile.tipFlags = 0x6;
    HelpDialog d(true);
    EXPECT_FALSE(d.dontShowBox->mChecked);
    d.dontShowBox->SetChecked(true);
    EXPECT_EQ(app.profile.tipFlags, 0x7u);
    d.dontShowBox->SetChecked(false);
    EXPECT_EQ(app.profile.tipFlags, 0x6u);
}

TEST_F(Help, TheUpdateTimerIsHeldUntilTheFirstDrawAndOneUpdateMore) {
    HelpDialog d(false);
    EXPECT_TRUE(d.timerResetPending);
    d.Update();
    EXPECT_TRUE(d.timerResetPending) << "not drawn yet";
    d.drawnOnce = true; // as the first Draw leaves it
    d.Update();
    EXPECT_FALSE(d.timerResetPending) << "the update after the first draw was the last reset";
}

TEST(HelpWindow, ColumnsShareTheWidthWithATenthToSpare) {
    EXPECT_EQ(HelpWindow::ColumnWidth(1100, 2), 523); // 1100 / 2.1
    EXPECT_EQ(HelpWindow::ColumnWidth(1100, 3), 354); // 1100 / 3.1
}

} // namespace Sorvan::Test
