#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/TooltipManager.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <cstdio>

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
    const int h = 75; // no frame and no font: the margin alone
    const struct {
        int direction, x, y;
    } cases[] = {{0, 200, 320}, {1, 200, 280 - h}, {2, 420, 300 - h / 2}, {3, -20, 300 - h / 2}};
    for (const auto& c : cases) {
        TooltipManager m;
        m.RequestTooltip(&owner, L"", L"b", 400, c.direction, 10, Point(400, 300));
        ASSERT_EQ(1u, m.mEntries.size());
        EXPECT_EQ(c.x, m.mEntries[0].mBoxX) << c.direction;
        EXPECT_EQ(c.y, m.mEntries[0].mBoxY) << c.direction;
        EXPECT_EQ(h, m.mEntries[0].mHeight);
    }
}

// On a 1600 x 1200 screen a box near an edge stands where its direction puts it, past the edge if that is
// where it falls: it is neither turned to the other side of its point nor slid along the edge.
TEST_F(Tooltips, TheBoxKeepsItsSideAndPlaceAtTheScreensEdges) {
    const int h = 75;
    const struct {
        int direction, anchorX, anchorY;
        int x, y;
    } cases[] = {
        {1, 800, 600, 600, 505},           // room all round
        {0, 1550, 600, 1350, 620},         // past the right edge
        {1, 40, 600, -160, 505},           // past the left edge
        {1, 800, 50, 600, 50 - 20 - h},    // above the top edge
        {0, 800, 1150, 600, 1170},         // below the bottom edge
        {2, 1500, 600, 1520, 600 - h / 2}, // right of the point, past the right edge
        {3, 100, 600, -320, 600 - h / 2},  // left of the point, past the left edge
        {3, 1500, 10, 1080, 10 - h / 2},   // left of the point, above the top edge
    };
    for (const auto& c : cases) {
        TooltipManager m;
        m.Resize(0, 0, 1600, 1200);
        m.RequestTooltip(&owner, L"", L"b", 400, c.direction, 10, Point(c.anchorX, c.anchorY));
        ASSERT_EQ(1u, m.mEntries.size());
        const TooltipEntry& e = m.mEntries[0];
        EXPECT_EQ(Point(c.x, c.y), Point(e.mBoxX, e.mBoxY))
            << c.direction << " at " << c.anchorX << "," << c.anchorY;
        EXPECT_EQ(c.direction, e.mDirection) << c.direction << " at " << c.anchorX << "," << c.anchorY;
    }
}

// The arrow's cel corner: h = 64 A / 2, o = 51 A, k = -16 A as a fraction; at 768 the arrows above and
// left of the point sit one pixel nearer the box.
TEST_F(Tooltips, TheArrowStandsOffThePointByTheArtsOwnAmount) {
    const struct {
        int art, direction, dx, dy;
    } cases[] = {
        {1200, 0, -32, 3}, {1200, 1, -32, -67}, {1200, 2, 3, -32}, {1200, 3, -67, -32},
        {768, 0, -20, 1},  {768, 1, -20, -42},  {768, 2, 1, -20},  {768, 3, -42, -20},
        {600, 0, -16, 1},  {600, 1, -16, -33},  {600, 2, 1, -16},  {600, 3, -33, -16},
    };
    for (const auto& c : cases) {
        app.mArtRes = c.art;
        TooltipEntry entry;
        entry.mAnchorX = 500;
        entry.mAnchorY = 400;
        entry.mDirection = c.direction;
        EXPECT_EQ(TooltipManager::ArrowCorner(entry, -16.0), Point(500 + c.dx, 400 + c.dy))
            << c.art << " " << c.direction;
    }
    app.mArtRes = 1200;
}

TEST_F(Tooltips, TwoEntriesGoneInOneUpdateAreBothRemovedAndTheNextIsStillAdvanced) {
    for (int i = 0; i < 11; ++i) {
        Ask(L"a", Point(10, 10));
        Ask(L"b", Point(20, 20));
        Ask(L"c", Point(30, 30), 100);
        manager.Update();
    }
    ASSERT_EQ(3u, manager.mEntries.size());
    // a and b have faded in to 0.08: two updates without requests take them out together.
    Ask(L"c", Point(30, 30), 100);
    manager.Update();
    Ask(L"c", Point(30, 30), 100);
    manager.Update();
    ASSERT_EQ(1u, manager.mEntries.size());
    EXPECT_EQ(L"c", manager.mEntries[0].mBody);
    EXPECT_EQ(100 - 13, manager.mEntries[0].mCountdown);
}

TEST_F(Tooltips, AWidgetUnderAnOpenDialogGetsNone) {
    app.ShowDialog(0, true, L"H", L"L", L"OK", 3);
    Ask();
    EXPECT_TRUE(manager.mEntries.empty());
}

