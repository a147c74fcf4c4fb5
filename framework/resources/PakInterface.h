#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/os/MappedFile.h"

namespace Sorvan {

// Archive layout constants, shared with the archive writer tool.
constexpr uint32_t kPakMagic = 0xBAC04AC0;
constexpr uint32_t kPakVersion = 0;
constexpr uint8_t kPakScrambleByte = 0xF7;
constexpr uint8_t kPakEndFlag = 0x80;
// Names asked for are normalised into a 256-byte buffer in the archive format's
// own tools (255 characters and the terminator); longer names are refused rather than cut.
constexpr size_t kPakMaxNameLength = 255;
// The archive's own check, written by our archive writer: an entry of this name, the last of the archive,
// holding the CRC-32 (zlib's) of every archive byte before its own data. An archive without one is
// checked for its shape only.
constexpr char kPakCheckEntry[] = "PAKCHECK.CRC";

struct PakFileTime {
    uint32_t low = 0;
    uint32_t high = 0;
};

struct PakArchive {
    Platform::MappedFile file;
    const uint8_t* data = nullptr;
    size_t size = 0; // mapped bytes; nothing beyond this is ever read
};

struct PakEntry {
    PakArchive* archive = nullptr;
    std::string name; // as stored (case kept)
    PakFileTime fileTime;
    size_t start = 0; // offset of the data from the archive's first byte
    int size = 0;
};

struct PakFileHandle {
    PakEntry* entry = nullptr; // null for a disk file
    int pos = 0;
    FILE* file = nullptr;
};

// What a search reports for one file (the fields of the Windows find data the
// program reads).
struct PakFindData {
    uint32_t attributes = 0;
    PakFileTime creationTime;
    PakFileTime lastAccessTime;
    PakFileTime lastWriteTime;
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    std::string fileName;
};

constexpr uint32_t kPakFindDirectory = 0x10;

struct DiskSearch;

struct PakSearch {
    DiskSearch* disk = nullptr; // null while pak entries are listed
    std::string lastKey;
    std::string pattern;
};

using PakSearchHandle = PakSearch*;
inline constexpr PakSearchHandle kInvalidPakSearch = nullptr;

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;
    virtual void ClosePaks() = 0;
    virtual PakFileHandle* FOpenW(const wchar_t* name, const wchar_t* mode) = 0;
    virtual PakFileHandle* FOpen(const char* name, const char* mode, int choice) = 0;
    virtual int FClose(PakFileHandle* handle) = 0;
    virtual int FSeek(PakFileHandle* handle, long offset, int origin) = 0;
    // The position as a 64-bit number: archives and disk files may pass 2 GiB.
    virtual int64_t FTell(PakFileHandle* handle) = 0;
    virtual size_t FRead(void* buffer, int elementSize, int count, PakFileHandle* handle) = 0;
    virtual int FGetC(PakFileHandle* handle) = 0;
    virtual int UnGetC(int c, PakFileHandle* handle) = 0;
    virtual wchar_t* FGetSW(wchar_t* buffer, int size, PakFileHandle* handle) = 0;
    virtual char* FGetS(char* buffer, int size, PakFileHandle* handle) = 0;
    virtual int FEof(PakFileHandle* handle) = 0;
    virtual PakSearchHandle FindFirstFile(const char* pattern, PakFindData* findData) = 0;
    virtual bool FindNextFile(PakSearchHandle search, PakFindData* findData) = 0;
    virtual bool FindClose(PakSearchHandle search) = 0;
    virtual int SetDefaultChoice(int choice) = 0;
    virtual int GetDefaultChoice() = 0;
};

// The process-wide file layer. The first instance constructed publishes itself
// (FindPakInterface returns it) until it is destroyed; the application keeps
// one for the life of the process.
class PakInterface : public PakInterfaceBase {
public:
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    bool AddPakFile(const std::string& path);
    // What is wrong with the archive the last AddPakFile registered ("ends inside its directory", "does not
    // match its check" ...); empty when it is whole. A damaged archive still registers what it can.
    const std::string& GetLastPakDamage() const { return mLastDamage; }
    // Whether that archive carried its own check (and so was checked byte for byte).
    bool LastPakWasChecked() const { return mLastChecked; }

    void ClosePaks() override;
    PakFileHandle* FOpenW(const wchar_t* name, const wchar_t* mode) override;
    PakFileHandle* FOpen(const char* name, const char* mode, int choice) override;
    int FClose(PakFileHandle* handle) override;
    int FSeek(PakFileHandle* handle, long offset, int origin) override;
    int64_t FTell(PakFileHandle* handle) override;
    size_t FRead(void* buffer, int elementSize, int count, PakFileHandle* handle) override;
    int FGetC(PakFileHandle* handle) override;
    int UnGetC(int c, PakFileHandle* handle) override;
    wchar_t* FGetSW(wchar_t* buffer, int size, PakFileHandle* handle) override;
    char* FGetS(char* buffer, int size, PakFileHandle* handle) override;
    int FEof(PakFileHandle* handle) override;
    PakSearchHandle FindFirstFile(const char* pattern, PakFindData* findData) override;
    bool FindNextFile(PakSearchHandle search, PakFindData* findData) override;
    bool FindClose(PakSearchHandle search) override;
    int SetDefaultChoice(int choice) override;
    int GetDefaultChoice() override;

    // The directory key of a name asked for; false when the name is refused
    // (too long).
    static bool NormalizeName(const std::string& name, std::string& key);

private:
    bool ListNextPakEntry(PakSearch* search, PakFindData* findData);

    std::list<PakArchive> mArchives;
    std::map<std::string, PakEntry> mDirectory;
    int mDefaultChoice = 0;
    std::string mLastDamage;
    bool mLastChecked = false;
};

PakInterface* FindPakInterface();

// Opens a disk file the way the program's data names it: '\' is a separator
// and a path that does not exist with its exact case is looked up
// case-insensitively (reads only).
FILE* OpenDiskFile(const std::string& name, const char* mode);

PakFileHandle* PakFOpen(const char* name, const char* mode);
PakFileHandle* PakFOpen(const char* name, const char* mode, int choice);
int PakFClose(PakFileHandle* handle);
int PakFSeek(PakFileHandle* handle, long offset, int origin);
int64_t PakFTell(PakFileHandle* handle);
size_t PakFRead(void* buffer, int elementSize, int count, PakFileHandle* handle);
int PakFGetC(PakFileHandle* handle);
int PakUnGetC(int c, PakFileHandle* handle);
char* PakFGetS(char* buffer, int size, PakFileHandle* handle);
int PakFEof(PakFileHandle* handle);
int PakGetDefaultChoice();
// Registers a program's content archive. False, with the text to show, when the file is there but cannot
// be used whole (unreadable, not an archive, cut, lengthened, without its check or not matching it: the
// content generator always writes one, and a damaged check entry reads as none); a missing file is no
// error here (the content may lie loose beside the program).
bool AddContentArchive(PakInterface& pak, const std::string& path, std::string& error);

// The whole file through the pak layer; false (and nothing) when it cannot be opened or read.
bool PakReadWholeFile(const std::string& name, std::vector<uint8_t>* out);

struct LessNoCase {
    bool operator()(const std::string& a, const std::string& b) const;
};

} // namespace Sorvan
