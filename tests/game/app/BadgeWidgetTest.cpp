#include "game/app/BadgeWidget.h"

#include "framework/anim/PIEffect.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/BadgeAwardDialog.h"
#include "game/board/BadgeList.h"
#include "game/board/ZarnBoard.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace Sorvan::Test {

namespace {

std::unique_ptr<MemoryImage> Cels(const std::vector<uint32_t>& colours, int size) {
    auto image = std::make_unique<MemoryImage>();
    const int n = static_cast<int>(colours.size());
    image->Create(size * n, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size * n; ++x)
            image->GetBits()[y * size * n + x] = colours[x / size];
    image->mNumCols = n;
    return image;
}

// A board whose game awarded Inferno level 1 and then Stellar level 2.
class AwardDialog : public ::testing::Test {
protected:
    AwardDialog() {
        SOUND_BADGEAWARDED = 4001;
        SOUND_BADGEFALL = 4002;
        if (!board.badges) board.badges = new BadgeList(&board);
        board.awardedBadges = {{Badge::Inferno, 1}, {Badge::Stellar, 2}};
        board.badges->badges[Badge::Inferno]->level = 1;
        board.badges->badges[Badge::Stellar]->level = 2;
        board.badges->badges[Badge::Stellar]->awardedLevel = 1;
    }
    ~AwardDialog() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        SOUND_BADGEAWARDED = SOUND_BADGEFALL = 0;
    }
    // The presentation's timeline runs on the application's update count.
    void Pass(int updates, BadgeAwardDialog& dialog) {
        for (int i = 0; i < updates; ++i) {
            app.mUpdateCount++;
            dialog.Update();
        }
    }

    TestGameApp app;
    ZarnBoard board;
};

} // namespace

TEST_F(AwardDialog, TwoAwardsArePresentedInOrderAndOKWaitsForBoth) {
    BadgeAwardDialog dialog(&board);
    BadgeWidget* w = dialog.badgeWidget;
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(23, dialog.mId);
    EXPECT_TRUE(dialog.IsDialogModal());
    EXPECT_EQ(0, w->awardCursor);
    EXPECT_EQ(0, w->bigRingCel);
    EXPECT_EQ(1, app.CountSound(SOUND_BADGEAWARDED));
    EXPECT_EQ(0, w->displayedLevels[Badge::Inferno]);
    EXPECT_EQ(1, w->displayedLevels[Badge::Stellar]);
    EXPECT_TRUE(dialog.mYesButton->mDisabled);
    EXPECT_EQ(L"OK", dialog.mYesButton->mLabel);

    Pass(400, dialog); // past three quarters of the timeline: a click finishes the award
    w->MouseDown(0, 0, 1, 1);
    EXPECT_EQ(1, w->displayedLevels[Badge::Inferno]);
    EXPECT_EQ(1, board.badges->badges[Badge::Inferno]->awardedLevel);
    EXPECT_EQ(1, w->awardCursor);
    EXPECT_EQ(1, w->bigRingCel);
    Pass(1, dialog);
    EXPECT_TRUE(dialog.mYesButton->mDisabled);

    Pass(400, dialog);
    w->MouseDown(0, 0, 1, 1);
    EXPECT_EQ(2, w->displayedLevels[Badge::Stellar]);
    EXPECT_EQ(2, w->awardCursor);
    EXPECT_EQ(2, app.CountSound(SOUND_BADGEAWARDED));
    Pass(1, dialog);
    EXPECT_FALSE(dialog.mYesButton->mDisabled);
}

// A font of letters 40 wide, so that a badge line is wider than the widget; its log notes the scale the
// line is drawn at.
class WideFont : public RecordingFont {
public:
    using RecordingFont::RecordingFont;
    int StringWidth(const std::wstring& text) override { return 40 * static_cast<int>(text.size()); }
    int CharWidth(wchar_t) override { return 40; }
    int CharWidthKern(wchar_t, wchar_t) override { return 40; }
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const Rect& clip) override {
        RecordingFont::DrawString(g, x, y, text, color, clip);
        mLog.back() += " x" + std::to_string(g->mScaleX) + "," + std::to_string(g->mScaleY);
    }
    Font* Duplicate() override { return new WideFont(*this); }
};

