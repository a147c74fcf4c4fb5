#include "content/ContentArt.h"
#include "content/ContentAudio.h"
#include "content/ContentFiles.h"
#include "content/ContentGenerator.h"
#include "content/ContentRecipes.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "game/resources/CelGrids.h"
#include "tests/support/ScratchFolder.h"
#include "tools/resgen/ResourceIdData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace Sorvan::Content {
namespace {

std::string DataFile() {
    return std::string(std::getenv("SORVAN_SOURCE_DIR")) + "/game/resources/ResourceIds.txt";
}

ResourceIdData ReadIds() {
    std::ifstream in(DataFile());
    std::stringstream s;
    s << in.rdbuf();
    ResourceIdData data;
    std::string error;
    EXPECT_TRUE(ParseResourceIdData(s.str(), &data, &error)) << error;
    return data;
}

const ContentFile* Find(const std::vector<ContentFile>& files, const std::string& path) {
    for (const ContentFile& f : files)
        if (f.path == path) return &f;
    return nullptr;
}

TEST(ContentRecipes, CoverEveryIdOfTheirKindAndNothingElse) {
    ResourceIdData data = ReadIds();
    ASSERT_EQ(data.ids.size(), 807u);
    auto check = [&](const auto& table, const std::string& kind, auto find) {
        for (const ResourceIdEntry& id : data.ids) {
            bool ofKind = id.name.compare(0, kind.size() + 1, kind + "_") == 0;
            EXPECT_EQ(find(id.name) != nullptr, ofKind) << id.name;
        }
        for (const auto& entry : table) {
            bool used = false;
            for (const ResourceIdEntry& id : data.ids)
                used = used || RecipeCovers(entry.name, id.name);
            EXPECT_TRUE(used) << entry.name << " names no id";
            EXPECT_EQ(std::string(entry.name).compare(0, kind.size() + 1, kind + "_"), 0) << entry.name;
        }
    };
    check(ImageRecipes(), "IMAGE", FindImageRecipe);
    check(SoundRecipes(), "SOUND", FindSoundRecipe);
    check(FontRecipes(), "FONT", FindFontRecipe);
    check(EffectRecipes(), "PIEFFECT", FindEffectRecipe);
    for (const ResourceIdEntry& id : data.ids) {
        bool effect = id.name.compare(0, 7, "EFFECT_") == 0;
        EXPECT_EQ(ContentPath(id.name).empty(), effect) << id.name;
    }
    // The grids the game's code shares with the recipes.
    EXPECT_EQ(FindImageRecipe("IMAGE_GEMS_BLUE")->cols, kGemSpinFrames);
    EXPECT_EQ(FindImageRecipe("IMAGE_COIN_SILVER")->cols, kCoinFrames);
    EXPECT_EQ(FindImageRecipe("IMAGE_INGAMEUI_STAR_MEDALS")->cols, kStarMedalFrames);
}

TEST(ContentRecipes, LengthsScaleProductFirstAndNamesGiveSizes) {
    EXPECT_EQ(ScaleForArt(128, 600), 64);
    EXPECT_EQ(ScaleForArt(128, 768), 81); // 98304 / 1200
    EXPECT_EQ(ScaleForArt(1, 600), 0);
    int w = 0, h = 0;
    CelSize1200(*FindImageRecipe("IMAGE_BACKGROUNDS_ZARN_ZARN_1076X480"),
                "IMAGE_BACKGROUNDS_ZARN_ZARN_1076X480", &w, &h);
    EXPECT_EQ(w, 1076);
    EXPECT_EQ(h, 480);
    CelSize1200(*FindImageRecipe("IMAGE_HELP_COIN_COIN_128X128_15"), "IMAGE_HELP_COIN_COIN_128X128_15", &w,
                &h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(ContentPath("IMAGE_GEMS_RED"), "images\\1200\\gems_red");
    EXPECT_EQ(ContentPath("IMAGE_2DONLY_MAINMENU_BACKGROUND"),
              "images\\NonResize\\2donly\\mainmenu\\background");
    EXPECT_EQ(ContentPath("IMAGE_BACKGROUNDS_ZARN_ZARN_116X32"),
              "images\\1200\\backgrounds\\zarn\\zarn_116x32");
    EXPECT_EQ(ContentPath("IMAGE_TEX_FLOOR"), "images\\1200\\tex\\floor");
    EXPECT_EQ(ContentPath("FONT_DIALOG_HEADER"), "fonts\\1200\\dialog_header.txt");
    EXPECT_EQ(ContentPath("SOUND_VOICE_GO"), "sounds\\voice_go");
}

// Every font, the gems, two voices, the modules and the temple: one worker or two, the same bytes.
TEST(ContentGenerator, GivesTheSameBytesWhateverTheWorkers) {
    Testing::ScratchFolder a, b;
    ContentOptions options;
    options.dataFile = DataFile();
    options.printTimes = false;
    for (const ResourceIdEntry& id : ReadIds().ids)
        if (id.name.compare(0, 5, "FONT_") == 0 || id.name.compare(0, 11, "IMAGE_GEMS_") == 0)
            options.only.insert(id.name);
    options.only.insert("SOUND_VOICE_GO");
    options.only.insert("SOUND_VOICE_EXCELLENT");
    std::vector<ContentFile> one, two;
    std::string error;
    options.workers = 1;
    options.scratchFolder = a.Path();
    ASSERT_TRUE(GenerateContentFiles(options, &one, nullptr, &error)) << error;
    options.workers = 2;
    options.scratchFolder = b.Path();
    ASSERT_TRUE(GenerateContentFiles(options, &two, nullptr, &error)) << error;
    ASSERT_NE(Find(one, "temple.p3d"), nullptr);
    ASSERT_NE(Find(one, "music\\zarn.mod"), nullptr);
    ASSERT_NE(Find(one, "sounds\\voice_go.wav"), nullptr);
    EXPECT_EQ(PackContent(one), PackContent(two));
}

TEST(ContentGenerator, OtherArtSetsScaleTheirLengths) {
    Testing::ScratchFolder scratch;
    ContentOptions options;
    options.dataFile = DataFile();
    options.printTimes = false;
    options.scratchFolder = scratch.Path();
    options.arts = {768, 1200};
    options.only = {"IMAGE_GEMS_RED", "IMAGE_DIALOG_BACKGROUND", "FONT_DIALOG_HEADER"};
    std::vector<ContentFile> files;
    std::string error;
    ASSERT_TRUE(GenerateContentFiles(options, &files, nullptr, &error)) << error;
    struct Case {
        const char* path;
        int width, height;
    };
    const Case cases[] = {{"images\\768\\gems_red.png", 20 * 81, 81},
                          {"images\\1200\\gems_red.png", 20 * 128, 128},
                          {"images\\768\\dialog_background.png", 614, 409},
                          {"images\\1200\\dialog_background.png", 960, 640}};
    for (const Case& c : cases) {
        const ContentFile* f = Find(files, c.path);
        ASSERT_NE(f, nullptr) << c.path;
        std::string disk = scratch.Path() + "/image.png";
        std::ofstream(disk, std::ios::binary) << f->data;
        std::unique_ptr<ImageLib::Image> image(ImageLib::GetImage(disk, false));
        ASSERT_NE(image, nullptr) << c.path;
        EXPECT_EQ(image->mWidth, c.width) << c.path;
        EXPECT_EQ(image->mHeight, c.height) << c.path;
    }
    const ContentFile* small = Find(files, "fonts\\768\\dialog_header.txt");
    const ContentFile* big = Find(files, "fonts\\1200\\dialog_header.txt");
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(small->data.find("SetDefaultPointSize 25;"), std::string::npos); // 40 at 1200
    EXPECT_NE(big->data.find("SetDefaultPointSize 40;"), std::string::npos);
    EXPECT_EQ(Find(files, "images\\600\\gems_red.png"), nullptr);
}

// The in-game frames border the grid without covering a cell (gems are drawn over them), and the score
// panel lies below the speed-chain picture the board draws before it (centred on art (238, 60), 360 x 90).
TEST(ContentRecipes, TheInGameFramesAndPanelLeaveTheGridAndTheChainPictureFree) {
    const int gridLeft = 524, gridTop = 75, gridRight = 524 + 1024, gridBottom = 75 + 1024;
    for (const char* name :
         {"IMAGE_INGAMEUI_TOP_FRAME", "IMAGE_INGAMEUI_TOP_FRAME_GLOW", "IMAGE_INGAMEUI_BOTTOM_FRAME",
          "IMAGE_INGAMEUI_BOTTOM_FRAME_GLOW", "IMAGE_INGAMEUI_BOTTOM_FRAME_BACK"}) {
        const ImageRecipe* r = FindImageRecipe(name);
        ASSERT_NE(r, nullptr) << name;
        int left = r->x - 160, top = r->y, right = left + r->celWidth * r->cols, bottom = top + r->celHeight;
        bool apart = bottom <= gridTop || top >= gridBottom || right <= gridLeft || left >= gridRight;
        EXPECT_TRUE(apart) << name << " covers the grid";
    }
    const ImageRecipe* panel = FindImageRecipe("IMAGE_INGAMEUI_TOP_WIDGET");
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->y, 60 + 45) << "the score panel lies below the chain picture";
    EXPECT_LE(panel->y, 202 - 60) << "and holds the score";
    EXPECT_LE(panel->x - 160, 240 - panel->celWidth / 2 + 40);
    const ImageRecipe* top = FindImageRecipe("IMAGE_INGAMEUI_TOP_FRAME");
    EXPECT_GE(top->x - 160, 238 + 180) << "the top frame leaves the chain picture free";
}

// The tip's spotlight draws its cut-out around the gem: on a 2-D board stretched to six times the picture's
// width over the spotlight's size, on a 3-D board as a texture spanning the 1920-wide screen over that
// size. At every art the two holes are as wide (the 256-wide picture made the 2-D hole a fifth narrower).
TEST(ContentRecipes, TheSpotlightsHoleIsAsWideOnA2DBoardAsOnA3DBoard) {
    const ImageRecipe* hole = FindImageRecipe("IMAGE_TRANSPARENT_HOLE");
    ASSERT_NE(hole, nullptr);
    for (int art : {600, 768, 1200})
        for (float size : {3.0f, 2.0f, 1.0f}) {
            const int flat =
                static_cast<int>(static_cast<float>(ScaleForArt(hole->celWidth, art)) / size * 6);
            const float texture = static_cast<float>(ScaleForArt(1920, art)) / size;
            // A pixel of the picture's width, which the art size rounds, is six over the size wide.
            EXPECT_NEAR(flat, texture, 6 / size) << "art " << art << ", size " << size;
        }
}

// The menu (1920 art pixels wide, of which 160 to 1760 are on a 4:3 window) opens the boost shop
// centred on 960 with its top at 130, its coin tab reaching above it and its prices below: it stays on
// the window and leaves the boost button, which closes it again, uncovered. In a game the shop stands
// centred on the board's middle (1036 of the 1600 columns) and stays on the window there too.
TEST(ContentRecipes, TheMenusBoostShopStaysOnTheWindowAndLeavesItsButtonFree) {
    const ImageRecipe* panel = FindImageRecipe("IMAGE_BOOSTBAR_BKG");
    const ImageRecipe* row = FindImageRecipe("IMAGE_BOOSTBAR_5_SECONDS");
    const ImageRecipe* button = FindImageRecipe("IMAGE_MAIN_MENU_BOOST_BUTTON");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(button, nullptr);
    const int left = 960 - panel->celWidth / 2, right = left + panel->celWidth;
    const int top = 130 - panel->y, bottom = 130 + row->y - panel->y + row->celHeight + 38;
    EXPECT_GE(left, 160);
    EXPECT_LE(right, 1760);
    const int bx = button->x, by = button->y, bw = button->celWidth, bh = button->celHeight;
    EXPECT_TRUE(bx >= right || bx + bw <= left || by >= bottom || by + bh <= top)
        << "the shop covers its button";
    EXPECT_LE(bx + bw, 1760) << "the button stays on the window";
    EXPECT_LE(1036 + panel->celWidth / 2, 1600) << "the shop in a game";
}

// Online the shop shows BUY COINS at its offset less 37 art pixels up, relative to the panel's top left:
// it stands on the shop, no higher than the coin tab reaches and no lower than the panel, and covers
// neither the tab nor any row.
TEST(ContentRecipes, TheShopsBuyCoinsButtonSitsOnThePanelBesideTheCoinTab) {
    const ImageRecipe* panel = FindImageRecipe("IMAGE_BOOSTBAR_BKG");
    const ImageRecipe* tab = FindImageRecipe("IMAGE_BOOSTBAR_COIN_CATCHER");
    const ImageRecipe* coins = FindImageRecipe("IMAGE_BOOSTBAR_GET_COINS");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(coins, nullptr);
    struct Box {
        int x, y, w, h;
        bool Meets(const Box& o) const {
            return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
        }
    };
    const Box button{coins->x, coins->y - 37, coins->celWidth, coins->celHeight};
    // The coin tab is drawn the panel's own offset above the panel's top.
    const Box coinTab{tab->x, -panel->y, tab->celWidth, tab->celHeight};
    EXPECT_GE(button.x, 0);
    EXPECT_LE(button.x + button.w, panel->celWidth);
    EXPECT_GE(button.y, coinTab.y) << "no higher than the coin tab";
    EXPECT_LE(button.y + button.h, panel->celHeight);
    EXPECT_FALSE(button.Meets(coinTab)) << "the button covers the coin tab";
    for (const char* name :
         {"IMAGE_BOOSTBAR_5_SECONDS", "IMAGE_BOOSTBAR_FREE_MULTIPLIER", "IMAGE_BOOSTBAR_MYSTERY_GEM",
          "IMAGE_BOOSTBAR_DETONATE", "IMAGE_BOOSTBAR_SCRAMBLE"}) {
        const ImageRecipe* row = FindImageRecipe(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_FALSE(button.Meets(Box{row->x, row->y - panel->y, row->celWidth, row->celHeight}))
            << "the button covers " << name;
    }
}

// The board's, the menu's, the shop's and the sign-in buttons show their words, in every state cel.
TEST(ContentArt, TheButtonsCarryTheirWords) {
    for (const char* name :
         {"IMAGE_INGAMEUI_HINT_BUTTON_ZARN", "IMAGE_INGAMEUI_MENU_BUTTON_ZARN",
          "IMAGE_INGAMEUI_RESET_BUTTON_ZARN", "IMAGE_MAIN_MENU_HELP_BUTTON", "IMAGE_MAIN_MENU_QUIT_BUTTON",
          "IMAGE_MAIN_MENU_LOGIN_BUTTON", "IMAGE_MAIN_MENU_LOGOUT_BUTTON", "IMAGE_BOOSTBAR_GET_COINS",
          "IMAGE_DIALOG_FACEBOOK_BUTTON"}) {
        const ImageRecipe* recipe = FindImageRecipe(name);
        ASSERT_NE(recipe, nullptr);
        ImageLib::Image image;
        ASSERT_TRUE(DrawImage(*recipe, name, 600, SeedOf(name), &image));
        int cw = image.mWidth / recipe->cols, ch = image.mHeight / recipe->rows;
        for (int cel = 0; cel < recipe->cols; ++cel) {
            int light = 0;
            for (int y = ch / 4; y < ch * 3 / 4; ++y)
                for (int x = cel * cw + cw / 4; x < cel * cw + cw * 3 / 4; ++x) {
                    uint32_t p = image.mBits[y * image.mWidth + x];
                    light += ((p >> 16) & 255) > 220 && ((p >> 8) & 255) > 220 && (p & 255) > 220;
                }
            EXPECT_GT(light, cw * ch / 60) << name << " cel " << cel;
        }
    }
}

// A backdrop shows its still picture as it is when it is as high as the window, else at twice its size
// (the low-detail scene's): either way the game's scenes cover the whole window, 960 x 600 at art 600.
TEST(ContentArt, TheGamesBackdropsCoverTheWindow) {
    for (const char* name : {"IMAGE_BACKGROUNDS_ZARN_ZARN", "IMAGE_BACKGROUNDS_ZARN_LO_ZARN_LO"}) {
        const ImageRecipe* recipe = FindImageRecipe(name);
        ASSERT_NE(recipe, nullptr);
        ImageLib::Image image;
        ASSERT_TRUE(DrawImage(*recipe, name, 600, SeedOf(name), &image));
        int scale = image.mHeight == 600 ? 1 : 2;
        EXPECT_EQ(image.mHeight * scale, 600) << name;
        EXPECT_GE(image.mWidth * scale, 960) << name;
    }
}

// The low-detail backdrop is shown at twice its size by a nearest-pixel stretch on a 2-D display: its
// hill's outline blends the sky into the land at every level along the line, so that the doubled
// picture shows a smooth line and not pairs of hard stairs.
TEST(ContentArt, TheLowDetailBackdropsHillHasASmoothOutline) {
    const char* name = "IMAGE_BACKGROUNDS_ZARN_LO_ZARN_LO";
    const ImageRecipe* recipe = FindImageRecipe(name);
    ASSERT_NE(recipe, nullptr);
    ImageLib::Image image;
    ASSERT_TRUE(DrawImage(*recipe, name, 600, SeedOf(name), &image));
    const int w = image.mWidth, h = image.mHeight;
    auto blue = [&](int x, int y) { return static_cast<int>(image.mBits[y * w + x] & 255); };
    bool levels[8] = {};
    for (int x = 0; x < w; ++x) {
        // The outline's pixel: the one whose neighbours above and below differ most (the hill stands in
        // the lower third).
        int edge = 0, best = 0;
        for (int y = h / 2; y < h - 1; ++y)
            if (int d = blue(x, y - 1) - blue(x, y + 1); d > best) best = d, edge = y;
        ASSERT_GT(best, 8) << "no hill in column " << x;
        int part = blue(x, edge - 1) - blue(x, edge);
        levels[std::min(7, part * 8 / best)] = true;
    }
    for (int level = 1; level < 7; ++level)
        EXPECT_TRUE(levels[level]) << "no outline pixel of blend level " << level << " of 8";
}

// The board's three buttons stand on their panel in the left column, where the side panels' slide at
// the end of a game (700 art pixels to the left) takes the panel and the buttons off the screen.
TEST(ContentRecipes, TheBoardsButtonsAndTheirPanelSlideOffWithTheSidePanels) {
    const ImageRecipe* panel = FindImageRecipe("IMAGE_INGAMEUI_BOTTOM_WIDGET_ZARN");
    ASSERT_NE(panel, nullptr);
    const int panelLeft = panel->x - 160, panelTop = panel->y;
    const int panelRight = panelLeft + panel->celWidth, panelBottom = panelTop + panel->celHeight;
    EXPECT_GE(panelLeft, 0);
    EXPECT_LE(panelRight - 700, 0);
    EXPECT_LE(panelBottom, 1200);
    int lastBottom = panelTop;
    for (const char* name : {"IMAGE_INGAMEUI_HINT_BUTTON_ZARN", "IMAGE_INGAMEUI_RESET_BUTTON_ZARN",
                             "IMAGE_INGAMEUI_MENU_BUTTON_ZARN"}) {
        const ImageRecipe* r = FindImageRecipe(name);
        ASSERT_NE(r, nullptr) << name;
        const int left = r->x - 160, top = r->y;
        EXPECT_GE(left, panelLeft) << name;
        EXPECT_LE(left + r->celWidth, panelRight) << name;
        EXPECT_GE(top, lastBottom) << name << " overlaps the one above";
        EXPECT_LE(top + r->celHeight, panelBottom) << name;
        lastBottom = top + r->celHeight;
    }
}

// The board turns the hint arrow's picture by quarter turns, starting below the gem: the picture points
// down, mirrored left to right, its blunt shaft at the top and its point at the bottom.
// A cel of a drawn picture of cels side by side.
struct CelView {
    const ImageLib::Image& image;
    int cel, width;
    uint32_t At(int x, int y) const { return image.mBits[y * image.mWidth + cel * width + x]; }
};

// The mean colour of a cel's opaque pixels, each channel 0 to 255.
std::array<double, 3> MeanColour(const CelView& v) {
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = 0; y < v.image.mHeight; ++y)
        for (int x = 0; x < v.width; ++x)
            if (const uint32_t p = v.At(x, y); p >> 24 > 200) {
                for (int k = 0; k < 3; ++k)
                    sum[k] += (p >> (16 - 8 * k)) & 0xFF;
                ++n;
            }
    for (double& channel : sum)
        channel /= std::max(n, 1);
    return sum;
}

// A colour's hue and greyness without its lightness: its channels over the largest.
std::array<double, 3> Tint(uint32_t p) {
    const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    const double top = std::max({r, g, b, 1.0});
    return {r / top, g / top, b / top};
}

// The badge grid shows a badge's emblem in its ring of the level reached, the award the badge's big
// emblem in the big ring of the level earned. A badge looks the same in both: its big emblem is its grid
// emblem grown (the same colours), and no emblem shows a level's metal (bronze, silver, gold, ruby), so
// only the ring tells the level; the rings of a level are of one metal and stand just outside the emblem
// in both, as far out for its size.
TEST(ContentArt, ABadgeAndItsLevelLookTheSameInTheGridAndInTheAward) {
    const char* const emblems[12] = {
        "IMAGE_BADGE_INFERNO",     "IMAGE_BADGE_STELLAR",      "IMAGE_BADGE_CHROMATIC",
        "IMAGE_BADGE_BLASTER",     "IMAGE_BADGE_PERFECTION",   "IMAGE_BADGE_SPEED",
        "IMAGE_BADGE_IGNITION",    "IMAGE_BADGE_MULTI",        "IMAGE_BADGE_ZIRO_RARERU",
        "IMAGE_BADGE_HIGH_ROLLER", "IMAGE_BADGE_LUCKY_STREAK", "IMAGE_BADGE_OVER_100K"};
    const uint32_t metals[4] = {0xC87533, 0xC8CCD8, 0xE8B84A, 0xD0243A};
    auto draw = [](const char* name, ImageLib::Image* image) {
        const ImageRecipe* recipe = FindImageRecipe(name);
        ASSERT_NE(recipe, nullptr) << name;
        ASSERT_TRUE(DrawImage(*recipe, name, 1200, SeedOf(name), image)) << name;
    };
    ImageLib::Image big;
    draw("IMAGE_BADGES_BIG_ICON", &big);
    ASSERT_EQ(big.mWidth, 256 * kBadgesBigIconFrames);
    for (int id = 0; id < 12; ++id) {
        SCOPED_TRACE(emblems[id]);
        ImageLib::Image grid;
        draw(emblems[id], &grid);
        ASSERT_EQ(grid.mWidth, 96 * kBadgeFrames);
        const std::array<double, 3> small = MeanColour({grid, 1, 96}), large = MeanColour({big, id, 256});
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(small[k], large[k], 6) << "channel " << k;
        for (const CelView& v : {CelView{grid, 0, 96}, CelView{grid, 1, 96}, CelView{big, id, 256}})
            for (int y = 0; y < v.image.mHeight; ++y)
                for (int x = 0; x < v.width; ++x) {
                    const uint32_t p = v.At(x, y);
                    if (p >> 24 < 128) continue;
                    const std::array<double, 3> tint = Tint(p);
                    for (uint32_t metal : metals) {
                        const std::array<double, 3> m = Tint(metal);
                        const double d =
                            std::fabs(tint[0] - m[0]) + std::fabs(tint[1] - m[1]) + std::fabs(tint[2] - m[2]);
                        if (d < 0.25) {
                            ADD_FAILURE() << "a pixel of cel " << v.cel << " at (" << x << "," << y
                                          << ") in the metal " << std::hex << metal;
                            y = v.image.mHeight;
                            break;
                        }
                    }
                    if (y == v.image.mHeight) break;
                }
    }
    // Each level's ring: its metal, and the radius at which it starts along the middle row, over the
    // emblem's (0.86 of the emblem picture's half-size).
    ImageLib::Image ring, bigRing;
    draw("IMAGE_BADGE_RING", &ring);
    draw("IMAGE_BADGES_BIG_RING", &bigRing);
    const int ringW = ring.mWidth / kBadgeRingFrames, bigW = bigRing.mWidth / kBadgesBigRingFrames;
    auto inner = [](const CelView& v, double emblemRadius) {
        const int y = v.image.mHeight / 2;
        for (int x = v.width / 2; x < v.width; ++x)
            if (v.At(x, y) >> 24 > 128) return (x - v.width / 2) / emblemRadius;
        return 0.0;
    };
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const CelView small{ring, level, ringW}, large{bigRing, level - 1, bigW};
        const std::array<double, 3> a = MeanColour(small), b = MeanColour(large);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], b[k], 6) << "channel " << k;
        const double near = inner(small, 0.86 * 48), far = inner(large, 0.86 * 128);
        EXPECT_GE(near, 1.0) << "the grid's ring stands outside its emblem";
        EXPECT_GE(far, 1.0) << "the award's ring stands outside its emblem";
        EXPECT_NEAR(near, far, 0.04);
    }
}

