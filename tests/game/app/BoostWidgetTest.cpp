#include "game/app/BoostWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3Dialog.h"
#include "game/board/ZarnBoard.h"
#include "game/player/BoostTables.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/TweakMarker.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Sorvan::Test {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// A white image of the given cels, each 10 x 10.
std::unique_ptr<MemoryImage> WhiteCels(int cels) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(10 * cels, 10);
    std::fill(image->GetBits(), image->GetBits() + 10 * cels * 10, kWhite);
    image->mNumCols = cels;
    return image;
}

// A tint multiplies each channel: within one step of the exact product.
void ExpectColour(uint32_t expected, uint32_t actual, const char* what) {
    for (int shift : {0, 8, 16, 24})
        EXPECT_NEAR(static_cast<int>((expected >> shift) & 0xFF), static_cast<int>((actual >> shift) & 0xFF),
                    1)
            << what << " " << std::hex << actual;
}

// The shop's art, fonts and sounds as small stand-ins for the life of the test; the rows are 10 x 10.
class Shop : public ::testing::Test {
protected:
    Shop() {
        for (int i = 0; i < kBoostCount; ++i)
            rows.push_back(WhiteCels(3));
        images = {&IMAGE_BOOSTBAR_5_SECONDS,  &IMAGE_BOOSTBAR_FREE_MULTIPLIER, &IMAGE_BOOSTBAR_MYSTERY_GEM,
                  &IMAGE_BOOSTBAR_DETONATE,   &IMAGE_BOOSTBAR_SCRAMBLE,        &IMAGE_BOOSTBAR_BKG,
                  &IMAGE_BOOSTBAR_BUTTON_GLOW};
        for (MemoryImage** image : images)
            savedImages.push_back(*image);
        for (int i = 0; i < kBoostCount; ++i)
            *images[i] = rows[i].get();
        panel = WhiteCels(1);
        IMAGE_BOOSTBAR_BKG = panel.get();
        glow = WhiteCels(1);
        IMAGE_BOOSTBAR_BUTTON_GLOW = glow.get();
        savedFonts = {FONT_TOOLTIP, FONT_SCORE};
        FONT_TOOLTIP = &rowFont;
        FONT_SCORE = &coinFont;
        sounds = {&SOUND_BUTTON_PRESS, &SOUND_BUTTON_RELEASE, &SOUND_VOICE_SOLD,
                  &SOUND_VOICE_COLLECTMORECOINS};
        for (size_t i = 0; i < sounds.size(); ++i) {
            savedSounds.push_back(*sounds[i]);
            *sounds[i] = 2000 + static_cast<int>(i);
        }
        app.profile.stats[Stat::Coins] = 10000;
    }
    ~Shop() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        for (size_t i = 0; i < images.size(); ++i)
            *images[i] = savedImages[i];
        FONT_TOOLTIP = savedFonts[0];
        FONT_SCORE = savedFonts[1];
        for (size_t i = 0; i < sounds.size(); ++i)
            *sounds[i] = savedSounds[i];
    }
    int* Uses() { return app.profile.offlineBoostGames; }
    void GoOnline(int coins) {
        app.social.mLoggedIn = true;
        app.social.mCoins = coins;
    }
    // Draws the row alone into a 40 x 40 canvas at (10, 10) and keeps the pixel at the row's centre.
    uint32_t DrawRow(BoostWidgetButton* row) {
        canvas.Create(40, 40);
        Graphics g(&canvas);
        g.Translate(10, 10);
        log.clear();
        row->Draw(&g);
        return canvas.GetBits()[15 * 40 + 15];
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    MessageRecordingGameApp app;
    DistinctSoundIds distinct;
    std::vector<std::unique_ptr<MemoryImage>> rows;
    std::unique_ptr<MemoryImage> panel, glow;
    std::vector<MemoryImage**> images;
    std::vector<MemoryImage*> savedImages;
    std::vector<std::string> log;
    RecordingFont rowFont{log, "row"}, coinFont{log, "coins"};
    std::vector<Font*> savedFonts;
    std::vector<int*> sounds;
    std::vector<int> savedSounds;
    MemoryImage canvas;
};

} // namespace