// At the presentation's height, under the darkening, the grid still writes every name at its cell's tint
// (opaque for a badge shown earned, alpha 128 for one not), and the badge line keeps the header font's
// size however wide it is.
TEST_F(AwardDialog, ThePresentedAwardLeavesTheNamesTintAndTheLinesSize) {
    BadgeAwardDialog dialog(&board);
    BadgeWidget* w = dialog.badgeWidget;
    for (int i = 0; i < 400 && w->overlayCurve.GetValue() * w->fadeCurve.GetValue() < 0.99; ++i)
        Pass(1, dialog);
    ASSERT_GE(w->overlayCurve.GetValue() * w->fadeCurve.GetValue(), 0.99);
    ASSERT_TRUE(w->PresentingAward());
    std::vector<std::string> names, lines;
    RecordingFont nameFont(names, "name");
    WideFont lineFont(lines, "line");
    Font* savedNames = FONT_RECORDS_NAME;
    Font* savedHeader = FONT_DIALOG_HEADER;
    FONT_RECORDS_NAME = &nameFont;
    FONT_DIALOG_HEADER = &lineFont;
    MemoryImage canvas;
    canvas.Create(800, 600);
    {
        Graphics g(&canvas);
        w->Draw(&g);
    }
    FONT_RECORDS_NAME = savedNames;
    FONT_DIALOG_HEADER = savedHeader;
    ASSERT_EQ(names.size(), static_cast<size_t>(BadgeWidget::kBadgeCount));
    for (int i = 0; i < BadgeWidget::kBadgeCount; ++i) {
        const std::string alpha = i == Badge::Stellar ? "255" : "128";
        EXPECT_NE(names[i].find("[255,255,255," + alpha + "]"), std::string::npos) << names[i];
    }
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_NE(line.find(" x1.000000,1.000000"), std::string::npos) << line;
}

// The grid comes after the dialog's button, so the presentation's darkening lies over the held button too.
TEST_F(AwardDialog, TheGridDrawsOverTheDialogsButton) {
    BadgeAwardDialog dialog(&board);
    ASSERT_NE(dialog.mYesButton, nullptr);
    ASSERT_FALSE(dialog.mWidgets.empty());
    EXPECT_EQ(dialog.mWidgets.back(), dialog.badgeWidget);
}

TEST_F(AwardDialog, AClickWhileTheBigBadgeIsFullyShownEarlySpeedsThePresentationUp) {
    BadgeAwardDialog dialog(&board);
    BadgeWidget* w = dialog.badgeWidget;
    int shownAt = -1;
    for (int t = 0; t < 375 && shownAt < 0; ++t) {
        if (w->iconCurve.GetValue() == 1 && w->timeline.GetPosition() < 0.75)
            shownAt = t;
        else
            app.mUpdateCount++;
    }
    ASSERT_GE(shownAt, 0) << "the big badge is fully shown within the first three quarters";
    w->MouseDown(0, 0, 1, 1);
    EXPECT_EQ(0, w->awardCursor) << "still the first award";
    EXPECT_EQ(0, w->displayedLevels[Badge::Inferno]);
    const int before = app.mUpdateCount;
    while (w->timeline.GetPosition() < 1 && app.mUpdateCount - before < 100)
        app.mUpdateCount++;
    EXPECT_LE(app.mUpdateCount - before, 31) << "the timeline now runs in 30 updates";
}

TEST_F(AwardDialog, AnAwardAlreadyAtTheTopLevelIsSkipped) {
    board.awardedBadges.insert(board.awardedBadges.begin(), BadgeAward{Badge::Multi, 4});
    board.badges->badges[Badge::Multi]->level = 4;
    board.badges->badges[Badge::Multi]->awardedLevel = 4;
    BadgeWidget w(&board, nullptr);
    EXPECT_EQ(1, w.awardCursor);
}

// The awards dialog as the game opens it, with an upgrade effect that never ends: it keeps emitting
// after its last frame, as every effect of the default content did.
class AwardDialogWithEndlessEffect : public AwardDialog {
protected:
    AwardDialogWithEndlessEffect() {
        const std::string path = folder / "endless.ppf";
        const PIEffectDef def = MakeFireAndSparkle();
        for (const PITexture& texture : def.textures) {
            ImageLib::Image dot;
            dot.Create(4, 4);
            std::fill(dot.mBits, dot.mBits + 16, 0xFFFFFFFFu);
            EXPECT_TRUE(ImageLib::WritePNGImage(folder / texture.imageFile, &dot));
        }
        EXPECT_TRUE(WriteEffectFile(path, def, FireAndSparkleSettings()));
        endless.LoadIP3(path);
        EXPECT_EQ("", endless.GetError());
        saved = PIEFFECT_BADGE_UPGRADE;
        PIEFFECT_BADGE_UPGRADE = &endless;
        dialog = new BadgeAwardDialog(&board);
        app.AddDialogObject(dialog);
    }
    ~AwardDialogWithEndlessEffect() override { PIEFFECT_BADGE_UPGRADE = saved; }
    void Update() {
        app.mUpdateCount++;
        app.mWidgetManager->UpdateFrame();
    }