TEST(ContentArt, TheHintArrowPointsDown) {
    const ImageRecipe* recipe = FindImageRecipe("IMAGE_HINTARROW");
    ASSERT_NE(recipe, nullptr);
    ImageLib::Image image;
    ASSERT_TRUE(DrawImage(*recipe, "IMAGE_HINTARROW", 600, SeedOf("IMAGE_HINTARROW"), &image));
    int w = image.mWidth, h = image.mHeight, unmirrored = 0;
    std::vector<int> rows;
    for (int y = 0; y < h; ++y) {
        int opaque = 0;
        for (int x = 0; x < w; ++x) {
            bool on = image.mBits[y * w + x] >> 24 > 128;
            opaque += on;
            unmirrored += on != (image.mBits[y * w + (w - 1 - x)] >> 24 > 128);
        }
        if (opaque) rows.push_back(opaque);
    }
    ASSERT_GE(rows.size(), 8u);
    int top = rows[0] + rows[1] + rows[2] + rows[3];
    int bottom =
        rows[rows.size() - 1] + rows[rows.size() - 2] + rows[rows.size() - 3] + rows[rows.size() - 4];
    EXPECT_LT(bottom * 3, top * 2);
    EXPECT_LE(unmirrored, h * 2);
}

// A tooltip draws the arrow cel of its direction between its point and its box: below the point (cel 0) the
// arrow points up at it, above it (1) down, right of it (2) left and left of it (3) right. Each cel's arrow
// is longer along that way than across it, and its point is narrower than the blunt end of its shaft.
TEST(ContentArt, EachTooltipArrowCelPointsBackAtItsPoint) {
    const char* name = "IMAGE_TOOLTIP_ARROW";
    const ImageRecipe* recipe = FindImageRecipe(name);
    ASSERT_NE(recipe, nullptr);
    ImageLib::Image image;
    ASSERT_TRUE(DrawImage(*recipe, name, 1200, SeedOf(name), &image));
    ASSERT_EQ(image.mWidth % kTooltipArrowFrames, 0);
    const int width = image.mWidth / kTooltipArrowFrames, height = image.mHeight;
    const struct {
        bool vertical, towardsEnd; // the axis it points along; true: towards larger x or y
        const char* facing;
    } kFacing[kTooltipArrowFrames] = {
        {true, false, "up"}, {true, true, "down"}, {false, false, "left"}, {false, true, "right"}};
    for (int cel = 0; cel < kTooltipArrowFrames; ++cel) {
        const CelView view{image, cel, width};
        const auto& f = kFacing[cel];
        // The opaque pixels of each line across the arrow's axis, in order along it.
        const int lines = f.vertical ? height : width, span = f.vertical ? width : height;
        std::vector<int> counts;
        int widest = 0;
        for (int i = 0; i < lines; ++i) {
            int n = 0;
            for (int j = 0; j < span; ++j)
                n += view.At(f.vertical ? j : i, f.vertical ? i : j) >> 24 > 128;
            if (n) counts.push_back(n);
            widest = std::max(widest, n);
        }
        ASSERT_GE(counts.size(), 8u) << "cel " << cel;
        EXPECT_GT(static_cast<int>(counts.size()), widest) << "cel " << cel << " should point " << f.facing;
        const int first = counts[0] + counts[1] + counts[2];
        const int last = counts[counts.size() - 1] + counts[counts.size() - 2] + counts[counts.size() - 3];
        const int point = f.towardsEnd ? last : first, shaft = f.towardsEnd ? first : last;
        EXPECT_LT(point * 3, shaft * 2) << "cel " << cel << " should point " << f.facing;
    }
}

