#include "framework/resources/PakInterface.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/FileSystem.h"

#include <zlib.h>

namespace Sorvan {

namespace {

// The process's one published instance. A process-wide variable, not a named shared-memory block
// ("gPakInterfaceP_<pid>"): any other program of the user can create or write such a block, and its
// 4 bytes would then be called through as our archive layer. Every module of this process sees this one
// variable.
std::atomic<PakInterface*> gPakInterface{nullptr};

// Reads descrambled little-endian fields from a mapped archive and never past
// its mapped size.
class PakReader {
public:
    PakReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool Read(void* out, size_t n) {
        if (n > mSize - mPos) return false;
        auto* o = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            o[i] = mData[mPos + i] ^ kPakScrambleByte;
        mPos += n;
        return true;
    }
    bool ReadU8(uint8_t& v) { return Read(&v, 1); }
    bool ReadU32(uint32_t& v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    size_t Pos() const { return mPos; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Windows-style wildcard match ('*' any run, '?' one character), without
// regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || std::toupper((unsigned char)pattern[p]) ==
                                                            std::toupper((unsigned char)name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

PakFileTime FileTimeFromUnix(time_t t) {
    // 100-nanosecond steps since 1601-01-01.
    uint64_t v = (uint64_t(t) + 11644473600ULL) * 10000000ULL;
    return PakFileTime{uint32_t(v), uint32_t(v >> 32)};
}

bool ModeIsRead(const char* mode) {
    return ::strcasecmp(mode, "r") == 0 || ::strcasecmp(mode, "rb") == 0 || ::strcasecmp(mode, "rt") == 0;
}

} // namespace

// The disk side of a search: the matching names of one folder.
struct DiskSearch {
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
};

namespace {

DiskSearch* StartDiskSearch(const std::string& normalizedPattern) {
    std::string pattern = normalizedPattern;
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? std::string()
                         : slash == 0               ? std::string(1, '/')
                                                    : pattern.substr(0, slash);
    std::string filePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (filePattern == "*.*") filePattern.resize(1);
    std::string resolved = folder.empty() ? "" : Platform::MapToDiskPath(folder);
    DIR* dir = ::opendir(resolved.empty() ? "." : resolved.c_str());
    if (!dir) return nullptr;
    auto* search = new DiskSearch;
    search->folder = resolved;
    while (dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        if (WildcardMatch(filePattern, d->d_name)) search->names.push_back(d->d_name);
    }
    ::closedir(dir);
    std::sort(search->names.begin(), search->names.end());
    if (search->names.empty()) {
        delete search;
        return nullptr;
    }
    return search;
}

bool NextDiskFile(DiskSearch* search, PakFindData* findData) {
    while (search->next < search->names.size()) {
        const std::string& name = search->names[search->next++];
        std::string path = name;
        if (search->folder == "/")
            path = "/" + name;
        else if (!search->folder.empty())
            path = search->folder + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) continue;
        *findData = PakFindData{};
        findData->attributes = S_ISDIR(st.st_mode) ? kPakFindDirectory : 0x80;
        findData->creationTime = findData->lastAccessTime = findData->lastWriteTime =
            FileTimeFromUnix(st.st_mtime);
        uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
        findData->sizeLow = uint32_t(size);
        findData->sizeHigh = uint32_t(size >> 32);
        findData->fileName = name;
        return true;
    }
    return false;
}

} // namespace

FILE* OpenDiskFile(const std::string& name, const char* mode) {
    if (name.empty()) return nullptr;
    return Platform::OpenRegularFileStream(Platform::MapToDiskPath(name), mode);
}

PakInterface::PakInterface() {
    PakInterface* expected = nullptr;
    gPakInterface.compare_exchange_strong(expected, this);
}

PakInterface::~PakInterface() {
    PakInterface* expected = this;
    gPakInterface.compare_exchange_strong(expected, nullptr);
    ClosePaks();
}

PakInterface* FindPakInterface() {
    return gPakInterface.load();
}

bool PakInterface::NormalizeName(const std::string& name, std::string& key) {
    key.clear();
    std::string_view in(name);
    // A full path inside the current directory is taken relative to it: a
    // drive-qualified one as the archive format's own tools wrote them, and
    // an absolute one as this system's full paths look.
    bool driveQualified = in.size() >= 2 && std::isalpha((unsigned char)in[0]) && in[1] == ':';
    if (driveQualified || (!in.empty() && in[0] == '/')) {
        std::string cwd = Platform::CurrentDirectory();
        if (!cwd.empty() && cwd != "/" && in.size() > cwd.size() && IsSeparator(in[cwd.size()])) {
            bool same = true;
            for (size_t i = 0; i < cwd.size() && same; ++i) {
                char a = in[i], b = cwd[i];
                same = (IsSeparator(a) && IsSeparator(b)) ||
                       std::toupper((unsigned char)a) == std::toupper((unsigned char)b);
            }
            if (same) in.remove_prefix(cwd.size() + 1);
        }
    }
    if (in.size() > kPakMaxNameLength) return false;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (IsSeparator(c)) {
            if (!key.empty() && key.back() == '\\') continue;
            key.push_back('\\');
            continue;
        }
        // Two dots right after a separator step back, whatever follows them; anywhere else (the start of
        // the name, inside a folder's name) dots are ordinary characters.
        bool dotDot = i > 0 && IsSeparator(in[i - 1]) && c == '.' && i + 1 < in.size() && in[i + 1] == '.';
        if (dotDot) {
            // Step back over the folder written before; at the root there is
            // nothing to step back over, so the name stays inside the archive.
            if (!key.empty()) key.pop_back();
            size_t cut = key.rfind('\\');
            key.erase(cut == std::string::npos ? 0 : cut + 1);
            ++i;
            while (i + 1 < in.size() && IsSeparator(in[i + 1]))
                ++i;
            continue;
        }
        key.push_back(char(std::toupper((unsigned char)c)));
    }
    return true;
}

bool PakInterface::AddPakFile(const std::string& path) {
    mLastDamage.clear();
    mLastChecked = false;
    Platform::MappedFile file;
    // No fallback to an archive built into the program: a Linux executable has
    // no resource section to look one up in.
    if (!file.Open(Platform::MapToDiskPath(path))) {
        mLastDamage = "cannot be opened";
        return false;
    }
    PakArchive& archive = mArchives.emplace_back();
    archive.file = std::move(file);
    archive.data = archive.file.Data();
    archive.size = archive.file.Size();

    PakReader reader(archive.data, archive.size);
    uint32_t magic = 0, version = 0;
    if (!reader.ReadU32(magic) || magic != kPakMagic || !reader.ReadU32(version) || version != kPakVersion) {
        mLastDamage = archive.size == 0 ? "is empty" : "is not an archive this program reads";
        return false;
    }

    size_t offset = 0;
    bool ended = false;
    const PakEntry* check = nullptr;
    std::string oversized; // the first entry larger than a handle's int position can serve
    for (;;) {
        uint8_t flags = 0, nameLength = 0;
        if (!reader.ReadU8(flags)) break;
        if (flags & kPakEndFlag) {
            ended = true;
            break;
        }
        char name[256];
        uint32_t dataSize = 0;
        PakFileTime ft;
        if (!reader.ReadU8(nameLength) || !reader.Read(name, nameLength) || !reader.ReadU32(dataSize) ||
            !reader.ReadU32(ft.low) || !reader.ReadU32(ft.high))
            break;
        PakEntry entry;
        entry.archive = &archive;
        entry.name.assign(name, nameLength);
        entry.fileTime = ft;
        entry.start = offset;
        entry.size = int(std::min<uint32_t>(dataSize, INT_MAX));
        if (dataSize > INT_MAX && oversized.empty())
            oversized = "holds " + entry.name + " of " + std::to_string(dataSize) +
                        " bytes, more than a file may have";
        offset += dataSize;
        std::string key = entry.name;
        for (char& c : key)
            c = char(std::toupper((unsigned char)c));
        PakEntry& stored = mDirectory[key] = entry;
        if (key == kPakCheckEntry) check = &stored;
    }
    size_t directoryEnd = reader.Pos();
    const size_t dataBytes = archive.size - directoryEnd;
    if (!ended)
        mLastDamage = "ends inside its directory";
    else if (offset > dataBytes)
        mLastDamage = "ends " + std::to_string(offset - dataBytes) + " bytes early";
    else if (offset < dataBytes)
        mLastDamage = "holds " + std::to_string(dataBytes - offset) + " bytes after its last file";
    else if (!oversized.empty())
        mLastDamage = oversized; // told before the check, whose sum would read gigabytes first
    else if (check && (check->size != 4 || check->start + 4 != offset))
        mLastDamage = "has a damaged check";
    else if (check) {
        mLastChecked = true;
        PakReader stored(archive.data + directoryEnd + check->start, 4);
        uint32_t expected = 0;
        stored.ReadU32(expected);
        const size_t covered = directoryEnd + check->start;
        uLong crc = ::crc32_z(0, Z_NULL, 0);
        // zlib's length type is wide enough for any archive; the loop only keeps each call short.
        for (size_t at = 0; at < covered; at += size_t(1) << 30)
            crc = ::crc32_z(crc, archive.data + at, std::min(covered - at, size_t(1) << 30));
        if (static_cast<uint32_t>(crc) != expected) mLastDamage = "does not match its check";
    }
    for (auto& [key, entry] : mDirectory) {
        if (entry.archive != &archive) continue;
        entry.start += directoryEnd;
        // An entry reaching past the end of its archive is cut at that end.
        if (entry.start >= archive.size)
            entry.size = 0;
        else
            entry.size = int(std::min<size_t>(size_t(entry.size), archive.size - entry.start));
    }
    return true;
}

void PakInterface::ClosePaks() {
    mArchives.clear();
    mDirectory.clear();
}

PakFileHandle* PakInterface::FOpenW(const wchar_t*, const wchar_t*) {
    return nullptr;
}

PakFileHandle* PakInterface::FOpen(const char* name, const char* mode, int choice) {
    if (!name || !mode) return nullptr;
    if (choice == -1) choice = mDefaultChoice;
    auto fromPak = [&]() -> PakFileHandle* {
        if (!ModeIsRead(mode)) return nullptr;
        std::string key;
        if (!NormalizeName(name, key)) return nullptr;
        auto it = mDirectory.find(key);
        if (it == mDirectory.end()) return nullptr;
        auto* handle = new PakFileHandle;
        handle->entry = &it->second;
        return handle;
    };
    auto fromDisk = [&]() -> PakFileHandle* {
        FILE* f = OpenDiskFile(name, mode);
        if (!f) return nullptr;
        auto* handle = new PakFileHandle;
        handle->file = f;
        return handle;
    };
    PakFileHandle* handle = nullptr;
    switch (choice) {
    case 0:
        handle = fromPak();
        if (!handle) handle = fromDisk();
        break;
    case 1:
        handle = fromDisk();
        if (!handle) handle = fromPak();
        break;
    case 2:
        handle = fromPak();
        break;
    default:
        handle = fromDisk();
        break;
    }
    return handle;
}

int PakInterface::FClose(PakFileHandle* handle) {
    if (!handle) return 0;
    if (handle->file) std::fclose(handle->file);
    delete handle;
    return 0;
}

int PakInterface::FSeek(PakFileHandle* handle, long offset, int origin) {
    if (handle->file) return std::fseek(handle->file, offset, origin);
    long pos = handle->pos;
    if (origin == SEEK_SET)
        pos = offset;
    else if (origin == SEEK_CUR)
        pos += offset;
    else if (origin == SEEK_END)
        pos = handle->entry->size + offset;
    handle->pos = int(std::clamp<long>(pos, 0, handle->entry->size));
    return 0;
}

int64_t PakInterface::FTell(PakFileHandle* handle) {
    if (handle->file) return ::ftello(handle->file);
    return handle->pos;
}

size_t PakInterface::FRead(void* buffer, int elementSize, int count, PakFileHandle* handle) {
    if (handle->file) {
        if (elementSize <= 0 || count <= 0) return 0;
        return std::fread(buffer, size_t(elementSize), size_t(count), handle->file);
    }
    if (elementSize <= 0 || count <= 0) return 0;
    size_t want = size_t(elementSize) * size_t(count);
    size_t left = size_t(handle->entry->size - handle->pos);
    size_t n = std::min(want, left);
    const uint8_t* src = handle->entry->archive->data + handle->entry->start + handle->pos;
    auto* dst = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[i] ^ kPakScrambleByte;
    handle->pos += int(n);
    return n / size_t(elementSize);
}

int PakInterface::FGetC(PakFileHandle* handle) {
    if (handle->file) return std::fgetc(handle->file);
    const uint8_t* src = handle->entry->archive->data + handle->entry->start;
    while (handle->pos < handle->entry->size) {
        int c = src[handle->pos++] ^ kPakScrambleByte;
        if (c != '\r') return c;
    }
    return -1;
}

int PakInterface::UnGetC(int c, PakFileHandle* handle) {
    if (handle->file) return std::ungetc(c, handle->file);
    if (handle->pos > 0) --handle->pos;
    return c;
}

wchar_t* PakInterface::FGetSW(wchar_t* buffer, int, PakFileHandle*) {
    return buffer;
}

char* PakInterface::FGetS(char* buffer, int size, PakFileHandle* handle) {
    if (handle->file) return std::fgets(buffer, size, handle->file);
    if (size <= 0) return nullptr;
    const uint8_t* src = handle->entry->archive->data + handle->entry->start;
    int stored = 0;
    while (stored < size - 1 && handle->pos < handle->entry->size) {
        char c = char(src[handle->pos++] ^ kPakScrambleByte);
        if (c == '\r') continue;
        buffer[stored++] = c;
        if (c == '\n') break;
    }
    buffer[stored] = 0;
    if (stored == 0 && handle->pos >= handle->entry->size) return nullptr;
    return buffer;
}

int PakInterface::FEof(PakFileHandle* handle) {
    if (handle->file) return std::feof(handle->file);
    return handle->pos >= handle->entry->size;
}

bool PakInterface::ListNextPakEntry(PakSearch* search, PakFindData* findData) {
    size_t star = search->pattern.find('*');
    if (star == std::string::npos) return false;
    std::string head = search->pattern.substr(0, star);
    std::string tail = search->pattern.substr(star + 1);
    bool anyTail = tail.empty() || tail == ".*";
    auto it = search->lastKey.empty() ? mDirectory.begin() : mDirectory.upper_bound(search->lastKey);
    for (; it != mDirectory.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, head.size(), head) != 0) continue;
        if (!anyTail && (key.size() < head.size() + tail.size() ||
                         key.compare(key.size() - tail.size(), tail.size(), tail) != 0))
            continue;
        const PakEntry& entry = it->second;
        *findData = PakFindData{};
        findData->creationTime = findData->lastAccessTime = findData->lastWriteTime = entry.fileTime;
        findData->sizeLow = uint32_t(entry.size);
        size_t slash = entry.name.rfind('\\');
        findData->fileName = slash == std::string::npos ? entry.name : entry.name.substr(slash + 1);
        search->lastKey = key;
        return true;
    }
    return false;
}

PakSearchHandle PakInterface::FindFirstFile(const char* pattern, PakFindData* findData) {
    auto* search = new PakSearch;
    if (!pattern || !NormalizeName(pattern, search->pattern)) {
        delete search;
        return kInvalidPakSearch;
    }
    if (ListNextPakEntry(search, findData)) return search;
    search->disk = StartDiskSearch(search->pattern);
    if (search->disk && NextDiskFile(search->disk, findData)) return search;
    delete search->disk;
    delete search;
    return kInvalidPakSearch;
}

bool PakInterface::FindNextFile(PakSearchHandle search, PakFindData* findData) {
    if (!search) return false;
    if (!search->disk) {
        if (ListNextPakEntry(search, findData)) return true;
        search->disk = StartDiskSearch(search->pattern);
        if (!search->disk) {
            // Remember that the disk was looked at, so later calls end at once.
            search->disk = new DiskSearch;
            return false;
        }
    }
    return NextDiskFile(search->disk, findData);
}

bool PakInterface::FindClose(PakSearchHandle search) {
    if (search) {
        delete search->disk;
        delete search;
    }
    return true;
}

int PakInterface::SetDefaultChoice(int choice) {
    int previous = mDefaultChoice;
    mDefaultChoice = choice;
    return previous;
}

int PakInterface::GetDefaultChoice() {
    return mDefaultChoice;
}

PakFileHandle* PakFOpen(const char* name, const char* mode) {
    return PakFOpen(name, mode, -1);
}

PakFileHandle* PakFOpen(const char* name, const char* mode, int choice) {
    if (PakInterface* pak = FindPakInterface()) return pak->FOpen(name, mode, choice);
    if (!name || !mode) return nullptr;
    FILE* f = OpenDiskFile(name, mode);
    if (!f) return nullptr;
    auto* handle = new PakFileHandle;
    handle->file = f;
    return handle;
}

int PakFClose(PakFileHandle* handle) {
    if (PakInterface* pak = FindPakInterface()) return pak->FClose(handle);
    if (!handle) return 0;
    if (handle->file) std::fclose(handle->file);
    delete handle;
    return 0;
}

int PakFSeek(PakFileHandle* handle, long offset, int origin) {
    if (PakInterface* pak = FindPakInterface()) return pak->FSeek(handle, offset, origin);
    return std::fseek(handle->file, offset, origin);
}

int64_t PakFTell(PakFileHandle* handle) {
    if (PakInterface* pak = FindPakInterface()) return pak->FTell(handle);
    return ::ftello(handle->file);
}

size_t PakFRead(void* buffer, int elementSize, int count, PakFileHandle* handle) {
    if (PakInterface* pak = FindPakInterface()) return pak->FRead(buffer, elementSize, count, handle);
    if (elementSize <= 0 || count <= 0) return 0;
    return std::fread(buffer, size_t(elementSize), size_t(count), handle->file);
}

int PakFGetC(PakFileHandle* handle) {
    if (PakInterface* pak = FindPakInterface()) return pak->FGetC(handle);
    return std::fgetc(handle->file);
}

int PakUnGetC(int c, PakFileHandle* handle) {
    if (PakInterface* pak = FindPakInterface()) return pak->UnGetC(c, handle);
    return std::ungetc(c, handle->file);
}

char* PakFGetS(char* buffer, int size, PakFileHandle* handle) {
    if (PakInterface* pak = FindPakInterface()) return pak->FGetS(buffer, size, handle);
    return std::fgets(buffer, size, handle->file);
}

int PakFEof(PakFileHandle* handle) {
    if (PakInterface* pak = FindPakInterface()) return pak->FEof(handle);
    return std::feof(handle->file);
}

int PakGetDefaultChoice() {
    if (PakInterface* pak = FindPakInterface()) return pak->GetDefaultChoice();
    return 3;
}

bool AddContentArchive(PakInterface& pak, const std::string& path, std::string& error) {
    error.clear();
    const std::string disk = Platform::MapToDiskPath(path);
    if (!Platform::EntryExists(disk)) return true;
    const bool added = pak.AddPakFile(path);
    if (added && pak.GetLastPakDamage().empty() && pak.LastPakWasChecked()) return true;
    const std::string what = !pak.GetLastPakDamage().empty() ? pak.GetLastPakDamage()
                             : added                         ? std::string("carries no check")
                                                             : std::string("cannot be read");
    error = "The game's data file " + disk + " " + what + ": it is damaged.\nPlease install the game again.";
    return false;
}

bool PakReadWholeFile(const std::string& name, std::vector<uint8_t>* out) {
    out->clear();
    PakFileHandle* file = PakFOpen(name.c_str(), "rb");
    if (!file) return false;
    bool ok = PakFSeek(file, 0, SEEK_END) == 0;
    int64_t size = ok ? PakFTell(file) : -1;
    // One read takes at most INT_MAX bytes; a bigger file is refused, never read as empty.
    ok = ok && size >= 0 && size <= INT_MAX && PakFSeek(file, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = size == 0 || PakFRead(out->data(), 1, static_cast<int>(size), file) == static_cast<size_t>(size);
    }
    PakFClose(file);
    if (!ok) out->clear();
    return ok;
}

bool LessNoCase::operator()(const std::string& a, const std::string& b) const {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

} // namespace Sorvan
