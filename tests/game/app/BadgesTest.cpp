#include "game/board/BadgeList.h"

#include "game/player/Profile.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace Sorvan::Test {

namespace {

// A badge over a value the test sets, on the thresholds of badge 0.
class ValueBadge : public Badge {
public:
    ValueBadge(bool cumulative, int v) : Badge(0, nullptr), value(v), cumulative(cumulative) {}
    int GetValue() override { return value; }
    bool IsCumulative() override { return cumulative; }
    int value;
    bool cumulative;
};

class Badges : public ::testing::Test {
protected:
    Badges() { app.mBadgeThresholds[0] = {100, 500, 2000, 10000}; }
    TestGameApp app;
    Profile& profile = app.profile;
};

} // namespace

TEST_F(Badges, ThresholdsCumulativeAndNot) {
    ValueBadge running(true, 600);
    running.UpdateLevel();
    EXPECT_EQ(running.level, 2);
    EXPECT_EQ(running.GetNextThreshold(), 1500);
    EXPECT_EQ(running.GetEarnedThreshold(), 400);
    EXPECT_EQ(running.GetProgressText(), L"  (100/1500)");
    EXPECT_EQ(running.GetTitle(), L"Inferno  (100/1500)");

    ValueBadge plain(false, 600);
    plain.UpdateLevel();
    EXPECT_EQ(plain.level, 2);
    EXPECT_EQ(plain.GetNextThreshold(), 2000);
    EXPECT_EQ(plain.GetEarnedThreshold(), 500);
    EXPECT_EQ(plain.GetProgressText(), L"  (600/2000)");

    ValueBadge all(true, 12000);
    all.UpdateLevel();
    EXPECT_EQ(all.level, 4);
    EXPECT_EQ(all.GetProgressText(), L"");

    ValueBadge none(true, 99);
    none.UpdateLevel();
    EXPECT_EQ(none.level, 0);
    EXPECT_EQ(none.GetEarnedThreshold(), 0);
    EXPECT_EQ(none.GetLevelName(false), L"^FF6600^Bronze^FFAACC^");
    EXPECT_EQ(none.GetLevelName(true), L"^FF6600^Bronze^FFAACC^");
    none.level = 3;
    EXPECT_EQ(none.GetLevelName(true), L"^FF2222^Ruby^FFAACC^");
    EXPECT_EQ(none.GetLevelName(false), L"^FFEE00^Gold^FFAACC^");
}

TEST_F(Badges, TextsCarryThousandsSeparatorsAndTheNextLevelsName) {
    BadgeList list(nullptr);
    Badge* frenzy = list.badges[Badge::FinalFrenzy];
    EXPECT_EQ(frenzy->GetDescription(),
              L"Score over 25,000 points during a Ziro Rareru to earn a ^FF6600^Bronze^FFAACC^ badge");
    frenzy->level = 2;
    EXPECT_EQ(frenzy->GetEarnedText(), L"For scoring over 50,000 points during a Ziro Rareru");
    Badge* speedy = list.badges[Badge::Speedy];
    speedy->level = 1;
    EXPECT_EQ(speedy->GetEarnedText(), L"For getting 5 Speed Chains of x3 or more");
    EXPECT_EQ(speedy->GetDescription(),
              L"Get 10 Speed Chains of x4 or more to earn a ^EEEEEE^Silver^FFAACC^ badge");
    Badge* lucky = list.badges[Badge::LuckyStreak];
    profile.luckyStreak = 2;
    EXPECT_EQ(lucky->GetTitle(), L"Lucky Streak  (2/3)");
    EXPECT_EQ(list.badges[Badge::Blaster]->GetTitle(), L"Blaster");
    EXPECT_EQ(list.badges[Badge::Blaster]->GetProgressValue(), -1);
}

