#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <utility>
#include <thread>

#include "novaloft/Archive.h"
#include "novaloft/common/Helpers.h"
#include "novaloft/common/Sha256.h"

namespace DiffArchive {

using SorvanCommon::kCopyBlock;
using SorvanCommon::NativePath;
using SorvanCommon::WriteAll;

namespace {

WString EntryPath(const WString& workDir, const FileEntry* entry) {
    return SorvanCommon::JoinPath(workDir, entry->name);
}

void SetAttributes(const std::string& path, uint32_t attributes) {
    ::chmod(path.c_str(), (attributes & kAttributeReadOnly) ? 0444 : 0644);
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
    // Not zero-filled: every byte used is read first.
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kCopyBlock);
    for (;;) {
        ssize_t got = ::read(fd, buffer.get(), kCopyBlock);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        SorvanCommon::Sha256Update(context, buffer.get(), size_t(got));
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
    // Spilled bytes are linked into place, not copied: a spill file is never written after the load,
    // and every later step replaces a file by renaming another over it, never writes one in place.
    if (mData.LinkTo(native)) {
        SetAttributes(native, mNew->attributes);
        return;
    }
    int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return;
    bool ok = mData.WriteTo(fd);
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
    // Built inside the working folder, so it goes with the folder if the process is killed, and the
    // final rename never crosses file systems.
    std::string tmpl = NativePath(SorvanCommon::RemoveTrailingSlash(workDir)) + "/.novaloft-change-XXXXXX";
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
    // Not zero-filled: every byte used is read first.
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kCopyBlock);
    bool ok = true;
    bool atEnd = false;
    // Copies old bytes; stops at the end of the old file instead of waiting.
    auto copy = [&](uint64_t n) {
        while (ok && n > 0 && !atEnd) {
            size_t want = n < kCopyBlock ? size_t(n) : kCopyBlock;
            ssize_t got = ::read(in, buffer.get(), want);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0) {
                atEnd = true;
                break;
            }
            if (!WriteAll(out, buffer.get(), size_t(got))) ok = false;
            n -= uint64_t(got);
        }
    };
    uint64_t p = 0;
    for (const ChangeOp& op : mOps) {
        if (p < op.position) {
            copy(op.position - p);
            p = op.position;
        }
        if (!ok || !op.data.WriteTo(out)) {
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
    if (ok && CompareFileHash(SorvanCommon::Utf8ToUtf16(tmp), mNew) &&
        ::rename(tmp.c_str(), native.c_str()) == 0)
        SetAttributes(native, mNew->attributes);
    else
        ::unlink(tmp.c_str());
}

// ---- crash-consistent copy-back ----
//
// The new files are staged in the target's own file system, then a journal listing every rename
// and deletion is made durable, and only then is the target touched. A run cut short before the
// journal leaves the target old (the staged files are dropped at the next run); one cut short after
// it is carried forward by the next run, since every step of the journal can be repeated.

namespace {

constexpr char kStageFolder[] = ".novaloft-stage";
constexpr char kJournal[] = ".novaloft-journal";
constexpr char kJournalTemp[] = ".novaloft-journal.tmp";
constexpr char kJournalHeader[] = "novaloft journal 1";
constexpr char kWorkPrefix[] = "novaloft-work";

struct JournalStep {
    bool rename; // false: delete
    std::string staged;
    std::string relative; // native, below the target
};

// Holds the target folder for one apply or recovery: a second process or job waits.
class TargetLock {
public:
    explicit TargetLock(const std::string& folder)
        : mFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {
        if (mFd >= 0) {
            while (::flock(mFd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~TargetLock() {
        if (mFd >= 0) ::close(mFd);
    }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;
    bool Held() const { return mFd >= 0; }

private:
    int mFd;
};

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Every file's writing is started before the first is waited for, so the device takes them together.
bool MakeDurable(const std::vector<std::string>& files) {
    std::vector<int> fds;
    bool ok = true;
    for (const std::string& file : files) {
        int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            ok = false;
            break;
        }
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        fds.push_back(fd);
    }
    for (int fd : fds) {
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
    }
    return ok;
}

bool WriteJournal(const std::string& target, const std::vector<JournalStep>& steps) {
    std::string text = std::string(kJournalHeader) + "\n";
    for (const JournalStep& step : steps)
        text += (step.rename ? "R\t" : "D\t") + step.staged + "\t" + step.relative + "\n";
    text += "end\n";
    std::string temp = target + "/" + kJournalTemp;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), (target + "/" + kJournal).c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    SyncFolder(target);
    return ok;
}

// False for a journal that is not whole or names anything outside the target.
bool ReadJournal(const std::string& path, std::vector<JournalStep>& steps) {
    std::FILE* file = SorvanCommon::OpenRegularFileNative(path);
    if (!file) return false;
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (64u << 20))
        text.append(buffer, got);
    std::fclose(file);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) return false; // cut short
        lines.push_back(text.substr(at, eol - at));
        at = eol + 1;
    }
    if (lines.size() < 2 || lines.front() != kJournalHeader || lines.back() != "end") return false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t first = line.find('\t'),
               second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos || first != 1 || (line[0] != 'R' && line[0] != 'D')) return false;
        JournalStep step{line[0] == 'R', line.substr(first + 1, second - first - 1), line.substr(second + 1)};
        if (!SorvanCommon::IsSafeRelativeName(SorvanCommon::Utf8ToUtf16(step.relative))) return false;
        if (step.rename &&
            (step.staged.empty() || step.staged.find_first_not_of("0123456789") != std::string::npos))
            return false;
        steps.push_back(std::move(step));
    }
    return true;
}