// The display centres a cursor's picture on the pointer: each cursor has its hot spot at the picture's
// centre (the arrow's tip and the hand's fingertip at the top of the shape there, the closed hand around
// it), fits the display's 64 x 64 cursor area at every art, and the three differ.
TEST(ContentArt, EachCursorsHotSpotIsItsPicturesCentre) {
    for (int art : {600, 1200}) {
        std::vector<std::vector<uint32_t>> shapes;
        for (const char* name : {"IMAGE_CURSOR_POINTER", "IMAGE_CURSOR_HAND", "IMAGE_CURSOR_DRAGGING"}) {
            SCOPED_TRACE(std::string(name) + " at art " + std::to_string(art));
            const ImageRecipe* recipe = FindImageRecipe(name);
            ASSERT_NE(recipe, nullptr);
            ImageLib::Image image;
            ASSERT_TRUE(DrawImage(*recipe, name, art, SeedOf(name), &image));
            ASSERT_LE(image.mWidth, 64);
            ASSERT_LE(image.mHeight, 64);
            const int cx = image.mWidth / 2, cy = image.mHeight / 2;
            auto opaque = [&](int x, int y) { return image.mBits[y * image.mWidth + x] >> 24 > 128; };
            int top = image.mHeight, left = image.mWidth, right = -1, bottom = -1;
            for (int y = 0; y < image.mHeight; ++y)
                for (int x = 0; x < image.mWidth; ++x)
                    if (opaque(x, y)) {
                        top = std::min(top, y), bottom = std::max(bottom, y);
                        left = std::min(left, x), right = std::max(right, x);
                    }
            ASSERT_GE(right, 0) << "the cursor is drawn";
            if (std::string(name) == "IMAGE_CURSOR_DRAGGING") {
                EXPECT_TRUE(opaque(cx, cy));
                EXPECT_LE(std::abs((left + right) / 2 - cx), image.mWidth / 8);
                EXPECT_LE(std::abs((top + bottom) / 2 - cy), image.mHeight / 8);
            } else {
                EXPECT_NEAR(top, cy, 1) << "the point is at the centre's height";
                bool atCentre = false;
                for (int x = cx - 2; x <= cx + 2; ++x)
                    atCentre = atCentre || opaque(x, top);
                EXPECT_TRUE(atCentre) << "the point is over the centre";
                EXPECT_GT(bottom - top, image.mHeight / 4) << "the shape hangs below its point";
            }
            shapes.emplace_back(image.mBits, image.mBits + image.mWidth * image.mHeight);
        }
        EXPECT_NE(shapes[0], shapes[1]);
        EXPECT_NE(shapes[1], shapes[2]);
        EXPECT_NE(shapes[0], shapes[2]);
    }
}

