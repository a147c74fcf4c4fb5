#include "framework/resources/Buffer.h"

#include "framework/core/StringUtil.h"

#include <algorithm>
#include <array>

namespace Sorvan {

namespace {

// One UTF-8 sequence of at most `limit` bytes at `p`; the bytes used, 0 when
// it does not decode.
int DecodeUtf8(const uint8_t* p, int limit, wchar_t& out) {
    const char* cursor = reinterpret_cast<const char*>(p);
    return UTF8DecodeChar(&cursor, limit, &out);
}

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t entry = i << 24;
        for (int k = 0; k < 8; ++k)
            entry = (entry & 0x80000000u) ? (entry << 1) ^ 0x04C11DB7u : entry << 1;
        table[i] = entry;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

} // namespace

void Buffer::WriteNumBits(int32_t value, int bitCount) {
    bitCount = std::clamp(bitCount, 0, 32);
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < bitCount; ++i) {
        if ((mWriteBitPos & 7) == 0) mData.push_back(0);
        if ((bits >> i) & 1)
            mData[static_cast<size_t>(mWriteBitPos / 8)] |= static_cast<uint8_t>(1u << (mWriteBitPos & 7));
        ++mWriteBitPos;
    }
    GrowDataSize();
}

void Buffer::WriteByte(uint8_t b) {
    int s = static_cast<int>(mWriteBitPos & 7);
    if (s == 0) {
        mData.push_back(b);
    } else {
        mData.back() |= static_cast<uint8_t>(b << s);
        mData.push_back(static_cast<uint8_t>(b >> (8 - s)));
    }
    mWriteBitPos += 8;
    GrowDataSize();
}

void Buffer::WriteBoolean(bool value) {
    WriteByte(value ? 1 : 0);
}

void Buffer::WriteShort(int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    WriteByte(static_cast<uint8_t>(v & 0xFF));
    WriteByte(static_cast<uint8_t>(v >> 8));
}

void Buffer::WriteLong(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        WriteByte(static_cast<uint8_t>(v >> (8 * i)));
}

void Buffer::WriteString(const std::string& text) {
    WriteShort(static_cast<int16_t>(static_cast<uint16_t>(text.size())));
    for (char c : text)
        WriteByte(static_cast<uint8_t>(c));
}

void Buffer::WriteUTF8String(const std::wstring& text) {
    if (mWriteBitPos & 7) {
        mWriteBitPos = (mWriteBitPos + 7) & ~7;
        GrowDataSize();
    }
    WriteShort(static_cast<int16_t>(static_cast<uint16_t>(text.size())));
    for (char c : WStringToUTF8(text))
        WriteByte(static_cast<uint8_t>(c));
}

void Buffer::WriteLine(const std::string& text) {
    for (char c : text)
        WriteByte(static_cast<uint8_t>(c));
    WriteByte(13);
    WriteByte(10);
}

void Buffer::WriteBytes(const void* data, int count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if ((mWriteBitPos & 7) == 0 && count > 0) {
        mData.insert(mData.end(), p, p + count);
        mWriteBitPos += 8 * static_cast<int64_t>(count);
        GrowDataSize();
        return;
    }
    for (int i = 0; i < count; ++i)
        WriteByte(p[i]);
}

void Buffer::WriteBuffer(const Buffer& other) {
    WriteLong(static_cast<int32_t>(other.ArrayBytes()));
    WriteBytes(other.mData.data(), static_cast<int>(other.ArrayBytes()));
}

int64_t Buffer::BytesRemaining() const {
    return std::max<int64_t>(0, ArrayBytes() - (mReadBitPos + 7) / 8);
}

uint8_t Buffer::ReadByte() {
    if ((mReadBitPos + 7) / 8 >= ArrayBytes()) {
        mReadPastEnd = true;
        return 0;
    }
    size_t at = static_cast<size_t>(mReadBitPos / 8);
    int s = static_cast<int>(mReadBitPos & 7);
    uint8_t b;
    if (s == 0)
        b = mData[at];
    else
        b = static_cast<uint8_t>((mData[at] >> s) | (mData[at + 1] << (8 - s)));
    mReadBitPos += 8;
    return b;
}

