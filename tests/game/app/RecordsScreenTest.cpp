#include "game/app/RecordsScreen.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeWidget.h"
#include "game/app/ConnectOptionDialog.h"
#include "game/app/PersonalScoresWidget.h"
#include "game/app/Quor3DialogButton.h"
#include "game/app/RankBarWidget.h"
#include "game/common/GameDrawUtils.h"
#include "game/board/Board.h"
#include "game/online/WebBrowserWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

class Records : public ::testing::Test {
protected:
    Records() {
        app.mWidgetManager->AddWidget(&screen);
        app.social.mMainView = &browser;
        browser.mShowFade.SetFixed(0.5);
    }
    ~Records() override {
        app.mWidgetManager->RemoveWidget(&screen);
        app.social.mMainView = nullptr;
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
    }

    DistinctSoundIds sounds;
    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
    MessageRecordingGameApp app;
    CustomBrowserWidget browser{nullptr};
    RecordsScreen screen;
};

} // namespace

TEST_F(Records, OfflineTheTabOffersToConnect) {
    screen.ButtonPress(0);
    EXPECT_FALSE(screen.tournamentView);
    EXPECT_EQ(app.CountSound(SOUND_BADMOVE), 1);
    auto* connect = dynamic_cast<ConnectOptionDialog*>(app.GetDialog(ConnectOptionDialog::kDialogId));
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->mDialogHeader, L"NOT CONNECTED");

    // With the log-in page up, the press only reveals it.
    app.social.mLoginState = 2;
    screen.ButtonPress(0);
    EXPECT_EQ(browser.mShowFade.GetValue(), 1.0);
    EXPECT_EQ(app.CountSound(SOUND_BADMOVE), 1);
}

TEST_F(Records, OnlineTheTabTogglesAndAFailedPageReturnsWithTheNetworkError) {
    app.social.mLoggedIn = true;
    app.mWebRoot = "http://service.test"; // signed in through a service: its pages fail only when told
    screen.isCurrent = true;
    screen.Update();
    EXPECT_TRUE(screen.recordsPageRequested);
    screen.ButtonPress(0);
    EXPECT_TRUE(screen.tournamentView);
    EXPECT_EQ(app.CountSound(SOUND_TABBUTTON), 1);
    EXPECT_FALSE(screen.rankBar->mVisible);
    EXPECT_FALSE(screen.badgeShowcase->mVisible);
    EXPECT_EQ(browser.mShowFade.GetValue(), 1.0);
    EXPECT_TRUE(browser.mMouseVisible);

    app.social.mRecordsFailed = true;
    screen.Update();
    EXPECT_FALSE(screen.tournamentView);
    EXPECT_FALSE(app.social.mRecordsFailed);
    EXPECT_TRUE(screen.rankBar->mVisible);
    EXPECT_TRUE(screen.badgeShowcase->mVisible);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].header, L"Network Error");
    EXPECT_EQ(app.messages[0].lines, L"There was an error retrieving data from our servers.\n\nClick on the "
                                     L"Tournament tab again to retry.");
    EXPECT_EQ(app.messages[0].buttonMode, 3);

    // A log-out returns to the personal view silently.
    screen.ButtonPress(0);
    ASSERT_TRUE(screen.tournamentView);
    app.social.mPendingCommand = ".";
    screen.Update();
    EXPECT_FALSE(screen.tournamentView);
    EXPECT_EQ(app.messages.size(), 1u);
}

TEST_F(Records, TheShowcaseIsAPlainGridAtItsPlaceShownWithTheScreen) {
    ASSERT_NE(screen.badgeShowcase, nullptr);
    EXPECT_EQ(screen.badgeShowcase->board, nullptr);
    EXPECT_EQ(screen.badgeShowcase->mParent, &screen);
    // The test application runs at art 1200: the layout's own numbers.
    EXPECT_EQ(screen.badgeShowcase->mX, 794);
    EXPECT_EQ(screen.badgeShowcase->mY, 320);
    screen.SetVisible(false);
    EXPECT_FALSE(screen.badgeShowcase->mVisible);
    screen.SetVisible(true);
    EXPECT_TRUE(screen.badgeShowcase->mVisible);
    // It takes the mouse only once the menu has come to rest on the screen.
    screen.menuTransition = 0.5;
    screen.Update();
    EXPECT_FALSE(screen.badgeShowcase->mMouseVisible);
    screen.menuTransition = 1.0;
    screen.Update();
    EXPECT_TRUE(screen.badgeShowcase->mMouseVisible);
}

