#include "content/ContentRecipes.h"

#include "game/resources/CelGrids.h"

#include <cstdlib>
#include <cstring>

namespace Sorvan::Content {

// One palette for the whole set: night indigo, violet panels, gold trim, teal and rose accents; dialogs
// are pale lavender, as the game writes their text lines in black.
namespace {
constexpr uint32_t kIndigo = 0x241845, kViolet = 0x4A3480, kGold = 0xE8B84A, kTeal = 0x3FB8AF,
                   kRose = 0xD9487A, kIce = 0xBFE4FF, kFire = 0xFF8A2A, kSilver = 0xC8CCD8, kWhite = 0xF4F0FF,
                   kLavender = 0xD6CAF0;
constexpr int kB = kButtonStates;
} // namespace

const uint32_t kGemColors[7] = {0xE8363A, 0xF2F2F6, 0x3CC85A, 0xF5D73A, 0xB048E0, 0xF58A28, 0x3A78F0};

const std::vector<ImageRecipe>& ImageRecipes() {
    static const std::vector<ImageRecipe> table = {
        // gems
        {"IMAGE_GEMS_RED", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::Gem, 0},
        {"IMAGE_GEMS_WHITE", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::Gem, 0},
        {"IMAGE_GEMS_GREEN", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::Gem, 0},
        {"IMAGE_GEMS_YELLOW", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::Gem, 0},
        {"IMAGE_GEMS_PURPLE", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::Gem, 0},
        {"IMAGE_GEMS_ORANGE", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::Gem, 0},
        {"IMAGE_GEMS_BLUE", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::Gem, 0},
        {"IMAGE_GEMSNORMAL_*", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::GemNormal, 0},
        {"IMAGE_GEMSSHADOW_*", kGemCelSize1200, kGemCelSize1200, 1, kGemSpinFrames, 0, 0, Art::GemShadow, 0},
        {"IMAGE_GEMS_SHADOWED", kGemCelSize1200, kGemCelSize1200, 1, kGemColorCount, 0, 0, Art::GemsShadowed,
         0},
        {"IMAGE_GEMS_80PX_*", 80, 80, 1, 1, 0, 0, Art::GemsShadowed, 0},
        // the welcome dialog draws it 10 left of its sheet's edge: the gem stands in the middle of a wider
        // clear canvas, so what shows of it starts inside the sheet
        {"IMAGE_DIALOG_BLUE_GEM", 84, 64, 1, 1, 0, 0, Art::GemsShadowed, kGemColors[6]},
        {"IMAGE_DOOMGEM", 128, 128, 1, 1, 0, 0, Art::Orb, 0x802030},
        {"IMAGE_DRAGONSTONE", 128, 128, 1, 1, 0, 0, Art::Orb, kFire},
        {"IMAGE_DRAGONSTONE_SHADOW", 128, 128, 1, 1, 0, 0, Art::Glow, 0x000000},
        {"IMAGE_GREENQUESTION", 128, 128, 1, 1, 0, 0, Art::Word, kGemColors[2], "?"},
        // special gems and their glows
        {"IMAGE_VEVOZIZIZA_FRAME", 128, 128, 3, kVevozizizaFrames / 3, 0, 0, Art::Orb, kWhite},
        {"IMAGE_VEVOZIZIZA_COLORGLOW", 128, 128, 3, kVevozizizaFrames / 3, 0, 0, Art::Glow, kRose},
        {"IMAGE_SCRAMBLE_ARROWS", 128, 128, 2, kScrambleArrowFrames / 2, 0, 0, Art::Arrow, kTeal},
        // The sphere fills what the PLAY ball's lens covers on a 3-D display: the lens's rings reach 1.2 x
        // 600 art pixels x the ball's size, the sphere is drawn at 5.3 x that size, so its rim lies about
        // 128 art pixels from the centre.
        {"IMAGE_CRYSTALBALL", 320, 320, 5, kCrystalBallFrames / 5, 0, 0, Art::Orb, kIce},
        {"IMAGE_CRYSTALBALL_SHADOW", 320, 160, 1, 1, 0, 0, Art::Glow, 0x000000},
        {"IMAGE_CRYSTALBALL_GLOW", 512, 512, 1, 1, 0, 0, Art::Glow, kIce},
        // Drawn additively on the temple floor under each ball: black would add nothing.
        {"IMAGE_CRYSTAL_SHADOW", 160, 80, 1, 1, 0, 0, Art::Glow, kViolet},
        {"IMAGE_COIN_GOLD", 96, 96, 1, kCoinFrames, 0, 0, Art::Coin, kGold},
        {"IMAGE_COIN_SILVER", 96, 96, 1, kCoinFrames, 0, 0, Art::Coin, kSilver},
        {"IMAGE_COIN_SHADOW", 96, 48, 1, 1, 0, 0, Art::Glow, 0x000000},
        {"IMAGE_MULTIPLIER_OLD_*", 128, 128, 1, kMultiplierOldFrames, 0, 0, Art::Badge, kRose},
        {"IMAGE_MULTIPLIER_OLD_STREAK", 128, 128, 1, kMultiplierStreakFrames, 0, 0, Art::Flame, kRose},
        {"IMAGE_MULTIPLIER_LARGE_BACK", 256, 256, 1, kMultiplierLargeFrames, 0, 0, Art::Ring, kRose},
        {"IMAGE_MULTIPLIER_LARGE_FRONT", 256, 256, 1, kMultiplierLargeFrames, 0, 0, Art::Star, kGold},
        {"IMAGE_SM_SHARDS", 64, 64, 1, kShardColumns, 0, 0, Art::Shard, kWhite},
        {"IMAGE_SM_SHARDS_OUTLINE", 64, 64, 1, kShardColumns, 0, 0, Art::Shard, 0x101010},
        {"IMAGE_SPARKLE", 64, 64, 1, kSparkleFrames, 0, 0, Art::Star, kWhite},
        {"IMAGE_SPARKLE_FAT", 64, 64, 1, 1, 0, 0, Art::Star, kGold},
        {"IMAGE_SPARKLET", 32, 32, 1, 1, 0, 0, Art::Star, kWhite},
        {"IMAGE_SPARKLET_BIG", 64, 64, 1, 1, 0, 0, Art::Star, kWhite},
        {"IMAGE_SPARKLET_FAT", 48, 48, 1, 1, 0, 0, Art::Star, kGold},
        {"IMAGE_HEATWAVE", 128, 128, 1, 1, 0, 0, Art::Ripple, kFire},
        {"IMAGE_FIREPARTICLE", 64, 64, 8, 8, 0, 0, Art::Flame, kFire}, // a flame's life: cel = alpha x 64
        {"IMAGE_FX_STEAM", 64, 64, 1, 1, 0, 0, Art::Glow, kSilver},
        {"IMAGE_GEM_FRUIT_SPARK", 32, 32, 1, 1, 0, 0, Art::Star, kGold},
        {"IMAGE_GRITTYBLURRY", 128, 128, 1, 1, 0, 0, Art::Glow, kWhite},
        {"IMAGE_LIGHTNING", 256, 32, 4, 1, 0, 0, Art::Bolt, kIce},
        {"IMAGE_LIGHTNING_CENTER", 64, 64, 1, 1, 0, 0, Art::Glow, kIce},
        {"IMAGE_LIGHTNING_TEX", 128, 32, 1, 1, 0, 0, Art::Bolt, kIce},
        {"IMAGE_HYPERFLARELINE", 256, 32, 1, 1, 0, 0, Art::Bolt, kWhite},
        {"IMAGE_HYPERFLARERING", 128, 128, 1, 1, 0, 0, Art::Ring, kWhite},
        {"IMAGE_VERTICAL_STREAK", 32, 256, 1, 1, 0, 0, Art::Glow, kWhite},
        {"IMAGE_BOOM_NOVA", 256, 256, 1, 1, 0, 0, Art::Ring, kFire},
        {"IMAGE_BOOM_NUKE", 256, 256, 1, 1, 0, 0, Art::Glow, kFire},
        {"IMAGE_HINTARROW", 64, 64, 1, 1, 0, 0, Art::ArrowDown, kGold},
        {"IMAGE_SELECTOR", 136, 136, 1, 1, -4, -4, Art::Ring, kGold},
        // the tip's spotlight: a 2-D board stretches it to six times its width over the spotlight's size
        // (3 at full strength), a 3-D board to the 1920-wide screen over that size; at a sixth of the
        // screen's width both show the same hole
        {"IMAGE_TRANSPARENT_HOLE", 320, 320, 1, 1, 0, 0, Art::Hole, 0x000000},
        {"IMAGE_COMPLEMENT_GOOD", 480, 120, 1, 1, 0, 0, Art::Word, kTeal, "Good"},
        {"IMAGE_COMPLEMENT_EXCELLENT", 560, 120, 1, 1, 0, 0, Art::Word, kTeal, "Excellent"},
        {"IMAGE_COMPLEMENT_AWESOME", 560, 120, 1, 1, 0, 0, Art::Word, kGold, "Awesome"},
        {"IMAGE_COMPLEMENT_SPECTACULAR", 640, 120, 1, 1, 0, 0, Art::Word, kGold, "Spectacular"},
        {"IMAGE_COMPLEMENT_EXTRAORDINARY", 720, 120, 1, 1, 0, 0, Art::Word, kRose, "Extraordinary"},
        {"IMAGE_COMPLEMENT_UNBELIEVABLE", 720, 120, 1, 1, 0, 0, Art::Word, kRose, "Unbelievable"},
        {"IMAGE_COMPLEMENT_ZURAZODADUVO", 720, 120, 1, 1, 0, 0, Art::Word, kWhite, "Zurazodaduvo"},
        {"IMAGE_REPLAY", 240, 72, 1, 1, 0, 0, Art::Word, kGold, "Replay"},
        {"IMAGE_OR", 80, 48, 1, 1, -40, -24, Art::Word, kSilver, "or"},
        // in-game frame, widgets and the boost bar: the frames border the grid (art 524..1548 x 75..1099,
        // manifest x less 160) without covering it, and the score panel sits below the chain picture
        {"IMAGE_INGAMEUI_TOP_FRAME", 1064, 40, 1, 1, 664, 35, Art::Panel, kViolet},
        {"IMAGE_INGAMEUI_TOP_FRAME_GLOW", 1064, 40, 1, 1, 664, 35, Art::Glow, kGold},
        {"IMAGE_INGAMEUI_BOTTOM_FRAME", 1064, 76, 1, 1, 664, 1124, Art::Panel, kViolet},
        {"IMAGE_INGAMEUI_BOTTOM_FRAME_BACK", 1024, 20, 1, 1, 684, 1102, Art::Bar, kIndigo},
        {"IMAGE_INGAMEUI_BOTTOM_FRAME_GLOW", 1064, 76, 1, 1, 664, 1124, Art::Glow, kGold},
        {"IMAGE_INGAMEUI_TOP_WIDGET", 400, 200, 1, kTopWidgetFrames, 200, 110, Art::Panel, kViolet},
        // the buttons' panel stands in the left column, under the high score, which the side panels'
        // slide at the end of a game (700 art pixels to the left) takes off the screen with its buttons;
        // its top lies below the cascade counter's "CASCADES", which the board writes centred on x 429
        // with its baseline at y 794, over the panel's right end
        {"IMAGE_INGAMEUI_BOTTOM_WIDGET_ZARN", 400, 330, 1, 1, 200, 815, Art::Panel, kViolet},
        // the coin slot stands in the left column under the score panel (the board draws it 160 left of
        // here), its counter 100 below its top at y 420: clear above the milestone medal's "Next" line,
        // which the board writes at (240, 570), where the collected coins fly to. The catcher under the
        // counter, centred on the slot, holds an amount of five figures with the coin left of it and
        // ends left of and above the medal's ring (from x 366, y 450).
        {"IMAGE_INGAMEUI_COIN_SLOT", 120, 120, 1, 1, 340, 320, Art::Ring, kGold},
        {"IMAGE_INGAMEUI_COIN_CATCHER", 252, 104, 1, 1, 274, 342, Art::Panel, kGold},
        {"IMAGE_INGAMEUI_HINT_BUTTON_ZARN", 160, 72, 1, kB, 320, 845, Art::Button, kTeal, "HINT"},
        {"IMAGE_INGAMEUI_MENU_BUTTON_ZARN", 160, 72, 1, kB, 320, 1045, Art::Button, kViolet, "MENU"},
        {"IMAGE_INGAMEUI_RESET_BUTTON_ZARN", 160, 72, 1, kB, 320, 945, Art::Button, kRose, "RESET"},
        // a milestone's medal holds in the left column right of its "Next" line, which the board writes
        // centred at (240, 570), and slides in and out with it from the left: the ring (drawn 160 left of
        // here, at x 366..498) stands between the widest line ("Next 500k", to x 364) and the board's frame
        // (x 504), below the coin slot and above "HIGH SCORE" (640) and "NEW BEST SCORE" (660), so it hides
        // none of them; the medal in its middle
        {"IMAGE_INGAMEUI_NORMAL_STAR_FRAME", 132, 132, 1, 1, 526, 450, Art::Ring, kGold},
        {"IMAGE_INGAMEUI_STAR_MEDALS", 80, 80, 1, kStarMedalFrames, 552, 476, Art::Medal, kGold},
        // the shop's rows stand 48 below its top, so their prices (30 below each row, at 182) sit across
        // the panel's bottom edge: tags 33 deep hang there under the rows and hold them. After a game the
        // shop stands at 50 and its tags end above the results' first row
        {"IMAGE_BOOSTBAR_BKG", 864, 160, 1, 1, 528, 48, Art::ShopPanel, kIndigo, nullptr, 0, 33},
        // a row bounces to half as big again about its middle, over the coin tab, whose balance (its
        // baseline 17 below the panel's top) reaches 29 down: the rows are small enough, and their plate,
        // drawn 16 left of and 17 above each row and centred across it, stands low enough (its disc on
        // the canvas's foot, 8 below the row's middle) that neither reaches the balance at the bounce's
        // height, while the plate ends above the row's price, written 30 below the row
        {"IMAGE_BOOSTBAR_BUTTON_BACK", 136, 128, 1, 1, 0, 0, Art::Plate, kViolet},
        {"IMAGE_BOOSTBAR_BUTTON_GLOW", 200, 200, 1, 1, -20, -20, Art::Glow, kGold},
        {"IMAGE_BOOSTBAR_COIN_CATCHER", 320, 96, 1, 1, 272, 0, Art::Panel, kGold},
        // online, beside the coin tab at the panel's top right; the shop places it 37 above its offset
        {"IMAGE_BOOSTBAR_GET_COINS", 240, 72, 1, kB, 612, -3, Art::Button, kGold, "BUY COINS"},
        {"IMAGE_BOOSTBAR_5_SECONDS", 104, 104, 1, kB, 60, 96, Art::Badge, kTeal},
        {"IMAGE_BOOSTBAR_DETONATE", 104, 104, 1, kB, 540, 96, Art::Badge, kFire},
        {"IMAGE_BOOSTBAR_FREE_MULTIPLIER", 104, 104, 1, kB, 220, 96, Art::Badge, kRose},
        {"IMAGE_BOOSTBAR_MYSTERY_GEM", 104, 104, 1, kB, 380, 96, Art::Badge, kGemColors[4]},
        {"IMAGE_BOOSTBAR_SCRAMBLE", 104, 104, 1, kB, 700, 96, Art::Badge, kGemColors[6]},
        {"IMAGE_BOOST_BUTTON_FACE", 160, 160, 1, 1, 0, 0, Art::Badge, kViolet},
        {"IMAGE_BOOST_BUTTON_GLOW", 200, 200, 1, 1, -20, -20, Art::Glow, kGold},
        {"IMAGE_BOOST_BUTTON_SHADOW", 180, 180, 1, 1, -10, 0, Art::Glow, 0x000000},
        {"IMAGE_BOOST_ICON_UI_*", 96, 96, 1, 1, 0, 0, Art::Badge, kTeal},
        // menus, dialogs and the loader
        // The display centres a cursor's picture, at most 64 pixels square, on the pointer.
        {"IMAGE_CURSOR_POINTER", 64, 64, 1, 1, 0, 0, Art::CursorPointer, kWhite},
        {"IMAGE_CURSOR_HAND", 64, 64, 1, 1, 0, 0, Art::CursorHand, kWhite},
        {"IMAGE_CURSOR_DRAGGING", 64, 64, 1, 1, 0, 0, Art::CursorGrab, kWhite},
        {"IMAGE_MOUSE", 64, 96, 1, 1, 0, 0, Art::Cursor, kWhite},
        // a dialog's footer buttons are one cel high and stand 24 pixels (at every art) and 45 above the
        // dialog's bottom: at this height the tip dialog's "Disable Hints", written 160 above the bottom,
        // stays clear above them at the 600-line art too
        {"IMAGE_DIALOG_BUTTON", 240, 64, 1, kB, 0, 0, Art::Button, kViolet},
        {"IMAGE_DIALOG_BUTTON_DISABLED", 240, 64, 1, 1, 0, 0, Art::Button, 0x504868},
        // the full-screen corner button that goes back to a window: it stands in the top right corner, 55
        // from the right edge, so it is a small window picture no wider than that and low enough to stay
        // above the menu's sign-in button (from y 24) and the game's top frame (from y 35)
        {"IMAGE_WINDOWED_BUTTON", 52, 34, 1, kB, 0, 0, Art::WindowButton, kViolet},
        {"IMAGE_BROWSER_BACKBTN", 96, 64, 1, kB, 0, 0, Art::Button, kViolet},
        {"IMAGE_DIALOG_TAB", 300, 64, 1, kB, 0, 0, Art::Button, kViolet},
        {"IMAGE_DIALOG_*", 128, 64, 1, 1, 0, 0, Art::Panel, kViolet},
        {"IMAGE_DIALOG_BACKGROUND", 960, 640, 1, 1, 0, 0, Art::Sheet, kLavender},
        // the well under the player list, drawn 12 around the list that the 900-wide dialog holds on its
        // sheet
        {"IMAGE_DIALOG_LISTBOX", 644, 332, 1, 1, 0, 0, Art::Panel, 0xC4B6E6},
        {"IMAGE_DIALOG_BLACK_BOX", 400, 200, 1, 1, 0, 0, Art::Panel, 0x100818},
        // the options dialog places its left boxes 10 from its sheet's edge, their labels 2 right of them:
        // the boxes show at the right of their canvas, clear of the edge; the tip dialog places its box 190
        // above its bottom, over its footer buttons: the box shows in the upper part of its canvas
        {"IMAGE_DIALOG_CHECKBOX_BLANK", 48, 48, 1, 1, 0, 0, Art::CheckBox, kIndigo},
        {"IMAGE_DIALOG_CHECKBOX_CHECKED", 48, 48, 1, 1, 0, 0, Art::CheckMark, kGold},
        // the coin counter draws the coin from 28 left of the amount's middle less half its width, 32 above
        // the baseline, and the amount from 14 right of that: a coin of 36 stands clear of the amount and
        // level with its digits
        {"IMAGE_DIALOG_GOLD_COIN", 36, 36, 1, 1, 0, 0, Art::Medal, kGold},
        {"IMAGE_DIALOG_SILVER_COIN", 36, 36, 1, 1, 0, 0, Art::Medal, kSilver},
        {"IMAGE_DIALOG_FACEBOOK_ICON", 48, 48, 1, 1, 0, 0, Art::Badge, kGemColors[6]},
        // the welcome and not-connected dialogs' sign-in button, its three states stacked
        {"IMAGE_DIALOG_FACEBOOK_BUTTON", 420, 72, 1, kB, 0, 0, Art::Button, kGemColors[6], "Sign in"},
        {"IMAGE_DIALOG_HELP_GLOW", 225, 225, 1, 1, 0, 0, Art::GlowFrame, kGold},
        {"IMAGE_DIALOG_SLIDERHANDLE", 48, 64, 1, 1, 0, 0, Art::Badge, kGold},
        // the options dialog's sliders end 10 from its sheet's right edge: the track stops where the
        // handle's middle does
        {"IMAGE_DIALOG_SLIDERBAR", 400, 32, 1, 1, 0, 0, Art::SliderTrack, kIndigo},
        // tall enough that the badge dialog's caption (260 below its grid's middle) clears the OK button
        // a deeper lavender than the other dialogs' sheet: the badge grid writes its names white on it (at
        // half strength for badges not yet earned) and the rank-up bar its lines black
        {"IMAGE_CURVED_DIALOG_BACKGROUND", 960, 900, 1, 1, 0, 0, Art::Sheet, 0x9482C8},
        // the title tab over the badge grid
        {"IMAGE_CURVED_DIALOG_BADGE_PLAQUE", 480, 100, 1, 1, 240, -20, Art::Button, kViolet, "BADGES"},
        {"IMAGE_TOOLTIP", 256, 96, 1, 1, 0, 0, Art::Panel, kIndigo},
        {"IMAGE_TOOLTIP_ARROW", 32, 32, 1, kTooltipArrowFrames, 0, 0, Art::Arrow, kIndigo},
        {"IMAGE_SCROLL", 640, 96, 1, 1, 0, 0, Art::Panel, kGold},
        {"IMAGE_SCROLL_FRAGMENT", 96, 96, 1, 1, 0, 0, Art::Panel, kGold},
        {"IMAGE_SNACKERS", 128, 128, 1, 1, 0, 0, Art::Badge, kGold},
        {"IMAGE_RESTART_BAR", 640, 64, 1, 1, 640, 560, Art::Bar, kTeal},
        {"IMAGE_MENU_ARROW", 48, 48, 1, 1, 0, 0, Art::Arrow, kGold},
        {"IMAGE_MAIN_MENU_*", 320, 96, 1, kB, 0, 0, Art::Button, kViolet},
        {"IMAGE_MAIN_MENU_NIGHT", 1920, 1200, 1, 1, 0, 0, Art::Backdrop, kIndigo},
        {"IMAGE_600_MAIN_MENU_NIGHT", 1920, 1200, 1, 1, 0, 0, Art::Backdrop, kIndigo},
        {"IMAGE_768_MAIN_MENU_NIGHT", 1920, 1200, 1, 1, 0, 0, Art::Backdrop, kIndigo},
        {"IMAGE_MAIN_MENU_RESIZER", 40, 40, 1, 1, 1872, 1152, Art::Arrow, kSilver},
        {"IMAGE_MAIN_MENU_VANTREL", 960, 240, 1, 1, 480, 120, Art::Word, kGold, "Vantrel Zarn"},
        {"IMAGE_MAIN_MENU_MINI_BOOST_BAR", 480, 96, 1, 1, 720, 946, Art::Bar, kTeal},
        {"IMAGE_MAIN_MENU_BOOSTS_TEXT", 240, 64, 1, 1, 80, 16, Art::Word, kWhite, "Boosts"},
        // the menu's places are in its own 1920-wide art, of which x 160..1760 is on screen: in the top
        // right corner the log-in button with its caption under it and the boost button below (its
        // tooltip opens downwards), the mini boost bar behind the player's coins, help and quit either
        // side of it
        {"IMAGE_MAIN_MENU_LOGIN_TEXT", 320, 48, 1, 1, 1392, 124, Art::Word, kWhite, "Play with friends"},
        {"IMAGE_MAIN_MENU_BOOST_BUTTON", 320, 96, 1, kB, 1392, 184, Art::Button, kTeal},
        {"IMAGE_MAIN_MENU_HELP_BUTTON", 320, 96, 1, kB, 384, 946, Art::Button, kViolet, "HELP"},
        {"IMAGE_MAIN_MENU_LOGIN_BUTTON", 320, 96, 1, kB, 1392, 24, Art::Button, kViolet, "Sign in"},
        {"IMAGE_MAIN_MENU_LOGOUT_BUTTON", 320, 96, 1, kB, 1392, 24, Art::Button, kViolet, "Sign out"},
        {"IMAGE_MAIN_MENU_QUIT_BUTTON", 320, 96, 1, kB, 1216, 946, Art::Button, kRose, "QUIT"},
        {"IMAGE_WAIT_*", 96, 96, 1, 1, -48, -48, Art::Orb, kTeal},
        {"IMAGE_WAIT_120PX_*", 120, 120, 1, 1, -60, -60, Art::Orb, kTeal},
        {"IMAGE_WAIT_CANCEL_BUTTON", 160, 64, 1, kB, -80, 80, Art::Button, kRose},
        {"IMAGE_WAIT_120PX_CANCEL_BUTTON", 200, 80, 1, kB, -100, 100, Art::Button, kRose},
        {"IMAGE_LOADER_GEOM_GLOW", 256, 256, 1, 1, -128, -128, Art::Glow, kTeal},
        {"IMAGE_LOADER_WHITEDOT", 16, 16, 1, 1, -8, -8, Art::Glow, kWhite},
        {"IMAGE_LOADER_TARNWICK", 480, 120, 1, 1, 720, 880, Art::Word, kSilver, "Tarnwick"},
        // records, ranks, badges and crests
        {"IMAGE_RECORDS_*", 240, 72, 1, kRecordsButtonFrames, 0, 0, Art::Button, kViolet},
        // The records screen (1600 x 1200 of the layout; the RECORDS ball that leads back sits left of it,
        // x 180..310, y 600..730): the page from x 330 holds the best score centred on (595, 329), the top
        // ten's list under it from (435, 390) to above the rank bar (y 960), the badge showcase right of
        // them (from x 794, y 300), and the tab button on the page's top edge above the showcase.
        // The page is a sheet without a trim.
        {"IMAGE_RECORDS_PERSONAL_TAB", 1230, 1096, 1, 1, 330, 30, Art::Sheet, kIndigo},
        {"IMAGE_RECORDS_TOURNAMENT_TAB", 1230, 1096, 1, 1, 330, 30, Art::Sheet, kIndigo},
        {"IMAGE_RECORDS_TOURNAMENT_BUTTON", 320, 72, 1, kRecordsButtonFrames, 1130, 0, Art::Button, kViolet,
         "TOURNAMENT"},
        {"IMAGE_RECORDS_PERSONAL_BUTTON", 320, 72, 1, kRecordsButtonFrames, 1130, 0, Art::Button, kViolet,
         "PERSONAL"},
        // The list widget takes this picture's size and clips its rows to it: the records screen puts it at
        // (435, 390), the offline results page at this picture's place + (10, 75). Its rows are 90 apart
        // from the pills' place (12, 16), each pill's glow 10 wider and 16 higher on every side: six rows
        // and their glows fit, the seventh starts below, and on the records screen the list ends 18 above
        // the rank bar and 3 left of the badge showcase. The results page's list stands right of its page
        // (x 1152..1482, y 316..828), clear of the shop above and the buttons below. The panel the page
        // draws at this picture's place + (5, -5) would fall across the rows: the picture is clear.
        {"IMAGE_RECORDS_PERSONAL_SCORES_BKG", 356, 552, 1, 1, 1130, 225, Art::Clear, 0},
        {"IMAGE_RECORDS_GOLD_PERSONAL", 330, 64, 1, 1, 12, 16, Art::RowPill, kGold},
        {"IMAGE_RECORDS_SILVER_PERSONAL", 330, 64, 1, 1, 12, 16, Art::RowPill, kSilver},
        {"IMAGE_RECORDS_PINK_PERSONAL", 330, 64, 1, 1, 12, 16, Art::RowPill, kRose},
        {"IMAGE_RECORDS_PERSONAL_GLOW", 350, 96, 1, 1, 2, 0, Art::Glow, kGold},
        // The results page's bar runs under the page (155..1120, 277..907), the connect button on its
        // right end and the bonus tab beside it.
        {"IMAGE_RECORDS_FACEBOOK_BAR", 965, 72, 1, 1, 155, 925, Art::Bar, kGemColors[6]},
        {"IMAGE_RECORDS_FB_BUTTON", 240, 72, 1, kRecordsButtonFrames, 870, 925, Art::Button, kViolet,
         "CONNECT"},
        {"IMAGE_RECORDS_BONUS", 160, 64, 1, 1, 690, 929, Art::Badge, kGold},
        {"IMAGE_RECORDS_SHOW_OFF", 160, 64, 1, 1, 690, 929, Art::Badge, kGold},
        // The bar's parts sit where the rank bar widget is placed (their places are relative to it); the
        // fill has a colour of its own, so the bar shows how far it has come.
        {"IMAGE_RANKUPBAR_*", 960, 48, 1, 1, 0, 0, Art::Bar, kTeal},
        {"IMAGE_RANKUPBAR_FILL", 960, 48, 1, 1, 0, 0, Art::Bar, kGold},
        {"IMAGE_RANKUPBAR_CURVED_BKG", 1040, 120, 1, 1, -40, -36, Art::Panel, kIndigo},
        // A rank's crest is drawn into a picture of 240 x 300 with its number centred on x 122, the digits'
        // middle near y 122 (a tenth rank's 40 lower): the medal (a top medal above rank 70) is centred
        // there, the decoration rings it and the ribbon's tails hang from behind it, so that a ribbon cut
        // by 50 or 110 from its top still meets the medal. The crest grows by a quarter about the picture's
        // middle as it comes in: nothing reaches above y 34, where the rank-up's promotion text ends, nor
        // below y 252, where the bar's frame begins.
        {"IMAGE_CRESTS_DECO", 176, 176, 1, 1, 34, 34, Art::Ring, kGold},
        {"IMAGE_CRESTS_MEDALS", 160, 160, 1, kCrestMedalFrames, 42, 42, Art::Medal, 0},
        {"IMAGE_CRESTS_RIBBONS", 160, 160, 1, kCrestRibbonFrames, 42, 92, Art::Ribbon, 0},
        {"IMAGE_CRESTS_TOP_MEDALS", 176, 176, 1, kCrestMedalFrames, 34, 34, Art::Medal, 0},
        {"IMAGE_AWARD_GLOW", 256, 256, 1, 1, -128, -128, Art::Glow, kGold},
        // the badge grid's cell is one cel of the ring from (170 x column, 30 + 175 x row), its pictures
        // centred in it and its name 10 above it: a cel of 156 x 136 puts the middle on the grid's point
        // (78, 98), where the upgrade effect plays, and leaves the name the gap between the rows
        {"IMAGE_BADGE_*", 96, 96, 1, kBadgeFrames, 0, 0, Art::Emblem, 0},
        // the grid's ring takes cel = level (0 to 4), the award's big ring cel = level - 1: one look per
        // level, the level's metal just outside the emblem, each ring's canvas as much wider than its
        // emblem (136 for 96, 360 for 256), and the award's big emblem of a badge is the grid's, grown
        {"IMAGE_BADGE_RING", 156, 136, 1, kBadgeRingFrames, -30, -20, Art::LevelRing, 0},
        {"IMAGE_BADGE_SHADOW", 108, 108, 1, 1, -6, 0, Art::Glow, 0x000000},
        {"IMAGE_BADGES_BIG_ICON", 256, 256, 1, kBadgesBigIconFrames, 0, 0, Art::Emblem, 0},
        {"IMAGE_BADGES_BIG_RING", 360, 360, 1, kBadgesBigRingFrames, -52, -52, Art::LevelRing, 0},
        // help pictures, backdrops, particles and the temple textures
        {"IMAGE_HELP_*", 128, 128, 1, 1, 0, 0, Art::Glow, kTeal},
        {"IMAGE_HELP_BOOSTBAR_BOOSTBAR", 414, 356, 1, 1, 0, 0, Art::Panel, kIndigo},
        {"IMAGE_HELP_COIN_COIN", 384, 384, 1, 1, 0, 0, Art::Coin, kGold},
        {"IMAGE_HELP_DIVURADAZ_DIVURADAZ", 292, 384, 1, 1, 0, 0, Art::Flame, kFire},
        {"IMAGE_HELP_VEVOZIZIZA_VEVOZIZIZA", 154, 384, 1, 1, 0, 0, Art::Orb, kWhite},
        {"IMAGE_HELP_MULTIPLIER_MULTIPLIER", 384, 384, 1, 1, 0, 0, Art::Badge, kRose},
        {"IMAGE_HELP_SCRAMBLER_SCRAMBLER", 384, 384, 1, 1, 0, 0, Art::Arrow, kTeal},
        {"IMAGE_HELP_SPEEDBONUS_SPEEDBONUS", 374, 346, 1, 1, 0, 0, Art::Flame, kFire},
        {"IMAGE_HELP_SPEEDBONUS2_SPEEDBONUS2", 374, 346, 1, 1, 0, 0, Art::Flame, kGold},
        {"IMAGE_HELP_VARORADE_VARORADE", 512, 384, 1, 1, 0, 0, Art::Star, kGold},
        {"IMAGE_HELP_SWAP3_SWAP3", 384, 384, 1, 1, 0, 0, Art::GemsShadowed, kGemColors[0]},
        // the flame gem's making (flames, flashes, rings, a streak) and its blast (a flash, a ring)
        {"IMAGE_DIVURADAZCREATION_*", 128, 128, 1, 1, 0, 0, Art::Flame, kFire},
        {"IMAGE_DIVURADAZCREATION_DIVURADAZ_BLUR", 128, 128, 1, 1, 0, 0, Art::Glow, kFire},
        {"IMAGE_DIVURADAZCREATION_DIVURADAZ_FLASH_1", 192, 192, 1, 1, 0, 0, Art::Glow, kGold},
        {"IMAGE_DIVURADAZCREATION_DIVURADAZ_FLASH_2", 192, 192, 1, 1, 0, 0, Art::Glow, kWhite},
        {"IMAGE_DIVURADAZCREATION_DIVURADAZ_LARGE_RING", 256, 256, 1, 1, 0, 0, Art::Ring, kFire},
        {"IMAGE_DIVURADAZCREATION_DIVURADAZ_RING_OF_FLAME", 256, 256, 1, 1, 0, 0, Art::Ring, kGold},
        {"IMAGE_DIVURADAZEXPLODE_*", 256, 256, 1, 1, 0, 0, Art::Ring, kFire},
        {"IMAGE_DIVURADAZEXPLODE_FLAMEEXPLODETEST_LAYER_1", 256, 256, 1, 1, 0, 0, Art::Glow, kFire},
        {"IMAGE_BACKGROUNDS_*", 0, 0, 1, 1, 0, 0, Art::Backdrop, kIndigo},
        // the game's backdrop: the PLAY ball shows its middle through its lens
        {"IMAGE_BACKGROUNDS_ZARN_ZARN", 1920, 1200, 1, 1, 0, 0, Art::GameBackdrop, kIndigo},
        // The low-detail scene's still picture is held at half size; the backdrop shows it at twice that.
        {"IMAGE_BACKGROUNDS_ZARN_LO_ZARN_LO", 960, 600, 1, 1, 0, 0, Art::GameBackdrop, kIndigo},
        // The menu's scene slides by 1920 across its three places: twice the width of one screen.
        {"IMAGE_BACKGROUNDS_MAIN_MENU_MAIN_MENU", 3840, 1200, 1, 1, 0, 0, Art::Backdrop, kViolet},
        // the 2-D menu's backdrop and foreground are not resized: made at art 600 (half these sizes),
        // each wide enough for the 800-pixel window at every slide, the foreground's place in 600-line
        // pixels. The backdrop widget stretches a picture lower than itself to twice its size, which
        // covers a 1024 x 768 window too; the foreground is drawn as it is, so its ground carries on
        // below the 600-line window's bottom and right of its last column, far enough for the
        // 1024 x 768 window at every slide, unseen at 800 x 600.
        {"IMAGE_2DONLY_MAINMENU_BACKGROUND", 3840, 1200, 1, 1, 0, 0, Art::Backdrop, kViolet},
        {"IMAGE_2DONLY_MAINMENU_FOREGROUND", 4320, 400, 1, 1, 0, 400, Art::Foreground, kIndigo, nullptr, 400,
         336},
        {"IMAGE_PARTICLES_*", 64, 64, 1, 1, 0, 0, Art::Glow, kWhite},
        {"IMAGE_TEX_*", 256, 256, 1, 1, 0, 0, Art::Texture, 0x8C7A64},
    };
    return table;
}

const std::vector<SoundRecipe>& SoundRecipes() {
    static const std::vector<SoundRecipe> table = {
        {"SOUND_*", Tone::Click, 120, 880},
        {"SOUND_BUTTON_*", Tone::Click, 60, 1200},
        {"SOUND_TABBUTTON", Tone::Click, 60, 1000},
        {"SOUND_TOOLTIP", Tone::Chime, 150, 1320},
        {"SOUND_SELECT", Tone::Click, 80, 660},
        {"SOUND_BADMOVE", Tone::Buzz, 250, 140},
        {"SOUND_GEM_HIT", Tone::Click, 90, 330},
        {"SOUND_GEM_SHATTERS", Tone::Blast, 300, 900},
        {"SOUND_COMBO_*", Tone::Rise, 350, 440},
        {"SOUND_SPEEDMATCH*", Tone::Rise, 250, 523},
        {"SOUND_MULTIPLIER_UP2_*", Tone::Rise, 400, 392},
        {"SOUND_BOMB_EXPLODE", Tone::Blast, 700, 60},
        {"SOUND_SMALL_EXPLODE", Tone::Blast, 400, 120},
        {"SOUND_ELECTRO_*", Tone::Buzz, 500, 220},
        {"SOUND_PREBLAST", Tone::Whoosh, 400, 200},
        {"SOUND_FLAME*", Tone::Whoosh, 600, 150},
        {"SOUND_COIN_CREATED", Tone::Coin, 300, 1568},
        {"SOUND_COINS_CASHED", Tone::Coin, 500, 1760},
        {"SOUND_BADGE*", Tone::Chime, 600, 784},
        {"SOUND_RANKUP", Tone::Chime, 800, 659},
        {"SOUND_LASERGEM_CREATED", Tone::Rise, 500, 330},
        {"SOUND_POWERGEM_CREATED", Tone::Rise, 400, 262},
        {"SOUND_VEVOZIZIZA_CREATE", Tone::Chime, 700, 523},
        {"SOUND_MENUSPIN", Tone::Whoosh, 500, 300},
        {"SOUND_REWIND", Tone::Whoosh, 700, 500},
        {"SOUND_SCRAMBLE", Tone::Whoosh, 500, 400},
        {"SOUND_COUNTDOWN_WARNING", Tone::Buzz, 300, 440},
        {"SOUND_DETONATE_FAIL", Tone::Buzz, 300, 110},
        {"SOUND_DETONATE_SUCCEED", Tone::Blast, 600, 90},
        {"SOUND_VOICE_100K", Tone::Voice, 0, 0, "One hundred thousand"},
        {"SOUND_VOICE_125K", Tone::Voice, 0, 0, "One twenty five thousand"},
        {"SOUND_VOICE_150K", Tone::Voice, 0, 0, "One fifty thousand"},
        {"SOUND_VOICE_175K", Tone::Voice, 0, 0, "One seventy five thousand"},
        {"SOUND_VOICE_200K", Tone::Voice, 0, 0, "Two hundred thousand"},
        {"SOUND_VOICE_225K", Tone::Voice, 0, 0, "Two twenty five thousand"},
        {"SOUND_VOICE_250K", Tone::Voice, 0, 0, "Two fifty thousand"},
        {"SOUND_VOICE_25K", Tone::Voice, 0, 0, "Twenty five thousand"},
        {"SOUND_VOICE_275K", Tone::Voice, 0, 0, "Two seventy five thousand"},
        {"SOUND_VOICE_300K", Tone::Voice, 0, 0, "Three hundred thousand"},
        {"SOUND_VOICE_350K", Tone::Voice, 0, 0, "Three fifty thousand"},
        {"SOUND_VOICE_400K", Tone::Voice, 0, 0, "Four hundred thousand"},
        {"SOUND_VOICE_500K", Tone::Voice, 0, 0, "Five hundred thousand"},
        {"SOUND_VOICE_50K", Tone::Voice, 0, 0, "Fifty thousand"},
        {"SOUND_VOICE_75K", Tone::Voice, 0, 0, "Seventy five thousand"},
        {"SOUND_VOICE_ANEWHIGHSCORE", Tone::Voice, 0, 0, "A new high score"},
        {"SOUND_VOICE_AWESOME", Tone::Voice, 0, 0, "Awesome"},
        {"SOUND_VOICE_ZURAZODADUVO", Tone::Voice, 0, 0, "Zurazodaduvo"},
        {"SOUND_VOICE_BONUSSECONDS", Tone::Voice, 0, 0, "Bonus seconds"},
        {"SOUND_VOICE_COLLECTMORECOINS", Tone::Voice, 0, 0, "Collect more coins"},
        {"SOUND_VOICE_EXCELLENT", Tone::Voice, 0, 0, "Excellent"},
        {"SOUND_VOICE_EXTRAORDINARY", Tone::Voice, 0, 0, "Extraordinary"},
        {"SOUND_VOICE_GAMEOVER", Tone::Voice, 0, 0, "Game over"},
        {"SOUND_VOICE_GO", Tone::Voice, 0, 0, "Go"},
        {"SOUND_VOICE_GOOD", Tone::Voice, 0, 0, "Good"},
        {"SOUND_VOICE_GOODBYE", Tone::Voice, 0, 0, "Goodbye"},
        {"SOUND_VOICE_LEVELCOMPLETE", Tone::Voice, 0, 0, "Level complete"},
        {"SOUND_VOICE_ONEMINUTE", Tone::Voice, 0, 0, "One minute"},
        {"SOUND_VOICE_SOLD", Tone::Voice, 0, 0, "Sold"},
        {"SOUND_VOICE_SPECTACULAR", Tone::Voice, 0, 0, "Spectacular"},
        {"SOUND_VOICE_THIRTYSECONDS", Tone::Voice, 0, 0, "Thirty seconds"},
        {"SOUND_VOICE_TIMEUP", Tone::Voice, 0, 0, "Time up"},
        {"SOUND_VOICE_UNBELIEVABLE", Tone::Voice, 0, 0, "Unbelievable"},
        {"SOUND_VOICE_WELCOMEBACK", Tone::Voice, 0, 0, "Welcome back"},
        {"SOUND_VOICE_WELCOMETOVANTREL", Tone::Voice, 0, 0, "Welcome to Vantrel Zarn"},
    };
    return table;
}

const std::vector<FontRecipe>& FontRecipes() {
    static const std::vector<FontRecipe> table = {
        {"FONT_*", "DejaVuSans", 28, false, false},
        {"FONT_FLAREGOTHIC*", "DejaVuSansCondensed", 24, false, false},
        {"FONT_FLAREGOTHICBOLD*", "DejaVuSansCondensed-Bold", 32, true, false},
        {"FONT_HUMANST*", "DejaVuSerif", 26, false, false},
        {"FONT_QUINCYCAPS*", "DejaVuSerifCondensed-Bold", 30, true, false},
        {"FONT_KOZUKA*", "DejaVuSans-Bold", 40, true, false},
        {"FONT_DSCRYSTAL127", "DejaVuSansMono-Bold", 64, true, true},
        {"FONT_FOXPOND72", "DejaVuSerif-BoldItalic", 48, true, true},
        {"FONT_MULTIPLIER", "DejaVuSans-Bold", 48, true, true},
        {"FONT_PLAYBUTTONS", "DejaVuSerifCondensed-Bold", 44, false, false, "play"},
        {"FONT_LOADER_TIP", "DejaVuSans", 24, false, true},
        {"FONT_FLOATERS", "DejaVuSans-Bold", 40, false, false, "floaters"},
        {"FONT_SCORE", "DejaVuSansCondensed-Bold", 48, true, true},
        {"FONT_LEVEL", "DejaVuSansCondensed-Bold", 36, true, true},
        // the chain picture (360 x 90) writes "%d MATCH CHAIN" centred on x 180 with its baseline at 100,
        // below the picture's edge: raised, the line stands inside, under "SPEED +%d", and narrow enough
        // for two digits
        {"FONT_SPEED_TEXT", "DejaVuSerifCondensed-BoldItalic", 30, true, true, nullptr, false, 23},
        {"FONT_SPEED_BONUS", "DejaVuSerif-BoldItalic", 36, true, true},
        {"FONT_SPEED_SCORE", "DejaVuSansCondensed-Bold", 36, true, true},
        {"FONT_HUGE", "DejaVuSerif-Bold", 96, true, true},
        {"FONT_COUNTER", "DejaVuSansMono-Bold", 32, true, true},
        {"FONT_TIMER_LARGE", "DejaVuSansMono-Bold", 56, true, true},
        {"FONT_TIMER_SMALL", "DejaVuSansMono-Bold", 28, true, true},
        // the dialogs' headers, and the badge award's line (a level, a badge's name and "Badge") 50 below
        // "You have earned the" across the award's frame: narrow and low enough for the widest line the
        // game's badges make to fit the frame and stand clear of the line above
        {"FONT_DIALOG_HEADER", "DejaVuSerifCondensed-Bold", 40, true, true},
        {"FONT_DIALOG_TEXT", "DejaVuSans", 28, true, true},
        // The dialogs write their small text black on the pale frame and white on the black boxes: a plain
        // face reads on both, where an outline and glow of the text's own colour would fill its letters in.
        // The name field writes from where it clips its text: a name's first letter shows whole.
        {"FONT_DIALOG_SMALL_TEXT", "DejaVuSans", 22, false, false, nullptr, true},
        {"FONT_DIALOG_BUTTONS", "DejaVuSansCondensed-Bold", 32, true, true},
        {"FONT_RANKBAR", "DejaVuSansCondensed-Bold", 28, true, true},
        // the counters' "GEMS" and "CASCADES" are written centred on x 429, left of the board's grid (from
        // x 524) and over the left column's right end: narrow enough to end before the grid
        {"FONT_POPUP_TEXT", "DejaVuSansCondensed-Bold", 28, true, true},
        // the counters write their numbers in dark blue and red over the left column's night sky: a light
        // halo behind the digits
        {"FONT_POPUP_COUNT", "DejaVuSansMono-Bold", 40, true, true, "counter"},
        {"FONT_QUEST_TEXT", "DejaVuSerif", 28, true, true},
        {"FONT_TOOLTIP", "DejaVuSans", 22, false, false},
        {"FONT_TOOLTIP_BOLD", "DejaVuSans-Bold", 22, false, false},
        {"FONT_LINK", "DejaVuSans-Oblique", 22, false, false},
        // the badge grid writes its names white over cells 170 apart: at this size the longest ("Lucky
        // Streak") leaves a gap to its neighbours; a top-ten row writes them 30 below its pill's top, where
        // their capitals stand clear of its edge. No outline: the rows write the names dark grey on the
        // pale pills, 28 above the score's line, and an outline would blot the small letters and reach
        // the score's digits with the descenders; the grid's white names read on the dark page without.
        {"FONT_RECORDS_NAME", "DejaVuSerifCondensed-Bold", 22, false, false, "bevel"},
        // a top-ten row's score (from x 72) and its date (ending at x 275) share a line: a seven-digit
        // score still ends before the date starts; dark digits on the pale pill need no outline
        {"FONT_RECORDS_SCORE", "DejaVuSansMono-Bold", 24, false, false},
        {"FONT_RECORDS_DATE", "DejaVuSansCondensed", 18, false, false},
        {"FONT_CREST", "DejaVuSerif-Bold", 36, true, true},
    };
    return table;
}

const std::vector<EffectRecipe>& EffectRecipes() {
    static const std::vector<EffectRecipe> table = {
        {"PIEFFECT_*", Effect::Burst, kWhite},        {"PIEFFECT_HELP_*", Effect::Stars, kTeal},
        {"PIEFFECT_ZARN0*", Effect::Fountain, kIce},  {"PIEFFECT_CRYSTAL*", Effect::Rays, kIce},
        {"PIEFFECT_SPEED*", Effect::Flames, kFire},   {"PIEFFECT_COIN*", Effect::Stars, kGold},
        {"PIEFFECT_LEVELBAR", Effect::Trail, kTeal},  {"PIEFFECT_RANKBAR", Effect::Trail, kGold},
        {"PIEFFECT_MULTIPLIER", Effect::Rays, kRose}, {"PIEFFECT_MAINMENU3", Effect::Fountain, kViolet},
        {"PIEFFECT_DETONATE", Effect::Burst, kFire},  {"PIEFFECT_BADGE_UPGRADE", Effect::Stars, kGold, 15},
    };
    return table;
}

bool RecipeCovers(const char* entry, const std::string& name) {
    size_t n = std::strlen(entry);
    if (n > 0 && entry[n - 1] == '*') return name.compare(0, n - 1, entry, n - 1) == 0;
    return name == entry;
}

namespace {
template <typename T> const T* FindRecipe(const std::vector<T>& table, const std::string& name) {
    const T* best = nullptr;
    size_t bestLength = 0;
    for (const T& r : table) {
        if (!RecipeCovers(r.name, name)) continue;
        size_t n = std::strlen(r.name);
        bool exact = r.name[n - 1] != '*';
        if (exact) return &r;
        if (!best || n > bestLength) best = &r, bestLength = n;
    }
    return best;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
} // namespace

std::string ImageTextureOptions(const ImageRecipe& recipe) {
    switch (recipe.art) {
    case Art::Gem:
    case Art::GemNormal:
        return " minsubdivide=\"true\"";
    case Art::Backdrop:
    case Art::GameBackdrop:
    case Art::Foreground:
        return " a8r8g8b8=\"true\"";
    default:
        return "";
    }
}

const ImageRecipe* FindImageRecipe(const std::string& name) {
    return FindRecipe(ImageRecipes(), name);
}
const SoundRecipe* FindSoundRecipe(const std::string& name) {
    return FindRecipe(SoundRecipes(), name);
}
const FontRecipe* FindFontRecipe(const std::string& name) {
    return FindRecipe(FontRecipes(), name);
}
const EffectRecipe* FindEffectRecipe(const std::string& name) {
    return FindRecipe(EffectRecipes(), name);
}

void CelSize1200(const ImageRecipe& recipe, const std::string& name, int* width, int* height) {
    *width = recipe.celWidth;
    *height = recipe.celHeight;
    if (recipe.celWidth > 0) return;
    // "..._1180X602" or "..._96X109_2": the last "<digits>X<digits>" part of the name.
    size_t pos = name.size();
    while (pos != std::string::npos && pos > 0) {
        size_t us = name.rfind('_', pos - 1);
        if (us == std::string::npos) break;
        std::string part = name.substr(us + 1, pos - us - 1);
        size_t x = part.find('X');
        if (x != std::string::npos && x > 0 && x + 1 < part.size() &&
            part.find_first_not_of("0123456789X") == std::string::npos) {
            *width = std::atoi(part.c_str());
            *height = std::atoi(part.c_str() + x + 1);
            return;
        }
        pos = us;
    }
    *width = 256;
    *height = 256;
}

int GemColorOf(const std::string& name) {
    static const char* const words[7] = {"RED", "WHITE", "GREEN", "YELLOW", "PURPLE", "ORANGE", "BLUE"};
    for (int c = 0; c < 7; c++) {
        size_t n = std::strlen(words[c]);
        if (name.size() > n && name.compare(name.size() - n, n, words[c]) == 0 &&
            name[name.size() - n - 1] == '_')
            return c;
    }
    return -1;
}

std::string ContentPath(const std::string& name) {
    std::string kind = name.substr(0, name.find('_'));
    std::string stem = Lower(name.substr(name.find('_') + 1));
    auto under = [&](const char* prefix) { return stem.compare(0, std::strlen(prefix), prefix) == 0; };
    if (kind == "IMAGE") {
        if (under("2donly_mainmenu_")) return "images\\NonResize\\2donly\\mainmenu\\" + stem.substr(16);
        if (under("backgrounds_zarn_lo_")) return "images\\1200\\backgrounds\\zarn_lo\\" + stem.substr(20);
        if (under("backgrounds_zarn_")) return "images\\1200\\backgrounds\\zarn\\" + stem.substr(17);
        if (under("backgrounds_main_menu_"))
            return "images\\1200\\backgrounds\\main_menu\\" + stem.substr(22);
        if (under("help_")) {
            size_t us = stem.find('_', 5);
            return "images\\1200\\help\\" + stem.substr(5, us - 5) + "\\" + stem.substr(us + 1);
        }
        if (under("particles_")) return "particles\\" + stem.substr(10);
        if (under("tex_")) return "images\\1200\\tex\\" + stem.substr(4);
        if (under("600_") || under("768_"))
            return "images\\NonResize\\" + stem.substr(4) + "_" + stem.substr(0, 3);
        return "images\\1200\\" + stem;
    }
    if (kind == "SOUND") return "sounds\\" + stem;
    if (kind == "FONT") return "fonts\\1200\\" + stem + ".txt";
    if (kind == "PIEFFECT") return "particles\\" + stem + ".ppf";
    if (kind == "QIVANIM") {
        // A backdrop's animation lies in its pictures' folder, as the backdrops ask for it.
        if (under("backgrounds_")) {
            const std::string scene = stem.substr(12);
            return "images\\1200\\backgrounds\\" + scene + "\\" + scene + ".qan";
        }
        if (under("help_")) return "images\\1200\\help\\" + stem.substr(5) + ".qan";
        return "images\\1200\\anims\\" + stem + ".qan";
    }
    return std::string();
}

} // namespace Sorvan::Content
