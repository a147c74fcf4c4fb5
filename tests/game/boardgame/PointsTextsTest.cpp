#include "game/boardgame/BoardGame.h"
#include "game/boardgame/PointsTexts.h"
#include "tests/support/game/LoneGame.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

const PointsText& Raise(PointsTexts& texts, int group, int raw = 100, int x = 600, int y = 300) {
    bool joined = false;
    return texts.Raise(x, y, raw, raw, 1, kWhiteTint, group, -1, joined);
}

int UpdatesUntilGone(PointsTexts& texts) {
    int updates = 0;
    while (!texts.All().empty() && updates < 1000) {
        texts.Age();
        ++updates;
    }
    return updates;
}

TEST(PointsTexts, ATextHoldsAHundredUpdatesThenFades) {
    PointsTexts texts;
    Raise(texts, 1);
    for (int i = 0; i < 100; ++i)
        texts.Age();
    EXPECT_EQ(texts.All().at(0).life.state, 0);
    EXPECT_EQ(texts.All().at(0).life.fade, 1.0f);
    texts.Age();
    EXPECT_EQ(texts.All().at(0).life.state, 1);
    EXPECT_EQ(UpdatesUntilGone(texts), 20);
}

TEST(PointsTexts, AnAwardJoinsItsGroupsTextWhileItLivesEvenFading) {
    PointsTexts texts;
    const PointsText& first = Raise(texts, 9, 100, 600, 300);
    float scale = first.life.targetScale;
    bool joined = false;
    const PointsText& again = texts.Raise(900, 500, 40, 80, 2, kWhiteTint, 9, -1, joined);
    EXPECT_TRUE(joined);
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(texts.All().size(), 1u);
    EXPECT_EQ(first.value, 180);
    EXPECT_EQ(first.raw, 140);
    EXPECT_EQ(first.x, 600); // a joined text stays where it rose
    EXPECT_FLOAT_EQ(first.life.targetScale, scale + 0.05f);
    // Fading, a join shows it in full again, but it goes on shrinking: gone when its scale is.
    for (int i = 0; i < 110; ++i)
        texts.Age();
    ASSERT_EQ(texts.All().size(), 1u);
    texts.Raise(600, 300, 10, 10, 1, kWhiteTint, 9, -1, joined);
    EXPECT_TRUE(joined);
    EXPECT_EQ(texts.All()[0].life.fade, 1.0f);
    EXPECT_EQ(UpdatesUntilGone(texts), 15);
    // Gone, its group raises a new text; awards of no group never join.
    Raise(texts, 9);
    Raise(texts, -1);
    Raise(texts, -1);
    EXPECT_EQ(texts.All().size(), 3u);
}

TEST(PointsTexts, TextsRiseNoHigherThan120AndScaleWithTheirPoints) {
    PointsTexts texts;
    const PointsText& small = Raise(texts, -1, 50, 600, 30);
    EXPECT_EQ(small.y, 120);
    EXPECT_FLOAT_EQ(small.life.targetScale, 0.6f);
    EXPECT_FLOAT_EQ(Raise(texts, -1, 550).life.targetScale, 1.0f);
}

TEST(PointsTexts, TheFreshTextsAreThoseRaisedThisUpdateEachTakenOnce) {
    PointsTexts texts;
    PointsText taken;
    EXPECT_FALSE(texts.TakeFresh(taken));
    Raise(texts, 1, 100, 600);
    Raise(texts, 2, 100, 700);
    ASSERT_TRUE(texts.TakeFresh(taken));
    EXPECT_EQ(taken.group, 1);
    ASSERT_TRUE(texts.TakeFresh(taken));
    EXPECT_EQ(taken.x, 700);
    EXPECT_FALSE(texts.TakeFresh(taken));
    Raise(texts, 3);
    texts.Age();
    EXPECT_FALSE(texts.TakeFresh(taken));
}

// A game alone counts its texts as the screen does: one update ages them, a new game clears them.
TEST(PointsTexts, TheGameAgesItsTextsOncePerUpdateAndANewBoardClearsThem) {
    LoneGame game;
    game.tipsSeenMask = ~0u;
    game.ScoreAward(600, 300, 50, kWhiteTint, game.nextGroupId++, true, true, -1);
    game.ScoreAward(-1, 300, 50, kWhiteTint, game.nextGroupId++, true, true, -1);
    ASSERT_EQ(game.pointsTexts.All().size(), 1u);
    EXPECT_TRUE(game.pointsTexts.All()[0].fresh);
    game.Advance();
    EXPECT_FALSE(game.pointsTexts.All()[0].fresh);
    EXPECT_FLOAT_EQ(game.pointsTexts.All()[0].life.life, 0.99f);
    game.ClearBoardPieces();
    EXPECT_TRUE(game.pointsTexts.All().empty());
}

} // namespace

} // namespace Sorvan::Test
