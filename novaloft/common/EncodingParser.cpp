#include "novaloft/common/EncodingParser.h"
#include "novaloft/common/LittleEndian.h"

#include <cstring>

namespace SorvanCommon {

EncodingParser::~EncodingParser() {
    if (mFile) std::fclose(mFile);
}

void EncodingParser::SetEncodingType(int encoding) {
    if (encoding < kASCII || encoding > kUTF16BE) return;
    mEncoding = encoding;
    mForced = true;
}

int EncodingParser::GetEncodingType() {
    return mEncoding;
}

bool EncodingParser::OpenFile(const std::string& path) {
    mBytes.clear();
    mBytesStart = 0;
    mPushBack.clear();
    CloseFile();
    // Text mode and binary mode are the same here.
    mFile = std::fopen(path.c_str(), "r");
    if (!mFile) return false;
    DetectEncoding();
    mFirstChar = true;
    return true;
}

bool EncodingParser::CloseFile() {
    if (!mFile) return false;
    std::fclose(mFile);
    mFile = nullptr;
    return true;
}

bool EncodingParser::EndOfFile() {
    if (!mPushBack.empty() || mBytesStart < mBytes.size()) return false;
    if (!mFile) return true;
    int c = std::fgetc(mFile);
    if (c == EOF) return true;
    std::ungetc(c, mFile);
    return false;
}

void EncodingParser::SetStringSource(const std::string& bytes) {
    mBytes = bytes;
    mBytesStart = 0;
    mPushBack.clear();
    CloseFile();
    DetectEncoding();
}

void EncodingParser::SetStringSourceW(const std::u16string& text) {
    mPushBack.assign(text.rbegin(), text.rend());
    mBytes.clear();
    mBytesStart = 0;
    CloseFile();
}

size_t EncodingParser::ReadBytes(void* destination, size_t size, size_t count) {
    if (size == 0) return 0;
    size_t wanted = size * count, copied = 0;
    auto* out = static_cast<uint8_t*>(destination);
    while (copied < wanted) {
        size_t available = mBytes.size() - mBytesStart;
        size_t take = available < wanted - copied ? available : wanted - copied;
        std::memcpy(out + copied, mBytes.data() + mBytesStart, take);
        copied += take;
        mBytesStart += take;
        if (mBytesStart == mBytes.size()) {
            mBytes.clear();
            mBytesStart = 0;
            if (mFile && copied < wanted) {
                char block[16384];
                size_t got = std::fread(block, 1, sizeof block, mFile);
                mBytes.assign(block, got);
            }
            if (mBytes.empty()) break;
        }
    }
    return copied / size;
}

void EncodingParser::PushFront(const uint8_t* bytes, size_t n) {
    mBytes.erase(0, mBytesStart);
    mBytesStart = 0;
    mBytes.insert(0, reinterpret_cast<const char*>(bytes), n);
}

void EncodingParser::DetectEncoding() {
    if (mForced) return;
    long size;
    if (mFile) {
        std::fseek(mFile, 0, SEEK_END);
        size = std::ftell(mFile);
        std::fseek(mFile, 0, SEEK_SET);
    } else {
        size = long(mBytes.size() - mBytesStart);
    }
    mEncoding = kASCII;
    uint8_t head[3];
    if (size >= 2) {
        if (ReadBytes(head, 1, 2) != 2) return;
        if ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)) mEncoding = kUTF16;
        PushFront(head, 2);
    }
    if (mEncoding == kASCII && size >= 3) {
        if (ReadBytes(head, 1, 3) != 3) return;
        if (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) mEncoding = kUTF8;
        PushFront(head, 3);
    }
}

int EncodingParser::GetChar(char16_t* out) {
    if (!out) return kNoOut;
    if (!mPushBack.empty()) {
        *out = mPushBack.back();
        mPushBack.pop_back();
        return kOk;
    }
    switch (mEncoding) {
    case kUTF8:
        return ReadUTF8Char(out);
    case kUTF16:
        return ReadUTF16Char(out);
    case kUTF16LE:
        return ReadUTF16FixedChar(out, false);
    case kUTF16BE:
        return ReadUTF16FixedChar(out, true);
    default:
        return ReadASCIIChar(out);
    }
}

bool EncodingParser::PutChar(char16_t c) {
    mPushBack.push_back(c);
    return true;
}

bool EncodingParser::PutString(const std::u16string& text) {
    for (size_t i = text.size(); i-- > 0;)
        mPushBack.push_back(text[i]);
    return true;
}

int EncodingParser::ReadASCIIChar(char16_t* out) {
    uint8_t b;
    if (ReadBytes(&b, 1, 1) != 1) return kEnd;
    *out = b;
    return kOk;
}

int EncodingParser::ReadUTF8Char(char16_t* out) {
    for (;;) {
        uint8_t b;
        if (ReadBytes(&b, 1, 1) != 1) return kEnd;
        if (b >= 0x80 && b <= 0xBF) return kInvalid;
        int trailing = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
        if (trailing >= 4) return kInvalid;
        static const uint8_t kMask[4] = {0x00, 0xC0, 0xE0, 0xF0};
        uint32_t value = b & ~kMask[trailing] & 0xFF;
        for (int i = 0; i < trailing; ++i) {
            uint8_t t;
            if (ReadBytes(&t, 1, 1) != 1) return kInvalid;
            if ((t & 0xC0) != 0x80) return kInvalid;
            value = value * 64 + (t & 0x3F);
        }
        static const uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
        if (value < kSmallest[trailing] || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE ||
            value == 0xFFFF)
            return kInvalid;
        if (mFirstChar) {
            mFirstChar = false;
            if (value == 0xFEFF) continue;
        }
        *out = char16_t(value & 0xFFFF);
        return kOk;
    }
}

bool EncodingParser::ReadUnit(uint16_t& unit) {
    uint8_t b[2];
    if (ReadBytes(b, 2, 1) != 1) return false;
    unit = LoadLE16(b);
    return true;
}

int EncodingParser::ReadUTF16Char(char16_t* out) {
    uint16_t unit;
    if (!ReadUnit(unit)) return kEnd;
    if (mFirstChar) {
        mFirstChar = false;
        if (unit == 0xFEFF || unit == 0xFFFE) {
            mSwapBytes = unit == 0xFFFE;
            if (!ReadUnit(unit)) return kEnd;
        }
    }
    return DecodeUnit(out, mSwapBytes, unit);
}

int EncodingParser::ReadUTF16FixedChar(char16_t* out, bool swap) {
    uint16_t unit;
    if (!ReadUnit(unit)) return kEnd;
    return DecodeUnit(out, swap, unit);
}

int EncodingParser::DecodeUnit(char16_t* out, bool swap, uint16_t unit) {
    if (swap) unit = uint16_t((unit >> 8) | (unit << 8));
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        uint16_t second;
        if (!ReadUnit(second)) return kInvalid;
        if (swap) second = uint16_t((second >> 8) | (second << 8));
        if (second < 0xDC00 || second > 0xDFFF) return kInvalid;
        *out = char16_t(((uint32_t(unit) & 0x3FF) * 1024 + (second & 0x3FF) + 0x10000) & 0xFFFF);
        return kOk;
    }
    *out = char16_t(unit);
    return kOk;
}

} // namespace SorvanCommon
