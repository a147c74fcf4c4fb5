#pragma once
#include <string>

namespace Sorvan::Platform {

// Text held as 16-bit units (one unit per wchar_t, surrogate pairs for the
// rest of Unicode) to and from UTF-8. A unit sequence that is not valid
// UTF-16 and a byte sequence that is not valid UTF-8 give U+FFFD in its place.
std::string Utf16ToUtf8(const std::wstring& units);
std::wstring Utf8ToUtf16(const std::string& utf8);

} // namespace Sorvan::Platform
