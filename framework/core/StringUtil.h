#pragma once

// Text in its three forms and conversions between them:
//  - narrow strings: bytes without an encoding of their own, read as the first 256 code points;
//  - wide strings: one 16-bit unit per wchar_t, no surrogate pairing;
//  - UTF-8 byte strings held in narrow strings.
// Case conversion and white space follow the "C" locale whatever the process locale is,
// so only ASCII letters change case.

#include <string>
#include <string_view>

namespace Sorvan {

std::string UpperCase(const std::string& theString);
std::string StringToUpperCopy(const std::string& theString);
std::string LowerCase(const std::string& theString);
std::string StringToLower(const std::string& theString);
std::wstring UpperCaseW(const std::wstring& theString);
std::wstring WStringToUpper(const std::wstring& theString);

// Each byte becomes one unit of the same value (0xE9 gives U+00E9); no code page.
std::wstring StringToWString(const std::string& theString);
std::wstring StringToText(const std::string& theString);
std::wstring TextFromString(const std::string& theString);
// Each unit keeps its low 8 bits.
std::string WStringToString(const std::wstring& theString);
std::string TextToString(const std::wstring& theString);
wchar_t CharToWChar(char theChar);
std::string CopyString(const std::string& theString);
std::wstring CopyWString(const std::wstring& theString);

// Decodes one character from at most theCount bytes at *theCursor. On success stores it as
// one 16-bit unit, moves the cursor past it and returns the bytes used (1 to 5); on failure
// returns 0 and touches neither the cursor nor the output.
int UTF8DecodeChar(const char** theCursor, int theCount, wchar_t* theChar);
// Decodes up to the first invalid sequence; what was decoded before it is kept.
std::wstring UTF8ToWString(const std::string& theUTF8);
std::string WStringToUTF8(const std::wstring& theString);

std::string TrimString(const std::string& theString);
std::wstring TrimWString(const std::wstring& theString);

// Optional '-' at the start, decimal digits, or hexadecimal after an 'x'/'X' that follows a
// leading zero (or the '-'). No white space. The value wraps silently. On failure *theValue is 0.
bool StringToInt(const std::string& theString, int* theValue);
bool WStringToInt(const std::wstring& theString, int* theValue);
// Optional '-', digits, optional '.' and digits; no exponent. On failure *theValue is 0.0.
bool StringToDouble(const std::string& theString, double* theValue);
bool WStringToDouble(const std::wstring& theString, double* theValue);

// Decimal text with the program locale's digit grouping ("1,234,567").
std::wstring FormatThousands(int theValue);
std::wstring FormatThousandsUnsigned(unsigned int theValue);
// The same grouping over a 64-bit magnitude (used by the printf engine's ',' flag).
std::wstring FormatThousandsUnsigned64(unsigned long long theValue);

// Escapes tab, LF, CR, space, '%', '&', '+' and '?' as %XX; everything else is copied.
std::string URLEncode(const std::string& theString);
// Replaces XML character entities by the one character they stand for.
std::wstring XMLDecodeString(const std::wstring& theString);
// Position of the first case-insensitive occurrence of thePattern in theText, or -1.
int FindNoCase(const char* theText, const char* thePattern);
// Comparisons that fold only ASCII letters; every other byte or unit must match as it is.
bool EqualNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);
// Wide text against an ASCII name.
bool EqualNoCase(std::wstring_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// Debug text of a record for debugging tools: each such class has a ToStringProxy(char* buffer,
// int size) member that builds its text and copies it with CopyDebugText, and the tools ask
// ReflectToStringMethod() for the member's name ("ToStringProxy").
const char* ReflectToStringMethod();
// Copies theText into a buffer of theSize bytes, cut to fit and always terminated.
void CopyDebugText(char* theBuffer, int theSize, const std::string& theText);

// The program locale's digit grouping. Sizes are as in a numpunct grouping string: the first
// entry is the rightmost group; an entry of 127 or less than 1 ends grouping or repeats the last.
struct DigitGrouping {
    std::string mGrouping;
    wchar_t mThousandsSep;
};

// Selects the grouping of a locale name ("English_United States", "German_Germany", "en_US",
// "C", ...) from built-in data, so results never depend on the locales installed on the machine.
// An unknown name selects "English_United States"; the result tells whether the name was known.
bool SelectDigitGrouping(const std::string& theLocaleName);
// The grouping of a locale name without selecting it; false for an unknown name.
bool FindDigitGrouping(const std::string& theLocaleName, DigitGrouping* theGrouping);
DigitGrouping GetDigitGrouping();

} // namespace Sorvan