// Every step can be repeated: a staged file that is gone was moved already, a file to delete that
// is gone was deleted already.
bool CarryOut(const std::string& target, const std::vector<JournalStep>& steps) {
    const std::string stage = target + "/" + kStageFolder;
    bool ok = true;
    for (const JournalStep& step : steps) {
        struct stat st;
        std::string destination = target + "/" + step.relative;
        if (!PathFreeOfLinks(target, step.relative)) {
            ok = false;
            continue;
        }
        if (step.rename) {
            std::string staged = stage + "/" + step.staged;
            if (::lstat(staged.c_str(), &st) != 0) continue;
            SorvanCommon::MakeDirectoryPath(SorvanCommon::GetFileDir(SorvanCommon::Utf8ToUtf16(destination)));
            if (::rename(staged.c_str(), destination.c_str()) != 0) ok = false;
        } else if (::lstat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                   ::unlink(destination.c_str()) != 0) {
            ok = false;
        }
    }
    SyncFolder(target);
    return ok;
}

void DropStaging(const std::string& target) {
    ::unlink((target + "/" + kJournalTemp).c_str());
    SorvanCommon::RemoveTreeNative(target + "/" + kStageFolder);
}

// With the target held.
bool RecoverLocked(const std::string& target) {
    SorvanCommon::RemoveStaleWorkFolders(kWorkPrefix);
    const std::string journal = target + "/" + kJournal;
    struct stat st;
    if (::lstat(journal.c_str(), &st) != 0) {
        DropStaging(target); // staging was not finished: the target is still old
        return true;
    }
    // A step that cannot be carried out (a link put in the way, say) would fail every later try as
    // well, so the journal is used up either way and the failure reported once.
    std::vector<JournalStep> steps;
    bool ok = ReadJournal(journal, steps) && CarryOut(target, steps);
    ::unlink(journal.c_str());
    DropStaging(target);
    SyncFolder(target);
    return ok;
}

bool IsReservedName(const WString& name) {
    std::string native = NativePath(name);
    return SorvanCommon::WStringToUpper(SorvanCommon::Utf8ToUtf16(native.substr(0, 10))) == u".NOVALOFT-";
}

// The state the archive leaves each name it touches in: its last new entry, or null when the last
// instruction naming it removes it. In the order the names first appear.
std::vector<std::pair<std::string, const FileEntry*>>
FinalState(const std::list<std::unique_ptr<DiffInstruction>>& instructions) {
    std::vector<std::pair<std::string, const FileEntry*>> names;
    std::map<std::string, size_t> index;
    auto set = [&](const FileEntry* entry, const FileEntry* state) {
        std::string relative = NativePath(entry->name);
        auto [it, added] = index.emplace(relative, names.size());
        if (added)
            names.emplace_back(relative, state);
        else
            names[it->second].second = state;
    };
    for (const auto& instruction : instructions) {
        if (instruction->NewEntry())
            set(instruction->NewEntry(), instruction->NewEntry());
        else if (instruction->OldEntry())
            set(instruction->OldEntry(), nullptr);
    }
    return names;
}

