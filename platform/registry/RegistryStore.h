#pragma once
// Settings store standing in for the system registry: typed values (numbers,
// UTF-16 texts, raw bytes) under case-insensitive key paths, one file per
// hive. Every change rewrites the hive file through a temporary file and a
// rename, so an interrupted write leaves the previous file whole.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Sorvan::Platform {

// Value types keep their registry numbers: demo files and callers store them.
enum RegValueType : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

enum class RegHive { CurrentUser, LocalMachine };

// The most a stored text or value (a key path, a value name, a value's data) may hold. The largest
// setting written here, the game's queue of statistics calls, stays within 128 KiB, and a Windows value
// name holds at most 16383 characters; anything larger was not written by these programs, and keeping
// it would cost its size in memory at every start and again at every write of the hive.
inline constexpr uint32_t kMaxRegistryValueBytes = 1u << 20;

enum class RegResult {
    Ok,
    NoKey,    // the key path does not exist
    NoValue,  // the key exists, the value does not
    MoreData, // the caller's buffer is too small; size and type were reported
    ReadOnly, // the hive cannot be written (the machine hive)
    IoError,  // the hive file could not be written, or could not be read and is kept
};

// A text value as the store keeps it: 16-bit little-endian units (each wchar_t keeps its low 16
// bits) and a terminating zero unit.
std::vector<uint8_t> RegistryTextBytes(const std::wstring& text);
// And back: the units up to the first zero unit, since a stored text need not end with one; an odd
// last byte is no unit.
std::wstring RegistryTextFromBytes(const uint8_t* data, size_t size);

class RegistryStore {
public:
    // filePath: the hive file; it need not exist yet. A file that was read and
    // does not parse is damaged: it is moved aside to filePath + ".damaged" (or
    // ".damaged.2" and so on, never over an earlier copy; not when read-only) and
    // the store starts empty. A file that cannot be opened or read is left alone,
    // the store starts empty and refuses to save over it (IoError). A hive that
    // is a symbolic link is saved at the link's target; a link leading nowhere is
    // treated as unreadable. A writable hive's folder loses the temporaries that
    // killed writers left there (RemoveStaleTemporaries). A value (or a key) whose data, name or path is
    // larger than kMaxRegistryValueBytes is left out, with a line in LoadProblem, and the next save no
    // longer holds it.
    RegistryStore(std::string filePath, bool readOnly);

    // The process-wide hives. The user hive lives in
    // $XDG_CONFIG_HOME/sorvan/registry/user.reg (default ~/.config); the machine
    // hive is read-only, from $SORVAN_MACHINE_REGISTRY or /etc/sorvan/machine.reg.
    static RegistryStore& Hive(RegHive hive);
    // The file a hive uses unless pointed elsewhere: the user's under the configuration home.
    static std::string DefaultHiveFile(RegHive hive);
    // Points a hive at another file (tests), or with an empty path back at its usual file; the next
    // Hive() call uses it.
    static void SetHiveFile(RegHive hive, const std::string& filePath, bool readOnly);

    bool KeyExists(const std::string& keyPath) const;
    RegResult CreateKey(const std::string& keyPath);
    RegResult SetValue(const std::string& keyPath, const std::string& name, uint32_t type, const void* data,
                       uint32_t size);
    // As the system's query: type, data and size may each be null; with data
    // null only the size is reported. A buffer that is too small gives
    // MoreData with *size set to the bytes needed.
    RegResult QueryValue(const std::string& keyPath, const std::string& name, uint32_t* type, void* data,
                         uint32_t* size) const;
    RegResult DeleteValue(const std::string& keyPath, const std::string& name);
    std::vector<std::string> ValueNames(const std::string& keyPath) const;

    // Several changes, one write of the file: between BeginBatch and its EndBatch (they nest) the changes
    // are kept in memory only; the outermost EndBatch writes them all and says whether it could. When it
    // cannot, every change since BeginBatch is taken back, as one failed change is.
    void BeginBatch();
    RegResult EndBatch();

    const std::string& FilePath() const { return mFilePath; }
    // What happened at load, in words for the player: empty when the file was fine or absent, or lists
    // what was left out.
    const std::string& LoadProblem() const { return mLoadProblem; }
    // What the player has not been told yet, in plain words, once: the load's problem, and the first of
    // a run of failed saves (a save that works ends the run). Empty when there is nothing new.
    std::string TakeNewProblem();

    // Helpers for the common value forms.
    RegResult SetDword(const std::string& keyPath, const std::string& name, uint32_t value);
    RegResult SetString(const std::string& keyPath, const std::string& name, const std::u16string& text);
    static std::string NormaliseKey(const std::string& keyPath);

private:
    struct Value {
        std::string name; // as first written; lookups ignore case
        uint32_t type = REG_NONE;
        std::vector<uint8_t> data;
    };
    struct Key {
        std::map<std::string, Value> values; // by upper-cased name
    };

    void Load();
    bool Save();
    static std::string Upper(const std::string& s);

    std::string mFilePath;
    std::string mWritePath; // mFilePath, or the target when it is a link
    bool mReadOnly;
    bool mUnreadable = false; // saving would destroy what could not be read
    std::string mLoadProblem;
    bool mLoadProblemTold = false;
    bool mSaveFailing = false;
    std::string mUntoldSaveProblem;
    std::map<std::string, Key> mKeys; // by normalised key path
    int mBatchDepth = 0;
    bool mBatchChanged = false;
    std::map<std::string, Key> mBeforeBatch;
    mutable std::mutex mMutex;
};

} // namespace Sorvan::Platform