// The personal view writes the best score with thousands separators in the score font, white with a
// black glow, centred on (595, 329) with its baseline there (art 1200: the layout's own numbers), at both
// art sizes the layout is scaled to; the tournament view does not write it.
TEST_F(Records, TheBestScoreStandsCentredAtItsPlace) {
    std::vector<std::string> log;
    RecordingFont score{log, "score"};
    Font* saved = FONT_SCORE;
    FONT_SCORE = &score;
    app.profile.stats[Stat::BestScore] = 1234567;
    struct Case {
        int art;
        const char* drawn;
    } cases[] = {{1200, "score:1,234,567@550,329[255,255,255,255]"},
                 {600, "score:1,234,567@252,164[255,255,255,255]"}};
    for (const Case& c : cases) {
        app.mArtRes = c.art;
        log.clear();
        MemoryImage canvas;
        canvas.Create(800, 600);
        Graphics g(&canvas);
        screen.Draw(&g);
        EXPECT_EQ(log, std::vector<std::string>{c.drawn}) << c.art;
    }
    app.mArtRes = 1200;
    screen.tournamentView = true;
    log.clear();
    MemoryImage canvas;
    canvas.Create(800, 600);
    Graphics g(&canvas);
    screen.Draw(&g);
    EXPECT_TRUE(log.empty());
    FONT_SCORE = saved;
}

TEST_F(Records, ShowingTheScreenAgainRestoresThePersonalView) {
    app.social.mLoggedIn = true;
    screen.ButtonPress(0);
    ASSERT_TRUE(screen.tournamentView);
    screen.SetVisible(false);
    screen.SetVisible(true);
    EXPECT_FALSE(screen.tournamentView);
    EXPECT_FALSE(screen.recordsPageRequested);
}

TEST_F(Records, TheConnectQuestionsNoChangesNothingAndItsButtonOpensTheLogInPage) {
    struct Case {
        int button;
        std::vector<std::string> calls;
    } cases[] = {{1001, {}}, {1000, {"ShowLoginPage"}}};
    for (const Case& c : cases) {
        app.DeleteAllDialogs();
        app.social.calls.clear();
        screen.ButtonPress(0);
        auto* connect = dynamic_cast<ConnectOptionDialog*>(app.GetDialog(ConnectOptionDialog::kDialogId));
        ASSERT_NE(connect, nullptr);
        connect->ButtonDepress(c.button);
        EXPECT_EQ(app.social.calls, c.calls) << c.button;
        EXPECT_TRUE(connect->mClosing) << c.button;
        EXPECT_FALSE(screen.tournamentView);
    }
}

// With fonts small enough for the message to end above it, the button keeps its place.
TEST(ConnectOption, AtArt600TheDialogAndItsButtonSitAtHalfTheLayout) {
    TestGameApp app;
    app.mArtRes = 600;
    std::vector<std::string> log;
    RecordingFont small(log, "small");
    small.mHeight = 8;
    small.mAscent = 6;
    Font* savedFonts[2] = {FONT_DIALOG_HEADER, FONT_DIALOG_SMALL_TEXT};
    FONT_DIALOG_HEADER = &small;
    FONT_DIALOG_SMALL_TEXT = &small;
    ConnectOptionDialog dialog;
    FONT_DIALOG_HEADER = savedFonts[0];
    FONT_DIALOG_SMALL_TEXT = savedFonts[1];
    EXPECT_EQ(dialog.mX, 175);
    EXPECT_EQ(dialog.mY, 150);
    EXPECT_EQ(dialog.mWidth, 400);
    EXPECT_EQ(dialog.mHeight, 235);
    EXPECT_EQ(dialog.connectButton->mY, 115);
    EXPECT_EQ(dialog.connectButton->mId, 1000);
    EXPECT_EQ(dialog.noButton->mId, 1001);
}