    Testing::ScratchFolder folder;
    PIEffect endless;
    PIEffect* saved = nullptr;
    BadgeAwardDialog* dialog = nullptr;
};

// The keys that answer other dialogs: Enter, Space and Escape, each pressed and typed.
void PressDialogKeys(WidgetManager& manager) {
    for (int key : {13, 32, 27}) {
        manager.KeyDown(key);
        manager.KeyChar(static_cast<wchar_t>(key));
        manager.KeyUp(key);
    }
}

TEST_F(AwardDialogWithEndlessEffect, TheOKWakesAfterBothAwardsKeysDoNothingAndTheOKCloses) {
    int updates = 0;
    bool effectSeen = false;
    while (dialog->mYesButton->mDisabled && updates < 10000) {
        Update();
        ++updates;
        if (dialog->badgeWidget->upgradeEffect) {
            effectSeen = true;
            EXPECT_TRUE(dialog->badgeWidget->upgradeEffect->IsActive()) << "the effect never ends by itself";
        }
    }
    EXPECT_TRUE(effectSeen);
    // Each award: a presentation of 500 updates, then the effect for at most its bound.
    EXPECT_LE(updates, 2 * (500 + BadgeWidget::kMaxUpgradeUpdates) + 10);
    EXPECT_EQ(2, dialog->badgeWidget->awardCursor);
    EXPECT_EQ(1, dialog->badgeWidget->displayedLevels[Badge::Inferno]);
    EXPECT_EQ(2, dialog->badgeWidget->displayedLevels[Badge::Stellar]);

    app.mWidgetManager->SetFocus(dialog);
    for (int i = 0; i < 40; ++i) {
        PressDialogKeys(*app.mWidgetManager);
        Update();
    }
    ASSERT_EQ(dialog, app.GetDialog(BadgeAwardDialog::kDialogId)) << "no key answers the dialog";
    EXPECT_FALSE(dialog->mClosing);

    dialog->mYesButton->mButtonListener->ButtonDepress(dialog->mYesButton->mId);
    for (int i = 0; i < 40 && app.GetDialog(BadgeAwardDialog::kDialogId); ++i)
        Update();
    EXPECT_EQ(nullptr, app.GetDialog(BadgeAwardDialog::kDialogId));
}

// A player who presses the keys that answer other dialogs while the awards are presented: the award on
// show stays, and the dialog stays open.
TEST_F(AwardDialog, EnterSpaceAndEscapeNeitherSkipTheAwardsNorAnswer) {
    auto* dialog = new BadgeAwardDialog(&board);
    app.AddDialogObject(dialog);
    app.mWidgetManager->SetFocus(dialog);
    for (int i = 0; i < 200; ++i) {
        PressDialogKeys(*app.mWidgetManager);
        app.mUpdateCount++;
        app.mWidgetManager->UpdateFrame();
    }
    EXPECT_EQ(dialog, app.GetDialog(BadgeAwardDialog::kDialogId));
    EXPECT_FALSE(dialog->mClosing);
    EXPECT_EQ(0, dialog->badgeWidget->awardCursor) << "the first award is still on show";
    EXPECT_EQ(0, dialog->badgeWidget->displayedLevels[Badge::Inferno]);
    EXPECT_EQ(1, board.badges->badges[Badge::Stellar]->awardedLevel);
}

