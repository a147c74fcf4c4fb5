#pragma once
#include <string>
#include <vector>

namespace Sorvan {

class Board;

// Badge indices.
namespace Badge {
enum : int {
    Inferno = 0,
    Stellar = 1,
    Chromatic = 2,
    Blaster = 3,
    Perfection = 4,
    Speedy = 5,
    Ignition = 6,
    Multi = 7,
    FinalFrenzy = 8,
    HighRoller = 9,
    LuckyStreak = 10,
    OneHundredK = 11,
    Count = 12
};
} // namespace Badge

// One badge level awarded in a game.
struct BadgeAward {
    int badge = 0;
    int level = 0;
};

// The twelve badges of one game's board, as far as the board feeds them: the requirement tables
// and the award check. The badges' own rules and pictures come with the badge screens; until then
// the check awards nothing.
class BadgeList {
public:
    explicit BadgeList(Board* board) : mBoard(board) {}
    virtual ~BadgeList() = default;

    // Awards newly earned badge levels: appends them to the board's awards and raises its
    // badge-pending flag.
    virtual void CheckAwards(bool onlyNew) { (void)onlyNew; }

    // Per badge, per level: the requirement (LuckyStreak's score, Speedy's count steps).
    static const std::vector<int>& Requirements(int badge);
    // Speedy's speed requirement per level.
    static const std::vector<int>& SpeedRequirements(int badge);
    static const char* Name(int badge);

    Board* mBoard;
};

} // namespace Sorvan
