#pragma once
// Differential archives: the file tables of an old and a new version of a
// product and the instructions that turn one into the other.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "novaloft/CircularBuffer.h"

namespace DiffArchive {

using WString = std::u16string;

enum : uint32_t {
    kTagDiff = 0x46464944, // "DIFF"
    kTagArch = 0x48435241, // "ARCH"
    kTagAdd = 0x20444441,  // "ADD "
    kTagDele = 0x454C4544, // "DELE"
    kTagChng = 0x474E4843, // "CHNG"
};

constexpr uint32_t kAttributeReadOnly = 0x1;

struct FileEntry {
    WString name; // as written in the archive, "\" separated
    uint8_t digest[32] = {};
    uint32_t attributes = 0;
    uint32_t id = 0;
};

class InflateStream;

class FileCabinet {
public:
    FileCabinet() = default;
    FileCabinet(const FileCabinet&) = delete;
    FileCabinet& operator=(const FileCabinet&) = delete;
    virtual ~FileCabinet() { Clear(); }

    static bool Read(InflateStream& stream, FileCabinet& cabinet);
    bool AddFile(const WString& name, FileEntry*& out);
    FileEntry* FindFile(const WString& name) const;
    bool SetFileID(FileEntry* entry, uint32_t id);
    FileEntry* GetFileByID(uint32_t id) const;
    void Clear();
    size_t Count() const { return mByName.size(); }

private:
    std::map<WString, std::unique_ptr<FileEntry>> mByName; // upper-cased name
    std::map<uint32_t, FileEntry*> mById;
};

struct ChangeOp {
    uint32_t position = 0;
    uint32_t skip = 0;
    uint32_t reserved = 0;
    std::vector<uint8_t> data;
};

class DiffInstruction {
public:
    DiffInstruction(FileEntry* oldEntry, FileEntry* newEntry) : mOld(oldEntry), mNew(newEntry) {}
    virtual ~DiffInstruction() = default;
    virtual void Apply(const WString& workDir) = 0;
    virtual bool CheckBefore(const WString& workDir) = 0;
    virtual bool CheckAfter(const WString& workDir) = 0;

    FileEntry* OldEntry() const { return mOld; }
    FileEntry* NewEntry() const { return mNew; }

protected:
    FileEntry* mOld;
    FileEntry* mNew;
};

class AddFileInstruction : public DiffInstruction {
public:
    AddFileInstruction(FileEntry* newEntry, std::vector<uint8_t> data)
        : DiffInstruction(nullptr, newEntry), mData(std::move(data)) {}
    void Apply(const WString& workDir) override;
    bool CheckBefore(const WString&) override { return true; }
    bool CheckAfter(const WString& workDir) override;

private:
    std::vector<uint8_t> mData;
};

class RemoveFileInstruction : public DiffInstruction {
public:
    explicit RemoveFileInstruction(FileEntry* oldEntry) : DiffInstruction(oldEntry, nullptr) {}
    void Apply(const WString& workDir) override;
    bool CheckBefore(const WString&) override { return true; }
    bool CheckAfter(const WString& workDir) override;
};

class ChangeFileInstruction : public DiffInstruction {
public:
    ChangeFileInstruction(FileEntry* oldEntry, FileEntry* newEntry) : DiffInstruction(oldEntry, newEntry) {}
    void Apply(const WString& workDir) override;
    bool CheckBefore(const WString& workDir) override;
    bool CheckAfter(const WString& workDir) override;
    std::vector<ChangeOp>& Ops() { return mOps; }

private:
    std::vector<ChangeOp> mOps;
};

class InflateStream {
public:
    explicit InflateStream(uint64_t limit);
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream();

    size_t Feed(const uint8_t* bytes, size_t n);
    bool Inflate();
    // Whole items of `size` bytes taken from the queue.
    size_t Read(void* destination, size_t size, size_t count);
    // Appends n bytes to out when that many are queued; false otherwise.
    bool ReadBytes(std::vector<uint8_t>& out, size_t n);
    size_t Queued() const { return mOut.Queued(); }
    bool Failed() const { return mFailed; }
    bool Ended() const { return mEnded; }

private:
    z_stream mZ{};
    std::vector<uint8_t> mInput;
    std::vector<uint8_t> mPiece; // output area handed to zlib
    size_t mFill = 0;
    CircularBuffer mOut;
    bool mFailed = false;
    bool mReleased = false;
    bool mEnded = false;
    uint64_t mLimit;
    uint64_t mProduced = 0;
};

class Archive {
public:
    enum ApplyResult { kApplied = 0, kNotApplied = 1, kCheckAfterFailed = 2, kCopyBackFailed = 3 };

    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive() { Clear(); }

    // When expectedDigest is given, the bytes read must have that SHA-256, so
    // that what is applied is exactly what was verified.
    bool Load(const WString& path, const uint8_t* expectedDigest = nullptr);
    int Apply(const WString& targetDirectory);
    void Clear();

    // Largest inflated body accepted, in bytes.
    static void SetInflateLimit(uint64_t bytes);
    static uint64_t GetInflateLimit();

    const FileCabinet& OldCabinet() const { return mOld; }
    const FileCabinet& NewCabinet() const { return mNew; }
    const std::list<std::unique_ptr<DiffInstruction>>& Instructions() const { return mInstructions; }

private:
    bool ReadStream(std::FILE* file, const uint8_t* headerBytes, const uint8_t* expectedDigest);
    bool ReadInstructions(InflateStream& stream);

    FileCabinet mOld;
    FileCabinet mNew;
    std::list<std::unique_ptr<DiffInstruction>> mInstructions;
};

bool CompareFileHash(const WString& path, const FileEntry* entry);

} // namespace DiffArchive