TEST(BadgeShowcase, ShowsTheProfilesLevelsDimmingUnearnedBadgesAndRefreshesWhenShown) {
    TestGameApp app;
    std::vector<MemoryImage**> globals{&IMAGE_BADGE_RING, &IMAGE_BADGE_INFERNO, &IMAGE_BADGE_STELLAR};
    std::vector<MemoryImage*> saved;
    for (MemoryImage** g : globals)
        saved.push_back(*g);
    auto ring = Cels({0, 0, 0, 0, 0}, 20);
    auto red = Cels({0xFFFF0000, 0xFF00FF00}, 20);
    auto red2 = Cels({0xFFFF0000, 0xFF00FF00}, 20);
    IMAGE_BADGE_RING = ring.get();
    IMAGE_BADGE_INFERNO = red.get();
    IMAGE_BADGE_STELLAR = red2.get();

    app.profile.badgeLevels[Badge::Stellar] = 2;
    BadgeWidget w(nullptr, nullptr);
    EXPECT_EQ(2, w.displayedLevels[Badge::Stellar]);
    app.profile.badgeLevels[Badge::Inferno] = 3;
    EXPECT_EQ(0, w.displayedLevels[Badge::Inferno]);
    w.SetVisible(true);
    EXPECT_EQ(3, w.displayedLevels[Badge::Inferno]) << "the showcase refreshes when shown";
    app.profile.badgeLevels[Badge::Inferno] = 0;
    w.SetVisible(true);

    MemoryImage canvas;
    canvas.Create(400, 200);
    Graphics g(&canvas);
    w.Draw(&g);
    // Each cell is one cel of the ring (20 x 20) from (170 x column, 30 + 175 x row), its pictures centred
    // in it: Inferno on (10, 40), Stellar on (180, 40).
    const uint32_t inferno = canvas.GetBits()[40 * 400 + 10];
    const uint32_t stellar = canvas.GetBits()[40 * 400 + 180];
    EXPECT_EQ(0xFF00FF00u, stellar) << "earned: cel 1 at full strength";
    EXPECT_EQ(0u, inferno & 0x0000FF00) << "not earned: cel 0";
    EXPECT_GE((inferno >> 16) & 0xFF, 250u);
    EXPECT_NEAR(128, (inferno >> 24) & 0xFF, 2) << "at alpha 128";

    for (size_t i = 0; i < globals.size(); ++i)
        *globals[i] = saved[i];
}

// Every badge's name is written in white centred over its cell, 10 above the cell's top, at the alpha of
// its pictures: opaque for an earned badge, 128 for one not yet earned.
TEST(BadgeShowcase, NamesStandOverTheirCellsInWhiteAtTheirPicturesAlpha) {
    TestGameApp app;
    std::vector<std::string> log;
    RecordingFont names(log, "name");
    Font* saved = FONT_RECORDS_NAME;
    MemoryImage* savedRing = IMAGE_BADGE_RING;
    auto ring = Cels({0, 0, 0, 0, 0}, 100);
    IMAGE_BADGE_RING = ring.get();
    FONT_RECORDS_NAME = &names;
    app.profile.badgeLevels[Badge::Stellar] = 2;
    BadgeWidget w(nullptr, nullptr);
    MemoryImage canvas;
    canvas.Create(800, 600);
    Graphics g(&canvas);
    w.Draw(&g);
    FONT_RECORDS_NAME = saved;
    IMAGE_BADGE_RING = savedRing;
    ASSERT_EQ(log.size(), static_cast<size_t>(BadgeWidget::kBadgeCount));
    for (int i = 0; i < BadgeWidget::kBadgeCount; ++i) {
        const std::wstring name = Badge::Name(i);
        const int x = (i % 4) * 170 + 50 - names.StringWidth(name) / 2, baseline = 30 + (i / 4) * 175 - 10;
        const int alpha = i == Badge::Stellar ? 255 : 128;
        EXPECT_EQ(log[i], "name:" + WStringToString(name) + "@" + std::to_string(x) + "," +
                              std::to_string(baseline) + "[255,255,255," + std::to_string(alpha) + "]");
    }
}

TEST(BadgeShowcase, HoveringACellAsksForItsTooltip) {
    TestGameApp app;
    MemoryImage* saved = IMAGE_BADGE_RING;
    auto ring = Cels({0, 0, 0, 0, 0}, 100);
    IMAGE_BADGE_RING = ring.get();
    BadgeWidget w(nullptr, nullptr);
    app.mWidgetManager->AddWidget(&w);
    w.Resize(50, 60, w.mWidth, w.mHeight);
    w.mIsOver = true;
    // Badge 5 (Speedy): column 1, row 1, its cell (170, 205) to (270, 305) in the widget.
    app.mWidgetManager->mLastMouseX = 50 + 170 + 40;
    app.mWidgetManager->mLastMouseY = 60 + 205 + 40;
    w.Update();
    ASSERT_EQ(1u, app.tooltips.requests.size());
    const RequestedTooltip& tip = app.tooltips.requests[0];
    Badge* speedy = w.badgeList->badges[Badge::Speedy];
    EXPECT_EQ(speedy->GetTitle(), tip.title);
    EXPECT_EQ(L"^FFAACC^" + speedy->GetDescription(), tip.body);
    EXPECT_EQ(450, tip.width);
    EXPECT_EQ((Point{50 + 170 + 50, 60 + 205 + 100 - 10}), tip.anchor);
    app.mWidgetManager->RemoveWidget(&w);
    IMAGE_BADGE_RING = saved;
}

} // namespace Sorvan::Test
