#pragma once

#include <string>
#include <vector>

#include "framework/resources/PakInterface.h"

namespace Sorvan {

// Reads a text file through the pak layer, or a wide string, as 16-bit
// characters with a stack of pushed-back characters.
class EncodingParser {
public:
    enum EncodingType {
        ENCODING_ASCII = 0,
        ENCODING_UTF8 = 1,
        ENCODING_UTF16 = 2,
        ENCODING_UTF16_LE = 3,
        ENCODING_UTF16_BE = 4,
    };
    enum GetCharReturnType {
        ENC_OK = 0,
        ENC_INVALID_CHAR = 1,
        ENC_END_OF_INPUT = 2,
        ENC_FAILURE = 3,
    };

    EncodingParser();
    virtual ~EncodingParser();
    EncodingParser(const EncodingParser&) = delete;
    EncodingParser& operator=(const EncodingParser&) = delete;

    virtual void SetEncodingType(int type);
    virtual bool OpenFile(const std::string& fileName);
    virtual bool CloseFile();
    virtual bool EndOfFile();
    virtual void SetStringSource(const std::wstring& source);
    virtual GetCharReturnType GetChar(wchar_t* out);
    virtual bool PutChar(wchar_t c);
    virtual bool PutString(const std::wstring& s);

private:
    // Result of one decoding step.
    enum class ReadResult { Ok, NoInput, Invalid };
    using Reader = ReadResult (EncodingParser::*)(wchar_t& out);

    bool ReadBytes(void* out, int n);
    ReadResult ReadASCII(wchar_t& out);
    ReadResult ReadUTF8(wchar_t& out);
    ReadResult ReadUTF16Marked(wchar_t& out);
    ReadResult ReadUTF16LE(wchar_t& out);
    ReadResult ReadUTF16BE(wchar_t& out);
    ReadResult ReadUTF16Unit(bool swap, uint16_t& unit);
    ReadResult ReadUTF16(bool swap, bool handleMark, wchar_t& out);

    PakFileHandle* mFile = nullptr;
    std::vector<wchar_t> mPushedBack;
    Reader mReader;
    bool mForced = false;
    bool mFirstChar = false;
    bool mBigEndian = false;
};

} // namespace Sorvan
