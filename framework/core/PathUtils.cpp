#include "framework/core/PathUtils.h"

#include "framework/core/SystemUtils.h"
#include "platform/os/FileSystem.h"

#include <mutex>

namespace Sorvan {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

template <class S> size_t LastSeparator(const S& path) {
    size_t a = path.rfind(typename S::value_type('/'));
    size_t b = path.rfind(typename S::value_type('\\'));
    if (a == S::npos) return b;
    if (b == S::npos) return a;
    return a > b ? a : b;
}

template <class S> S FileNameOf(const S& path, bool stripExtension) {
    size_t sep = LastSeparator(path);
    size_t start = sep == S::npos ? 0 : sep + 1;
    if (stripExtension) {
        size_t dot = path.rfind(typename S::value_type('.'));
        if (dot != S::npos && (sep == S::npos || dot > sep)) return path.substr(start, dot - start);
    }
    return path.substr(start);
}

struct AppDataState {
    std::mutex lock;
    std::string folder;
};

AppDataState& AppData() {
    static AppDataState state;
    return state;
}

} // namespace

std::string GetFileName(const std::string& path, bool stripExtension) {
    return FileNameOf(path, stripExtension);
}

std::wstring GetFileNameNoExtensionW(const std::wstring& path) {
    return FileNameOf(path, true);
}

std::string GetFileDir(const std::string& path, bool keepSeparator) {
    size_t sep = LastSeparator(path);
    if (sep == std::string::npos) return std::string();
    return path.substr(0, keepSeparator ? sep + 1 : sep);
}

std::string RemoveTrailingSlash(const std::string& path) {
    if (!path.empty() && IsSeparator(path.back())) return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path) {
    if (path.empty() || IsSeparator(path.back())) return path;
    return path + '\\';
}

std::string GetPathFrom(const std::string& relativePath, const std::string& baseDirectory) {
    if (relativePath.size() >= 2 && relativePath[1] == ':') return relativePath;

    char sep = '/';
    if (relativePath.find('\\') != std::string::npos || baseDirectory.find('\\') != std::string::npos)
        sep = '\\';

    std::string work = baseDirectory;
    std::string drive;
    if (work.size() >= 2 && work[1] == ':') {
        drive = work.substr(0, 2);
        work.erase(0, 2);
    }
    if (!work.empty() && !IsSeparator(work.back())) work += sep;

    std::string rest = relativePath;
    while (!work.empty()) {
        size_t end = rest.find_first_of("\\/");
        if (end == std::string::npos) break; // the last component is never resolved here
        std::string component = rest.substr(0, end);
        rest.erase(0, end + 1);
        if (component == "..") {
            // The work directory ends in a separator; look for the one before it.
            size_t prev = work.size() >= 2 ? work.find_last_of("\\/", work.size() - 2) : std::string::npos;
            size_t lastStart = prev == std::string::npos ? 0 : prev + 1;
            std::string last = work.substr(lastStart, work.size() - 1 - lastStart);
            if (last == "..") {
                work += "..";
                work += sep;
            } else {
                work.erase(lastStart);
            }
        } else if (component == ".") {
            // nothing to add
        } else if (component.empty()) {
            work.assign(1, sep);
            break;
        } else {
            work += component;
            work += sep;
            break;
        }
    }

    std::string result = drive + work + rest;
    for (char& c : result)
        if (IsSeparator(c)) c = sep;
    return result;
}

std::string GetCurDir() {
    return Platform::CurrentDirectory();
}

std::string GetFullPath(const std::string& relativePath) {
    return GetPathFrom(relativePath, GetCurDir());
}

std::string GetPathFromAppDirectory(const std::string& relativePath) {
    static const std::string appDirectory = GetFileDir(Platform::ExecutablePath());
    return GetPathFrom(relativePath, appDirectory);
}

std::string GetDiskPath(const std::string& path) {
    return Platform::MapToDiskPath(path);
}

bool FileExists(const std::string& path) {
    std::string disk = GetDiskPath(path);
    std::string name = GetFileName(disk);
    if (name.find_first_of("*?") != std::string::npos) return Platform::WildcardMatchExists(disk);
    return Platform::EntryExists(disk);
}

void MakeDirectories(const std::string& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i]) && i > 0) Platform::MakeDirectory(GetDiskPath(path.substr(0, i)));
    }
    Platform::MakeDirectory(GetDiskPath(path));
}

bool DeleteDirectoryTree(const std::string& directory) {
    if (directory.size() < 2) return false;
    std::string disk = GetDiskPath(directory);
    // A trailing separator would make the kernel follow a link given as the folder.
    while (disk.size() > 1 && disk.back() == '/')
        disk.pop_back();
    // Two refusals of our own (obvious faults otherwise, data lost outside the tree): the file system's
    // root, which a path such as "/tmp/.." names, whose deletion would take every file the account can
    // reach; and links to folders, whose targets lie elsewhere: a link given as the folder is left alone
    // (false), and one inside the tree is removed as a link, not walked into.
    if (Platform::IsFileSystemRoot(disk)) return false;
    return Platform::RemoveTree(disk);
}

std::string GetAppDataFolder() {
    AppDataState& s = AppData();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.folder;
}

void SetAppDataFolder(const std::string& folder) {
    if (!IsVistaOrLater()) return;
    AppDataState& s = AppData();
    std::lock_guard<std::mutex> guard(s.lock);
    s.folder = AddTrailingSlash(folder);
}

} // namespace Sorvan
