#include "game/player/GameData.h"

#include "framework/core/StringUtil.h"
#include "framework/resources/Buffer.h"
#include "game/player/Profile.h"

#include <algorithm>
#include <cstdlib>

namespace Sorvan {

namespace {

uint16_t Capped16(int64_t value) {
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF));
}

} // namespace

std::vector<uint8_t> MakeGameData(const Profile& profile) {
    std::string digits = WStringToString(profile.lastSocialId);
    // Digits after an optional sign; anything else reads as 0, a number past 64 bits as the nearest end.
    int64_t socialId = std::strtoll(digits.c_str(), nullptr, 10);
    uint64_t id = static_cast<uint64_t>(socialId);
    Buffer b;
    b.WriteLong(static_cast<int32_t>(id & 0xFFFFFFFFu));
    b.WriteLong(static_cast<int32_t>(id >> 32));
    b.WriteByte(static_cast<uint8_t>(profile.userNames.size()));
    b.WriteShort(static_cast<int16_t>(Capped16(profile.stats[Stat::SecondsPlayed] / 60)));
    b.WriteShort(static_cast<int16_t>(Capped16(profile.onlineGamesStarted)));
    b.WriteShort(static_cast<int16_t>(Capped16(profile.offlineGamesStarted)));
    b.WriteLong(static_cast<int32_t>(profile.offlineLifetimePoints / 1000));
    const uint8_t* data = b.GetDataPtr();
    return std::vector<uint8_t>(data, data + b.GetDataLen());
}

} // namespace Sorvan