// Without 3-D the menu's backdrop (a root widget at x = (-1120 - 960 x slide) x art / 1200) and its
// foreground (drawn by the menu, itself at x = -160 x art / 1200, at x = -600 x slide - 600 and at its
// manifest y, unscaled) keep their art-600 pictures at every art: both cover the window at every slide,
// 800 x 600 and 1024 x 768 alike. A backdrop picture lower than its widget is shown at twice its size.
// The foreground's hills stand on the 600 line under a clear sky, and its ground carries on below.
TEST(ContentArt, TheTwoDMenuBackdropCoversTheWindowAtEverySlide) {
    ImageLib::Image backdrop, foreground;
    for (auto [name, image] : {std::pair{"IMAGE_2DONLY_MAINMENU_BACKGROUND", &backdrop},
                               std::pair{"IMAGE_2DONLY_MAINMENU_FOREGROUND", &foreground}})
        ASSERT_TRUE(DrawImage(*FindImageRecipe(name), name, 600, SeedOf(name), image)) << name;
    EXPECT_EQ(backdrop.mHeight, 600) << "drawn unstretched: as high as the backdrop widget";
    const int foregroundY = FindImageRecipe("IMAGE_2DONLY_MAINMENU_FOREGROUND")->y;
    struct Window {
        int art, width, height;
    };
    for (Window window : {Window{600, 800, 600}, Window{768, 1024, 768}}) {
        const int shown = window.height == backdrop.mHeight ? 1 : 2;
        EXPECT_GE(backdrop.mHeight * shown, window.height) << window.art;
        EXPECT_GE(foregroundY + foreground.mHeight, window.height) << window.art;
        for (int slide : {-1, 0, 1}) {
            const int backdropX = (-1120 - 960 * slide) * window.art / 1200;
            EXPECT_LE(backdropX, 0) << window.art << " " << slide;
            EXPECT_GE(backdropX + backdrop.mWidth * shown, window.width) << window.art << " " << slide;
            const int foregroundX = -160 * window.art / 1200 - 600 * slide - 600;
            EXPECT_LE(foregroundX, 0) << window.art << " " << slide;
            EXPECT_GE(foregroundX + foreground.mWidth, window.width) << window.art << " " << slide;
        }
    }
    const int hillsBottom = 600 - foregroundY - 1;
    int clearTop = 0, solidBottom = 0, solidBelow = 0;
    for (int x = 0; x < foreground.mWidth; ++x) {
        clearTop += (foreground.mBits[x] >> 24) == 0;
        solidBottom += (foreground.mBits[hillsBottom * foreground.mWidth + x] >> 24) == 255;
        solidBelow += (foreground.mBits[(foreground.mHeight - 1) * foreground.mWidth + x] >> 24) == 255;
    }
    EXPECT_EQ(clearTop, foreground.mWidth);
    EXPECT_EQ(solidBottom, foreground.mWidth);
    EXPECT_EQ(solidBelow, foreground.mWidth);
}

