// The tip dialog a game shows: its size and layout, and its answers as the board takes them.
#include "game/app/HintDialog.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/Board.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/TestGameApp.h"
#include "tests/support/WidgetClick.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

const wchar_t kTip[] = L"Match three gems of a colour in a row to clear them.";

class HintDialogs : public ::testing::Test {
protected:
    HintDialogs() {
        box.Create(40, 40);
        saved = {IMAGE_DIALOG_CHECKBOX_BLANK, IMAGE_DIALOG_CHECKBOX_CHECKED};
        IMAGE_DIALOG_CHECKBOX_BLANK = IMAGE_DIALOG_CHECKBOX_CHECKED = &box;
    }
    ~HintDialogs() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        app.mBoard = nullptr;
        IMAGE_DIALOG_CHECKBOX_BLANK = saved[0];
        IMAGE_DIALOG_CHECKBOX_CHECKED = saved[1];
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i)
            app.mWidgetManager->UpdateFrame();
    }
    void Click(Widget* w) { ClickCentre(*app.mWidgetManager, w); }

    TestGameApp app;
    MemoryImage box;
    std::array<MemoryImage*, 2> saved;
};

TEST_F(HintDialogs, ItIsFiftyTallerThanAPlainDialogWithTheBoxAndItsLabelBelowTheText) {
    for (int art : {1200, 600}) {
        app.mArtRes = art;
        Quor3Dialog plain(IMAGE_DIALOG_BACKGROUND, IMAGE_DIALOG_BUTTON, 18, true, L"TIP", kTip, L"",
                          Dialog::BUTTONS_YES_NO);
        HintDialog hint(L"TIP", kTip);
        EXPECT_EQ(hint.GetPreferredHeight(800), plain.GetPreferredHeight(800) + 50 * art / 1200) << art;
    }
    app.mArtRes = 1200;

    auto* hint = new HintDialog(L"TIP", kTip);
    EXPECT_EQ(hint->mDialogListener, nullptr) << "no board, no listener";
    app.AddDialog(18, hint);
    const int h = hint->GetPreferredHeight(960);
    EXPECT_EQ(Point(hint->mWidth, hint->mHeight), Point(960, h)) << "half the application's width";
    EXPECT_EQ(Point(hint->disableHintsBox->mX, hint->disableHintsBox->mY), Point(480 - 125, h - 190));
    EXPECT_FALSE(hint->disableHintsBox->mChecked);
    EXPECT_EQ(hint->mYesButton->mId, 1000);
    EXPECT_EQ(hint->mYesButton->mLabel, L"OK");
    EXPECT_EQ(hint->mNoButton->mId, 1001);
    EXPECT_EQ(hint->mNoButton->mLabel, L"REPLAY");

    // The label, centred 15 right of the middle, 160 above the bottom, in half-transparent brown.
    std::vector<std::string> log;
    RecordingFont font(log, "bold");
    Font* savedFont = FONT_TOOLTIP_BOLD;
    FONT_TOOLTIP_BOLD = &font;
    MemoryImage picture;
    picture.Create(960, h);
    Graphics g(&picture);
    hint->Draw(&g);
    FONT_TOOLTIP_BOLD = savedFont;
    const std::string label = "bold:Disable Hints@" + std::to_string(480 + 15 - 65) + "," +
                              std::to_string(h - 160) + "[128,64,0,128]";
    EXPECT_NE(std::find(log.begin(), log.end(), label), log.end()) << ::testing::PrintToString(log);
}

