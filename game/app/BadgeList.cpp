#include "game/app/BadgeList.h"

namespace Sorvan {

namespace {

const char* const kNames[Badge::Count] = {"Inferno",     "Stellar",    "Chromatic",   "Blaster",
                                          "Perfection",  "Speedy",     "Ignition",    "Multi",
                                          "FinalFrenzy", "HighRoller", "LuckyStreak", "OneHundredK"};

} // namespace

const std::vector<int>& BadgeList::Requirements(int badge) {
    static const std::vector<int> lucky = {50000, 75000, 100000, 125000, 150000};
    static const std::vector<int> speedy = {5, 10, 20, 40, 80};
    static const std::vector<int> none;
    if (badge == Badge::LuckyStreak) return lucky;
    if (badge == Badge::Speedy) return speedy;
    return none;
}

const std::vector<int>& BadgeList::SpeedRequirements(int badge) {
    static const std::vector<int> speedy = {3, 4, 5, 6, 7};
    static const std::vector<int> none;
    return badge == Badge::Speedy ? speedy : none;
}

const char* BadgeList::Name(int badge) {
    return badge >= 0 && badge < Badge::Count ? kNames[badge] : "";
}

} // namespace Sorvan