// The pictures of the gems at rest (one cel per colour) show each gem facing the viewer, as the first cel
// of its spin does: the 3-D board lights a resting gem through that cel of its normal map, so the gem covers
// what the normal map covers (its shadow, at most half opaque, aside) and no lit plate shows beyond it.
TEST(ContentArt, GemsAtRestCoverWhatTheirNormalMapsFirstCelCovers) {
    const char* const colours[] = {"RED", "WHITE", "GREEN", "YELLOW", "PURPLE", "ORANGE", "BLUE"};
    ImageLib::Image resting;
    ASSERT_TRUE(DrawImage(*FindImageRecipe("IMAGE_GEMS_SHADOWED"), "IMAGE_GEMS_SHADOWED", 600,
                          SeedOf("IMAGE_GEMS_SHADOWED"), &resting));
    ASSERT_EQ(resting.mWidth, resting.mHeight * 7);
    const int side = resting.mHeight;
    for (int c = 0; c < 7; ++c) {
        const std::string name = std::string("IMAGE_GEMSNORMAL_") + colours[c];
        ImageLib::Image normal;
        ASSERT_TRUE(DrawImage(*FindImageRecipe(name), name, 600, SeedOf(name), &normal)) << name;
        ASSERT_EQ(normal.mHeight, side) << name;
        int litBeyond = 0, unlitWithin = 0, covered = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint32_t n = normal.mBits[y * normal.mWidth + x] >> 24,
                               g = resting.mBits[y * resting.mWidth + c * side + x] >> 24;
                covered += n == 255;
                litBeyond += n == 255 && g < 250;
                unlitWithin += n == 0 && g > 140;
            }
        EXPECT_GT(covered, side * side / 8) << name;
        EXPECT_EQ(litBeyond, 0) << name;
        EXPECT_EQ(unlitWithin, 0) << name;
    }
}

