#include "game/player/BoostTables.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

TEST(BoostTables, EveryBoostRowHoldsItsNamePricesKeyAndUses) {
    struct Row {
        const char* name;
        const char* key;
        int price;
        int online;
    };
    const Row rows[kBoostCount] = {{"+5 Seconds", "5Sec", 3000, 5000},
                                   {"Free Multiplier", "FreeMult", 4000, 7500},
                                   {"Mystery Gem", "Mystery", 3000, 5500},
                                   {"Detonator", "Detonate", 2000, 2500},
                                   {"Scrambler", "Scramble", 2000, 3500}};
    for (int i = 0; i < kBoostCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(BoostName(i), rows[i].name);
        EXPECT_STREQ(BoostKey(i), rows[i].key);
        EXPECT_EQ(BoostDefaultPrice(i), rows[i].price);
        EXPECT_EQ(BoostInitialOnlinePrice(i), rows[i].online);
        EXPECT_EQ(BoostMaxUses(i), 3);
        EXPECT_EQ(BoostIndexFromKey(rows[i].key), i);
        EXPECT_NE(std::string(BoostDescription(i)), "");
    }
    EXPECT_STREQ(BoostDescription(3), "Detonates all Special Gems on the board.");
    for (const char* unknown : {"", "5sec", "Scramble ", "Bomb"})
        EXPECT_EQ(BoostIndexFromKey(unknown), -1) << unknown;
    EXPECT_STREQ(BoostName(5), "");
    EXPECT_EQ(BoostDefaultPrice(-1), 0);
}

TEST(BoostTables, GemColoursAndTheRainbow) {
    const uint32_t gems[8] = {0xFFFFFFFF, 0xFFFF0000, 0xFFFFFFFF, 0xFF00FF00,
                              0xFFFFFF00, 0xFFFF00FF, 0xFFFF8000, 0xFF0080FF};
    for (int c = -1; c <= 6; ++c)
        EXPECT_EQ(static_cast<uint32_t>(GemColor(c).ToInt()), gems[c + 1]) << c;
    EXPECT_EQ(GemColor(-1).ToInt(), GemColor(1).ToInt());
    const uint32_t rainbow[kRainbowColorCount] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00,
                                                  0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF};
    for (int i = 0; i < kRainbowColorCount; ++i)
        EXPECT_EQ(static_cast<uint32_t>(RainbowColor(i).ToInt()), rainbow[i]) << i;
}

} // namespace Sorvan::Test
