#pragma once
// A character source that delivers 16-bit characters from a file, a byte
// string or a wide string, detecting single-byte, UTF-8 and UTF-16 input.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace SorvanCommon {

class EncodingParser {
public:
    enum Encoding { kASCII = 0, kUTF8 = 1, kUTF16 = 2, kUTF16LE = 3, kUTF16BE = 4 };
    enum Status { kOk = 0, kInvalid = 1, kEnd = 2, kNoOut = 3 };

    EncodingParser() = default;
    EncodingParser(const EncodingParser&) = delete;
    EncodingParser& operator=(const EncodingParser&) = delete;

    virtual void DetectEncoding();
    virtual ~EncodingParser();
    virtual void SetEncodingType(int encoding);
    virtual int GetEncodingType();
    virtual bool OpenFile(const std::string& path);
    virtual bool CloseFile();
    virtual bool EndOfFile();
    virtual void SetStringSource(const std::string& bytes);
    virtual void SetStringSourceW(const std::u16string& text);
    virtual int GetChar(char16_t* out);
    virtual bool PutChar(char16_t c);
    virtual bool PutString(const std::u16string& text);

    size_t ReadBytes(void* destination, size_t size, size_t count);

protected:
    std::FILE* mFile = nullptr;

private:
    int ReadASCIIChar(char16_t* out);
    int ReadUTF8Char(char16_t* out);
    int ReadUTF16Char(char16_t* out);
    int ReadUTF16FixedChar(char16_t* out, bool swap);
    bool ReadUnit(uint16_t& unit);
    int DecodeUnit(char16_t* out, bool swap, uint16_t unit);
    void PushFront(const uint8_t* bytes, size_t n);

    std::vector<char16_t> mPushBack;
    int mEncoding = kASCII;
    bool mForced = false;
    bool mFirstChar = false;
    bool mSwapBytes = false;
    std::string mBytes; // byte queue read from its front
    size_t mBytesStart = 0;
};

} // namespace SorvanCommon
