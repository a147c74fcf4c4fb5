#pragma once
#include <cstdint>
#include <vector>

namespace Sorvan {

class Profile;

// The 19-byte statistics summary kept in the settings for outside readers: the social id as two 32-bit
// halves, the user count (8 bits), minutes played, online and offline games (16 bits each, capped) and
// offline points in thousands (32 bits), all little-endian.
std::vector<uint8_t> MakeGameData(const Profile& profile);

} // namespace Sorvan
