#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

// Indices of the statistics that the board keeps per game and per move and the profile keeps for life.
namespace Stat {
enum : int {
    SecondsPlayed = 0,
    Points = 1,
    GemsCleared = 2,
    DivurAdazDetonated = 3,
    VaroRadeDetonated = 4,
    VevozizizaDetonated = 5,
    Moves = 6,
    ZurazodAduvoExplosions = 7,
    DivurAdazMade = 8,
    VaroRadeMade = 9,
    VevozizizaMade = 10,
    GoodMoves = 11,
    Reserved12 = 12,
    SpeedChains = 13,
    ZurazodAduvoBonuses = 14,
    LargestMatch = 15,
    MostGemsInOneMove = 16,
    Matches = 17,
    Cascades = 18,
    Coins = 19,
    BestScore = 20,
    Count = 21
};
} // namespace Stat

// The current player's record, as far as the board reads and writes it; the player files and the
// rest of the record come with the profiles.
class Profile {
public:
    virtual ~Profile() = default;

    std::wstring name;
    int32_t stats[Stat::Count] = {};
    uint32_t tipFlags = 0;
    int64_t offlineLifetimePoints = 0;
    int64_t onlineLifetimePoints = 0;

    // Boosts owned, by boost index; the boost shop adds to them, a game's board consumes them.
    int32_t boostCounts[5] = {};
    // Bit 0x80: the "BUY A BOOST!" prompt has been shown.
    uint32_t hintFlags = 0;
    // The counters the badges rest on.
    int32_t perfectGameStreak = 0;
    int32_t luckyStreakCount = 0;
    int32_t luckyStreakLevel = 0;
    int32_t hundredKGames = 0;
    int32_t finishedGames = 0;
    int32_t speedyCount = 0;
    int32_t speedyLevel = 0;
    // The rank last reached, signed in and offline; experience points are the lifetime points above.
    int32_t onlineRank = 0;
    int32_t offlineRank = 0;

    // Read by the settings' statistics summary.
    std::vector<std::wstring> userNames;
    std::wstring lastSocialId; // decimal digits as text
    std::wstring currentUser;
    int32_t offlineGamesStarted = 0;
    int32_t onlineGamesStarted = 0;
};

} // namespace Sorvan
