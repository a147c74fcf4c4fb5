#pragma once
#include "game/player/PlayerFiles.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace Sorvan {

class Buffer;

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

// Counters never wrap: a sum past the int32 range stops at its end. The profile's counters come from a
// file anyone can edit and grow for as long as a player plays, so every addition to one goes through
// here.
inline int32_t SaturatingSum(int32_t a, int64_t b) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(a + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// The same for the 64-bit lifetime points.
inline int64_t SaturatingSum64(int64_t a, int64_t b) {
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// What profile.dat holds of a player.
struct ProfileData {
    static constexpr int kBadgeCount = 12;
    static constexpr int kBoostCount = 5;

    std::wstring socialId;
    std::wstring socialName;
    bool socialLinked = false; // the has-connected flag: the menu signs this player in by itself
    int32_t stats[Stat::Count] = {};
    bool reservedFlags[8][8] = {};
    int32_t perfectGameStreak = 0;
    int32_t gamesFinished = 0;
    int32_t reservedCounter = 0;
    int32_t luckyStreak = 0;
    int32_t gamesOver100k = 0;
    int32_t badgeLevels[kBadgeCount] = {};
    int32_t offlineRank = 0;
    int64_t offlineLifetimePoints = 0;
    int32_t onlineRank = 0;
    int64_t onlineLifetimePoints = 0;
    int32_t offlineGamesStarted = 0;
    int32_t onlineGamesStarted = 0;
    bool customCursorsCopy = false;
    uint32_t tipFlags = 0;
    int32_t reservedShort = 0;
    int32_t offlineBoostGames[kBoostCount] = {};
    std::map<std::wstring, std::wstring> localData;
};

// The local players: the list of names (users\users.dat) and the data of the one playing
// (users\<folder>\profile.dat). Files go through the game application's recorded file functions, so
// a profile without an application, or before the data folder is known, reads and writes nothing.
// A file that cannot be trusted is moved aside and told of (PlayerFiles.h), never written over: a
// damaged list is made again from the players' folders, and a player whose profile is damaged stays
// listed and starts with a new profile. A file that cannot be read, and a profile of a later version,
// stay as they are and are not written over; a save that fails is told of. A file that another copy of
// the game saved after this object read it is not saved over (PlayerFiles.h).
class Profile : public ProfileData {
public:
    static constexpr uint32_t kMagic = 0x391BEEF5;
    static constexpr int kUsersVersion = 7;
    static constexpr int kProfileVersion = 62;

    Profile();
    virtual ~Profile();

    void ResetStats();
    // Reads users.dat; on success lastUser becomes the stored last player. Players whose folders hold
    // a profile.dat but whom the list does not name are listed again. Each listed player's profile is
    // checked, and none becomes the current one: the caller chooses who plays.
    void LoadUsers(std::wstring& lastUser);
    void SaveUsers();
    bool LoadProfile(const std::wstring& name);
    bool SaveProfile();
    // False only when the player has neither a profile that loads nor a folder (the name is dropped).
    bool SwitchToUser(const std::wstring& name);
    bool LoadFirstUser();
    // Refused (false, with a "SAME NAME" message) when the name or its folder belongs to a listed player.
    // A folder of that name from before is kept, and its profile is taken when it loads. A name longer
    // than the list of players can hold (32,767 units) is cut to that length, here and in RenameUser.
    bool CreateUser(const std::wstring& name, bool resetStats);
    // Refused (false, with a "SAME NAME" message) when the new folder belongs to another player.
    bool RenameUser(const std::wstring& oldName, const std::wstring& newName);
    bool DeleteUser(const std::wstring& name);
    bool AddUserName(const std::wstring& name);
    bool RemoveUserName(const std::wstring& name);
    std::wstring GetUserName(int index) const;
    void FinishTempFolderMove();

    // The file forms, apart from the files themselves (tests and fuzzing reach them here).
    void WriteUsers(Buffer& out) const;
    // True only for a whole list. False for a wrong magic or version (lastUser unchanged) and for a
    // list damaged on the way (lastUser set when it was read whole); `names` gets the names read before
    // the damage, and `why` what is wrong.
    bool ReadUsers(Buffer& in, std::wstring& lastUser, std::vector<std::wstring>& names,
                   std::string* why = nullptr);
    void WriteProfile(Buffer& out) const;
    // False, nothing changed, for a wrong magic, a version below 60, and a file that ends early, holds a
    // broken text or (up to the version written here) has bytes beyond its last field; `why` says which.
    bool ReadProfile(Buffer& in, const std::wstring& name, std::string* why = nullptr);

    // The listed player, other than `except`, whose folder is the folder of `name`; empty when none.
    std::wstring FolderOwner(const std::wstring& name, const std::wstring& except) const;

    std::vector<std::wstring> userNames;
    std::wstring lastSocialId;
    std::wstring currentUser;
    bool moveTempFolderPending = false;
    int64_t timeOffset = 0; // the current time minus the service's, in seconds; not stored
    // The two texts the log-in dialog (20) hands over. Not stored: one may be an account's password,
    // which is never written in clear, and profile.dat has no place for them.
    std::wstring storedTexts[2];

private:
    enum class Load { Loaded, Missing, Damaged, Unreadable };
    // Reads the player's profile; a damaged one is moved aside and told of, the object left as it was.
    // One that cannot be read, or one of a later version (which loads), is told of once and kept: never
    // written over until it loads as this version's again. Without makeCurrent the profile is only
    // checked: the object stays with the player it had.
    Load LoadProfileFile(const std::wstring& name, bool makeCurrent = true);
    // ReadProfile's reading, into `out` alone.
    static bool ParseProfile(Buffer& in, ProfileData& out, std::string* why);
    // The data read becomes the current player's.
    void TakeProfile(ProfileData&& data, const std::wstring& name);
    bool IsKept(const std::string& folder) const;
    bool Keep(const std::string& folder);
    // The player keeps the name and starts with a new profile (their old file, if any, is aside).
    void StartAfresh(const std::wstring& name);
    // After a failed load: the player stays when the load found damage or the folder is there.
    bool KeepsPlayer(const std::wstring& name, Load load);
    void WriteUsersFile(const std::wstring& lastUser);
    // Shows the "SAME NAME" message naming the listed player.
    void ShowSameName(const std::wstring& listedName);

    bool mKeepUsersFile = false; // users.dat could not be read, or is damaged and could not be moved aside
    // What users.dat, and the profile of each player made current (by profile path, upper case), held when
    // this object read or saved them: another copy's later save is never saved over.
    PlayerFileSeen mUsersSeen;
    std::map<std::string, PlayerFileSeen> mSeenProfiles;
    // Folders (upper case) whose profile.dat is not written over: it could not be read, or is damaged and
    // could not be moved aside, or is of a later version.
    std::vector<std::string> mKeptProfiles;
    bool mUsersWriteFailing = false;            // the last write of users.dat failed (and was told)
    std::map<std::string, bool> mFailingWrites; // by profile path (upper case): its last write failed
};

// Player names are the same when they differ at most in letter case.
bool IsSameUserName(const std::wstring& a, const std::wstring& b);
// The player's folder under the data folder: "users\" and the file-safe name; "users\_temp" for the
// temporary player (the empty name).
std::string GetUserFolder(const std::wstring& name);
// Each character's low byte; what is not a space, a digit or a letter-like byte becomes "_". "\", "|"
// and 0x7F too, so no name leaves its folder; a name that would land on "_temp" gets a "_" more. At
// most the first 255 bytes, which is as long as a folder's name can be.
std::string MakeFileSafeName(const std::wstring& name);
// Renames the folder; where that fails, copies it breadth first, never overwriting a file and never
// following a link. `from` stays.
void MoveFolder(const std::string& from, const std::string& to);
// The same copy without the rename.
void CopyFolder(const std::string& from, const std::string& to);
// Completed rank levels: the largest r with 250,000 x r(r+1)/2 <= points.
int GetRankFromXP(int64_t points);
uint64_t GetXPForRank(int rank);

} // namespace Sorvan
