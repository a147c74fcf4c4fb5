#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

// Growable byte array with a bit-level write position and read position.
// Values of 1 to 32 bits pack back to back, least significant bit first;
// multi-byte numbers are little-endian. Reading past the end is no error:
// bytes read as 0 and the read position stops at the end; ReadPastEnd then
// tells a reader that needs whole data that something was missing.
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
    virtual ~Buffer() = default;

    void WriteNumBits(int32_t value, int bitCount);
    void WriteByte(uint8_t b);
    void WriteBoolean(bool value);
    void WriteShort(int16_t value);
    void WriteLong(int32_t value);
    void WriteString(const std::string& text);      // 16-bit length, then the bytes
    void WriteUTF8String(const std::wstring& text); // byte-aligned; 16-bit count, then UTF-8
    void WriteLine(const std::string& text);        // the bytes, then CR LF
    void WriteBytes(const void* data, int count);
    void WriteBuffer(const Buffer& other); // 32-bit length, then the bytes

    uint8_t ReadByte();
    int32_t ReadNumBits(int bitCount, bool signExtend);
    bool ReadBoolean();
    int16_t ReadShort();
    int32_t ReadLong();
    std::string ReadString();
    std::wstring ReadUTF8String();
    std::string ReadLine();
    void ReadBytes(void* out, int count);
    void ReadBuffer(Buffer& other);

    void SetData(const void* data, int count);
    void Clear();
    void SeekFront() {
        mReadBitPos = 0;
        mReadPastEnd = false;
    }
    // True once a read since the last SeekFront, SetData or Clear wanted more than the data held (a
    // number, or a string or buffer whose length reached past the end).
    bool ReadPastEnd() const { return mReadPastEnd; }
    // Moves the read position back to one taken earlier with GetReadBitPos.
    void SetReadBitPos(int64_t bitPos) {
        mReadBitPos = bitPos < 0 ? 0 : (bitPos > mDataBitSize ? mDataBitSize : bitPos);
    }
    uint8_t* GetDataPtr() { return mData.empty() ? nullptr : mData.data(); }
    const uint8_t* GetDataPtr() const { return mData.empty() ? nullptr : mData.data(); }
    int GetDataLen() const { return static_cast<int>((mDataBitSize + 7) / 8); }
    bool AtEnd() const { return mReadBitPos >= mDataBitSize; }
    uint32_t GetCheckSum() const;
    std::wstring UTF8ToWideString() const;

    int64_t GetReadBitPos() const { return mReadBitPos; }
    int64_t GetWriteBitPos() const { return mWriteBitPos; }
    int64_t GetDataBitSize() const { return mDataBitSize; }

    // CRC-32 as the checksum defines it: polynomial 0x04C11DB7 most
    // significant bit first, initial value 0, no final XOR.
    static uint32_t CheckSumOf(const void* data, size_t length);

private:
    void GrowDataSize() {
        if (mWriteBitPos > mDataBitSize) mDataBitSize = mWriteBitPos;
    }
    int64_t ArrayBytes() const { return static_cast<int64_t>(mData.size()); }
    // Whole bytes left between the (rounded up) read position and the end of the array.
    int64_t BytesRemaining() const;

    std::vector<uint8_t> mData;
    // Positions in bits: 64-bit so that buffers beyond 256 MB stay exact.
    int64_t mDataBitSize = 0;
    int64_t mReadBitPos = 0;
    int64_t mWriteBitPos = 0;
    bool mReadPastEnd = false;
};

} // namespace Sorvan
