#include "novaloft/Archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "novaloft/common/Helpers.h"
#include "novaloft/common/Sha256.h"
#include "novaloft/common/LittleEndian.h"

namespace DiffArchive {

using SorvanCommon::kCopyBlock;

namespace {

std::atomic<uint64_t> gInflateLimit{uint64_t(1) << 30};

bool ReadU32(InflateStream& stream, uint32_t& value) {
    uint8_t b[4];
    if (stream.Read(b, 4, 1) != 1) return false;
    value = SorvanCommon::LoadLE32(b);
    return true;
}

// Names are paths; a longer one is not a name but damage, and is refused before it is buffered.
constexpr uint32_t kMaxNameUnits = 32768;

} // namespace

void Archive::SetInflateLimit(uint64_t bytes) {
    gInflateLimit = bytes;
}
uint64_t Archive::GetInflateLimit() {
    return gInflateLimit;
}

// ---- file cabinet ----

bool FileCabinet::AddFile(const WString& name, FileEntry*& out) {
    WString key = SorvanCommon::WStringToUpper(name);
    if (mByName.count(key)) return false;
    auto entry = std::make_unique<FileEntry>();
    entry->name = name;
    out = entry.get();
    mByName.emplace(key, std::move(entry));
    return true;
}

FileEntry* FileCabinet::FindFile(const WString& name) const {
    auto it = mByName.find(SorvanCommon::WStringToUpper(name));
    return it == mByName.end() ? nullptr : it->second.get();
}

bool FileCabinet::SetFileID(FileEntry* entry, uint32_t id) {
    if (!entry || !mByName.count(SorvanCommon::WStringToUpper(entry->name)) || mById.count(id)) return false;
    entry->id = id;
    mById.emplace(id, entry);
    return true;
}

FileEntry* FileCabinet::GetFileByID(uint32_t id) const {
    auto it = mById.find(id);
    return it == mById.end() ? nullptr : it->second;
}

void FileCabinet::Clear() {
    mById.clear();
    mByName.clear();
}

bool FileCabinet::Read(InflateStream& stream, FileCabinet& cabinet) {
    uint32_t count;
    if (!ReadU32(stream, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id, attributes, length;
        uint8_t digest[32];
        if (!ReadU32(stream, id) || !ReadU32(stream, attributes) || stream.Read(digest, 1, 32) != 32 ||
            !ReadU32(stream, length))
            return false;
        if (length > kMaxNameUnits || !stream.Ensure(size_t(length) * 2)) return false;
        WString name(length, u'\0');
        for (uint32_t k = 0; k < length; ++k) {
            uint8_t unit[2];
            if (stream.Read(unit, 2, 1) != 1) return false;
            name[k] = char16_t(SorvanCommon::LoadLE16(unit));
        }
        // Names must stay inside the folder they are applied to.
        if (!SorvanCommon::IsSafeRelativeName(name)) return false;
        FileEntry* entry = nullptr;
        if (!cabinet.AddFile(name, entry)) return false;
        entry->attributes = attributes;
        std::memcpy(entry->digest, digest, 32);
        if (!cabinet.SetFileID(entry, id)) return false;
    }
    return true;
}

// ---- inflate stream ----

InflateStream::InflateStream(std::FILE* source, uint64_t limit)
    : mSource(source), mInput(65536), mPiece(72089), mLimit(limit) {
    mZ.data_type = Z_UNKNOWN;
    if (inflateInit(&mZ) != Z_OK) mFailed = mReleased = true;
}

InflateStream::~InflateStream() {
    if (!mReleased) inflateEnd(&mZ);
}

// One output piece into area (at most size bytes) from the input at hand, reading more input first
// when it is used up. The bytes produced (0 when more input is needed), or -1 when nothing more can
// come: the end of the stream or of the file, or a failure.
long InflateStream::InflatePiece(uint8_t* area, size_t size) {
    if (mFailed || mEnded) return -1;
    if (mZ.avail_in == 0) {
        size_t got = mSource ? std::fread(mInput.data(), 1, mInput.size(), mSource) : 0;
        if (got == 0) {
            if (mSource && std::ferror(mSource)) mFailed = true;
            return -1;
        }
        mZ.next_in = mInput.data();
        mZ.avail_in = uInt(got);
    }
    mZ.next_out = area;
    mZ.avail_out = uInt(size);
    int result = inflate(&mZ, Z_NO_FLUSH);
    size_t produced = size - mZ.avail_out;
    if (result == Z_BUF_ERROR && produced == 0) return 0; // every input byte is used: read more
    if (result != Z_OK && result != Z_STREAM_END) {
        mFailed = true;
        return -1;
    }
    mProduced += produced;
    if (mProduced > mLimit) {
        mFailed = true;
        return -1;
    }
    if (result == Z_STREAM_END) mEnded = true;
    return long(produced);
}

bool InflateStream::Pump() {
    long produced = InflatePiece(mPiece.data(), mPiece.size());
    if (produced < 0) return false;
    mOut.Write(mPiece.data(), size_t(produced));
    return true;
}

bool InflateStream::Ensure(size_t n) {
    while (mOut.Queued() < n)
        if (!Pump()) return mOut.Queued() >= n;
    return true;
}

size_t InflateStream::Read(void* destination, size_t size, size_t count) {
    if (size == 0) return 0;
    Ensure(size * count);
    // all whole items at once: the same bytes as one item at a time
    size_t done = mOut.Queued() / size;
    if (done > count) done = count;
    mOut.Read(destination, done * size);
    mOut.Consume(done * size);
    return done;
}

bool InflateStream::ReadBytes(std::vector<uint8_t>& out, size_t n) {
    // The size is known: what is queued is taken first and the rest inflated straight into out.
    const size_t start = out.size();
    out.resize(start + n);
    uint8_t* to = out.data() + start;
    size_t have = std::min(n, mOut.Queued());
    mOut.Read(to, have);
    mOut.Consume(have);
    while (have < n) {
        long produced = InflatePiece(to + have, std::min(n - have, mPiece.size()));
        if (produced < 0) {
            out.resize(start);
            return false;
        }
        have += size_t(produced);
    }
    return true;
}

bool InflateStream::CopyTo(int fd, uint64_t n) {
    while (n > 0) {
        // What is queued goes first, straight from the queue's storage.
        if (size_t queued = mOut.Queued()) {
            auto [front, length] = mOut.Front();
            size_t take = size_t(std::min<uint64_t>(n, std::min(queued, length)));
            if (!SorvanCommon::WriteAll(fd, front, take)) return false;
            mOut.Consume(take);
            n -= take;
            continue;
        }
        // With nothing queued a piece is written from the output area; only what the reader has not
        // asked for yet is queued.
        long produced = InflatePiece(mPiece.data(), mPiece.size());
        if (produced < 0) return false;
        size_t direct = size_t(std::min<uint64_t>(n, uint64_t(produced)));
        if (!SorvanCommon::WriteAll(fd, mPiece.data(), direct)) return false;
        mOut.Write(mPiece.data() + direct, size_t(produced) - direct);
        n -= direct;
    }
    return true;
}

bool Payload::WriteTo(int fd) const {
    if (file.empty()) return SorvanCommon::WriteAll(fd, bytes.data(), bytes.size());
    int in = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    // Not zero-filled: every byte used is read first.
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kCopyBlock);
    uint64_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        ssize_t got = ::read(in, buffer.get(), size_t(std::min<uint64_t>(left, kCopyBlock)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = false;
            break;
        }
        ok = SorvanCommon::WriteAll(fd, buffer.get(), size_t(got));
        left -= uint64_t(got);
    }
    ::close(in);
    return ok;
}

bool Payload::LinkTo(const std::string& path) const {
    struct stat st;
    if (file.empty() || ::lstat(file.c_str(), &st) != 0 || st.st_nlink != 1) return false;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    return ::link(file.c_str(), path.c_str()) == 0;
}

// ---- archive ----

void Archive::Clear() {
    mInstructions.clear();
    mOld.Clear();
    mNew.Clear();
    RemoveSpillFolder();
}

void Archive::RemoveSpillFolder() {
    if (mSpillFolder.empty()) return;
    SorvanCommon::RemoveTreeNative(mSpillFolder);
    mSpillFolder.clear();
}

bool Archive::ReadPayload(InflateStream& stream, uint32_t length, Payload& out) {
    out = Payload();
    out.size = length;
    if (length <= kSpillThreshold) return stream.ReadBytes(out.bytes, length);
    if (mSpillFolder.empty()) {
        mSpillFolder = SorvanCommon::MakeWorkFolder("novaloft-spill");
        if (mSpillFolder.empty()) return false;
    }
    static std::atomic<unsigned> counter{0};
    out.file = mSpillFolder + "/" + std::to_string(counter++);
    int fd = ::open(out.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = stream.CopyTo(fd, length);
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool Archive::Load(const WString& path, const uint8_t* expectedDigest) {
    Clear();
    std::string native = SorvanCommon::NativePath(path);
    if (native.empty()) return false;
    SorvanCommon::RemoveStaleWorkFolders("novaloft-spill");
    std::FILE* file = SorvanCommon::OpenRegularFileNative(native);
    if (!file) return false;
    uint8_t header[12];
    if (std::fread(header, 1, 12, file) != 12) {
        std::fclose(file);
        return false;
    }
    uint32_t words[3];
    std::memcpy(words, header, 12);
    for (auto& w : words)
        w = SorvanCommon::LoadLE32(reinterpret_cast<uint8_t*>(&w));
    if (words[0] != kTagDiff || words[1] != kTagArch || words[2] != 0) {
        std::fclose(file);
        return false;
    }
    return ReadStream(file, header, expectedDigest);
}

bool Archive::ReadStream(std::FILE* file, const uint8_t* headerBytes, const uint8_t* expectedDigest) {
    // The digest is checked over the whole file before a byte of it is inflated, so an archive other
    // than the verified one never reaches the inflater.
    if (expectedDigest) {
        SorvanCommon::Sha256Context hash;
        SorvanCommon::Sha256Init(hash);
        SorvanCommon::Sha256Update(hash, headerBytes, 12);
        std::vector<uint8_t> piece(65536);
        size_t got;
        while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0)
            SorvanCommon::Sha256Update(hash, piece.data(), got);
        uint8_t digest[32];
        SorvanCommon::Sha256Final(hash, digest);
        if (std::ferror(file) || std::memcmp(digest, expectedDigest, 32) != 0 ||
            std::fseek(file, 12, SEEK_SET) != 0) {
            std::fclose(file);
            return false;
        }
    }
    // The body is parsed as it inflates; instruction data past the spill size goes to files.
    InflateStream stream(file, gInflateLimit);
    bool ok = !stream.Failed() && FileCabinet::Read(stream, mOld) && FileCabinet::Read(stream, mNew) &&
              ReadInstructions(stream);
    // Nothing may follow the last instruction, and a zlib stream cut short is a damaged archive.
    ok = ok && !stream.Ensure(1) && stream.Ended() && !stream.Failed();
    std::fclose(file);
    return ok;
}

bool Archive::ReadInstructions(InflateStream& stream) {
    uint32_t count;
    if (!ReadU32(stream, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t tag;
        if (!ReadU32(stream, tag)) return false;
        if (tag == kTagAdd) {
            uint32_t id, length;
            if (!ReadU32(stream, id)) return false;
            FileEntry* entry = mNew.GetFileByID(id);
            if (!entry || !ReadU32(stream, length)) return false;
            Payload data;
            if (!ReadPayload(stream, length, data)) return false;
            mInstructions.push_back(std::make_unique<AddFileInstruction>(entry, std::move(data)));
        } else if (tag == kTagDele) {
            uint32_t id;
            if (!ReadU32(stream, id)) return false;
            FileEntry* entry = mOld.GetFileByID(id);
            if (!entry) return false;
            mInstructions.push_back(std::make_unique<RemoveFileInstruction>(entry));
        } else if (tag == kTagChng) {
            uint32_t oldId, newId, opCount;
            if (!ReadU32(stream, oldId) || !ReadU32(stream, newId)) return false;
            FileEntry* oldEntry = mOld.GetFileByID(oldId);
            FileEntry* newEntry = mNew.GetFileByID(newId);
            if (!oldEntry || !newEntry || !ReadU32(stream, opCount)) return false;
            auto change = std::make_unique<ChangeFileInstruction>(oldEntry, newEntry);
            for (uint32_t k = 0; k < opCount; ++k) {
                ChangeOp op;
                uint32_t length;
                if (!ReadU32(stream, op.position) || !ReadU32(stream, op.skip) ||
                    !ReadU32(stream, op.reserved) || !ReadU32(stream, length) ||
                    !ReadPayload(stream, length, op.data))
                    return false;
                change->Ops().push_back(std::move(op));
            }
            mInstructions.push_back(std::move(change));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace DiffArchive
