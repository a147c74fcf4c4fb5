#include "platform/registry/RegistryStore.h"

#include "platform/os/FileSystem.h"
#include "platform/os/KnownFolders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Sorvan::Platform {

namespace {

const char kMagic[8] = {'S', 'R', 'V', 'R', 'E', 'G', '1', '\n'};
// A hive larger than this is not a settings file; refuse rather than allocate.
const size_t kMaxHiveBytes = 64u << 20;

class Reader {
public:
    Reader(const std::vector<uint8_t>& b) : mData(b) {}
    bool U32(uint32_t& v) {
        if (mData.size() - mPos < 4) return false;
        v = uint32_t(mData[mPos]) | uint32_t(mData[mPos + 1]) << 8 | uint32_t(mData[mPos + 2]) << 16 |
            uint32_t(mData[mPos + 3]) << 24;
        mPos += 4;
        return true;
    }
    // A field larger than kMaxRegistryValueBytes is stepped over, not copied: its size goes to `tooLarge`.
    bool Bytes(std::vector<uint8_t>& out, uint32_t& tooLarge) {
        uint32_t n;
        if (!U32(n) || mData.size() - mPos < n) return false;
        if (n > kMaxRegistryValueBytes)
            tooLarge = n;
        else
            out.assign(mData.begin() + mPos, mData.begin() + mPos + n);
        mPos += n;
        return true;
    }
    bool Text(std::string& out, uint32_t& tooLarge) {
        std::vector<uint8_t> b;
        if (!Bytes(b, tooLarge)) return false;
        out.assign(b.begin(), b.end());
        return true;
    }
    bool Skip(size_t n) {
        if (mData.size() - mPos < n) return false;
        mPos += n;
        return true;
    }
    bool AtEnd() const { return mPos == mData.size(); }

private:
    const std::vector<uint8_t>& mData;
    size_t mPos = 0;
};

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}
void PutBytes(std::string& out, const void* p, size_t n) {
    PutU32(out, uint32_t(n));
    out.append(static_cast<const char*>(p), n);
}

enum class ReadOutcome { Read, Missing, Failed };

// A hive that cannot be opened or read (no permission, a pipe or folder in its place, an I/O error)
// is Failed, which is not the same as damaged: the file is left alone.
ReadOutcome ReadHiveFile(const std::string& path, std::vector<uint8_t>& out, std::string& why) {
    int fd = OpenRegularFile(path);
    if (fd < 0) {
        if (errno == ENOENT) return ReadOutcome::Missing;
        why = errno == EINVAL ? "it is not a regular file" : std::strerror(errno);
        return ReadOutcome::Failed;
    }
    // Sized at once, a large hive is not copied again at every growth.
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(static_cast<size_t>(std::min<off_t>(st.st_size, off_t(kMaxHiveBytes) + 1)));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
        if (out.size() > kMaxHiveBytes) break; // read, and too large to be settings: damaged
    }
    ::close(fd);
    return ReadOutcome::Read;
}

// The error of the first folder that could not be made, 0 when every one is there. A save into a folder
// that could not be made fails later with "No such file or directory"; the reason is this one (a read-only
// disk, no permission).
int MakeParentDirs(const std::string& path) {
    int first = 0;
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' && ::mkdir(path.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST && !first)
            first = errno;
    return first;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

struct HiveSlot {
    std::string path;
    bool readOnly = false;
    bool overridden = false;
    std::unique_ptr<RegistryStore> store;
};

std::mutex gHiveMutex;
HiveSlot gHives[2];

} // namespace

std::string RegistryStore::DefaultHiveFile(RegHive hive) {
    if (hive == RegHive::LocalMachine) return EnvOr("SORVAN_MACHINE_REGISTRY", "/etc/sorvan/machine.reg");
    // Without HOME the account's own home folder, never a folder every user shares.
    return UserConfigHome() + "/sorvan/registry/user.reg";
}

RegistryStore::RegistryStore(std::string filePath, bool readOnly)
    : mFilePath(std::move(filePath)), mReadOnly(readOnly) {
    Load();
}

RegistryStore& RegistryStore::Hive(RegHive hive) {
    std::lock_guard<std::mutex> lock(gHiveMutex);
    HiveSlot& slot = gHives[int(hive)];
    if (!slot.store) {
        if (!slot.overridden) {
            slot.path = DefaultHiveFile(hive);
            slot.readOnly = hive == RegHive::LocalMachine;
        }
        slot.store = std::make_unique<RegistryStore>(slot.path, slot.readOnly);
        if (!slot.store->LoadProblem().empty())
            std::fprintf(stderr, "registry: %s\n", slot.store->LoadProblem().c_str());
    }
    return *slot.store;
}

void RegistryStore::SetHiveFile(RegHive hive, const std::string& filePath, bool readOnly) {
    std::lock_guard<std::mutex> lock(gHiveMutex);
    HiveSlot& slot = gHives[int(hive)];
    slot.path = filePath;
    slot.readOnly = readOnly;
    slot.overridden = !filePath.empty();
    slot.store.reset();
}

