#include "game/app/RankBarWidget.h"

#include "framework/graphics/MemoryImage.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Sorvan::Test {

namespace {

struct CrestCase {
    int rank;
    int ribbon, cut, medal, topMedal, deco, numberX, numberY;
};

// Ribbons 7 cels, medals 20, top medals 4, decorations 11.
const CrestCase kCrests[] = {
    {0, 0, 0, 0, -1, -1, 124, 135},    {2, 1, 0, 0, -1, 0, 124, 135},    {6, 4, 0, 2, -1, -1, 126, 135},
    {9, -1, 0, 3, -1, 0, 122, 175},    {10, 0, 50, 4, -1, -1, 122, 135}, {19, -1, 0, 7, -1, 1, 122, 175},
    {20, 0, 110, 8, -1, -1, 122, 155}, {29, -1, 0, 11, -1, 2, 122, 195}, {69, -1, 0, 19, -1, 6, 122, 150},
    {70, 0, 0, -1, 0, -1, 122, 140},   {98, 5, 0, -1, 3, 9, 122, 140},   {99, 6, 0, -1, 3, 10, 122, 140},
    {150, 6, 0, -1, 3, 10, 122, 140},
};

class RankBar : public ::testing::Test {
protected:
    RankBar() {
        savedFont = FONT_RANKBAR;
        FONT_RANKBAR = &font;
        app.mRankNames = {L"Novice", L"Squire", L"Knight"};
    }
    ~RankBar() override { FONT_RANKBAR = savedFont; }
    std::vector<std::string> Drawn(RankBarWidget& bar) {
        log.clear();
        MemoryImage canvas;
        canvas.Create(400, 200);
        Graphics g(&canvas);
        bar.Draw(&g);
        return log;
    }

    TestGameApp app;
    std::vector<std::string> log;
    RecordingFont font{log, "bar"};
    Font* savedFont = nullptr;
};

} // namespace

TEST(RankCrest, CelsAndNumberPlaces) {
    for (const CrestCase& c : kCrests) {
        SCOPED_TRACE(c.rank);
        RankCrestLayout l = GetRankCrestLayout(c.rank, 7, 20, 4, 11);
        EXPECT_EQ(l.ribbonCel, c.ribbon);
        EXPECT_EQ(l.ribbonCut, c.cut);
        EXPECT_EQ(l.medalCel, c.medal);
        EXPECT_EQ(l.topMedalCel, c.topMedal);
        EXPECT_EQ(l.decoCel, c.deco);
        EXPECT_EQ(l.numberX, c.numberX);
        EXPECT_EQ(l.numberY, c.numberY);
    }
    // Images with fewer cels than the ranks ask for, or none, give cels within range.
    RankCrestLayout few = GetRankCrestLayout(60, 1, 1, 1, 1);
    EXPECT_EQ(few.medalCel, 0);
    EXPECT_EQ(few.ribbonCel, 0);
    RankCrestLayout none = GetRankCrestLayout(-5, 0, 0, 0, 0);
    EXPECT_EQ(none.medalCel, 0);
}

TEST_F(RankBar, TheFixedBarShowsRankNameAndThePointsToGo) {
    app.profile.offlineRank = 0;
    app.profile.offlineLifetimePoints = 100000; // rank 0; rank 1 at 250,000
    RankBarWidget bar(false, 0);
    bar.Resize(0, 0, 400, 200);
    std::vector<std::string> lines = Drawn(bar);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find('@')), "bar:Offline Rank: 1");
    EXPECT_EQ(lines[1].substr(0, lines[1].find('@')), "bar:Novice");
    EXPECT_EQ(lines[2].substr(0, lines[2].find('@')), "bar:150k to go");

    app.profile.offlineLifetimePoints = 749999; // rank 1, one point short of rank 2
    app.profile.offlineRank = 1;
    lines = Drawn(bar);
    EXPECT_EQ(lines[2].substr(0, lines[2].find('@')), "bar:1k to go");

    app.profile.offlineLifetimePoints = 30000000; // rank 14: beyond the list
    app.profile.offlineRank = 14;
    lines = Drawn(bar);
    EXPECT_EQ(lines[0].substr(0, lines[0].find('@')), "bar:Offline Rank: 15");
    EXPECT_EQ(lines[1].substr(0, lines[1].find('@')), "bar:Knight");
    app.mRankNames.clear();
    EXPECT_EQ(RankBarWidget::RankName(3), L"");
}

