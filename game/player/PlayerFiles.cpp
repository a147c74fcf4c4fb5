#include "game/player/PlayerFiles.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/resources/Buffer.h"
#include "game/player/PlayerHost.h"
#include "platform/os/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sorvan {

namespace {

// Recording: the live answer goes into the demo; playback: the recorded one replaces it.
std::string SyncText(PlayerHost& host, std::string live) {
    Buffer sync;
    sync.WriteString(live);
    host.SyncThroughDemo(&sync);
    sync.SeekFront();
    return sync.ReadString();
}

// Why a file that the application could not read failed, as a state letter ('U' unreadable, 'D'
// damaged) and the reason; empty when it is not there at all.
std::string ReadFailure(const std::string& diskPath) {
    struct stat st;
    if (::lstat(diskPath.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? std::string()
                   : std::string("Ucannot be opened: ") + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "Ucannot be opened: it is a folder, not a file";
    if (S_ISLNK(st.st_mode)) return "Ucannot be opened: it is a link to nothing that can be read";
    if (!S_ISREG(st.st_mode)) return "Ucannot be opened: it is not a regular file";
    if (st.st_size > kMaxPlayerFileBytes) return "Dis " + std::to_string(st.st_size) + " bytes long";
    int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::string("Ucannot be opened: ") + std::strerror(errno);
    ::close(fd);
    return "Ucannot be read";
}

// What the system's error number means for the player.
std::string PlainWriteError(int error) {
    switch (error) {
    case 0:
        return "the system gave no reason";
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EROFS:
        return "the disk can only be read";
    case EACCES:
    case EPERM:
        return "there is no permission to write there";
    default:
        return std::strerror(error);
    }
}

// The path as the player finds it under the data folder.
std::string ShownPath(const std::string& path) {
    const std::string data = GetAppDataFolder();
    return !data.empty() && path.compare(0, data.size(), data) == 0 ? path.substr(data.size()) : path;
}

std::string FileNameOf(const std::string& diskPath) {
    size_t slash = diskPath.find_last_of('/');
    return slash == std::string::npos ? diskPath : diskPath.substr(slash + 1);
}

} // namespace

PlayerHost* PlayerFileHost() {
    PlayerHost* host = GetPlayerHost();
    return host && !GetAppDataFolder().empty() ? host : nullptr;
}

PlayerFileSeen PlayerFileSeen::Of(const Buffer& buffer) {
    PlayerFileSeen seen{State::Bytes, {}};
    if (buffer.GetDataLen() > 0)
        seen.bytes.assign(reinterpret_cast<const char*>(buffer.GetDataPtr()),
                          static_cast<size_t>(buffer.GetDataLen()));
    return seen;
}

PlayerFileRead ReadPlayerFile(PlayerHost& host, const std::string& path, Buffer& out) {
    PlayerFileRead read;
    if (host.ReadPlayerFileUpTo(path, &out, kMaxPlayerFileBytes)) {
        read.state = PlayerFileState::Read;
        read.seen = PlayerFileSeen::Of(out);
        return read;
    }
    out.Clear();
    // The recording holds only that the read failed; why it failed goes through the demo on its own.
    const std::string failure =
        SyncText(host, host.PlaysBackDemo() ? std::string() : ReadFailure(GetDiskPath(path)));
    if (failure.empty()) {
        read.seen = PlayerFileSeen::Absent();
        return read;
    }
    read.state = failure[0] == 'U' ? PlayerFileState::Unreadable : PlayerFileState::Damaged;
    read.reason = failure.substr(1);
    return read;
}

std::string SetPlayerFileAside(PlayerHost& host, const std::string& path) {
    return SyncText(host, host.PlaysBackDemo()
                              ? std::string()
                              : FileNameOf(Platform::MoveAside(GetDiskPath(path), ".damaged")));
}

void ReportDamagedPlayerFile(PlayerHost& host, const std::string& path, const std::string& reason,
                             const std::string& asideName, const std::wstring& outcome) {
    const std::string shown = ShownPath(path);
    OutputDebugText(
        "player file " + GetDiskPath(path) + " " + reason + "; " +
        (asideName.empty() ? std::string("left where it is and not written over") : "kept as " + asideName) +
        "\n");
    std::wstring text = L"The file " + StringToWString(shown) + L" " + StringToWString(reason) + L".\n";
    text += asideName.empty() ? L"It is left as it is and will not be written over."
                              : L"It is kept as " + StringToWString(asideName) + L".";
    if (!outcome.empty()) text += L"\n" + outcome;
    host.NotePlayerFile(PlayerFileNote::Damaged, text);
}

void ReportUnreadablePlayerFile(PlayerHost& host, const std::string& path, const std::string& reason,
                                const std::wstring& outcome) {
    OutputDebugText("player file " + GetDiskPath(path) + " " + reason +
                    "; left where it is and not written over while it cannot be read\n");
    std::wstring text = L"The file " + StringToWString(ShownPath(path)) + L" " + UTF8ToWString(reason) +
                        L".\nIt is left as it is, and nothing is saved over it until it can be read.";
    if (!outcome.empty()) text += L"\n" + outcome;
    host.NotePlayerFile(PlayerFileNote::Unreadable, text);
}

void ReportNewerPlayerFile(PlayerHost& host, const std::string& path, int version,
                           const std::wstring& outcome) {
    OutputDebugText("player file " + GetDiskPath(path) + " is of version " + std::to_string(version) +
                    "; used as it is and not written over\n");
    std::wstring text = L"The file " + StringToWString(ShownPath(path)) + L" is of version " +
                        std::to_wstring(version) +
                        L", written by a later version of the game.\nIt is left as it is.";
    if (!outcome.empty()) text += L"\n" + outcome;
    host.NotePlayerFile(PlayerFileNote::Newer, text);
}

PlayerFileOnDisk CheckPlayerFileBeforeSave(PlayerHost& host, const std::string& path, const Buffer& buffer,
                                           const PlayerFileSeen& seen) {
    // Read as a load reads, so that a demo plays back the same decision.
    Buffer onDisk;
    const PlayerFileRead now = ReadPlayerFile(host, path, onDisk);
    if (now.state == PlayerFileState::Read && now.seen == PlayerFileSeen::Of(buffer))
        return PlayerFileOnDisk::HoldsThese;
    // An entry that cannot be read (a folder in the file's place) or is far too long is none that a copy
    // of the game saved: the save goes ahead as it always did, and fails or replaces it.
    const bool known = now.state == PlayerFileState::Read || now.state == PlayerFileState::Missing;
    return seen.state == PlayerFileSeen::State::Unknown || !known || now.seen == seen
               ? PlayerFileOnDisk::AsSeen
               : PlayerFileOnDisk::ChangedElsewhere;
}

void LogPlayerFileChangedElsewhere(const std::string& path, bool keptQuiet) {
    OutputDebugText("player file " + GetDiskPath(path) +
                    " was changed by another copy of the game since this one read it; not saved over" +
                    (keptQuiet ? " (this copy has nothing new for it)" : "") + "\n");
}

bool WritePlayerFileTellingFailure(PlayerHost& host, const std::string& path, const Buffer& buffer,
                                   PlayerFileSeen& seen, bool& failing, const PlayerFileLoss& lost) {
    // A file that holds these bytes already is not written again: a save with nothing new would wear
    // the disk and, on a full or read-only one, tell of progress lost that was never at risk.
    switch (CheckPlayerFileBeforeSave(host, path, buffer, seen)) {
    case PlayerFileOnDisk::HoldsThese:
        seen = PlayerFileSeen::Of(buffer);
        failing = false;
        return true;
    case PlayerFileOnDisk::ChangedElsewhere: {
        // What the other copy saved stays. This copy's bytes came from what it read before, so they
        // would take the other's games away; with nothing new in them, nothing is lost by keeping quiet.
        const bool nothingNew = PlayerFileSeen::Of(buffer) == seen;
        LogPlayerFileChangedElsewhere(path, nothingNew);
        if (nothingNew) return true;
        if (failing) return false;
        failing = true;
        host.NotePlayerFile(PlayerFileNote::NotSaved,
                            L"The file " + StringToWString(ShownPath(path)) +
                                L" was changed by another copy of the game after this one read it.\nIt keeps "
                                L"what the other copy saved: this copy does not save over it. " +
                                lost.forGood);
        return false;
    }
    case PlayerFileOnDisk::AsSeen:
        break;
    }
    int error = 0;
    if (host.WritePlayerFile(path, &buffer, &error)) {
        seen = PlayerFileSeen::Of(buffer);
        failing = false;
        return true;
    }
    // The recording holds only that the write failed; why goes through the demo on its own.
    const std::string why = SyncText(host, host.PlaysBackDemo() ? std::string() : PlainWriteError(error));
    OutputDebugText("player file " + GetDiskPath(path) + " could not be saved: " + why + "\n");
    if (failing) return false;
    failing = true;
    host.NotePlayerFile(PlayerFileNote::NotSaved, L"The file " + StringToWString(ShownPath(path)) +
                                                      L" could not be saved: " + UTF8ToWString(why) +
                                                      L".\nIt keeps what it held before. " + lost.notYet);
    return false;
}

void RemovePlayerTemporaries(PlayerHost& host) {
    if (!host.PlaysBackDemo()) RemovePlayerTemporariesBelow(GetDiskPath(GetAppDataFolder()));
}

void RemovePlayerTemporariesBelow(const std::string& diskDataFolder) {
    std::string data = diskDataFolder;
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    Platform::RemoveStaleTemporaries(data);
    const std::string users = data + "/users";
    Platform::RemoveStaleTemporaries(users);
    DIR* dir = ::opendir(users.c_str());
    if (!dir) return;
    std::vector<std::string> folders;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (name != "." && name != ".." && ::lstat((users + "/" + name).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            folders.push_back(users + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& folder : folders)
        Platform::RemoveStaleTemporaries(folder);
}

bool PlayerFolderExists(PlayerHost& host, const std::string& folder) {
    std::string live;
    if (!host.PlaysBackDemo()) live = Platform::IsDirectory(GetDiskPath(folder)) ? "1" : "";
    return !SyncText(host, live).empty();
}

std::vector<std::string> FoldersHolding(PlayerHost& host, const std::string& folder,
                                        const std::string& file) {
    Buffer sync;
    if (!host.PlaysBackDemo()) {
        std::string disk = GetDiskPath(folder);
        while (disk.size() > 1 && disk.back() == '/')
            disk.pop_back();
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(disk.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                struct stat st;
                if (name == "." || name == ".." || ::lstat((disk + "/" + name).c_str(), &st) != 0 ||
                    !S_ISDIR(st.st_mode))
                    continue;
                if (Platform::EntryExists(disk + "/" + name + "/" + file)) names.push_back(name);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            sync.WriteString(name);
    }
    host.SyncThroughDemo(&sync);
    sync.SeekFront();
    std::vector<std::string> names;
    while (!sync.AtEnd()) {
        std::string name = sync.ReadString();
        if (sync.ReadPastEnd() || name.empty()) break;
        names.push_back(name);
    }
    return names;
}

} // namespace Sorvan