// With the game's own sizes (a three-cel button 72 art pixels high, a box 48 high) at every art, the box
// stands 125 A left of the middle and 190 A above the bottom, and its label is centred 15 A right of the
// middle on the baseline 160 A above the bottom, wherever the buttons are.
TEST_F(HintDialogs, TheBoxAndItsLabelStandAtTheirPlacesAtEveryArt) {
    MemoryImage* savedButton = IMAGE_DIALOG_BUTTON;
    struct Case {
        int art;
        int boxLeft, boxAbove, labelRight, labelAbove;
    } cases[] = {{600, 62, 95, 7, 80}, {768, 80, 121, 9, 102}, {1200, 125, 190, 15, 160}};
    for (const Case& c : cases) {
        app.mArtRes = c.art;
        MemoryImage button, ticked;
        button.Create(240 * c.art / 1200, 3 * (72 * c.art / 1200));
        button.mNumRows = 3;
        ticked.Create(48 * c.art / 1200, 48 * c.art / 1200);
        IMAGE_DIALOG_BUTTON = &button;
        IMAGE_DIALOG_CHECKBOX_BLANK = IMAGE_DIALOG_CHECKBOX_CHECKED = &ticked;
        std::vector<std::string> log;
        RecordingFont font(log, "bold");
        Font* savedFont = FONT_TOOLTIP_BOLD;
        FONT_TOOLTIP_BOLD = &font;
        auto* hint = new HintDialog(L"TIP", kTip);
        app.AddDialog(18, hint);
        const int w = hint->mWidth, h = hint->mHeight;
        const Widget* box = hint->disableHintsBox;
        EXPECT_EQ(Point(box->mX, box->mY), Point(w / 2 - c.boxLeft, h - c.boxAbove)) << c.art;
        MemoryImage picture;
        picture.Create(w, h);
        Graphics g(&picture);
        hint->Draw(&g);
        FONT_TOOLTIP_BOLD = savedFont;
        ASSERT_EQ(1u, log.size()) << c.art;
        const std::string at = "@" +
                               std::to_string(w / 2 + c.labelRight - font.StringWidth(L"Disable Hints") / 2) +
                               "," + std::to_string(h - c.labelAbove) + "[";
        EXPECT_NE(log[0].find(at), std::string::npos) << c.art << " " << log[0];
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
    }
    IMAGE_DIALOG_BUTTON = savedButton;
    IMAGE_DIALOG_CHECKBOX_BLANK = IMAGE_DIALOG_CHECKBOX_CHECKED = &box;
    app.mArtRes = 1200;
}

// A widget that queues an overlay as the board does (priority 1: the spotlight's dimming around the tip's
// gem, the flash of a tip's replay) and notes when it is drawn.
class OverlayProbe : public Widget {
public:
    explicit OverlayProbe(std::vector<std::string>& log) : mLog(log) {}
    void Draw(Graphics*) override { QueueOverlay(1); }
    void DrawOverlay(Graphics*, int) override { mLog.push_back("board overlay"); }
    std::vector<std::string>& mLog;
};

// The tip draws no queued overlay before itself: the board's overlay, with its spotlight, lies over it.
TEST_F(HintDialogs, TheBoardsOverlayIsDrawnOverTheTip) {
    std::vector<std::string> log;
    OverlayProbe board(log);
    board.Resize(0, 0, 200, 200);
    app.mWidgetManager->AddWidget(&board);
    RecordingFont font(log, "bold");
    Font* savedFont = FONT_TOOLTIP_BOLD;
    FONT_TOOLTIP_BOLD = &font;
    app.AddDialog(18, new HintDialog(L"TIP", kTip));
    MemoryImage screen;
    screen.Create(app.mWidth, app.mHeight);
    Graphics g(&screen);
    app.mWidgetManager->DrawAllTo(&g);
    FONT_TOOLTIP_BOLD = savedFont;
    app.mWidgetManager->RemoveWidget(&board);
    ASSERT_EQ(2u, log.size()) << ::testing::PrintToString(log);
    EXPECT_EQ(0u, log[0].rfind("bold:Disable Hints", 0)) << "the tip";
    EXPECT_EQ("board overlay", log[1]);
}

TEST_F(HintDialogs, OnlyOkWithTheBoxTickedTurnsTheTipsOff) {
    Board board;
    app.mBoard = &board;
    for (bool ok : {false, true})
        for (bool ticked : {false, true}) {
            app.profile.tipFlags = 0;
            board.game->tipsSeenMask = 0;
            board.game->tipQueue.resize(1);
            auto* hint = new HintDialog(L"TIP", kTip);
            EXPECT_EQ(hint->mDialogListener, static_cast<DialogListener*>(&board));
            app.AddDialog(18, hint);
            Updates(40); // the opening takes no clicks
            if (ticked) Click(hint->disableHintsBox);
            EXPECT_EQ(hint->disableHintsBox->mChecked, ticked);
            Click(ok ? hint->mYesButton : hint->mNoButton);
            EXPECT_EQ(app.profile.tipFlags, ok && ticked ? ~1u : 0u) << ok << ticked;
            EXPECT_EQ(app.GetDialog(18), nullptr) << "the board closes it either way";
            app.ProcessDeferredDeletes();
        }
}

} // namespace

} // namespace Sorvan::Test