TEST_F(RankBar, SpansAndFractions) {
    EXPECT_EQ(RankBarWidget::Fraction(0, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(RankBarWidget::Fraction(1000000, 250000, 750000), 1.0f);
    EXPECT_FLOAT_EQ(RankBarWidget::Fraction(500000, 250000, 750000), 0.5f);
    app.profile.offlineLifetimePoints = 500000; // rank 1
    RankBarWidget animated(true, 300000);
    uint64_t start = 0, end = 0;
    animated.GetSpan(&start, &end);
    EXPECT_EQ(start, 0u); // the rank just completed while the first fill runs
    EXPECT_EQ(end, 250000u);
    animated.fill = 1.0f;
    animated.GetSpan(&start, &end);
    EXPECT_EQ(start, 250000u);
    EXPECT_EQ(end, 750000u);
}

TEST_F(RankBar, TheAnimatedBarFillsOnlyWhenFullyOpenThenFlashesOnce) {
    app.profile.offlineLifetimePoints = 300000;
    app.profile.offlineRank = 1;
    RankBarWidget bar(true, 100000);
    bar.Resize(0, 0, 400, 200);
    ASSERT_NE(bar.oldCrest, nullptr);
    ASSERT_NE(bar.newCrest, nullptr);
    int updates = 0;
    while (bar.opening.GetValue() != 1.0 && updates < 1000) {
        EXPECT_EQ(bar.fill, 0.0f) << updates;
        bar.Update();
        ++updates;
    }
    ASSERT_LT(updates, 1000);
    for (int i = 0; i < 200 && bar.fill < 1.0f; ++i)
        bar.Update();
    // The update that completes the first fill starts the second with the flash.
    EXPECT_EQ(bar.fill, 1.0f);
    EXPECT_TRUE(bar.flashStretch.IsSet());
    EXPECT_FLOAT_EQ(bar.secondFill, 0.01f);
    EXPECT_EQ(app.CountSound(SOUND_RANKUP), 1);
    for (int i = 0; i < 150; ++i)
        bar.Update();
    EXPECT_EQ(bar.secondFill, 1.0f);
    EXPECT_EQ(app.CountSound(SOUND_RANKUP), 1);
}

// The animated bar writes its two texts in black into their boxes on the frame: the frame (a background
// of 960 x 900 centred on a bar of 960 x 48 and raised by 70) has its top-left at (0, -496); the first
// box stands at the frame's place + (230, 100), the second at + (100, 580), each as wide as the frame
// less 200.
TEST_F(RankBar, TheAnimatedBarWritesItsTextsInTheirBoxesOnTheFrame) {
    std::vector<std::string> small;
    RecordingFont font{small, "small"};
    MemoryImage frame;
    frame.Create(960, 900);
    Font* savedFont = FONT_DIALOG_SMALL_TEXT;
    MemoryImage* savedFrame = IMAGE_CURVED_DIALOG_BACKGROUND;
    FONT_DIALOG_SMALL_TEXT = &font;
    IMAGE_CURVED_DIALOG_BACKGROUND = &frame;
    app.profile.offlineLifetimePoints = 300000; // rank 1: reached at 250,000, the next at 750,000
    app.profile.offlineRank = 1;
    RankBarWidget bar(true, 100000);
    bar.Resize(0, 0, 960, 48);
    EXPECT_EQ(bar.FrameRect(), Rect(0, -496, 960, 900));
    EXPECT_EQ(bar.TextBox(0), Rect(230, -396, 760, 640));
    EXPECT_EQ(bar.TextBox(1), Rect(100, 84, 760, 640));
    MemoryImage canvas;
    canvas.Create(960, 1100);
    Graphics g(&canvas);
    g.Translate(0, 600);
    bar.Draw(&g);
    FONT_DIALOG_SMALL_TEXT = savedFont;
    IMAGE_CURVED_DIALOG_BACKGROUND = savedFrame;
    // Baselines 20 below each line's top, the lines 24 apart; drawn on the canvas moved down by 600.
    EXPECT_EQ(small, (std::vector<std::string>{
                         "small:For earning 250,000@230,224[0,0,0,255]",
                         "small:lifetime points, you have@230,248[0,0,0,255]",
                         "small:been promoted to@230,272[0,0,0,255]",
                         "small:Your next rank will be earned at@100,704[0,0,0,255]",
                         "small:750,000 lifetime points@100,728[0,0,0,255]",
                     }));
}

// The crests cross-fade at their place, centred on (360, -171) of the bar: the old one at 1 - its fade
// curve, the new one at its own fade curve's value, which rises to 1 about halfway and is back at 0 when
// it has run, as its point text says; the new crest, come in whole, stays whole at its own size.
TEST_F(RankBar, TheCrestsShowAtTheirFadeCurvesValues) {
    CurvedVal swell;
    swell.SetDefinition("b;0,1,0.02,1,####     $~###    }####");
    EXPECT_TRUE(swell.mUseSpline);
    EXPECT_TRUE(swell.mTimeDriven);
    EXPECT_NEAR(swell.ValueAt(0.5 + 0.1 / 90), 1.0, 1e-3);
    EXPECT_EQ(swell.ValueAt(1.0), 0.0);

    app.profile.offlineLifetimePoints = 300000;
    app.profile.offlineRank = 1;
    RankBarWidget bar(true, 100000);
    bar.Resize(0, 0, 400, 200);
    ASSERT_NE(bar.oldCrest, nullptr);
    ASSERT_NE(bar.newCrest, nullptr);
    for (int which : {0, 1})
        EXPECT_EQ(RankBarWidget::CrestRect(which), Rect(240, -321, 240, 300)) << which;
    // The drawing calls of the crests (their pictures are 240 x 300) for a fade of the old crest and
    // one of the new, on a canvas moved down by 400: where each is drawn and at what colour.
    auto crestCalls = [](RankBarWidget& drawnBar) {
        Testing::RecordingImage canvas(800, 800);
        Graphics g(&canvas);
        g.Translate(0, 400);
        drawnBar.Draw(&g);
        std::vector<std::string> crests;
        for (const std::string& call : canvas.mCalls)
            if (call.find("(0,0,240,300)") != std::string::npos) crests.push_back(call);
        return crests;
    };
    auto drawn = [&](double oldFade, double newFade) {
        bar.oldCrestFade.SetFixed(oldFade);
        bar.newCrestFade.SetFixed(newFade);
        return crestCalls(bar);
    };
    struct Case {
        double oldFade, newFade;
        std::vector<std::string> calls;
    } cases[] = {
        // The old crest whole at its place, the new one not yet in.
        {0.0, 0.0, {"StretchBlt(240,79,240,300)(0,0,240,300)(0,0,800,800)[255,255,255,255]0"}},
        // The old one faded out and the new one not yet come in: nothing.
        {1.0, 0.0, {}},
        // Half way: the old one at half strength and grown by 0.375, the new one by 0.125.
        {0.5,
         0.5,
         {"StretchBlt(195,23,330,412)(0,0,240,300)(0,0,800,800)[255,255,255,127]0",
          "StretchBlt(225,61,270,337)(0,0,240,300)(0,0,800,800)[255,255,255,127]0"}},
        // The new crest a quarter of the way up (or down) its swell, and at its top.
        {1.0, 0.25, {"StretchBlt(232,70,255,318)(0,0,240,300)(0,0,800,800)[255,255,255,63]0"}},
        {1.0, 1.0, {"StretchBlt(210,42,300,375)(0,0,240,300)(0,0,800,800)[255,255,255,255]0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawn(c.oldFade, c.newFade), c.calls) << c.oldFade << " " << c.newFade;

    // The bar run as it opens after a game: once both fades have run, the old crest is gone and the new
    // one stands whole at its place and size while the bar waits for OK.
    RankBarWidget run(true, 100000);
    run.Resize(0, 0, 400, 200);
    for (int i = 0; i < 1000 && !(run.newCrestFade.IsSet() && run.newCrestFade.IsFinished() &&
                                  run.oldCrestFade.IsFinished());
         ++i) {
        app.mUpdateCount++;
        run.Update();
    }
    ASSERT_TRUE(run.newCrestFade.IsFinished());
    EXPECT_EQ(run.newCrestFade.GetValue(), 0.0);
    EXPECT_EQ(run.oldCrestFade.GetValue(), 1.0);
    EXPECT_EQ(
        crestCalls(run),
        (std::vector<std::string>{"StretchBlt(240,79,240,300)(0,0,240,300)(0,0,800,800)[255,255,255,255]0"}));
}

namespace {

// Notes, for every string, the drawing's scale and the point it scales about.
class ScaleNotingFont : public RecordingFont {
public:
    using RecordingFont::RecordingFont;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color&, const Rect&) override {
        char b[160];
        std::snprintf(b, sizeof b, "%s@%d,%d x%.2f,%.2f about %.0f,%.0f", WStringToString(text).c_str(),
                      x + static_cast<int>(g->mTransX), y + static_cast<int>(g->mTransY), g->mScaleX,
                      g->mScaleY, g->mScaleOrigX, g->mScaleOrigY);
        mLog.push_back(b);
    }
};

} // namespace

// The rank name of the rank-up pops: its wrapped lines stand centred on (width / 2 + 130, -100) of the
// 1200-line layout (one line or two) and are drawn scaled by its curve about that point.
TEST_F(RankBar, TheRankNameIsScaledAboutItsCentre) {
    std::vector<std::string> header;
    ScaleNotingFont font{header, "name"};
    Font* savedHeader = FONT_DIALOG_HEADER;
    FONT_DIALOG_HEADER = &font;
    app.mArtRes = 600;
    app.profile.offlineLifetimePoints = 300000;
    app.profile.offlineRank = 1;
    struct Case {
        std::wstring name;
        std::vector<std::string> drawn;
    } cases[] = {
        // 400 wide: centred on (265, -50), drawn on a canvas moved down by 300; a line is 24 high with
        // its baseline 20 below its top, the wrap 129 wide.
        {L"Squire", {"Squire@235,258 x1.50,1.50 about 265,250"}},
        {L"Grand Master Knight",
         {"Grand Master@205,246 x1.50,1.50 about 265,250", "Knight@235,270 x1.50,1.50 about 265,250"}},
    };
    for (const Case& c : cases) {
        app.mRankNames = {L"Novice", c.name, L"Knight"};
        RankBarWidget bar(true, 100000);
        bar.Resize(0, 0, 400, 200);
        bar.nameScale.SetFixed(1.5);
        header.clear();
        MemoryImage canvas;
        canvas.Create(400, 600);
        Graphics g(&canvas);
        g.Translate(0, 300);
        bar.Draw(&g);
        // (The wrapped height is measured by a drawing into nothing first.)
        ASSERT_GE(header.size(), c.drawn.size());
        EXPECT_EQ(std::vector<std::string>(header.end() - static_cast<long>(c.drawn.size()), header.end()),
                  c.drawn);
    }
    FONT_DIALOG_HEADER = savedHeader;
}

} // namespace Sorvan::Test
