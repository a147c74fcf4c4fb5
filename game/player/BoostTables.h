#pragma once
#include "framework/graphics/Color.h"

#include <string>

namespace Sorvan {

// The constant tables about boosts and gem colours, by boost index (0 to 4) and gem colour (-1 to 6).
// Out-of-range indices give an empty text, 0 or white.
constexpr int kBoostCount = 5;

const char* BoostName(int boost);
const char* BoostDescription(int boost);
// The name by which the online service calls the boost ("5Sec" ...).
const char* BoostKey(int boost);
// The boost of the online service's key, -1 for any other text.
int BoostIndexFromKey(const std::string& key);
// The price offline, and online when the service gave none.
int BoostDefaultPrice(int boost);
// What the application's online price list starts with.
int BoostInitialOnlinePrice(int boost);
// Games a bought boost lasts.
int BoostMaxUses(int boost);

// The colour of a gem colour; -1 (no colour) is white.
Color GemColor(int gemColor);
constexpr int kRainbowColorCount = 6;
// The colour cycle's rainbow: red, yellow, green, cyan, blue, magenta.
Color RainbowColor(int index);

} // namespace Sorvan
