#pragma once
// Differential archives: the file tables of an old and a new version of a
// product and the instructions that turn one into the other.
#include <cstdint>
#include <cstdio>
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

// Bytes an instruction writes: in memory when small, otherwise in a file of the archive's spill
// folder, so that an archive inflating to far more than memory holds can still be applied.
struct Payload {
    std::vector<uint8_t> bytes;
    std::string file; // native path of the spilled bytes; empty when they are in memory
    uint64_t size = 0;
    bool WriteTo(int fd) const;
};

struct ChangeOp {
    uint32_t position = 0;
    uint32_t skip = 0;
    uint32_t reserved = 0;
    Payload data;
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
    AddFileInstruction(FileEntry* newEntry, Payload data)
        : DiffInstruction(nullptr, newEntry), mData(std::move(data)) {}
    void Apply(const WString& workDir) override;
    bool CheckBefore(const WString&) override { return true; }
    bool CheckAfter(const WString& workDir) override;

private:
    Payload mData;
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

// Inflates the archive body from its file as the reader asks for bytes, one output piece at a time,
// so that no more than a piece and what the reader has not taken yet is ever held.
class InflateStream {
public:
    // source: the archive file, positioned at the zlib stream. limit: the largest body accepted.
    InflateStream(std::FILE* source, uint64_t limit);
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream();

    // Inflates until n bytes are queued or the stream can give no more; true when n are queued.
    bool Ensure(size_t n);
    // Whole items of `size` bytes taken from the queue.
    size_t Read(void* destination, size_t size, size_t count);
    // Appends n bytes to out when the stream has that many; false otherwise.
    bool ReadBytes(std::vector<uint8_t>& out, size_t n);
    // Writes the next n bytes of the stream to fd; false when the stream or the write ends first.
    bool CopyTo(int fd, uint64_t n);
    size_t Queued() const { return mOut.Queued(); }
    bool Failed() const { return mFailed; }
    // True when the zlib stream reached its end (bytes after it are ignored).
    bool Ended() const { return mEnded; }

private:
    bool Pump();

    std::FILE* mSource;
    z_stream mZ{};
    std::vector<uint8_t> mInput;
    std::vector<uint8_t> mPiece; // output area handed to zlib
    CircularBuffer mOut;
    bool mFailed = false;
    bool mReleased = false;
    bool mEnded = false;
    uint64_t mLimit;
    uint64_t mProduced = 0;
};

// Brings a target folder whose earlier apply was cut short (a killed process, a crash) to one whole
// state: forward to the new version when the interrupted apply had staged everything and written its
// journal, otherwise back to the old one by dropping what was staged. Working and spill folders that
// dead processes left in the temporary folder go too. Returns false when the journal could not be
// carried out whole. Apply runs it first; a launcher may run it at start.
bool RecoverInterruptedApply(const WString& targetDirectory);

class Archive {
public:
    enum ApplyResult { kApplied = 0, kNotApplied = 1, kCheckAfterFailed = 2, kCopyBackFailed = 3 };
    // Payloads longer than this are spilled to a file instead of being held in memory.
    static constexpr uint32_t kSpillThreshold = 1u << 20;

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
    bool ReadPayload(InflateStream& stream, uint32_t length, Payload& out);
    void RemoveSpillFolder();

    std::string mSpillFolder; // created at the first large payload, removed with the instructions
    FileCabinet mOld;
    FileCabinet mNew;
    std::list<std::unique_ptr<DiffInstruction>> mInstructions;
};

bool CompareFileHash(const WString& path, const FileEntry* entry);

} // namespace DiffArchive
