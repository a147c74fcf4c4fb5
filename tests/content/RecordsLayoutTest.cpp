// The records screen and the offline results screen at art 600 and 768, from the recipes' sizes and
// places and the screens' own numbers: every part lies on the window and none runs into another, the
// top ten's list included. Lengths of the 1200-pixel layout are scaled term by term, as the screens
// scale them.
#include "content/ContentRecipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Sorvan::Content {
namespace {

struct Box {
    int x, y, w, h;
};

bool Meets(const Box& a, const Box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct Layout {
    int art;
    int S(int v) const { return ScaleForArt(v, art); }
    const ImageRecipe& Recipe(const char* id) const {
        const ImageRecipe* recipe = FindImageRecipe(id);
        EXPECT_NE(recipe, nullptr) << id;
        return *recipe;
    }
    // An image's cel at its place plus (dx, dy), both of the layout, relative to origin.
    Box Image(const char* id, int dx = 0, int dy = 0, int ox = 0, int oy = 0) const {
        const ImageRecipe& r = Recipe(id);
        int w = 0, h = 0;
        CelSize1200(r, id, &w, &h);
        return Box{ox + S(r.x + dx), oy + S(r.y + dy), S(w), S(h)};
    }
    // The list widget at (x, y): the rectangle it clips its rows to, the size of its panel picture.
    Box List(int x, int y) const {
        int w = 0, h = 0;
        CelSize1200(Recipe("IMAGE_RECORDS_PERSONAL_SCORES_BKG"), "IMAGE_RECORDS_PERSONAL_SCORES_BKG", &w, &h);
        return Box{x, y, S(w), S(h)};
    }
    // How many of the ten rows, 90 apart from the pills' place, the list shows whole: each row's pill and
    // the glow around it inside the list's rectangle.
    int WholeRows() const {
        const ImageRecipe& pill = Recipe("IMAGE_RECORDS_GOLD_PERSONAL");
        const ImageRecipe& glow = Recipe("IMAGE_RECORDS_PERSONAL_GLOW");
        const Box list = List(0, 0);
        int rows = 0;
        for (int i = 0; i < 10; ++i) {
            const int top = std::min(S(90 * i + pill.y), S(90 * i + glow.y));
            const int bottom =
                std::max(S(90 * i + pill.y) + S(pill.celHeight), S(90 * i + glow.y) + S(glow.celHeight));
            const int left = std::min(S(pill.x), S(glow.x));
            const int right = std::max(S(pill.x) + S(pill.celWidth), S(glow.x) + S(glow.celWidth));
            if (top >= 0 && left >= 0 && bottom <= list.h && right <= list.w) ++rows;
        }
        return rows;
    }
};

struct Part {
    std::string name;
    Box box;
};

// Parts may meet only where one is meant to sit on the other (named "a/b").
void ExpectApartAndOnTheWindow(const Layout& l, const std::vector<Part>& parts, const char* screen,
                               const std::vector<std::string>& onEachOther = {}) {
    for (const Part& p : parts) {
        EXPECT_GT(p.box.w * p.box.h, 0) << screen << " " << p.name << " at art " << l.art;
        EXPECT_TRUE(p.box.x >= 0 && p.box.y >= 0 && p.box.x + p.box.w <= l.S(1600) &&
                    p.box.y + p.box.h <= l.S(1200))
            << screen << " " << p.name << " lies on the window at art " << l.art;
    }
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j)
            if (std::find(onEachOther.begin(), onEachOther.end(), parts[i].name + "/" + parts[j].name) ==
                onEachOther.end())
                EXPECT_FALSE(Meets(parts[i].box, parts[j].box))
                    << screen << ": " << parts[i].name << " meets " << parts[j].name << " at art " << l.art;
}

// The list clips its rows to its widget, which the records screen puts at (435, 390), below the best score
// written centred on (595, 329): the list, six whole rows and their glows in it, stands apart from the best
// score, the tab, the showcase, the bar and the ball.
TEST(RecordsLayout, TheRecordsScreensListStandsUnderTheBestScoreApartFromTheRest) {
    for (int art : {600, 768}) {
        const Layout l{art};
        const Box page = l.Image("IMAGE_RECORDS_PERSONAL_TAB");
        EXPECT_EQ(l.WholeRows(), 6) << "at art " << art;
        const std::vector<Part> parts{
            {"list", l.List(l.S(435), l.S(390))},
            // The best score's digits with their baseline on y 329: room for "99,999,999" in the score
            // font, 40 high above the line and 12 below it.
            {"best", Box{l.S(595) - l.S(140), l.S(329) - l.S(40), l.S(280), l.S(52)}},
            {"tab", l.Image("IMAGE_RECORDS_TOURNAMENT_BUTTON")},
            // The showcase's four columns of badges with their names above.
            {"showcase", Box{l.S(794), l.S(320) - l.S(20), l.S(670), l.S(550)}},
            // The fixed bar and its texts below it.
            {"bar", Box{l.S(375), l.S(960), l.Image("IMAGE_RANKUPBAR_BKG").w, l.S(112)}},
            // The main menu's RECORDS ball beside the screen, which leads back (as the players run finds it).
            {"ball", Box{l.S(184), l.S(606), l.S(120), l.S(120)}},
        };
        ExpectApartAndOnTheWindow(l, parts, "records");
        for (const Part& p : parts)
            if (p.name != "tab" && p.name != "ball") {
                EXPECT_TRUE(p.box.x >= page.x && p.box.y >= page.y && p.box.x + p.box.w <= page.x + page.w &&
                            p.box.y + p.box.h <= page.y + page.h)
                    << p.name << " lies on the page at art " << art;
            }
        EXPECT_FALSE(Meets(page, parts.back().box)) << "the page leaves the ball in sight at art " << art;
    }
}

TEST(RecordsLayout, TheOfflineResultsPageLeavesRoomForTheListTheShopAndTheButtons) {
    for (int art : {600, 768}) {
        const Layout l{art};
        const ImageRecipe& anchor = l.Recipe("IMAGE_RECORDS_PERSONAL_SCORES_BKG");
        const ImageRecipe& shop = l.Recipe("IMAGE_BOOSTBAR_BKG");
        const ImageRecipe& row = l.Recipe("IMAGE_BOOSTBAR_5_SECONDS");
        const Box connect = l.Image("IMAGE_RECORDS_FB_BUTTON");
        int dialogH = 0, dialogW = 0;
        CelSize1200(l.Recipe("IMAGE_DIALOG_BUTTON"), "IMAGE_DIALOG_BUTTON", &dialogW, &dialogH);
        const Box small = l.Image("IMAGE_RECORDS_SMALL_BUTTON");
        const std::vector<Part> parts{
            {"page", Box{l.S(155), l.S(277), l.S(965), l.S(630)}},
            // The list widget at the anchor's place + (10, 75), each term scaled; the panel drawn at the
            // anchor's place + (5, -5) is clear.
            {"list", l.List(l.S(anchor.x) + l.S(10), l.S(anchor.y) + l.S(75))},
            {"bar", l.Image("IMAGE_RECORDS_FACEBOOK_BAR", 0, -5)},
            {"tab", l.Image("IMAGE_RECORDS_BONUS", 0, -5)},
            {"connect", Box{connect.x, connect.y - l.S(5), connect.w, connect.h}},
            // The shop centred at 800, its top at 50, with its coin tab reaching above it and the prices
            // under its rows, on the tags its panel hangs there.
            {"shop", Box{l.S(800) - l.S(shop.celWidth) / 2, l.S(50) - l.S(shop.y), l.S(shop.celWidth),
                         l.S(shop.y) + std::max(l.S(row.y - shop.y + row.celHeight + 38),
                                                l.S(shop.celHeight) + l.S(shop.extendDown))}},
            {"mainmenu", Box{l.S(320), l.S(1120) + l.S(5), small.w, small.h}},
            {"playagain", Box{l.S(600), l.S(1120), l.S(400), l.S(dialogH)}},
            {"badges", Box{l.S(1020), l.S(1120) + l.S(5), small.w, small.h}},
        };
        // The bonus tab and the connect button sit on the bar.
        ExpectApartAndOnTheWindow(l, parts, "offline results", {"bar/tab", "bar/connect"});
    }
}

} // namespace
} // namespace Sorvan::Content