std::string RegistryStore::Upper(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

std::string RegistryStore::NormaliseKey(const std::string& keyPath) {
    std::string out;
    for (char c : keyPath) {
        if (c == '/') c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return Upper(out);
}

void RegistryStore::Load() {
    // A hive that is a symbolic link is read and replaced at the link's target, so the link stays.
    mWritePath = mFilePath;
    struct stat st;
    if (::lstat(mFilePath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(mFilePath.c_str(), resolved) == nullptr) {
            mUnreadable = true;
            mLoadProblem = "The settings file " + mFilePath +
                           " cannot be opened: it is a link that leads nowhere.\nIt is left as it is, and "
                           "settings changed now will not be saved.";
            return;
        }
        mWritePath = resolved;
    }
    if (!mReadOnly) {
        const size_t slash = mWritePath.rfind('/');
        RemoveStaleTemporaries(slash == std::string::npos ? "." : mWritePath.substr(0, slash ? slash : 1));
    }

    std::vector<uint8_t> bytes;
    std::string why;
    ReadOutcome outcome = ReadHiveFile(mWritePath, bytes, why);
    if (outcome == ReadOutcome::Missing) return;
    if (outcome == ReadOutcome::Failed) {
        mUnreadable = true;
        mLoadProblem = "The settings file " + mFilePath + " cannot be opened: " + why +
                       ".\nIt is left as it is, and settings changed now will not be saved.";
        return;
    }

    std::map<std::string, Key> keys;
    std::string leftOut;
    auto shown = [](const std::string& text) {
        return text.size() <= 80 ? text : text.substr(0, 80) + "...";
    };
    auto leave = [&](const std::string& what, uint32_t size) {
        leftOut += (leftOut.empty() ? "" : "; ") + what + " of " + std::to_string(size) + " bytes";
    };
    Reader r(bytes);
    uint32_t keyCount = 0;
    bool good = bytes.size() <= kMaxHiveBytes && bytes.size() >= sizeof kMagic &&
                std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0 && r.Skip(sizeof kMagic) &&
                r.U32(keyCount);
    for (uint32_t k = 0; good && k < keyCount; ++k) {
        std::string path;
        uint32_t valueCount = 0, pathTooLarge = 0;
        good = r.Text(path, pathTooLarge) && r.U32(valueCount);
        if (good && pathTooLarge) leave("a key path", pathTooLarge);
        Key* key = good && !pathTooLarge ? &keys[NormaliseKey(path)] : nullptr;
        for (uint32_t v = 0; good && v < valueCount; ++v) {
            Value value;
            uint32_t nameTooLarge = 0, dataTooLarge = 0;
            good = r.Text(value.name, nameTooLarge) && r.U32(value.type) && r.Bytes(value.data, dataTooLarge);
            if (!good || !key) continue;
            if (nameTooLarge)
                leave("a value name under " + shown(path), nameTooLarge);
            else if (dataTooLarge)
                leave("the value " + shown(path + "\\" + value.name), dataTooLarge);
            else
                key->values[Upper(value.name)] = std::move(value);
        }
    }
    good = good && r.AtEnd();
    if (good) {
        mKeys = std::move(keys);
        if (!leftOut.empty())
            mLoadProblem = "settings file " + mFilePath + " holds " + leftOut +
                           ", more than any setting (at most " + std::to_string(kMaxRegistryValueBytes) +
                           " bytes); left out, so the settings' defaults stand and the next save drops it";
        return;
    }
    mLoadProblem = "The settings file " + mFilePath + " is damaged; the game starts with its usual settings.";
    if (!mReadOnly) {
        std::string aside = MoveAside(mWritePath, ".damaged");
        if (!aside.empty()) {
            mLoadProblem += "\nThe damaged file is kept as " + aside + ".";
        } else {
            // Writing now would destroy the only copy.
            mUnreadable = true;
            mLoadProblem += "\nIt could not be set aside, so settings changed now will not be saved.";
        }
    }
}

bool RegistryStore::Save() {
    // A file left alone at load was told of then; that its saves are refused is no news.
    if (mUnreadable) return false;
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, uint32_t(mKeys.size()));
    for (const auto& [path, key] : mKeys) {
        PutBytes(out, path.data(), path.size());
        PutU32(out, uint32_t(key.values.size()));
        for (const auto& [upper, v] : key.values) {
            PutBytes(out, v.name.data(), v.name.size());
            PutU32(out, v.type);
            PutBytes(out, v.data.data(), v.data.size());
        }
    }
    const int folderError = MakeParentDirs(mWritePath);
    if (WriteFileAtomically(mWritePath, out.data(), out.size(), 0600)) {
        mSaveFailing = false;
        return true;
    }
    const int why = folderError ? folderError : errno;
    // Told once for a run of failed saves; a save that works ends the run.
    if (!mSaveFailing)
        mUntoldSaveProblem = "The settings could not be saved to " + mFilePath + ": " + std::strerror(why) +
                             ".\nThe settings file keeps what it held before; changes made now are lost "
                             "when the game ends.";
    mSaveFailing = true;
    return false;
}

std::string RegistryStore::TakeNewProblem() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::string problem;
    if (!mLoadProblemTold) problem = mLoadProblem;
    mLoadProblemTold = true;
    if (!mUntoldSaveProblem.empty()) problem += (problem.empty() ? "" : "\n\n") + mUntoldSaveProblem;
    mUntoldSaveProblem.clear();
    return problem;
}