TEST_F(Shop, ABoostBoughtAndSoldBackInOneOpeningLeavesNothingPendingAndTheCoinsWhole) {
    GoOnline(6000);
    BoostWidget shop(false);
    shop.ButtonPress(Boost::FiveSeconds);
    EXPECT_EQ(3, app.social.mBoostCounts[0]);
    EXPECT_EQ(-5000, shop.pendingCoins) << "online prices while signed in";
    EXPECT_EQ(SOUND_VOICE_SOLD, app.voices.back());
    shop.ButtonPress(Boost::FiveSeconds);
    EXPECT_EQ(0, app.social.mBoostCounts[0]);
    EXPECT_EQ(1, app.CountSound(SOUND_COIN_CREATED));
    EXPECT_EQ(0, shop.pendingChanges[0]);
    EXPECT_EQ(0, shop.pendingCoins);
    shop.CommitChanges();
    EXPECT_EQ(6000, app.social.mCoins);
    EXPECT_TRUE(app.social.boostRequests.empty());
}

TEST_F(Shop, OnlyABoostWithAllThreeUsesLeftSellsAndItSellsForItsCurrentPrice) {
    Uses()[2] = 3;
    Uses()[3] = 2;
    Uses()[4] = 1;
    BoostWidget shop(false);
    shop.ButtonPress(3);
    shop.ButtonPress(4);
    EXPECT_EQ(2, app.CountSound(SOUND_BADMOVE));
    EXPECT_EQ(2, Uses()[3]);
    EXPECT_EQ(1, Uses()[4]);
    EXPECT_EQ(0, shop.pendingCoins);
    shop.ButtonPress(2);
    EXPECT_EQ(0, Uses()[2]);
    EXPECT_EQ(-1, shop.pendingChanges[2]);
    EXPECT_EQ(3000, shop.pendingCoins);
    EXPECT_EQ(10000, app.profile.stats[Stat::Coins]) << "settled only at commit";
    shop.CommitChanges();
    EXPECT_EQ(13000, app.profile.stats[Stat::Coins]);
    EXPECT_TRUE(app.social.boostRequests.empty()) << "offline no request is queued";
    EXPECT_EQ(1, app.social.coinBalancesSent);
    shop.CommitChanges();
    EXPECT_EQ(13000, app.profile.stats[Stat::Coins]) << "a second commit only resends the balance";
    EXPECT_EQ(2, app.social.coinBalancesSent);
}

TEST_F(Shop, AtThreeActiveBoostsAnUnownedRowIsGreyGreenTintedGlowlessAndRefused) {
    Uses()[0] = Uses()[1] = 1;
    Uses()[2] = 3;
    BoostWidget shop(false);
    BoostWidgetButton* row = shop.buttons[4];
    row->mIsOver = true;
    row->mOverAlpha = 1;
    ExpectColour(0xFF508050u, DrawRow(row), "tinted (80, 128, 80), no glow added");
    ASSERT_EQ(1u, log.size()) << "the price alone, without a shadow";
    EXPECT_EQ("row:2000@-5,50[128,128,128,255]", log[0]) << "grey under the pointer too";

    shop.ButtonPress(4);
    EXPECT_EQ(0, Uses()[4]);
    EXPECT_EQ(SOUND_BADMOVE, app.voices.back());
    ASSERT_EQ(1u, app.messages.size());
    EXPECT_EQ(L"SORRY!", app.messages[0].header);
    EXPECT_EQ(L"You can only have three active\nBoosts at a time.", app.messages[0].lines);
    EXPECT_EQ(L"OK", app.messages[0].footer);
    EXPECT_EQ(Dialog::BUTTONS_FOOTER, app.messages[0].buttonMode);

    shop.ButtonPress(2);
    EXPECT_EQ(0, Uses()[2]) << "an owned boost with all uses left still sells";
}

TEST_F(Shop, RowsShowTheirPriceOrUsesInTheColourTheCoinsAllow) {
    app.profile.stats[Stat::Coins] = 3000;
    Uses()[4] = 2;
    BoostWidget shop(false);
    struct Case {
        int boost;
        bool over;
        std::string text;
        uint32_t centre;
    };
    // Each text alone, with no shadow under it.
    const Case cases[] = {
        // affordable: yellow, untinted
        {0, false, "row:3000@-5,50[255,255,0,255]", kWhite},
        // too dear: grey, red tint
        {1, false, "row:4000@-5,50[128,128,128,255]", 0xFF805050u},
        // too dear under the pointer: red
        {1, true, "row:4000@-5,50[255,0,0,255]", 0xFF805050u},
        // owned: the uses in green, gauge full height
        {4, false, "row:2 left@-15,50[0,255,0,255]", kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        shop.buttons[c.boost]->mIsOver = c.over;
        ExpectColour(c.centre, DrawRow(shop.buttons[c.boost]), "the row's face");
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.text, log[0]);
    }
}

