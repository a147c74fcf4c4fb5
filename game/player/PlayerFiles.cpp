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

// Why a file that the application could not read failed: empty when it is not there at all.
std::string ReadFailure(const std::string& diskPath) {
    struct stat st;
    if (::lstat(diskPath.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR
                   ? std::string()
                   : std::string("cannot be looked at (") + std::strerror(errno) + ")";
    if (!S_ISREG(st.st_mode)) return "is not a file";
    if (st.st_size > kMaxPlayerFileBytes) return "is " + std::to_string(st.st_size) + " bytes long";
    int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::string("cannot be opened (") + std::strerror(errno) + ")";
    ::close(fd);
    return "cannot be read";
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

PlayerFileRead ReadPlayerFile(PlayerHost& host, const std::string& path, Buffer& out) {
    PlayerFileRead read;
    if (host.ReadPlayerFileUpTo(path, &out, kMaxPlayerFileBytes)) {
        read.state = PlayerFileState::Read;
        return read;
    }
    out.Clear();
    // The recording holds only that the read failed; why it failed goes through the demo on its own.
    read.reason = SyncText(host, host.PlaysBackDemo() ? std::string() : ReadFailure(GetDiskPath(path)));
    read.state = read.reason.empty() ? PlayerFileState::Missing : PlayerFileState::Damaged;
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
    host.NotePlayerFileDamage(text);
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
