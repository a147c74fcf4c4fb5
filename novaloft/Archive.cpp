#include "novaloft/Archive.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "novaloft/common/Helpers.h"
#include "novaloft/common/Sha256.h"

namespace DiffArchive {

namespace {

std::atomic<uint64_t> gInflateLimit{uint64_t(1) << 30};

bool ReadU32(InflateStream& stream, uint32_t& value) {
    uint8_t b[4];
    if (stream.Read(b, 4, 1) != 1) return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadData(InflateStream& stream, uint32_t length, std::vector<uint8_t>& out) {
    out.clear();
    return stream.ReadBytes(out, length);
}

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
        if (stream.Queued() / 2 < length) return false;
        WString name(length, u'\0');
        for (uint32_t k = 0; k < length; ++k) {
            uint8_t unit[2];
            if (stream.Read(unit, 2, 1) != 1) return false;
            name[k] = char16_t(unit[0] | unit[1] << 8);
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

InflateStream::InflateStream(uint64_t limit) : mInput(65536), mLimit(limit) {
    mZ.data_type = Z_UNKNOWN;
    if (inflateInit(&mZ) != Z_OK) mFailed = mReleased = true;
}

InflateStream::~InflateStream() {
    if (!mReleased) inflateEnd(&mZ);
}

size_t InflateStream::Feed(const uint8_t* bytes, size_t n) {
    if (mFailed || n == 0) return 0;
    size_t copied = 0;
    while (copied < n) {
        size_t room = mInput.size() - mFill;
        size_t take = n - copied < room ? n - copied : room;
        std::memcpy(mInput.data() + mFill, bytes + copied, take);
        mFill += take;
        copied += take;
        if (copied < n && mFill > 65534) Inflate();
        if (mFailed) break;
    }
    return copied;
}

bool InflateStream::Inflate() {
    if (mFailed || mFill == 0) return false;
    if (mEnded) {
        // bytes after the end of the zlib stream are ignored
        mFill = 0;
        return true;
    }
    static const size_t kPiece = 72089;
    if (mPiece.size() != kPiece) mPiece.resize(kPiece);
    std::vector<uint8_t>& out = mPiece;
    mZ.next_in = mInput.data();
    mZ.avail_in = uInt(mFill);
    bool full;
    do {
        mZ.next_out = out.data();
        mZ.avail_out = uInt(kPiece);
        int result = inflate(&mZ, Z_NO_FLUSH);
        size_t produced = kPiece - mZ.avail_out;
        if (result == Z_BUF_ERROR && produced == 0) break; // no progress possible: every input byte is used
        if (result != Z_OK && result != Z_STREAM_END) {
            mFailed = true;
            break;
        }
        mProduced += produced;
        if (mProduced > mLimit) {
            mFailed = true;
            break;
        }
        mOut.Write(out.data(), produced);
        if (result == Z_STREAM_END) {
            mEnded = true;
            break;
        }
        full = mZ.avail_out == 0;
    } while (full);
    mFill = 0;
    return !mFailed;
}

size_t InflateStream::Read(void* destination, size_t size, size_t count) {
    if (size == 0) return 0;
    // all whole items at once: the same bytes as one item at a time
    size_t done = mOut.Queued() / size;
    if (done > count) done = count;
    mOut.Read(destination, done * size);
    mOut.Consume(done * size);
    return done;
}

bool InflateStream::ReadBytes(std::vector<uint8_t>& out, size_t n) {
    if (mOut.Queued() < n) return false;
    out.reserve(out.size() + n);
    mOut.ReadAppend(out, n);
    mOut.Consume(n);
    return true;
}

// ---- archive ----

void Archive::Clear() {
    mInstructions.clear();
    mOld.Clear();
    mNew.Clear();
}

bool Archive::Load(const WString& path, const uint8_t* expectedDigest) {
    Clear();
    std::string native = SorvanCommon::NativePath(path);
    if (native.empty()) return false;
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (!file) return false;
    uint8_t header[12];
    if (std::fread(header, 1, 12, file) != 12) {
        std::fclose(file);
        return false;
    }
    uint32_t words[3];
    std::memcpy(words, header, 12);
    for (auto& w : words)
        w = uint32_t(reinterpret_cast<uint8_t*>(&w)[0]) | uint32_t(reinterpret_cast<uint8_t*>(&w)[1]) << 8 |
            uint32_t(reinterpret_cast<uint8_t*>(&w)[2]) << 16 |
            uint32_t(reinterpret_cast<uint8_t*>(&w)[3]) << 24;
    if (words[0] != kTagDiff || words[1] != kTagArch || words[2] != 0) {
        std::fclose(file);
        return false;
    }
    return ReadStream(file, header, expectedDigest);
}

bool Archive::ReadStream(std::FILE* file, const uint8_t* headerBytes, const uint8_t* expectedDigest) {
    InflateStream stream(gInflateLimit);
    SorvanCommon::Sha256Context hash;
    SorvanCommon::Sha256Init(hash);
    SorvanCommon::Sha256Update(hash, headerBytes, 12);
    std::vector<uint8_t> piece(65536);
    bool ok = true;
    for (;;) {
        size_t got = std::fread(piece.data(), 1, piece.size(), file);
        if (got == 0) break;
        SorvanCommon::Sha256Update(hash, piece.data(), got);
        if (stream.Feed(piece.data(), got) < got) {
            ok = false;
            break;
        }
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) return false;
    stream.Inflate();
    if (expectedDigest) {
        uint8_t digest[32];
        SorvanCommon::Sha256Final(hash, digest);
        if (std::memcmp(digest, expectedDigest, 32) != 0) return false;
    }
    // A zlib stream cut short is a damaged archive, not a shorter one.
    if (stream.Failed() || !stream.Ended()) return false;
    if (!FileCabinet::Read(stream, mOld) || !FileCabinet::Read(stream, mNew)) return false;
    if (!ReadInstructions(stream)) return false;
    return stream.Queued() == 0;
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
            std::vector<uint8_t> data;
            if (!ReadData(stream, length, data)) return false;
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
                    !ReadData(stream, length, op.data))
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