// The uses left and the price stand below the row by two tweaks of their own: 6 for "%i left", 7 for
// the price. Each moved alone moves only its text.
TEST_F(Shop, TheUsesLeftAndThePriceFollowTheirOwnTweaks) {
    Uses()[4] = 2;
    BoostWidget shop(false);
    DrawRow(shop.buttons[0]);
    DrawRow(shop.buttons[4]);
    struct Case {
        int index;
        std::string price, left;
    };
    const Case cases[] = {
        {6, "row:3000@-5,50[255,255,0,255]", "row:2 left@-15,60[0,255,0,255]"},
        {7, "row:3000@-5,60[255,255,0,255]", "row:2 left@-15,50[0,255,0,255]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const std::string marker = FindTweakMarker("game/app/BoostWidget.cpp", c.index);
        ASSERT_FALSE(marker.empty()) << "the row's text reads tweak " << c.index;
        // 30 art pixels below the row by default; 40 moves the text 10 pixels further down (art 1200).
        SetModValInt(marker.c_str(), 40);
        DrawRow(shop.buttons[0]);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.price, log[0]);
        DrawRow(shop.buttons[4]);
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.left, log[0]);
        ClearModValOverride(marker.c_str());
    }
}

TEST_F(Shop, TheNeedTooltipCountsTheCoinsSpentInThisOpening) {
    app.profile.stats[Stat::Coins] = 5000;
    BoostWidget shop(false);
    shop.ButtonPress(Boost::FreeMultiplier);
    ASSERT_EQ(1000, shop.AvailableCoins());
    shop.buttons[0]->mIsOver = true;
    shop.buttons[0]->Update();
    ASSERT_EQ(1u, app.tooltips.requests.size());
    const RequestedTooltip& tip = app.tooltips.requests[0];
    EXPECT_EQ(L"+5 Seconds", tip.title);
    EXPECT_EQ(L"^FFAACC^Adds 5 seconds to the end of the game.\n^FF0000^Need 2000 Coins", tip.body);
    EXPECT_EQ(520, tip.width);
    EXPECT_EQ((Point{5, 10 + 32}), tip.anchor);

    shop.buttons[1]->mIsOver = true;
    shop.buttons[1]->Update();
    EXPECT_EQ(L"^FFAACC^Creates a x2 Multiplier at game start.\n^FFFF00^Sell for 4000 Coins",
              app.tooltips.requests.back().body);
}

TEST_F(Shop, BuyingWithTooFewCoinsAsksForMoreAndChangesNothing) {
    app.profile.stats[Stat::Coins] = 1999;
    BoostWidget shop(false);
    shop.ButtonPress(Boost::Scrambler);
    EXPECT_EQ(SOUND_VOICE_COLLECTMORECOINS, app.voices.back());
    EXPECT_EQ(0, Uses()[4]);
    EXPECT_EQ(0, shop.pendingCoins);
    EXPECT_EQ(1, app.CountSound(SOUND_BUTTON_PRESS));
}

TEST_F(Shop, OnlineTheCommitSellsThenBuysInBoostOrder) {
    GoOnline(20000);
    app.social.mBoostCounts[1] = 3;
    app.social.mBoostCounts[3] = 3;
    BoostWidget shop(false);
    shop.ButtonPress(4);
    shop.ButtonPress(3);
    shop.ButtonPress(0);
    shop.ButtonPress(1);
    const int coins = 20000 - 3500 + 2500 - 5000 + 7500;
    shop.CommitChanges();
    EXPECT_EQ(coins, app.social.mCoins);
    const std::vector<std::string> expected{"sell 1", "sell 3", "buy 0", "buy 4"};
    EXPECT_EQ(expected, app.social.boostRequests);
    app.social.boostRequests.clear();
    shop.CommitChanges();
    EXPECT_TRUE(app.social.boostRequests.empty());
    EXPECT_EQ(coins, app.social.mCoins);
}

TEST_F(Shop, ThePressActsAndTheReleaseOnlyClicks) {
    BoostWidget shop(false);
    app.mWidgetManager->AddWidget(&shop);
    BoostWidgetButton* row = shop.buttons[0];
    row->mIsOver = true;
    row->MouseDown(5, 5, 1, 1);
    EXPECT_EQ(3, Uses()[0]);
    row->MouseUp(5, 5, 1, 1);
    EXPECT_EQ(3, Uses()[0]);
    app.mWidgetManager->RemoveWidget(&shop);
    EXPECT_EQ(7000, app.profile.stats[Stat::Coins]) << "leaving the widget tree settles the shop";
}