// However tall the message's lines, the dialog keeps its size, the sign-in button stands centred 230
// from its top and NO, 300 wide, centred on the bottom inset of the dialog's background.
TEST(ConnectOption, TheButtonsStandAtTheirPlacesWhateverTheMessage) {
    TestGameApp app;
    app.mArtRes = 1200;
    MemoryImage button, noImage;
    button.Create(320, 72);
    noImage.Create(240, 64);
    MemoryImage* savedImages[2] = {IMAGE_DIALOG_FACEBOOK_BUTTON, IMAGE_DIALOG_BUTTON};
    Font* savedFonts[2] = {FONT_DIALOG_HEADER, FONT_DIALOG_SMALL_TEXT};
    IMAGE_DIALOG_FACEBOOK_BUTTON = &button;
    IMAGE_DIALOG_BUTTON = &noImage;
    std::vector<std::string> log;
    for (int lineHeight : {24, 60, 120}) {
        RecordingFont header(log, "header"), lines(log, "lines");
        lines.mHeight = lineHeight;
        lines.mAscent = lineHeight - 4;
        FONT_DIALOG_HEADER = &header;
        FONT_DIALOG_SMALL_TEXT = &lines;
        ConnectOptionDialog dialog;
        EXPECT_EQ(Rect(dialog.mX, dialog.mY, dialog.mWidth, dialog.mHeight), Rect(350, 300, 800, 470))
            << lineHeight;
        const Quor3DialogButton* connect = dialog.connectButton;
        EXPECT_EQ(Rect(connect->mX, connect->mY, connect->mWidth, connect->mHeight), Rect(240, 230, 320, 72))
            << lineHeight;
        const Quor3DialogButton* no = dialog.noButton;
        EXPECT_EQ(dialog.mBackgroundInsets.mBottom, 24);
        EXPECT_EQ(Rect(no->mX, no->mY, no->mWidth, no->mHeight), Rect(250, 470 - 24 - 64, 300, 64))
            << lineHeight;
    }
    IMAGE_DIALOG_FACEBOOK_BUTTON = savedImages[0];
    IMAGE_DIALOG_BUTTON = savedImages[1];
    FONT_DIALOG_HEADER = savedFonts[0];
    FONT_DIALOG_SMALL_TEXT = savedFonts[1];
}

namespace {

// The three fonts of the top ten's rows replaced for the object's life, and the rows drawn once into a
// picture of the given size.
struct RowFonts {
    RowFonts(Font* name, Font* score, Font* date) {
        FONT_RECORDS_NAME = name;
        FONT_RECORDS_SCORE = score;
        FONT_RECORDS_DATE = date;
    }
    ~RowFonts() {
        FONT_RECORDS_NAME = saved[0];
        FONT_RECORDS_SCORE = saved[1];
        FONT_RECORDS_DATE = saved[2];
    }
    void Draw(int width, int height) {
        target.Create(width, height);
        Graphics g(&target);
        PersonalScoresWidget widget;
        widget.Draw(&g);
    }
    Font* saved[3] = {FONT_RECORDS_NAME, FONT_RECORDS_SCORE, FONT_RECORDS_DATE};
    MemoryImage target;
};

} // namespace

