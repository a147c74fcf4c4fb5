#include "game/player/BoostTables.h"

namespace Sorvan {

namespace {

struct BoostRow {
    const char* name;
    const char* description;
    const char* key;
    int defaultPrice;
    int initialOnlinePrice;
    int maxUses;
};

const BoostRow kBoosts[kBoostCount] = {
    {"+5 Seconds", "Adds 5 seconds to the end of the game.", "5Sec", 3000, 5000, 3},
    {"Free Multiplier", "Creates a x2 Multiplier at game start.", "FreeMult", 4000, 7500, 3},
    {"Mystery Gem", "Creates a random Special Gem at game start.", "Mystery", 3000, 5500, 3},
    {"Detonator", "Detonates all Special Gems on the board.", "Detonate", 2000, 2500, 3},
    {"Scrambler", "Scrambles all gems on the board.", "Scramble", 2000, 3500, 3},
};

const BoostRow* Row(int boost) {
    return boost >= 0 && boost < kBoostCount ? &kBoosts[boost] : nullptr;
}

} // namespace

const char* BoostName(int boost) {
    return Row(boost) ? Row(boost)->name : "";
}

const char* BoostDescription(int boost) {
    return Row(boost) ? Row(boost)->description : "";
}

const char* BoostKey(int boost) {
    return Row(boost) ? Row(boost)->key : "";
}

int BoostIndexFromKey(const std::string& key) {
    for (int i = 0; i < kBoostCount; ++i)
        if (key == kBoosts[i].key) return i;
    return -1;
}

int BoostDefaultPrice(int boost) {
    return Row(boost) ? Row(boost)->defaultPrice : 0;
}

int BoostInitialOnlinePrice(int boost) {
    return Row(boost) ? Row(boost)->initialOnlinePrice : 0;
}

int BoostMaxUses(int boost) {
    return Row(boost) ? Row(boost)->maxUses : 0;
}

Color GemColor(int gemColor) {
    static const Color kColors[8] = {Color(255, 255, 255), Color(255, 0, 0),   Color(255, 255, 255),
                                     Color(0, 255, 0),     Color(255, 255, 0), Color(255, 0, 255),
                                     Color(255, 128, 0),   Color(0, 128, 255)};
    return gemColor >= -1 && gemColor <= 6 ? kColors[gemColor + 1] : Color::White;
}

Color RainbowColor(int index) {
    static const Color kRainbow[kRainbowColorCount] = {Color(255, 0, 0), Color(255, 255, 0),
                                                       Color(0, 255, 0), Color(0, 255, 255),
                                                       Color(0, 0, 255), Color(255, 0, 255)};
    return index >= 0 && index < kRainbowColorCount ? kRainbow[index] : Color::White;
}

} // namespace Sorvan