TEST_F(Shop, APressNotesTheBoostTipAndClosesAnOpenBuyABoostDialog) {
    AppDialog* tip =
        app.ShowDialog(18, true, L"BUY A BOOST!", L"Try buying one now!", L"OK", Dialog::BUTTONS_FOOTER);
    ASSERT_TRUE(tip);
    auto* dialog = dynamic_cast<Quor3Dialog*>(tip->GetDialogWidget());
    ASSERT_TRUE(dialog);
    BoostWidget shop(false);
    shop.ButtonPress(Boost::Detonator);
    EXPECT_EQ(0x80u, app.profile.tipFlags & 0x80);
    EXPECT_TRUE(dialog->mClosing || !app.GetDialog(18)) << "the tip's button was released";
}

// An animated shop's rows bounce one after another well after the panel is down: a row grows half as
// big again and comes back to its own size once its bounce has run (a picture taken at its height shows
// it enlarged; the players run waits for the bounces).
TEST_F(Shop, ARowBouncesToHalfAsBigAgainAndBackToItsOwnSize) {
    Uses()[0] = 0;
    BoostWidget shop(true);
    shop.Resize(0, 0, 200, 10);
    BoostWidgetButton* row = shop.buttons[0];
    auto width = [&] {
        DrawRow(row);
        const uint32_t* line = canvas.GetBits() + 15 * 40;
        return static_cast<int>(std::count_if(line, line + 40, [](uint32_t p) { return (p >> 24) != 0; }));
    };
    EXPECT_EQ(width(), 10) << "before its bounce";
    int widest = 0, updates = 0;
    for (; updates < 400 && !(row->bounceDelay == 0 && row->bounce.IsFinished()); ++updates) {
        app.mUpdateCount++;
        row->Update();
        widest = std::max(widest, width());
    }
    ASSERT_LT(updates, 400);
    EXPECT_EQ(updates, 150 + 31) << "the delay, then a bounce of 30 updates and a bit";
    EXPECT_GE(widest, 14);
    EXPECT_LE(widest, 16);
    EXPECT_EQ(width(), 10) << "after its bounce";
}

TEST_F(Shop, AtAlphaZeroNothingOfTheShopIsDrawn) {
    BoostWidget shop(false);
    shop.Resize(0, 0, 10, 10);
    shop.alpha.SetFixed(0);
    canvas.Create(40, 40);
    Graphics g(&canvas);
    WidgetFlagsMod flags;
    shop.DrawAll(flags, &g);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(std::all_of(canvas.GetBits(), canvas.GetBits() + 40 * 40, [](uint32_t p) { return p == 0; }));
}

TEST_F(Shop, AShopOpenedWithoutAnimationShowsTheCoinCounterAtOnce) {
    Uses()[0] = 0;
    BoostWidget shop(false);
    shop.Resize(0, 0, 200, 10);
    canvas.Create(200, 100);
    Graphics g(&canvas);
    shop.Draw(&g);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::string::npos, log[0].find("coins:10,000@")) << log[0];

    // Animated, the tab blinks BUY BOOSTS while a boost is affordable: 19 of every 30 updates.
    BoostWidget animated(true);
    animated.Resize(0, 0, 200, 10);
    animated.catcherDrop.SetFixed(0.5);
    EXPECT_EQ(150, animated.buttons[0]->bounceDelay) << "the rows bounce once the panel is down";
    for (int i = 0; i < 30; ++i) {
        log.clear();
        animated.Draw(&g);
        const bool shown = !log.empty();
        EXPECT_EQ(i % 30 > 10, shown) << i;
        if (shown) {
            EXPECT_NE(std::string::npos, log[0].find("coins:BUY BOOSTS@")) << log[0];
        }
        animated.Update();
    }
}

TEST_F(Shop, OnlineBuyCoinsShowsAtTheFirstUpdateWithoutAnimation) {
    GoOnline(0);
    BoostWidget shop(false);
    ASSERT_TRUE(shop.buyCoinsButton);
    EXPECT_EQ(BoostWidget::kBuyCoinsId, shop.buyCoinsButton->mId);
    EXPECT_FALSE(shop.buyCoinsButton->mVisible);
    shop.Update();
    EXPECT_TRUE(shop.buyCoinsButton->mVisible);
    app.social.mLoggedIn = false;
    BoostWidget silver(false);
    EXPECT_EQ(nullptr, silver.buyCoinsButton);
}

} // namespace Sorvan::Test
