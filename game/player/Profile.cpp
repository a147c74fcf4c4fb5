#include "game/player/Profile.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/core/LittleEndian.h"
#include "framework/resources/Buffer.h"
#include "game/player/HighScores.h"
#include "game/player/PlayerHost.h"
#include "game/player/PlayerFiles.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <sys/stat.h>

namespace Sorvan {

namespace {

// Folders are created, moved and deleted only live: a demo that plays back must not touch the
// folders of the players on this machine.
bool FoldersLive() {
    PlayerHost* host = PlayerFileHost();
    return host && !host->PlaysBackDemo();
}

std::string ProfilePath(const std::wstring& name) {
    return GetUserFolder(name) + "\\profile.dat";
}

std::string UsersPath() {
    return GetAppDataFolder() + "users\\users.dat";
}

bool IsRealFolder(const std::string& diskPath) {
    struct stat st;
    return ::lstat(diskPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& diskPath) {
    struct stat st;
    return ::lstat(diskPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies one regular file; an existing target is kept as it is.
void CopyFileNoOverwrite(const std::string& from, const std::string& to) {
    if (!IsRegularFile(from) || Platform::EntryExists(to)) return;
    std::string bytes;
    if (!Platform::ReadWholeFile(from, bytes)) return;
    Platform::WriteFileAtomically(to, bytes.data(), bytes.size());
}

std::vector<std::string> ListFolder(const std::string& diskPath) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(diskPath.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name.rfind(Platform::kTemporaryPrefix, 0) != 0)
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The string form the writer makes: a 16-bit count of UTF-16 units, each unit on its own in one to
// three UTF-8 bytes. Surrogate halves are read back as the writer wrote them (the general UTF-8
// reader refuses them, which would end the string early and misread every field after it). A
// sequence that does not decode ends the string unconsumed, as does the end of the data; `whole` is
// then false, as it is for a count the writer never writes (above 32,767).
std::wstring ReadPlayerString(Buffer& in, bool& whole) {
    int64_t pos = (in.GetReadBitPos() + 7) & ~int64_t(7);
    in.SetReadBitPos(pos);
    int count = in.ReadShort();
    std::wstring out;
    whole = !in.ReadPastEnd() && count >= 0;
    if (count <= 0) return out;
    const uint8_t* data = in.GetDataPtr();
    int64_t end = in.GetDataBitSize() / 8;
    int64_t at = in.GetReadBitPos() / 8;
    while (static_cast<int>(out.size()) < count && at < end) {
        uint32_t lead = data[at];
        int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        if (length == 0 || at + length > end) break;
        uint32_t value = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
        bool ok = true;
        for (int i = 1; i < length && ok; ++i) {
            ok = (data[at + i] & 0xC0) == 0x80;
            value = (value << 6) | (data[at + i] & 0x3F);
        }
        if (!ok || (length == 2 && value < 0x80) || (length == 3 && value < 0x800)) break;
        out += static_cast<wchar_t>(value);
        at += length;
    }
    in.SetReadBitPos(at * 8);
    whole = whole && static_cast<int>(out.size()) == count;
    return out;
}

void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// The longest name a file of players holds: a string's count is 16 bits, and a larger one reads back as
// damage.
constexpr size_t kMaxNameUnits = 32767;

std::wstring StorableName(const std::wstring& name) {
    return name.size() > kMaxNameUnits ? name.substr(0, kMaxNameUnits) : name;
}

// A folder's name of 255 bytes is the most the usual file systems take.
constexpr size_t kMaxFolderNameBytes = 255;

// The names the high scores hold (each letter's low byte, which is the letter itself up to U+00FF).
void AddHighScoreNames(PlayerHost& host, std::vector<std::wstring>& names) {
    Buffer buffer;
    if (ReadPlayerFile(host, HighScores::FilePath(), buffer).state != PlayerFileState::Read) return;
    HighScores table{HighScores::Detached{}};
    table.Read(buffer.GetDataPtr(), static_cast<size_t>(buffer.GetDataLen()));
    for (const std::wstring& name : table.names)
        if (!name.empty()) names.push_back(name);
}

} // namespace

Profile::Profile() {
    ResetStats();
}

Profile::~Profile() {
    if (moveTempFolderPending) FinishTempFolderMove();
    SaveProfile();
    SaveUsers();
}

void Profile::ResetStats() {
    currentUser.clear();
    socialId.clear();
    socialName.clear();
    socialLinked = false;
    for (std::wstring& text : storedTexts)
        text.clear();
    for (int32_t& s : stats)
        s = 0;
    perfectGameStreak = gamesFinished = reservedCounter = luckyStreak = gamesOver100k = 0;
    for (int32_t& b : badgeLevels)
        b = 0;
    offlineRank = onlineRank = 0;
    offlineLifetimePoints = onlineLifetimePoints = 0;
    offlineGamesStarted = onlineGamesStarted = 0;
    for (int32_t& b : offlineBoostGames)
        b = 0;
    tipFlags = 0;
    reservedShort = 0;
    for (auto& row : reservedFlags)
        for (bool& f : row)
            f = false;
    localData.clear();
    moveTempFolderPending = false;
    PlayerHost* host = GetPlayerHost();
    customCursorsCopy = host && host->UsesCustomCursors();
}

// --- users.dat ---

namespace {

void WriteUsersTo(Buffer& out, const std::wstring& lastUser, const std::wstring& lastSocialId,
                  const std::vector<std::wstring>& names) {
    out.WriteLong(static_cast<int32_t>(Profile::kMagic));
    out.WriteShort(Profile::kUsersVersion);
    out.WriteUTF8String(lastUser);
    out.WriteUTF8String(lastSocialId);
    for (const std::wstring& name : names)
        out.WriteUTF8String(name);
}

// The player a folder name gives back: a known name whose folder it is, else the folder's own name
// (which a name made of those letters would make again); empty for a folder no name makes.
std::wstring NameForFolder(const std::string& folder, const std::vector<std::wstring>& knownNames) {
    for (const std::wstring& name : knownNames)
        if (!name.empty() && UpperCase(MakeFileSafeName(name)) == UpperCase(folder)) return name;
    std::wstring own = StringToWString(folder);
    return !own.empty() && MakeFileSafeName(own) == folder ? own : std::wstring();
}

} // namespace

void Profile::WriteUsers(Buffer& out) const {
    WriteUsersTo(out, currentUser, lastSocialId, userNames);
}

bool Profile::ReadUsers(Buffer& in, std::wstring& lastUser, std::vector<std::wstring>& names,
                        std::string* why) {
    in.SeekFront();
    uint32_t magic = static_cast<uint32_t>(in.ReadLong());
    int version = in.ReadShort();
    if (in.ReadPastEnd() || magic != kMagic) {
        SetWhy(why, in.GetDataLen() == 0 ? "is empty" : "is not a list of players");
        return false;
    }
    if (version < 5 || version > 7) {
        SetWhy(why, "is of version " + std::to_string(version) + ", which this game does not read");
        return false;
    }
    bool whole = true;
    std::wstring last = ReadPlayerString(in, whole);
    if (!whole) {
        SetWhy(why, "ends early or holds a broken name");
        return false;
    }
    lastUser = last;
    std::wstring socialId;
    if (version >= 6) socialId = ReadPlayerString(in, whole);
    if (!whole) {
        SetWhy(why, "ends early or holds a broken name");
        return false;
    }
    lastSocialId = socialId;
    // The names run to the end of the data: one that stops short, or an empty one, is damage.
    while (!in.AtEnd()) {
        std::wstring name = ReadPlayerString(in, whole);
        if (!whole || name.empty()) {
            SetWhy(why, "ends early or holds a broken name");
            return false;
        }
        names.push_back(name);
    }
    return true;
}

void Profile::WriteUsersFile(const std::wstring& lastUser) {
    PlayerHost* host = PlayerFileHost();
    if (!host) return;
    if (mKeepUsersFile) {
        OutputDebugText("users.dat could not be read or moved aside: the list is not written over\n");
        return;
    }
    Buffer buffer;
    WriteUsersTo(buffer, lastUser, lastSocialId, userNames);
    WritePlayerFileTellingFailure(
        *host, UsersPath(), buffer, mUsersSeen, mUsersWriteFailing,
        {L"The latest changes to the list of players are not in it yet.",
         L"The latest changes to the list of players in this copy will not be saved."});
}

void Profile::SaveUsers() {
    PlayerHost* host = PlayerFileHost();
    if (!host) return;
    host->WritePlayerSetting("LastUser", currentUser);
    WriteUsersFile(currentUser);
}

void Profile::LoadUsers(std::wstring& lastUser) {
    PlayerHost* host = PlayerFileHost();
    if (!host) return;
    // The start: what writers killed on the way left in the players' folders goes first.
    RemovePlayerTemporaries(*host);
    Buffer buffer;
    PlayerFileRead read = ReadPlayerFile(*host, UsersPath(), buffer);
    std::string why = read.reason;
    std::wstring storedLastUser;
    std::vector<std::wstring> names;
    const bool whole = read.state == PlayerFileState::Read && ReadUsers(buffer, storedLastUser, names, &why);
    mUsersSeen = read.seen;
    bool rewrite = false;
    if (read.state == PlayerFileState::Unreadable) {
        mKeepUsersFile = true;
        ReportUnreadablePlayerFile(*host, UsersPath(), why,
                                   L"Meanwhile the players are listed from their folders.");
    } else if (read.state != PlayerFileState::Missing && !whole) {
        const std::string aside = SetPlayerFileAside(*host, UsersPath());
        mKeepUsersFile = aside.empty();
        if (!mKeepUsersFile) mUsersSeen = PlayerFileSeen::Absent();
        ReportDamagedPlayerFile(*host, UsersPath(), why, aside,
                                L"The list of players is made again from the players' folders.");
        rewrite = true;
    }
    // Players whose folders hold a profile but whom the list does not name (a damaged or cut list, or
    // none at all) are listed again, under their own name where a name known here makes the folder.
    std::vector<std::wstring> known = names;
    std::wstring registered;
    host->ReadPlayerSetting("LastUser", &registered);
    for (const std::wstring* name : {&lastUser, &storedLastUser, &registered})
        known.push_back(*name);
    if (!storedLastUser.empty()) lastUser = storedLastUser;

    std::vector<std::wstring> guessed; // names taken from folders that may have lost letters
    const std::vector<std::wstring> sure = known;
    bool scoresRead = false;
    for (const std::string& folder : FoldersHolding(*host, GetAppDataFolder() + "users", "profile.dat")) {
        if (UpperCase(folder) == "_TEMP") continue;
        bool listed = false;
        for (const std::wstring& n : names)
            listed = listed || UpperCase(MakeFileSafeName(n)) == UpperCase(folder);
        if (listed) continue;
        // A letter a folder name cannot hold became "_": the high scores may still know the name.
        if (!scoresRead && folder.find('_') != std::string::npos) {
            scoresRead = true;
            AddHighScoreNames(*host, known);
        }
        std::wstring name = NameForFolder(folder, known);
        if (name.empty() || !FolderOwner(name, std::wstring()).empty()) continue;
        OutputDebugText("player folder users/" + folder + " was not in the list; listed again\n");
        if (folder.find('_') != std::string::npos && std::find(sure.begin(), sure.end(), name) == sure.end())
            guessed.push_back(name);
        names.push_back(name);
        rewrite = true;
    }
    if (!guessed.empty()) {
        std::wstring list;
        for (const std::wstring& name : guessed)
            list += (list.empty() ? L"" : L", ") + name;
        host->NotePlayerFile(PlayerFileNote::ListedAgain,
                             L"Players missing from the list of players were listed again under names "
                             L"taken from their folders or the high scores: " +
                                 list +
                                 L".\nA folder name cannot hold every letter (\"_\" stands for those it "
                                 L"cannot), so these may not be the players' own names; a player can be "
                                 L"renamed in the player list.");
    }

    // Each profile is only checked here. Loaded in turn as the current one, the last listed player would
    // be the current one when the start switches to whoever plays, and that switch would first save that
    // player's profile: a file rewritten at every start that nothing had changed, and on a full or
    // read-only disk a "not saved" box about a player who is not even playing.
    for (const std::wstring& name : names) {
        Load load = LoadProfileFile(name, false);
        if (load == Load::Loaded || KeepsPlayer(name, load))
            AddUserName(name);
        else
            rewrite = true; // neither a profile nor a folder: nothing is left of the player
    }
    // The list is written as found, with the last player it named: no failed load moves "LastUser".
    // A list made again names the player the game starts as: the registered last player, else the
    // one the list named, else the one proposed, else the first; never a proposal or a broken name no
    // player answers to.
    if (!rewrite) return;
    const auto listed = [this](const std::wstring& name) {
        for (const std::wstring& n : userNames)
            if (IsSameUserName(n, name)) return true;
        return false;
    };
    std::wstring written;
    for (const std::wstring* name : {&registered, &storedLastUser, &lastUser})
        if (written.empty() && listed(*name)) written = *name;
    if (written.empty() && !userNames.empty()) written = userNames.front();
    WriteUsersFile(written);
}

// --- profile.dat ---

void Profile::WriteProfile(Buffer& out) const {
    out.WriteLong(static_cast<int32_t>(kMagic));
    out.WriteLong(kProfileVersion);
    out.WriteLong(offlineRank);
    for (int32_t s : stats)
        out.WriteLong(s);
    for (int32_t c : {perfectGameStreak, gamesFinished, reservedCounter, luckyStreak, gamesOver100k})
        out.WriteLong(c);
    for (int32_t b : badgeLevels)
        out.WriteLong(b);
    out.WriteBoolean(customCursorsCopy);
    out.WriteLong(static_cast<int32_t>(tipFlags));
    out.WriteShort(static_cast<int16_t>(reservedShort));
    for (const auto& row : reservedFlags)
        for (bool f : row)
            out.WriteBoolean(f);
    out.WriteUTF8String(socialId);
    out.WriteUTF8String(socialName);
    out.WriteBoolean(socialLinked);
    // A text of more than 32,767 units cannot be read back (its count reads as negative) and would
    // put every later field out of step, so such a pair stays out of the file.
    auto fits = [](const std::wstring& text) { return text.size() <= 32767; };
    int32_t stored = 0;
    for (const auto& [key, value] : localData)
        stored += fits(key) && fits(value);
    out.WriteLong(stored);
    for (const auto& [key, value] : localData) {
        if (!fits(key) || !fits(value)) continue;
        out.WriteUTF8String(key);
        out.WriteUTF8String(value);
    }
    for (int32_t b : offlineBoostGames)
        out.WriteByte(static_cast<uint8_t>(b));
    out.WriteLong(onlineRank);
    out.WriteLong(static_cast<int32_t>(static_cast<uint64_t>(onlineLifetimePoints)));
    out.WriteLong(static_cast<int32_t>(static_cast<uint64_t>(offlineLifetimePoints)));
    out.WriteLong(offlineGamesStarted);
    out.WriteLong(onlineGamesStarted);
    out.WriteLong(static_cast<int32_t>(static_cast<uint64_t>(offlineLifetimePoints) >> 32));
    out.WriteLong(static_cast<int32_t>(static_cast<uint64_t>(onlineLifetimePoints) >> 32));
}

bool Profile::ReadProfile(Buffer& in, const std::wstring& name, std::string* why) {
    ProfileData p;
    if (!ParseProfile(in, p, why)) return false;
    TakeProfile(std::move(p), name);
    return true;
}

bool Profile::ParseProfile(Buffer& in, ProfileData& out, std::string* why) {
    in.SeekFront();
    uint32_t magic = static_cast<uint32_t>(in.ReadLong());
    int32_t version = in.ReadLong();
    if (in.ReadPastEnd() || magic != kMagic) {
        SetWhy(why, in.GetDataLen() == 0 ? "is empty" : "is not a player profile");
        return false;
    }
    if (version < 60) {
        SetWhy(why, "is of version " + std::to_string(version) + ", which this game does not read");
        return false;
    }
    // Read whole into a copy first: a file that turns out damaged leaves this player as it was.
    ProfileData p;
    bool whole = true, allWhole = true;
    p.offlineRank = in.ReadLong();
    for (int32_t& s : p.stats)
        s = in.ReadLong();
    for (int32_t* c :
         {&p.perfectGameStreak, &p.gamesFinished, &p.reservedCounter, &p.luckyStreak, &p.gamesOver100k})
        *c = in.ReadLong();
    for (int32_t& b : p.badgeLevels)
        b = in.ReadLong();
    p.customCursorsCopy = in.ReadBoolean();
    p.tipFlags = static_cast<uint32_t>(in.ReadLong());
    p.reservedShort = in.ReadShort();
    for (auto& row : p.reservedFlags)
        for (bool& f : row)
            f = in.ReadBoolean();
    p.socialId = ReadPlayerString(in, whole);
    allWhole = allWhole && whole;
    p.socialName = ReadPlayerString(in, whole);
    allWhole = allWhole && whole;
    p.socialLinked = in.ReadBoolean();
    int32_t count = in.ReadLong();
    // Each pair takes at least four bytes: a count beyond what is left is damage, not a reason to run
    // on through empty reads.
    const int64_t left = in.GetDataBitSize() / 8 - (in.GetReadBitPos() + 7) / 8;
    if (count > left / 4) allWhole = false;
    for (int32_t i = 0; i < count && allWhole; ++i) {
        std::wstring key = ReadPlayerString(in, whole);
        allWhole = allWhole && whole;
        p.localData[key] = ReadPlayerString(in, whole);
        allWhole = allWhole && whole;
    }
    for (int32_t& b : p.offlineBoostGames)
        b = in.ReadByte();
    p.onlineRank = in.ReadLong();
    uint64_t onlineLow = static_cast<uint32_t>(in.ReadLong());
    uint64_t offlineLow = 0;
    if (version == 60)
        onlineLow = static_cast<uint64_t>(static_cast<int64_t>(p.stats[Stat::Points]));
    else
        offlineLow = static_cast<uint32_t>(in.ReadLong());
    p.offlineGamesStarted = in.ReadLong();
    p.onlineGamesStarted = in.ReadLong();
    uint64_t offlineHigh = 0, onlineHigh = 0;
    if (version >= 61) {
        offlineHigh = static_cast<uint32_t>(in.ReadLong());
        onlineHigh = static_cast<uint32_t>(in.ReadLong());
    }
    if (!allWhole || in.ReadPastEnd()) {
        SetWhy(why, "ends early or holds a broken text");
        return false;
    }
    // A later version may add fields; up to this one, bytes beyond the last field are damage.
    if (version <= kProfileVersion && !in.AtEnd()) {
        SetWhy(why, "holds " + std::to_string(in.GetDataLen() - in.GetReadBitPos() / 8) +
                        " bytes beyond its last field");
        return false;
    }
    p.onlineLifetimePoints = static_cast<int64_t>(version == 60 ? onlineLow : (onlineHigh << 32) | onlineLow);
    p.offlineLifetimePoints = static_cast<int64_t>((offlineHigh << 32) | offlineLow);
    p.onlineRank = GetRankFromXP(p.onlineLifetimePoints);
    p.offlineRank = GetRankFromXP(p.offlineLifetimePoints);
    out = std::move(p);
    return true;
}

void Profile::TakeProfile(ProfileData&& data, const std::wstring& name) {
    static_cast<ProfileData&>(*this) = std::move(data);
    currentUser = name;
    // Another player's texts never carry over to this one.
    for (std::wstring& text : storedTexts)
        text.clear();
    AddUserName(name);
}

bool Profile::SaveProfile() {
    if (currentUser.empty()) return false;
    PlayerHost* host = PlayerFileHost();
    if (!host) return false;
    if (IsKept(GetUserFolder(currentUser))) {
        OutputDebugText("the profile of " + WStringToUTF8(currentUser) +
                        " could not be read, moved aside or is of a later version: it is not written over\n");
        return false;
    }
    Buffer buffer;
    WriteProfile(buffer);
    const std::string path = ProfilePath(currentUser);
    return WritePlayerFileTellingFailure(
        *host, path, buffer, mSeenProfiles[UpperCase(path)], mFailingWrites[UpperCase(path)],
        {currentUser + L"'s latest progress is not in it yet.",
         currentUser + L"'s latest progress in this copy will not be saved."});
}

bool Profile::IsKept(const std::string& folder) const {
    return std::find(mKeptProfiles.begin(), mKeptProfiles.end(), UpperCase(folder)) != mKeptProfiles.end();
}

// True when the folder was not kept before.
bool Profile::Keep(const std::string& folder) {
    if (IsKept(folder)) return false;
    mKeptProfiles.push_back(UpperCase(folder));
    return true;
}

Profile::Load Profile::LoadProfileFile(const std::wstring& name, bool makeCurrent) {
    PlayerHost* host = PlayerFileHost();
    if (!host) return Load::Missing;
    Buffer buffer;
    PlayerFileRead read = ReadPlayerFile(*host, ProfilePath(name), buffer);
    const std::string folder = GetUserFolder(name);
    // The player this object saves is the current one: what that player's file held is what a save must
    // still find there. A profile only checked is not saved from here.
    PlayerFileSeen unused;
    PlayerFileSeen& seen = makeCurrent ? mSeenProfiles[UpperCase(ProfilePath(name))] : unused;
    seen = read.seen;
    if (read.state == PlayerFileState::Missing) return Load::Missing;
    std::string why = read.reason;
    if (read.state == PlayerFileState::Unreadable) {
        // Told once, not at every try to load it; the player plays on a new profile that is not saved.
        if (Keep(folder))
            ReportUnreadablePlayerFile(*host, ProfilePath(name), why,
                                       name + L" plays with a new profile meanwhile, which is not saved; "
                                              L"another player can be chosen.");
        return Load::Unreadable;
    }
    ProfileData parsed;
    if (read.state == PlayerFileState::Read && ParseProfile(buffer, parsed, &why)) {
        if (makeCurrent) TakeProfile(std::move(parsed), name);
        const int32_t version = static_cast<int32_t>(LoadLE32(buffer.GetDataPtr() + 4));
        if (version <= kProfileVersion) {
            std::erase(mKeptProfiles, UpperCase(folder));
            return Load::Loaded;
        }
        // Fields this game does not know would be lost by saving it in this game's form.
        if (Keep(folder))
            ReportNewerPlayerFile(*host, ProfilePath(name), version,
                                  name + L" plays with what it holds, but nothing is saved to it while this "
                                         L"version of the game runs.");
        return Load::Loaded;
    }
    const std::string aside = SetPlayerFileAside(*host, ProfilePath(name));
    if (aside.empty()) {
        Keep(folder);
    } else {
        std::erase(mKeptProfiles, UpperCase(folder));
        seen = PlayerFileSeen::Absent();
    }
    ReportDamagedPlayerFile(*host, ProfilePath(name), why, aside, name + L" starts with a new profile.");
    return Load::Damaged;
}

bool Profile::LoadProfile(const std::wstring& name) {
    return LoadProfileFile(name) == Load::Loaded;
}

void Profile::StartAfresh(const std::wstring& name) {
    ResetStats();
    currentUser = name;
    AddUserName(name);
}

bool Profile::KeepsPlayer(const std::wstring& name, Load load) {
    if (load == Load::Damaged || load == Load::Unreadable) return true;
    PlayerHost* host = PlayerFileHost();
    return host && !name.empty() && PlayerFolderExists(*host, GetUserFolder(name));
}

// --- Players ---

bool Profile::SwitchToUser(const std::wstring& name) {
    if (moveTempFolderPending) FinishTempFolderMove();
    SaveProfile();
    Load load = LoadProfileFile(name);
    if (load == Load::Loaded) return true;
    // A player whose profile is damaged (now aside), unreadable or not written yet stays the player
    // asked for.
    if (KeepsPlayer(name, load)) {
        StartAfresh(name);
        return true;
    }
    RemoveUserName(name);
    return false;
}

bool Profile::LoadFirstUser() {
    while (!userNames.empty()) {
        // A copy: a player that cannot be loaded is taken off the list.
        const std::wstring name = userNames.front();
        if (SwitchToUser(name)) return true;
    }
    return false;
}

std::wstring Profile::FolderOwner(const std::wstring& name, const std::wstring& except) const {
    std::string folder = UpperCase(MakeFileSafeName(name));
    for (const std::wstring& listed : userNames)
        if (!IsSameUserName(listed, except) && UpperCase(MakeFileSafeName(listed)) == folder) return listed;
    return std::wstring();
}

void Profile::ShowSameName(const std::wstring& listedName) {
    if (PlayerHost* host = GetPlayerHost())
        host->ShowPlayerMessage(L"SAME NAME", L"There is already a user named " + listedName);
}

bool Profile::CreateUser(const std::wstring& typedName, bool resetStats) {
    const std::wstring name = StorableName(typedName);
    if (!name.empty()) {
        for (const std::wstring& listed : userNames) {
            if (IsSameUserName(listed, name)) {
                ShowSameName(listed);
                return false;
            }
        }
        // Distinct names can share a folder (Zoë and Zoé); the folder is the other player's.
        std::wstring owner = FolderOwner(name, std::wstring());
        if (!owner.empty()) {
            ShowSameName(owner);
            return false;
        }
    }
    // The temporary player's folder holds only a sign-in's cookies and cache, which must not reach
    // the next one; a named player's folder is never deleted here.
    if (name.empty() && FoldersLive()) DeleteDirectoryTree(GetUserFolder(name));
    if (moveTempFolderPending) FinishTempFolderMove();
    SaveProfile();
    // A folder of this name from before (a player the list had lost, or one typed again) keeps its
    // player: the profile in it is taken.
    if (!name.empty() && LoadProfileFile(name) == Load::Loaded) {
        if (FoldersLive()) MakeDirectories(GetUserFolder(name));
        return true;
    }
    if (resetStats) ResetStats();
    currentUser = name;
    if (!name.empty()) AddUserName(name);
    if (FoldersLive()) MakeDirectories(GetUserFolder(name));
    return true;
}

bool Profile::RenameUser(const std::wstring& oldName, const std::wstring& typedName) {
    const std::wstring newName = StorableName(typedName);
    std::wstring owner = FolderOwner(newName, oldName);
    if (!owner.empty()) {
        ShowSameName(owner);
        return false;
    }
    std::string oldFolder = GetUserFolder(oldName), newFolder = GetUserFolder(newName);
    // A case variant, or a name that differs only where the folder name cannot, keeps its folder.
    bool sameFolder = UpperCase(oldFolder) == UpperCase(newFolder);
    // A folder of the new name that holds a profile is a player's (one the list lost, or one put
    // there by hand): it is never replaced.
    if (!sameFolder && GetPlayerHost() && GetPlayerHost()->PlayerFileExists(ProfilePath(newName))) {
        ShowSameName(newName);
        return false;
    }
    SaveProfile();
    // An older player list can hold two names with one folder: the other player keeps it whole.
    const bool oldFolderShared = !oldName.empty() && !FolderOwner(oldName, oldName).empty();
    if (FoldersLive() && !sameFolder) {
        // Whatever else a folder of the new name holds is moved aside ("<folder>.old"), not deleted.
        if (Platform::IsDirectory(GetDiskPath(newFolder)))
            Platform::MoveAside(GetDiskPath(newFolder), ".old");
        MakeDirectories(newFolder);
        if (oldFolderShared)
            CopyFolder(oldFolder, newFolder);
        else if (::rename(GetDiskPath(oldFolder).c_str(), GetDiskPath(newFolder).c_str()) != 0)
            MoveFolder(oldFolder, newFolder);
    }
    // What the moved profile held goes with it (a copy, where the other player keeps the old folder).
    if (!sameFolder) {
        const auto seen = mSeenProfiles.find(UpperCase(ProfilePath(oldName)));
        if (seen != mSeenProfiles.end()) {
            mSeenProfiles[UpperCase(ProfilePath(newName))] = seen->second;
            if (!oldFolderShared) mSeenProfiles.erase(UpperCase(ProfilePath(oldName)));
        }
    }
    // A profile not to be written over stays so in its new folder.
    if (!sameFolder && IsKept(oldFolder)) {
        if (!oldFolderShared) std::erase(mKeptProfiles, UpperCase(oldFolder));
        Keep(newFolder);
    }
    RemoveUserName(oldName);
    AddUserName(newName);
    if (IsSameUserName(oldName, currentUser)) {
        currentUser = newName;
        if (PlayerHost* host = GetPlayerHost()) host->OnUserChanged();
    }
    if (FoldersLive() && !sameFolder && !oldFolderShared) DeleteDirectoryTree(oldFolder);
    return true;
}

bool Profile::DeleteUser(const std::wstring& name) {
    if (IsSameUserName(name, currentUser)) {
        if (PlayerHost* host = GetPlayerHost()) host->ResetSocialBrowsers();
        currentUser.clear();
    }
    if (name.empty() || FolderOwner(name, name).empty()) {
        if (FoldersLive()) DeleteDirectoryTree(GetUserFolder(name));
        // The player chose to delete it: a new player of this folder saves there.
        std::erase(mKeptProfiles, UpperCase(GetUserFolder(name)));
        mSeenProfiles.erase(UpperCase(ProfilePath(name)));
    }
    RemoveUserName(name);
    return false;
}

bool Profile::AddUserName(const std::wstring& name) {
    for (const std::wstring& listed : userNames)
        if (IsSameUserName(listed, name)) return false;
    userNames.push_back(name);
    return true;
}

bool Profile::RemoveUserName(const std::wstring& name) {
    for (auto it = userNames.begin(); it != userNames.end(); ++it) {
        if (IsSameUserName(*it, name)) {
            userNames.erase(it);
            return true;
        }
    }
    return false;
}

std::wstring Profile::GetUserName(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= userNames.size()) return std::wstring();
    return userNames[static_cast<size_t>(index)];
}

void Profile::FinishTempFolderMove() {
    if (FoldersLive()) MoveFolder(GetUserFolder(std::wstring()), GetUserFolder(currentUser));
    moveTempFolderPending = false;
}

// --- Free functions ---

bool IsSameUserName(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && UpperCaseW(a) == UpperCaseW(b);
}

std::string GetUserFolder(const std::wstring& name) {
    return GetAppDataFolder() + "users\\" + (name.empty() ? std::string("_temp") : MakeFileSafeName(name));
}

std::string MakeFileSafeName(const std::wstring& name) {
    std::string safe;
    safe.reserve(name.size() + 1);
    for (wchar_t wc : name) {
        unsigned char c = static_cast<unsigned char>(wc & 0xFF);
        // A "\" separates folders in the program's paths: kept, it would let a name reach outside the
        // players' folder.
        bool keep = c == ' ' || (c >= '0' && c <= '9') || (c >= 0x41 && c <= 0x7F && c != '\\');
        safe += keep ? static_cast<char>(c) : '_';
    }
    // No folder name is longer than the file system takes: a longer name's folder is its beginning.
    if (safe.size() > kMaxFolderNameBytes) safe.resize(kMaxFolderNameBytes);
    if (UpperCase(safe) == "_TEMP") safe += '_';
    return safe;
}

static std::string DiskFolder(const std::string& folder) {
    std::string disk = GetDiskPath(folder);
    while (disk.size() > 1 && disk.back() == '/')
        disk.pop_back();
    return disk;
}

void MoveFolder(const std::string& from, const std::string& to) {
    if (::rename(DiskFolder(from).c_str(), DiskFolder(to).c_str()) == 0) return;
    CopyFolder(from, to);
}

void CopyFolder(const std::string& from, const std::string& to) {
    const std::string diskFrom = DiskFolder(from), diskTo = DiskFolder(to);
    if (!IsRealFolder(diskFrom)) {
        CopyFileNoOverwrite(diskFrom, diskTo);
        return;
    }
    std::deque<std::string> queue{std::string()};
    while (!queue.empty()) {
        std::string relative = queue.front();
        queue.pop_front();
        std::string source = relative.empty() ? diskFrom : diskFrom + "/" + relative;
        std::string target = relative.empty() ? diskTo : diskTo + "/" + relative;
        MakeDirectories(target);
        for (const std::string& entry : ListFolder(source)) {
            std::string child = relative.empty() ? entry : relative + "/" + entry;
            if (IsRealFolder(source + "/" + entry))
                queue.push_back(child);
            else
                CopyFileNoOverwrite(source + "/" + entry, target + "/" + entry);
        }
    }
}

int GetRankFromXP(int64_t points) {
    if (points < 250000) return 0;
    // The square root gives the rank to within one; the exact sums settle it.
    uint64_t p = static_cast<uint64_t>(points);
    int rank = static_cast<int>((std::sqrt(1.0 + 8.0 * static_cast<double>(p) / 250000.0) - 1.0) / 2.0);
    while (rank > 0 && GetXPForRank(rank) > p)
        --rank;
    while (GetXPForRank(rank + 1) <= p)
        ++rank;
    return rank;
}

uint64_t GetXPForRank(int rank) {
    if (rank <= 0) return 0;
    uint64_t r = static_cast<uint64_t>(rank);
    return 250000ull * (r * (r + 1) / 2);
}

} // namespace Sorvan
