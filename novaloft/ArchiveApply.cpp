#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "novaloft/Archive.h"
#include "novaloft/common/Helpers.h"
#include "novaloft/common/Sha256.h"

namespace DiffArchive {

using SorvanCommon::NativePath;

namespace {

WString EntryPath(const WString& workDir, const FileEntry* entry) {
    return SorvanCommon::JoinPath(workDir, entry->name);
}

void SetAttributes(const std::string& path, uint32_t attributes) {
    ::chmod(path.c_str(), (attributes & kAttributeReadOnly) ? 0444 : 0644);
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

// Removes a tree without following links.
void RemoveTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            std::vector<std::string> names;
            while (struct dirent* e = ::readdir(dir))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
            ::closedir(dir);
            for (auto& name : names)
                RemoveTree(path + "/" + name);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// True when no component below base (the last included) is a link; a
// missing component ends the walk.
bool PathFreeOfLinks(const std::string& base, const std::string& relative) {
    std::string path = base;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        path += '/';
        path.append(relative, start, end - start);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return true;
        if (S_ISLNK(st.st_mode)) return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool CompareFileHash(const WString& path, const FileEntry* entry) {
    if (!entry) return false;
    std::string native = NativePath(path);
    int fd = native.empty() ? -1 : ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    SorvanCommon::Sha256Context context;
    SorvanCommon::Sha256Init(context);
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        SorvanCommon::Sha256Update(context, buffer.data(), size_t(got));
    }
    ::close(fd);
    uint8_t digest[32];
    SorvanCommon::Sha256Final(context, digest);
    return std::memcmp(digest, entry->digest, 32) == 0;
}

void AddFileInstruction::Apply(const WString& workDir) {
    if (!mNew) return;
    WString path = EntryPath(workDir, mNew);
    SorvanCommon::MakeDirectoryPath(SorvanCommon::GetFileDir(path));
    std::string native = NativePath(path);
    ::chmod(native.c_str(), 0644); // a read-only file can be replaced
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool ok = WriteAll(fd, mData.data(), mData.size());
    ::close(fd);
    if (ok) SetAttributes(native, mNew->attributes);
}

bool AddFileInstruction::CheckAfter(const WString& workDir) {
    return mNew && CompareFileHash(EntryPath(workDir, mNew), mNew);
}

void RemoveFileInstruction::Apply(const WString& workDir) {
    if (mOld) ::unlink(NativePath(EntryPath(workDir, mOld)).c_str());
}

bool RemoveFileInstruction::CheckAfter(const WString& workDir) {
    if (!mOld) return false;
    WString path = EntryPath(workDir, mOld);
    for (int i = 0; i < 10 && SorvanCommon::FileExists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !SorvanCommon::FileExists(path);
}

bool ChangeFileInstruction::CheckBefore(const WString& workDir) {
    return mOld && CompareFileHash(EntryPath(workDir, mOld), mOld);
}

bool ChangeFileInstruction::CheckAfter(const WString& workDir) {
    return mNew && CompareFileHash(EntryPath(workDir, mNew), mNew);
}

void ChangeFileInstruction::Apply(const WString& workDir) {
    if (!mOld || !mNew) return;
    std::string tmpl = SorvanCommon::GetTempFolder() + "/TMPXXXXXX";
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back(0);
    int out = ::mkstemp(tmpName.data());
    if (out < 0) return;
    std::string tmp = tmpName.data();
    WString path = EntryPath(workDir, mNew);
    std::string native = NativePath(path);
    int in = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        ::close(out);
        ::unlink(tmp.c_str());
        return;
    }
    std::vector<uint8_t> buffer(65536);
    bool ok = true;
    bool atEnd = false;
    // Copies old bytes; stops at the end of the old file instead of waiting.
    auto copy = [&](uint64_t n) {
        while (ok && n > 0 && !atEnd) {
            size_t want = n < buffer.size() ? size_t(n) : buffer.size();
            ssize_t got = ::read(in, buffer.data(), want);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) {
                atEnd = true;
                break;
            }
            if (!WriteAll(out, buffer.data(), size_t(got))) ok = false;
            n -= uint64_t(got);
        }
    };
    uint64_t p = 0;
    for (const ChangeOp& op : mOps) {
        if (p < op.position) {
            copy(op.position - p);
            p = op.position;
        }
        if (!ok || !WriteAll(out, op.data.data(), op.data.size())) {
            ok = false;
            break;
        }
        ::lseek(in, off_t(op.skip), SEEK_CUR);
        p += op.skip;
    }
    if (ok) {
        atEnd = false;
        copy(UINT64_MAX);
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (ok && CompareFileHash(SorvanCommon::Utf8ToUtf16(tmp), mNew)) {
        bool moved = ::rename(tmp.c_str(), native.c_str()) == 0;
        if (!moved) {
            // another file system: copy, then drop the temporary name
            int src = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
            int dst = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (src >= 0 && dst >= 0) {
                moved = true;
                for (;;) {
                    ssize_t got = ::read(src, buffer.data(), buffer.size());
                    if (got <= 0) {
                        moved = got == 0;
                        break;
                    }
                    if (!WriteAll(dst, buffer.data(), size_t(got))) {
                        moved = false;
                        break;
                    }
                }
            }
            if (src >= 0) ::close(src);
            if (dst >= 0) ::close(dst);
        }
        ::unlink(tmp.c_str());
        if (moved) SetAttributes(native, mNew->attributes);
    } else {
        ::unlink(tmp.c_str());
    }
}

int Archive::Apply(const WString& targetDirectory) {
    std::string tmpl = SorvanCommon::GetTempFolder() + "/tmpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back(0);
    if (!::mkdtemp(name.data())) return kNotApplied;
    std::string workNative = name.data();
    WString work = SorvanCommon::Utf8ToUtf16(workNative);
    int result = kApplied;
    if (!SorvanCommon::CopyDirectoryTree(targetDirectory, work)) {
        result = kNotApplied;
    } else {
        for (auto& instruction : mInstructions)
            if (!instruction->CheckBefore(work)) {
                result = kNotApplied;
                break;
            }
        if (result == kApplied) {
            for (auto& instruction : mInstructions)
                instruction->Apply(work);
            for (auto& instruction : mInstructions)
                if (!instruction->CheckAfter(work)) {
                    result = kCheckAfterFailed;
                    break;
                }
        }
        if (result == kApplied) {
            if (!SorvanCommon::CopyDirectoryTree(work, targetDirectory)) result = kCopyBackFailed;
            // Removed files leave the target too, unless the new version brings a
            // file of the same name back.
            std::string target = NativePath(SorvanCommon::RemoveTrailingSlash(targetDirectory));
            for (auto& instruction : mInstructions) {
                auto* remove = dynamic_cast<RemoveFileInstruction*>(instruction.get());
                if (!remove || !remove->OldEntry()) continue;
                std::string relative = NativePath(remove->OldEntry()->name);
                struct stat st;
                if (::lstat((workNative + "/" + relative).c_str(), &st) == 0) continue;
                if (!PathFreeOfLinks(target, relative)) {
                    result = kCopyBackFailed;
                    continue;
                }
                std::string victim = target + "/" + relative;
                if (::lstat(victim.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(victim.c_str()) != 0)
                    result = kCopyBackFailed;
            }
        }
    }
    RemoveTree(workNative);
    return result;
}

} // namespace DiffArchive