TEST_F(Badges, SpeedyUsesUpItsChainsAndPerfectionRisesOneLevelPerGame) {
    app.mBadgeThresholds[Badge::Speedy] = {5, 5, 10, 10};
    profile.stats[Stat::SpeedChains] = 12;
    profile.perfectGameStreak = 1000;
    BadgeList list(nullptr);
    list.CheckAwards(false);
    EXPECT_EQ(profile.badgeLevels[Badge::Speedy], 2);
    EXPECT_EQ(profile.stats[Stat::SpeedChains], 2);
    EXPECT_EQ(profile.badgeLevels[Badge::Perfection], 1);
    EXPECT_EQ(profile.perfectGameStreak, 0);
    EXPECT_EQ(list.badges[Badge::Perfection]->awardedLevel, 0);
}

TEST_F(Badges, AnUnfinishedGameAdvancesOnlyTheLifetimeBadges) {
    for (auto& levels : app.mBadgeThresholds)
        levels = {0, 0, 0, 0};
    profile.luckyStreak = 3;
    BadgeList list(nullptr);
    list.CheckAwards(true);
    for (int id = 0; id < Badge::Count; ++id) {
        bool lifetime = id <= 2 || id == 4 || id == 5 || id == 6;
        EXPECT_EQ(profile.badgeLevels[id] != 0, lifetime) << id;
    }
    list.CheckAwards(false);
    for (int id = 0; id < Badge::Count; ++id)
        EXPECT_NE(profile.badgeLevels[id], 0) << id;
    EXPECT_EQ(profile.luckyStreak, 0);
}

TEST_F(Badges, ATopLevelBadgeIsNeverExaminedAndDescribesItsTop) {
    profile.badgeLevels[Badge::HighRoller] = 4;
    profile.badgeLevels[Badge::Inferno] = 4;
    profile.stats[Stat::DivurAdazDetonated] = 0;
    BadgeList list(nullptr);
    list.CheckAwards(false);
    EXPECT_EQ(profile.badgeLevels[Badge::Inferno], 4);
    EXPECT_EQ(list.badges[Badge::HighRoller]->GetDescription(),
              L"Got a score over 500,000\n^FFFF00^MAX LEVEL");
    EXPECT_EQ(list.badges[Badge::Inferno]->GetTitle(), L"Inferno");
}

TEST_F(Badges, AShortTableLeavesEmptyNamesAndUnreachableLevels) {
    app.mBadgeNames = {L"Inferno"};
    app.mBadgeThresholds = {{100, 500}};
    app.mBadgeValues.clear();
    profile.stats[Stat::DivurAdazDetonated] = 1000000;
    profile.stats[Stat::SpeedChains] = 1000000;
    BadgeList list(nullptr);
    list.CheckAwards(false);
    EXPECT_EQ(profile.badgeLevels[Badge::Inferno], 2);
    EXPECT_EQ(profile.badgeLevels[Badge::Speedy], 0);
    EXPECT_EQ(Badge::Name(Badge::Speedy), L"");
    EXPECT_EQ(Badge::Threshold(Badge::Inferno, 2), INT_MAX);
    EXPECT_EQ(Badge::SecondValue(Badge::Speedy, 0), INT_MAX);
    EXPECT_EQ(list.badges[Badge::Inferno]->GetDescription(),
              L"Clear 2,147,483,147 Divur Adaz to earn a ^FFEE00^Gold^FFAACC^ badge");
}

TEST_F(Badges, StoredLevelsOutOfRangeNameTheNearestLevel) {
    profile.badgeLevels[Badge::Multi] = 17;
    profile.badgeLevels[Badge::Stellar] = -3;
    BadgeList list(nullptr);
    EXPECT_EQ(list.badges[Badge::Multi]->GetLevelName(false), L"^FF2222^Ruby^FFAACC^");
    EXPECT_EQ(list.badges[Badge::Stellar]->GetLevelName(true), L"^FF6600^Bronze^FFAACC^");
    list.CheckAwards(false);
    EXPECT_EQ(profile.badgeLevels[Badge::Multi], 17);
}

} // namespace Sorvan::Test