// The foreground's canvas beyond its cel only adds to it: the cel's own pixels are those of the same
// recipe without the extra canvas.
TEST(ContentArt, ExtraCanvasKeepsTheCelsPixels) {
    const char* name = "IMAGE_2DONLY_MAINMENU_FOREGROUND";
    ImageRecipe plain = *FindImageRecipe(name);
    ASSERT_GT(plain.extendRight, 0);
    ASSERT_GT(plain.extendDown, 0);
    ImageLib::Image extended, cel;
    ASSERT_TRUE(DrawImage(*FindImageRecipe(name), name, 600, SeedOf(name), &extended));
    plain.extendRight = plain.extendDown = 0;
    ASSERT_TRUE(DrawImage(plain, name, 600, SeedOf(name), &cel));
    EXPECT_EQ(cel.mWidth, 2160);
    EXPECT_EQ(cel.mHeight, 200);
    EXPECT_EQ(extended.mWidth, 2160 + 200);
    EXPECT_EQ(extended.mHeight, 200 + 168);
    int differing = 0;
    for (int y = 0; y < cel.mHeight; ++y)
        for (int x = 0; x < cel.mWidth; ++x)
            differing += cel.mBits[y * cel.mWidth + x] != extended.mBits[y * extended.mWidth + x];
    EXPECT_EQ(differing, 0);
}