int32_t Buffer::ReadNumBits(int bitCount, bool signExtend) {
    bitCount = std::clamp(bitCount, 0, 32);
    uint32_t value = 0;
    bool lastBit = false;
    for (int i = 0; i < bitCount; ++i) {
        if (mReadBitPos / 8 >= ArrayBytes()) {
            mReadPastEnd = true;
            break;
        }
        lastBit = (mData[static_cast<size_t>(mReadBitPos / 8)] >> (mReadBitPos & 7)) & 1;
        if (lastBit) value |= 1u << i;
        ++mReadBitPos;
    }
    if (signExtend && lastBit && bitCount < 32) value |= ~0u << bitCount;
    return static_cast<int32_t>(value);
}

bool Buffer::ReadBoolean() {
    return ReadByte() != 0;
}

int16_t Buffer::ReadShort() {
    uint16_t lo = ReadByte();
    uint16_t hi = ReadByte();
    return static_cast<int16_t>(lo | (hi << 8));
}

int32_t Buffer::ReadLong() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    return static_cast<int32_t>(v);
}

std::string Buffer::ReadString() {
    // A length taken from the data never reaches past what is there.
    int length = ReadShort();
    if (length > BytesRemaining()) mReadPastEnd = true;
    length = static_cast<int>(std::min<int64_t>(length, BytesRemaining()));
    std::string out;
    if (length <= 0) return out;
    out.resize(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>(ReadByte());
    return out;
}

std::wstring Buffer::ReadUTF8String() {
    if (mReadBitPos & 7) mReadBitPos = (mReadBitPos + 7) & ~7;
    int count = ReadShort();
    std::wstring out;
    if (count <= 0) return out;
    // The data size may lie beyond the array only for a buffer being written.
    int64_t limitBits = std::min(mDataBitSize, 8 * ArrayBytes());
    while (static_cast<int>(out.size()) < count) {
        int64_t left = (limitBits - mReadBitPos) / 8;
        if (left <= 0) {
            mReadPastEnd = true;
            break;
        }
        wchar_t c;
        int used =
            DecodeUtf8(mData.data() + mReadBitPos / 8, static_cast<int>(std::min<int64_t>(left, 8)), c);
        if (used == 0) break;
        out += c;
        mReadBitPos += 8 * used;
    }
    return out;
}

std::string Buffer::ReadLine() {
    std::string out;
    for (;;) {
        uint8_t b = ReadByte();
        if (b == 10 || b == 0) break;
        if (b != 13) out += static_cast<char>(b);
    }
    return out;
}

void Buffer::ReadBytes(void* out, int count) {
    uint8_t* p = static_cast<uint8_t*>(out);
    for (int i = 0; i < count; ++i)
        p[i] = ReadByte();
}

void Buffer::ReadBuffer(Buffer& other) {
    int length = ReadLong();
    if (length > BytesRemaining()) mReadPastEnd = true;
    length = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(length, BytesRemaining())));
    other.mData.resize(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        other.mData[static_cast<size_t>(i)] = ReadByte();
    other.mDataBitSize = 8 * static_cast<int64_t>(length);
}

void Buffer::SetData(const void* data, int count) {
    if (count < 0) count = 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    mData.assign(p, p + count);
    mDataBitSize = 8 * static_cast<int64_t>(count);
    mReadPastEnd = false;
}

void Buffer::Clear() {
    mData.clear();
    mDataBitSize = mReadBitPos = mWriteBitPos = 0;
    mReadPastEnd = false;
}

uint32_t Buffer::CheckSumOf(const void* data, size_t length) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

uint32_t Buffer::GetCheckSum() const {
    return CheckSumOf(mData.data(), mData.size());
}

std::wstring Buffer::UTF8ToWideString() const {
    std::wstring out;
    int64_t length = std::min<int64_t>(GetDataLen(), ArrayBytes());
    int64_t at = 0;
    while (at < length) {
        wchar_t c;
        int used = DecodeUtf8(mData.data() + at, static_cast<int>(std::min<int64_t>(length - at, 8)), c);
        if (used == 0) break;
        if (!(at == 0 && c == 0xFEFF)) out += c;
        at += used;
    }
    return out;
}

} // namespace Sorvan