// The tooltip's pictures and fonts for the life of the fixture: a frame of one blue, an arrow of
// four red cels, and fonts that note each text with its place and colour.
class DrawnTooltips : public Tooltips {
protected:
    DrawnTooltips() {
        saved = {IMAGE_TOOLTIP, IMAGE_TOOLTIP_ARROW, FONT_TOOLTIP, FONT_TOOLTIP_BOLD};
        frame.Create(200, 200);
        Fill(frame, 0xFF0000FF);
        arrow.Create(64, 256);
        arrow.mNumRows = 4;
        Fill(arrow, 0xFFFF0000);
        IMAGE_TOOLTIP = &frame;
        IMAGE_TOOLTIP_ARROW = &arrow;
        FONT_TOOLTIP = &body;
        FONT_TOOLTIP_BOLD = &bold;
        screen.Create(1600, 1200);
    }
    ~DrawnTooltips() override {
        IMAGE_TOOLTIP = saved.frame;
        IMAGE_TOOLTIP_ARROW = saved.arrow;
        FONT_TOOLTIP = saved.body;
        FONT_TOOLTIP_BOLD = saved.bold;
    }
    static void Fill(MemoryImage& image, uint32_t colour) {
        uint32_t* bits = image.GetBits();
        std::fill(bits, bits + image.mWidth * image.mHeight, colour);
        image.BitsChanged();
    }
    uint32_t At(int x, int y) { return screen.GetBits()[y * screen.mWidth + x] & 0xFFFFFF; }
    // Onto opaque black, so that a faded box shows its strength.
    void Draw() {
        Fill(screen, 0xFF000000);
        log.clear();
        Graphics g(&screen);
        manager.Draw(&g);
    }
    // The logged text that starts with the prefix: its place and alpha.
    bool Text(const std::string& prefix, int& x, int& y, int& alpha) {
        for (const std::string& line : log)
            if (line.rfind(prefix + "@", 0) == 0) {
                int r, g, b;
                return std::sscanf(line.c_str() + prefix.size(), "@%d,%d[%d,%d,%d,%d]", &x, &y, &r, &g, &b,
                                   &alpha) == 6;
            }
        return false;
    }

    struct {
        MemoryImage* frame;
        MemoryImage* arrow;
        Font* body;
        Font* bold;
    } saved;
    MemoryImage frame, arrow, screen;
    std::vector<std::string> log;
    RecordingFont body{log, "body"}, bold{log, "bold"};
};

TEST_F(DrawnTooltips, AShortTextKeepsTheFramesHeightAndALongOneGrowsTheBox) {
    // Art 1200: the frame's 200 less 20; the text is 320 wide, one line per 30-letter word.
    EXPECT_EQ(TooltipManager::BoxHeight(L"Title", L"short", 400), 180);
    std::wstring longBody;
    for (int i = 0; i < 8; ++i)
        longBody += std::wstring(30, static_cast<wchar_t>('a' + i)) + L" ";
    EXPECT_EQ(TooltipManager::BoxHeight(L"Title", longBody, 400), 9 * 24 + 75);
}

TEST_F(DrawnTooltips, AShownTooltipIsItsFrameTheArrowTowardsThePointAndBothTexts) {
    for (int i = 0; i < 26; ++i) {
        manager.RequestTooltip(&owner, L"Title", L"The body", 400, 1, 0, Point(800, 600));
        manager.Update();
    }
    ASSERT_EQ(manager.mEntries.size(), 1u);
    const TooltipEntry& e = manager.mEntries[0];
    ASSERT_EQ(e.mFade, 1.0f);
    EXPECT_EQ(Point(e.mBoxX, e.mBoxY), Point(600, 600 - 20 - 180));
    Draw();
    EXPECT_EQ(At(e.mBoxX, e.mBoxY), 0x0000FFu);
    EXPECT_EQ(At(e.mBoxX + 399, e.mBoxY + 179), 0x0000FFu);
    EXPECT_EQ(At(e.mBoxX - 1, e.mBoxY), 0u);
    EXPECT_EQ(At(e.mBoxX, e.mBoxY + 180), 0u);
    // The arrow's cel from (768, 533) to (831, 596), over the box's lower edge.
    EXPECT_EQ(At(768, 590), 0xFF0000u);
    EXPECT_EQ(At(831, 596), 0xFF0000u);
    EXPECT_EQ(At(767, 590), 0u);
    EXPECT_EQ(At(800, 597), 0u);

    int tx, ty, ta, bx, by, ba;
    ASSERT_TRUE(Text("bold:Title", tx, ty, ta)) << ::testing::PrintToString(log);
    ASSERT_TRUE(Text("body:The body", bx, by, ba)) << ::testing::PrintToString(log);
    EXPECT_EQ(tx, e.mBoxX + 40);
    EXPECT_EQ(bx, e.mBoxX + 40);
    EXPECT_EQ(by - ty, 40);
    EXPECT_EQ(ta, 255);
    EXPECT_EQ(ba, 255);

    // Half way: the box at the fade curve's strength, the arrow and the texts at its square.
    manager.mEntries[0].mFade = 0.5f;
    const double a = manager.mFadeCurve.ValueAt(0.5);
    ASSERT_GT(a, 0.1);
    ASSERT_LT(a, 0.9);
    Draw();
    EXPECT_NEAR(static_cast<int>(At(e.mBoxX + 10, e.mBoxY + 10)), static_cast<int>(a * 255), 1);
    EXPECT_NEAR(static_cast<int>(At(770, 590) >> 16), static_cast<int>(a * a * 255), 1);
    ASSERT_TRUE(Text("body:The body", bx, by, ba));
    EXPECT_EQ(ba, static_cast<int>(a * a * 255));
}

} // namespace

} // namespace Sorvan::Test