// Effects are placed by whoever shows them (a gem's centre, a bar's rectangle): every emitter sits at
// the origin, so a hint flash attached to a gem bursts on that gem.
TEST(ContentFiles, EffectsEmitFromTheOrigin) {
    for (const char* name :
         {"PIEFFECT_HINTFLASH", "PIEFFECT_SPEEDTEXT_FLAME", "PIEFFECT_LEVELBAR", "PIEFFECT_DETONATE"}) {
        const EffectRecipe* recipe = FindEffectRecipe(name);
        ASSERT_NE(recipe, nullptr) << name;
        PIEffectDef def = MakeEffectDef(*recipe, name, {"IMAGE_SPARKLE"}, 600);
        int emitters = 0;
        for (PILayerDef& layer : def.layers)
            for (PIEmitterDef& e : layer.emitters) {
                PointD p = e.path.GetPosition(0);
                EXPECT_EQ(p.x, 0) << name;
                EXPECT_EQ(p.y, 0) << name;
                ++emitters;
            }
        EXPECT_GT(emitters, 0) << name;
    }
}

// The synthesiser streams its WAV with placeholder sizes; the data runs to the end of the output.
TEST(ContentAudio, WavWithPlaceholderSizesReadsToTheEnd) {
    std::string wav = WavFile({100, -200, 300}, 22050);
    std::string streamed = wav;
    const char placeholder[4] = {'\x24', '\xF0', '\xFF', '\x7F'};
    std::memcpy(&streamed[4], placeholder, 4);
    std::memcpy(&streamed[40], placeholder, 4);
    std::vector<int16_t> samples;
    int rate = 0;
    ASSERT_TRUE(ReadWav(streamed, &samples, &rate));
    EXPECT_EQ(samples, (std::vector<int16_t>{100, -200, 300}));
    EXPECT_EQ(rate, 22050);
    EXPECT_FALSE(ReadWav(wav.substr(0, 20), &samples, &rate));
    std::string eightBit = wav;
    eightBit[34] = 8;
    EXPECT_FALSE(ReadWav(eightBit, &samples, &rate));
}

TEST(ContentAudio, VoicesAreLevelledAndCorrectlySized) {
    std::string program = FindSpeechProgram();
    ASSERT_FALSE(program.empty()) << "espeak-ng is in scripts/install-deps";
    Testing::ScratchFolder scratch;
    std::string wav, error;
    ASSERT_TRUE(SpeakWords(program, "Excellent", scratch.Path() + "/voice.wav", &wav, &error)) << error;
    uint32_t riff = 0, data = 0;
    std::memcpy(&riff, &wav[4], 4);
    std::memcpy(&data, &wav[40], 4);
    EXPECT_EQ(riff, wav.size() - 8);
    EXPECT_EQ(data, wav.size() - 44);
    std::vector<int16_t> samples;
    int rate = 0;
    ASSERT_TRUE(ReadWav(wav, &samples, &rate));
    int peak = 0;
    for (int16_t v : samples)
        peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(peak, kVoicePeak * 32767, 1);
    EXPECT_FALSE(SpeakWords("/nonexistent/espeak-ng", "x", scratch.Path() + "/v.wav", &wav, &error));
}

} // namespace
} // namespace Sorvan::Content