// A top-ten row writes its name at its place, (row x + 80, row y + 30) for another player's row and
// (row x + 75, row y + 30) for the player's own, with nothing cut from it but its length: the whole
// picture is its clip. The score and the date stand on their line 28 below.
TEST(PersonalScores, NamesStandAtTheirPlacesUnclipped) {
    struct ClipFont : RecordingFont {
        using RecordingFont::RecordingFont;
        void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                        const Rect& clip) override {
            RecordingFont::DrawString(g, x, y, text, color, clip);
            clips.push_back(clip);
        }
        std::vector<Rect> clips;
    };
    TestGameApp app;
    app.mArtRes = 1200;
    app.profile.currentUser = L"Ann";
    app.highScores.names[0] = L"Gypsy Quigley";
    app.highScores.scores[0] = 1234567;
    app.highScores.names[1] = L"Ann";
    app.highScores.scores[1] = 5000;
    std::vector<std::string> log;
    ClipFont name(log, "name"), score(log, "score"), date(log, "date");
    name.mAscent = 34;
    name.mHeight = 50;
    RowFonts fonts(&name, &score, &date);
    fonts.Draw(600, 400);
    const Point gold = GetImageLayoutPosition(IMAGE_RECORDS_GOLD_PERSONAL);
    std::vector<std::string> names;
    for (const std::string& entry : log)
        if (entry.rfind("name:", 0) == 0) names.push_back(entry.substr(0, entry.find('[')));
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "name:Gypsy Quigley@" + std::to_string(gold.mX + 80) + "," + std::to_string(gold.mY + 30),
                  "name:Ann@" + std::to_string(gold.mX + 75) + "," + std::to_string(gold.mY + 90 + 30)}));
    ASSERT_EQ(name.clips.size(), 2u);
    for (const Rect& clip : name.clips)
        EXPECT_EQ(clip, Rect(0, 0, 600, 400));
    Graphics g(&fonts.target);
    for (int i : {0, 1}) {
        const Rect n = PersonalScoresWidget::TextRect(i, PersonalScoresWidget::TEXT_NAME, &g);
        EXPECT_EQ(n.mY, gold.mY + 90 * i + 30 - 34) << i;
        EXPECT_EQ(n.mHeight, 50) << i;
    }
}

// The rows colour the "Main" layer of their three fonts dark grey and leave every other layer of the
// names' font as it is: its outline keeps the colour it has.
TEST(PersonalScores, TheRowsColourOnlyTheMainLayers) {
    TestGameApp app;
    app.highScores.names[0] = L"Bo";
    app.highScores.scores[0] = 100;
    auto layered = [](ImageFont& font) {
        for (const char* layer : {"OUTLINE", "Main", "Bevel"}) {
            font.mFontData->mFontLayerList.emplace_back(font.mFontData);
            font.mFontData->mFontLayerList.back().mLayerName = layer;
        }
        font.mFontData->mInitialized = true;
        font.mActivateAllLayers = true;
    };
    ImageFont name, score, date;
    for (ImageFont* font : {&name, &score, &date})
        layered(*font);
    SetFontLayerColor(&name, "OUTLINE", Color(1, 2, 3));
    RowFonts fonts(&name, &score, &date);
    fonts.Draw(200, 200);
    std::vector<Color> colours;
    for (const FontLayer& layer : name.mFontData->mFontLayerList)
        colours.push_back(layer.mColorMult);
    EXPECT_EQ(colours, (std::vector<Color>{Color(1, 2, 3), Color(40, 40, 40), Color::White}));
}

TEST(PersonalScores, RowsByPlayerAndTheScoreJustMade) {
    Testing::ScopedEnvironment tz("TZ", "UTC");
    tzset();
    TestGameApp app;
    app.profile.currentUser = L"Ann";
    HighScores& t = app.highScores;
    t.names[0] = L"Ann";
    t.scores[0] = 5000;
    t.names[1] = L"ann";
    t.scores[1] = 4000;
    t.names[2] = L"Ann";
    t.scores[2] = 5000;
    EXPECT_EQ(PersonalScoresWidget::GetRowKind(0), PersonalScoresWidget::ROW_OWN);
    EXPECT_EQ(PersonalScoresWidget::GetRowKind(1), PersonalScoresWidget::ROW_OTHER);
    EXPECT_EQ(PersonalScoresWidget::GetRowKind(3), PersonalScoresWidget::ROW_EMPTY);
    Board board;
    board.game->score = 5000;
    app.mBoard = &board;
    EXPECT_EQ(PersonalScoresWidget::GetRowKind(0), PersonalScoresWidget::ROW_JUST_MADE);
    EXPECT_EQ(PersonalScoresWidget::GetRowKind(2), PersonalScoresWidget::ROW_JUST_MADE);
    app.mBoard = nullptr;
    EXPECT_EQ(PersonalScoresWidget::GetRowKind(2), PersonalScoresWidget::ROW_OWN);
    EXPECT_EQ(PersonalScoresWidget::FormatDate(1709251200), L"03/01/24"); // 1 March 2024, 00:00 UTC
    Testing::ScopedEnvironment west("TZ", "America/New_York");
    tzset();
    EXPECT_EQ(PersonalScoresWidget::FormatDate(1709251200), L"02/29/24");
}

} // namespace Sorvan::Test