// True when the target already holds what the archive makes: applying it again changes nothing. An
// apply whose copy back a recovery finished is then reported applied, not as an update left undone.
bool AlreadyApplied(const std::string& target,
                    const std::list<std::unique_ptr<DiffInstruction>>& instructions) {
    for (const auto& [relative, entry] : FinalState(instructions)) {
        std::string path = target + "/" + relative;
        struct stat st;
        if (entry ? !CompareFileHash(SorvanCommon::Utf8ToUtf16(path), entry)
                  : ::lstat(path.c_str(), &st) == 0)
            return false;
    }
    return true;
}

// Stages the touched files of the working copy, writes the journal and carries it out.
int CopyBack(const std::string& work, const std::string& target,
             const std::list<std::unique_ptr<DiffInstruction>>& instructions) {
    const std::string stage = target + "/" + kStageFolder;
    if (::mkdir(stage.c_str(), 0700) != 0) return Archive::kCopyBackFailed;
    std::vector<JournalStep> steps;
    std::vector<std::string> stagedFiles;
    bool staged = true;
    for (const auto& [relative, entry] : FinalState(instructions)) {
        std::string from = work + "/" + relative;
        struct stat st;
        if (::lstat(from.c_str(), &st) == 0) {
            std::string name = std::to_string(steps.size());
            // The working copy goes with its folder: moved when both share a file system, else copied.
            staged = S_ISREG(st.st_mode) &&
                     (::rename(from.c_str(), (stage + "/" + name).c_str()) == 0 ||
                      SorvanCommon::CopyRegularFile(from, stage + "/" + name, st.st_mode, false));
            if (!staged) break;
            steps.push_back({true, name, relative});
            stagedFiles.push_back(stage + "/" + name);
        } else {
            steps.push_back({false, std::string(), relative});
        }
    }
    staged = staged && MakeDurable(stagedFiles);
    if (staged) SyncFolder(stage);
    if (!staged || !WriteJournal(target, steps)) {
        DropStaging(target);
        return Archive::kCopyBackFailed;
    }
    bool ok = CarryOut(target, steps);
    ::unlink((target + "/" + kJournal).c_str());
    DropStaging(target);
    SyncFolder(target);
    return ok ? Archive::kApplied : Archive::kCopyBackFailed;
}

} // namespace

bool RecoverInterruptedApply(const WString& targetDirectory) {
    std::string target = NativePath(SorvanCommon::RemoveTrailingSlash(targetDirectory));
    struct stat st;
    if (target.empty() || ::lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    TargetLock lock(target);
    return lock.Held() && RecoverLocked(target);
}

int Archive::Apply(const WString& targetDirectory) {
    std::string target = NativePath(SorvanCommon::RemoveTrailingSlash(targetDirectory));
    struct stat st;
    if (target.empty() || ::lstat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kNotApplied;
    TargetLock lock(target);
    if (!lock.Held() || !RecoverLocked(target)) return kNotApplied;
    // The apply's own journal and staging live under ".novaloft-" names: an archive may not touch them.
    for (const auto& instruction : mInstructions)
        for (const FileEntry* entry : {instruction->OldEntry(), instruction->NewEntry()})
            if (entry && IsReservedName(entry->name)) return kNotApplied;

    // A private folder of an unpredictable name: a name another user can guess could be prepared by
    // them in the shared temporary folder.
    std::string workNative = SorvanCommon::MakeWorkFolder(kWorkPrefix);
    if (workNative.empty()) return kNotApplied;
    WString work = SorvanCommon::Utf8ToUtf16(workNative);
    int result = kApplied;
    if (!SorvanCommon::CopyDirectoryTree(SorvanCommon::Utf8ToUtf16(target), work)) {
        result = kNotApplied;
    } else {
        for (auto& instruction : mInstructions)
            if (!instruction->CheckBefore(work)) {
                result = AlreadyApplied(target, mInstructions) ? kApplied : kNotApplied;
                SorvanCommon::RemoveTreeNative(workNative);
                return result;
            }
        for (auto& instruction : mInstructions)
            instruction->Apply(work);
        for (auto& instruction : mInstructions)
            if (!instruction->CheckAfter(work)) {
                result = kCheckAfterFailed;
                break;
            }
        if (result == kApplied) result = CopyBack(workNative, target, mInstructions);
    }
    SorvanCommon::RemoveTreeNative(workNative);
    return result;
}

} // namespace DiffArchive