void RegistryStore::BeginBatch() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mBatchDepth++ == 0) {
        mBeforeBatch = mKeys;
        mBatchChanged = false;
    }
}

RegResult RegistryStore::EndBatch() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mBatchDepth == 0 || --mBatchDepth > 0) return RegResult::Ok;
    std::map<std::string, Key> before = std::move(mBeforeBatch);
    mBeforeBatch.clear();
    if (!mBatchChanged) return RegResult::Ok;
    mBatchChanged = false;
    if (Save()) return RegResult::Ok;
    mKeys = std::move(before);
    return RegResult::IoError;
}

bool RegistryStore::KeyExists(const std::string& keyPath) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mKeys.count(NormaliseKey(keyPath)) != 0;
}

RegResult RegistryStore::CreateKey(const std::string& keyPath) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::string k = NormaliseKey(keyPath);
    if (mKeys.count(k)) return RegResult::Ok;
    if (mReadOnly) return RegResult::ReadOnly;
    mKeys[k];
    if (mBatchDepth > 0) {
        mBatchChanged = true;
        return RegResult::Ok;
    }
    if (!Save()) {
        mKeys.erase(k);
        return RegResult::IoError;
    }
    return RegResult::Ok;
}

RegResult RegistryStore::SetValue(const std::string& keyPath, const std::string& name, uint32_t type,
                                  const void* data, uint32_t size) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mReadOnly) return RegResult::ReadOnly;
    auto before = mKeys;
    Value& v = mKeys[NormaliseKey(keyPath)].values[Upper(name)];
    v.name = name;
    v.type = type;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    v.data.assign(p, p + (p ? size : 0));
    if (mBatchDepth > 0) {
        mBatchChanged = true;
        return RegResult::Ok;
    }
    if (!Save()) {
        mKeys = std::move(before);
        return RegResult::IoError;
    }
    return RegResult::Ok;
}

RegResult RegistryStore::QueryValue(const std::string& keyPath, const std::string& name, uint32_t* type,
                                    void* data, uint32_t* size) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto key = mKeys.find(NormaliseKey(keyPath));
    if (key == mKeys.end()) return RegResult::NoKey;
    auto it = key->second.values.find(Upper(name));
    if (it == key->second.values.end()) return RegResult::NoValue;
    const Value& v = it->second;
    if (type) *type = v.type;
    if (!size) return data ? RegResult::MoreData : RegResult::Ok;
    uint32_t need = uint32_t(v.data.size());
    if (data && *size < need) {
        *size = need;
        return RegResult::MoreData;
    }
    if (data && need) std::memcpy(data, v.data.data(), need);
    *size = need;
    return RegResult::Ok;
}

RegResult RegistryStore::DeleteValue(const std::string& keyPath, const std::string& name) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto key = mKeys.find(NormaliseKey(keyPath));
    if (key == mKeys.end()) return RegResult::NoKey;
    auto it = key->second.values.find(Upper(name));
    if (it == key->second.values.end()) return RegResult::NoValue;
    if (mReadOnly) return RegResult::ReadOnly;
    Value saved = it->second;
    key->second.values.erase(it);
    if (mBatchDepth > 0) {
        mBatchChanged = true;
        return RegResult::Ok;
    }
    if (!Save()) {
        key->second.values[Upper(name)] = std::move(saved);
        return RegResult::IoError;
    }
    return RegResult::Ok;
}

std::vector<std::string> RegistryStore::ValueNames(const std::string& keyPath) const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> names;
    auto key = mKeys.find(NormaliseKey(keyPath));
    if (key != mKeys.end())
        for (const auto& [upper, v] : key->second.values)
            names.push_back(v.name);
    return names;
}

RegResult RegistryStore::SetDword(const std::string& keyPath, const std::string& name, uint32_t value) {
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return SetValue(keyPath, name, REG_DWORD, b, 4);
}

RegResult RegistryStore::SetString(const std::string& keyPath, const std::string& name,
                                   const std::u16string& text) {
    std::vector<uint8_t> b = RegistryTextBytes(std::wstring(text.begin(), text.end()));
    return SetValue(keyPath, name, REG_SZ, b.data(), uint32_t(b.size()));
}

std::vector<uint8_t> RegistryTextBytes(const std::wstring& text) {
    std::vector<uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (wchar_t c : text) {
        uint32_t u = static_cast<uint32_t>(c) & 0xFFFF;
        bytes.push_back(static_cast<uint8_t>(u));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::wstring RegistryTextFromBytes(const uint8_t* data, size_t size) {
    std::wstring out;
    for (size_t i = 0; i + 1 < size; i += 2) {
        wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        out += c;
    }
    return out;
}

} // namespace Sorvan::Platform
