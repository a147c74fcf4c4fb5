#include "framework/resources/EncodingParser.h"

#include <cstdint>

namespace Sorvan {

EncodingParser::EncodingParser() : mReader(&EncodingParser::ReadUTF8) {}

EncodingParser::~EncodingParser() {
    CloseFile();
}

void EncodingParser::SetEncodingType(int type) {
    switch (type) {
    case ENCODING_ASCII:
        mReader = &EncodingParser::ReadASCII;
        break;
    case ENCODING_UTF8:
        mReader = &EncodingParser::ReadUTF8;
        break;
    case ENCODING_UTF16:
        mReader = &EncodingParser::ReadUTF16Marked;
        break;
    case ENCODING_UTF16_LE:
        mReader = &EncodingParser::ReadUTF16LE;
        break;
    case ENCODING_UTF16_BE:
        mReader = &EncodingParser::ReadUTF16BE;
        break;
    default:
        return;
    }
    mForced = true;
}

bool EncodingParser::OpenFile(const std::string& fileName) {
    PakFileHandle* file = PakFOpen(fileName.c_str(), "rb");
    if (!file) return false;
    CloseFile();
    mFile = file;
    if (!mForced) {
        PakFSeek(mFile, 0, SEEK_END);
        int64_t size = PakFTell(mFile);
        PakFSeek(mFile, 0, SEEK_SET);
        mReader = &EncodingParser::ReadASCII;
        uint8_t b[3] = {0, 0, 0};
        if (size >= 2 && PakFRead(b, 1, 2, mFile) == 2) {
            if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))
                mReader = &EncodingParser::ReadUTF16Marked;
        }
        PakFSeek(mFile, 0, SEEK_SET);
        if (mReader == &EncodingParser::ReadASCII && size >= 3 && PakFRead(b, 1, 3, mFile) == 3) {
            if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) mReader = &EncodingParser::ReadUTF8;
        }
        // Reading starts at the first byte; the readers drop the mark.
        PakFSeek(mFile, 0, SEEK_SET);
    }
    mFirstChar = true;
    return true;
}

bool EncodingParser::CloseFile() {
    if (!mFile) return false;
    PakFClose(mFile);
    mFile = nullptr;
    return true;
}

bool EncodingParser::EndOfFile() {
    if (!mPushedBack.empty()) return false;
    if (!mFile) return true;
    return PakFEof(mFile) != 0;
}

void EncodingParser::SetStringSource(const std::wstring& source) {
    mPushedBack.assign(source.rbegin(), source.rend());
}

EncodingParser::GetCharReturnType EncodingParser::GetChar(wchar_t* out) {
    if (!out) return ENC_FAILURE;
    if (!mPushedBack.empty()) {
        *out = mPushedBack.back();
        mPushedBack.pop_back();
        return ENC_OK;
    }
    if (!mFile || PakFEof(mFile)) return ENC_END_OF_INPUT;
    wchar_t c = 0;
    switch ((this->*mReader)(c)) {
    case ReadResult::Ok:
        *out = c;
        return ENC_OK;
    case ReadResult::NoInput:
        return ENC_END_OF_INPUT;
    default:
        return ENC_INVALID_CHAR;
    }
}

bool EncodingParser::PutChar(wchar_t c) {
    mPushedBack.push_back(c);
    return true;
}

bool EncodingParser::PutString(const std::wstring& s) {
    mPushedBack.insert(mPushedBack.end(), s.rbegin(), s.rend());
    return true;
}

bool EncodingParser::ReadBytes(void* out, int n) {
    return PakFRead(out, 1, n, mFile) == size_t(n);
}

EncodingParser::ReadResult EncodingParser::ReadASCII(wchar_t& out) {
    uint8_t b;
    if (!ReadBytes(&b, 1)) return ReadResult::NoInput;
    out = wchar_t(b);
    return ReadResult::Ok;
}

EncodingParser::ReadResult EncodingParser::ReadUTF8(wchar_t& out) {
    for (;;) {
        uint8_t lead;
        if (!ReadBytes(&lead, 1)) return ReadResult::NoInput;
        uint32_t value;
        int extra;
        if (lead < 0x80) {
            value = lead;
            extra = 0;
        } else if (lead < 0xC0 || lead >= 0xFC) {
            return ReadResult::Invalid;
        } else if ((lead & 0xE0) == 0xC0) {
            value = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            value = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            value = lead & 0x07;
            extra = 3;
        } else {
            value = lead & 0x03;
            extra = 4;
        }
        uint8_t second = 0;
        for (int i = 0; i < extra; ++i) {
            uint8_t b;
            if (!ReadBytes(&b, 1) || (b & 0xC0) != 0x80) return ReadResult::Invalid;
            if (i == 0) second = b;
            value = (value << 6) | (b & 0x3F);
        }
        bool overlong = (extra == 1 && (lead & 0x3E) == 0) ||
                        (extra == 2 && (lead & 0x1F) == 0 && (second & 0x20) == 0) ||
                        (extra == 3 && (lead & 0x0F) == 0 && (second & 0x30) == 0) ||
                        (extra == 4 && (lead & 0x07) == 0 && (second & 0x38) == 0);
        if (overlong) return ReadResult::Invalid;
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
            return ReadResult::Invalid;
        if (mFirstChar) {
            mFirstChar = false;
            if (value == 0xFEFF) continue;
        }
        out = wchar_t(value & 0xFFFF);
        return ReadResult::Ok;
    }
}

EncodingParser::ReadResult EncodingParser::ReadUTF16Unit(bool swap, uint16_t& unit) {
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return ReadResult::NoInput;
    unit = swap ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
    return ReadResult::Ok;
}

EncodingParser::ReadResult EncodingParser::ReadUTF16(bool swap, bool handleMark, wchar_t& out) {
    uint16_t unit;
    for (;;) {
        if (ReadUTF16Unit(handleMark ? mBigEndian : swap, unit) != ReadResult::Ok) return ReadResult::NoInput;
        if (handleMark && mFirstChar) {
            mFirstChar = false;
            if (unit == 0xFEFF) {
                mBigEndian = false;
                continue;
            }
            if (unit == 0xFFFE) {
                mBigEndian = true;
                continue;
            }
        }
        break;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        uint16_t second;
        if (ReadUTF16Unit(handleMark ? mBigEndian : swap, second) != ReadResult::Ok)
            return ReadResult::Invalid;
        if (second < 0xDC00 || second > 0xDFFF) return ReadResult::Invalid;
        unit = uint16_t(((unit & 0x3F) << 10) | (second & 0x3FF));
    }
    out = wchar_t(unit);
    return ReadResult::Ok;
}

EncodingParser::ReadResult EncodingParser::ReadUTF16Marked(wchar_t& out) {
    return ReadUTF16(false, true, out);
}
EncodingParser::ReadResult EncodingParser::ReadUTF16LE(wchar_t& out) {
    return ReadUTF16(false, false, out);
}
EncodingParser::ReadResult EncodingParser::ReadUTF16BE(wchar_t& out) {
    return ReadUTF16(true, false, out);
}

} // namespace Sorvan
