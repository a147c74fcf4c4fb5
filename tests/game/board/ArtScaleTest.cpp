#include "game/common/ArtScale.h"
#include "tests/support/game/FakeBoardHost.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

// Installing a board host installs it as the one the art-scale helper asks.
TEST(ArtScale, TheInstalledBoardHostGivesTheArtResolution) {
    FakeBoardHost host;
    host.artRes = 768;
    EXPECT_EQ(GetArtRes(), 768);
    EXPECT_EQ(ScaleForArtRes(55), 35);
    EXPECT_EQ(ScaleForArtRes(-160), -102); // truncated toward zero
    EXPECT_EQ(ScaleForArtResF(600.0f), 384.0f);
}

} // namespace Sorvan::Test
