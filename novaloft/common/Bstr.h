#pragma once
// Length-prefixed UTF-16 strings that cross the boundary between the library
// and its launcher. Inline so that both sides allocate and free them alike.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace SorvanCommon {

using BSTR = char16_t*;

// Layout: a 4-byte byte length, the units, then one zero unit.
inline BSTR SysAllocStringLen(const char16_t* text, uint32_t units) {
    if (units > (UINT32_MAX - 8) / 2) return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(4 + size_t(units) * 2 + 2));
    if (!block) return nullptr;
    uint32_t bytes = units * 2;
    std::memcpy(block, &bytes, 4);
    auto* body = reinterpret_cast<char16_t*>(block + 4);
    if (text)
        std::memcpy(body, text, size_t(units) * 2);
    else
        std::memset(body, 0, size_t(units) * 2);
    body[units] = 0;
    return body;
}

inline uint32_t ZeroTerminatedLength(const char16_t* text) {
    uint32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

inline BSTR SysAllocString(const char16_t* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, ZeroTerminatedLength(text));
}

inline void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<uint8_t*>(text) - 4);
}

inline uint32_t SysStringLen(const char16_t* text) {
    if (!text) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const uint8_t*>(text) - 4, 4);
    return bytes / 2;
}

// Replaces *field with a copy of the zero-terminated text; false when out of memory.
inline bool SysReAllocString(BSTR* field, const char16_t* text) {
    if (!field) return false;
    BSTR copy = SysAllocString(text ? text : u"");
    if (!copy) return false;
    SysFreeString(*field);
    *field = copy;
    return true;
}

inline BSTR AllocBstr(const std::u16string& text) {
    return SysAllocStringLen(text.data(), uint32_t(text.size()));
}

// A BSTR as a string, embedded zero units kept; null reads as empty.
inline std::u16string BstrToString(const char16_t* text) {
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// Owns one BSTR; copies duplicate it with its full length.
class temp_BSTR {
public:
    temp_BSTR() = default;
    explicit temp_BSTR(const std::u16string& text) : mText(AllocBstr(text)) {}
    temp_BSTR(const temp_BSTR& other)
        : mText(other.mText ? SysAllocStringLen(other.mText, SysStringLen(other.mText)) : nullptr) {}
    temp_BSTR& operator=(const temp_BSTR& other) {
        if (this != &other) {
            SysFreeString(mText);
            mText = other.mText ? SysAllocStringLen(other.mText, SysStringLen(other.mText)) : nullptr;
        }
        return *this;
    }
    ~temp_BSTR() { SysFreeString(mText); }
    BSTR Get() const { return mText; }

private:
    BSTR mText = nullptr;
};

} // namespace SorvanCommon
