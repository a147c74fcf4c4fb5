#include "game/app/Profile.h"

#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/resources/Buffer.h"
#include "game/app/Quor3App.h"
#include "game/online/FacebookWidget.h"
#include "platform/os/FileSystem.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <sys/stat.h>

namespace Sorvan {

namespace {

// Player files are written only where the application knows its data folder; without one the
// paths would fall into the working folder.
Quor3App* FileApp() {
    return gQuor3App && !GetAppDataFolder().empty() ? gQuor3App : nullptr;
}

// Folders are created, moved and deleted only live: a demo that plays back must not touch the
// folders of the players on this machine.
bool FoldersLive() {
    return FileApp() && !gQuor3App->mPlayingDemo;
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
// sequence that does not decode ends the string unconsumed, as does the end of the data.
std::wstring ReadPlayerString(Buffer& in) {
    int64_t pos = (in.GetReadBitPos() + 7) & ~int64_t(7);
    in.SetReadBitPos(pos);
    int count = in.ReadShort();
    std::wstring out;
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
    return out;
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
    customCursorsCopy = gQuor3App && gQuor3App->mCustomCursorsEnabled;
}

// --- users.dat ---

void Profile::WriteUsers(Buffer& out) const {
    out.WriteLong(static_cast<int32_t>(kMagic));
    out.WriteShort(kUsersVersion);
    out.WriteUTF8String(currentUser);
    out.WriteUTF8String(lastSocialId);
    for (const std::wstring& name : userNames)
        out.WriteUTF8String(name);
}

bool Profile::ReadUsers(Buffer& in, std::wstring& lastUser, std::vector<std::wstring>& names) {
    in.SeekFront();
    uint32_t magic = static_cast<uint32_t>(in.ReadLong());
    int version = in.ReadShort();
    if (magic != kMagic || version < 5 || version > 7) return false;
    lastUser = ReadPlayerString(in);
    if (version >= 6) lastSocialId = ReadPlayerString(in);
    for (;;) {
        std::wstring name = ReadPlayerString(in);
        if (name.empty()) break;
        names.push_back(name);
    }
    return true;
}

void Profile::SaveUsers() {
    Quor3App* app = FileApp();
    if (!app) return;
    Buffer buffer;
    WriteUsers(buffer);
    app->RegistryWriteWString("LastUser", currentUser);
    app->WriteBufferToFile(UsersPath(), &buffer);
}

void Profile::LoadUsers(std::wstring& lastUser) {
    Quor3App* app = FileApp();
    if (!app) return;
    Buffer buffer;
    if (!app->ReadBufferFromFile(UsersPath(), &buffer)) return;
    std::wstring storedLastUser;
    std::vector<std::wstring> names;
    if (!ReadUsers(buffer, storedLastUser, names)) {
        SaveUsers();
        return;
    }
    lastUser = storedLastUser;
    bool dropped = false;
    for (const std::wstring& name : names) {
        if (LoadProfile(name)) {
            AddUserName(name);
        } else {
            // The folder may still hold the player's saved game and cookies; only the name goes.
            RemoveUserName(name);
            dropped = true;
        }
    }
    if (dropped) SaveUsers();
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

bool Profile::ReadProfile(Buffer& in, const std::wstring& name) {
    in.SeekFront();
    uint32_t magic = static_cast<uint32_t>(in.ReadLong());
    int32_t version = in.ReadLong();
    if (magic != kMagic || version < 60) return false;
    currentUser = name;
    // Another player's texts never carry over to this one.
    for (std::wstring& text : storedTexts)
        text.clear();
    offlineRank = in.ReadLong();
    for (int32_t& s : stats)
        s = in.ReadLong();
    for (int32_t* c : {&perfectGameStreak, &gamesFinished, &reservedCounter, &luckyStreak, &gamesOver100k})
        *c = in.ReadLong();
    for (int32_t& b : badgeLevels)
        b = in.ReadLong();
    customCursorsCopy = in.ReadBoolean();
    tipFlags = static_cast<uint32_t>(in.ReadLong());
    reservedShort = in.ReadShort();
    for (auto& row : reservedFlags)
        for (bool& f : row)
            f = in.ReadBoolean();
    socialId = ReadPlayerString(in);
    socialName = ReadPlayerString(in);
    socialLinked = in.ReadBoolean();
    localData.clear();
    int32_t count = in.ReadLong();
    // A damaged count ends with the data rather than running on through empty reads.
    for (int32_t i = 0; i < count && !in.AtEnd(); ++i) {
        std::wstring key = ReadPlayerString(in);
        localData[key] = ReadPlayerString(in);
    }
    for (int32_t& b : offlineBoostGames)
        b = in.ReadByte();
    onlineRank = in.ReadLong();
    uint64_t onlineLow = static_cast<uint32_t>(in.ReadLong());
    uint64_t offlineLow = 0;
    if (version == 60)
        onlineLow = static_cast<uint64_t>(static_cast<int64_t>(stats[Stat::Points]));
    else
        offlineLow = static_cast<uint32_t>(in.ReadLong());
    offlineGamesStarted = in.ReadLong();
    onlineGamesStarted = in.ReadLong();
    uint64_t offlineHigh = 0, onlineHigh = 0;
    if (version >= 61) {
        offlineHigh = static_cast<uint32_t>(in.ReadLong());
        onlineHigh = static_cast<uint32_t>(in.ReadLong());
    }
    onlineLifetimePoints = static_cast<int64_t>(version == 60 ? onlineLow : (onlineHigh << 32) | onlineLow);
    offlineLifetimePoints = static_cast<int64_t>((offlineHigh << 32) | offlineLow);
    onlineRank = GetRankFromXP(onlineLifetimePoints);
    offlineRank = GetRankFromXP(offlineLifetimePoints);
    AddUserName(name);
    return true;
}

bool Profile::SaveProfile() {
    if (currentUser.empty()) return false;
    Quor3App* app = FileApp();
    if (!app) return false;
    Buffer buffer;
    WriteProfile(buffer);
    app->WriteBufferToFile(ProfilePath(currentUser), &buffer);
    return true;
}

bool Profile::LoadProfile(const std::wstring& name) {
    Quor3App* app = FileApp();
    if (!app) return false;
    Buffer buffer;
    if (!app->ReadBufferFromFile(ProfilePath(name), &buffer)) return false;
    return ReadProfile(buffer, name);
}

// --- Players ---

bool Profile::SwitchToUser(const std::wstring& name) {
    if (moveTempFolderPending) FinishTempFolderMove();
    SaveProfile();
    if (LoadProfile(name)) return true;
    RemoveUserName(name);
    return false;
}

bool Profile::LoadFirstUser() {
    while (!userNames.empty()) {
        std::wstring name = userNames.front();
        if (moveTempFolderPending) FinishTempFolderMove();
        SaveProfile();
        if (LoadProfile(name)) return true;
        RemoveUserName(name);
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
    if (gQuor3App)
        gQuor3App->ShowDialog(0, true, L"SAME NAME", L"There is already a user named " + listedName, L"OK",
                              3);
}

bool Profile::CreateUser(const std::wstring& name, bool resetStats) {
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
        AddUserName(name);
    }
    if (FoldersLive()) DeleteDirectoryTree(GetUserFolder(name));
    if (moveTempFolderPending) FinishTempFolderMove();
    SaveProfile();
    if (resetStats) ResetStats();
    currentUser = name;
    if (FoldersLive()) MakeDirectories(GetUserFolder(name));
    return true;
}

bool Profile::RenameUser(const std::wstring& oldName, const std::wstring& newName) {
    std::wstring owner = FolderOwner(newName, oldName);
    if (!owner.empty()) {
        ShowSameName(owner);
        return false;
    }
    SaveProfile();
    std::string oldFolder = GetUserFolder(oldName), newFolder = GetUserFolder(newName);
    // A case variant, or a name that differs only where the folder name cannot, keeps its folder.
    bool sameFolder = UpperCase(oldFolder) == UpperCase(newFolder);
    // An older player list can hold two names with one folder: the other player keeps it whole.
    const bool oldFolderShared = !oldName.empty() && !FolderOwner(oldName, oldName).empty();
    if (FoldersLive() && !sameFolder) {
        DeleteDirectoryTree(newFolder);
        MakeDirectories(newFolder);
        if (oldFolderShared)
            CopyFolder(oldFolder, newFolder);
        else if (::rename(GetDiskPath(oldFolder).c_str(), GetDiskPath(newFolder).c_str()) != 0)
            MoveFolder(oldFolder, newFolder);
    }
    RemoveUserName(oldName);
    AddUserName(newName);
    if (IsSameUserName(oldName, currentUser)) {
        currentUser = newName;
        if (gQuor3App) gQuor3App->OnUserChanged();
    }
    if (FoldersLive() && !sameFolder && !oldFolderShared) DeleteDirectoryTree(oldFolder);
    return true;
}

bool Profile::DeleteUser(const std::wstring& name) {
    if (IsSameUserName(name, currentUser)) {
        if (FacebookWidget* social = gQuor3App ? gQuor3App->mSocialWidget : nullptr) {
            social->DestroyBrowserWidgets();
            if (!social->BrowserEngineExists()) {
                social->mCookieFile.clear();
                social->mWebCacheFolder.clear();
            }
            social->CreateBrowserWidgets();
        }
        currentUser.clear();
    }
    if (FoldersLive() && (name.empty() || FolderOwner(name, name).empty()))
        DeleteDirectoryTree(GetUserFolder(name));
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
        bool keep = c == ' ' || (c >= '0' && c <= '9') || (c >= 0x41 && c < 0x7F && c != '\\' && c != '|');
        safe += keep ? static_cast<char>(c) : '_';
    }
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
