#include "framework/core/StringUtil.h"

#include <atomic>
#include <cstdint>

namespace Sorvan {

namespace {

// The "C" locale's classification, the same for bytes and 16-bit units.
template <typename T> inline bool IsCSpace(T c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
template <typename T> inline T ToUpperC(T c) {
    return (c >= 'a' && c <= 'z') ? T(c - 'a' + 'A') : c;
}
template <typename T> inline T ToLowerC(T c) {
    return (c >= 'A' && c <= 'Z') ? T(c - 'A' + 'a') : c;
}

template <typename S, typename F> S MapChars(const S& s, F f) {
    S r(s);
    for (auto& c : r)
        c = f(c);
    return r;
}
template <typename S> S UpperOf(const S& s) {
    return MapChars(s, [](auto c) { return ToUpperC(c); });
}
template <typename S> S LowerOf(const S& s) {
    return MapChars(s, [](auto c) { return ToLowerC(c); });
}

template <typename S> S TrimOf(const S& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && IsCSpace(s[begin]))
        ++begin;
    while (end > begin && IsCSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// Characters are compared as code values so that bytes and units parse alike.
template <typename S> unsigned CodeOf(const S& s, size_t i) {
    if constexpr (sizeof(s[i]) == 1)
        return static_cast<unsigned char>(s[i]);
    else
        return static_cast<unsigned>(s[i]);
}

template <typename S> bool ParseInt(const S& s, int* out) {
    *out = 0;
    if (s.empty()) return false;
    const bool negative = CodeOf(s, 0) == '-';
    const size_t pos = negative ? 1 : 0;
    unsigned radix = 10;
    uint32_t value = 0; // unsigned so that overflow wraps without undefined behaviour
    for (size_t i = pos; i < s.size(); ++i) {
        unsigned c = CodeOf(s, i);
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = int(c - '0');
        else if (radix == 16 && c >= 'a' && c <= 'f')
            digit = int(c - 'a' + 10);
        else if (radix == 16 && c >= 'A' && c <= 'F')
            digit = int(c - 'A' + 10);
        if (digit >= 0) {
            value = value * radix + uint32_t(digit);
        } else if ((c == 'x' || c == 'X') && i == 1 && value == 0 && radix == 10) {
            radix = 16;
        } else {
            *out = 0;
            return false;
        }
    }
    if (negative) value = 0u - value;
    *out = static_cast<int>(value);
    return true;
}

template <typename S> bool ParseDouble(const S& s, double* out) {
    *out = 0.0;
    if (s.empty()) return false;
    const bool negative = CodeOf(s, 0) == '-';
    const size_t pos = negative ? 1 : 0;
    double value = 0.0;
    bool fraction = false;
    double weight = 0.1;
    for (size_t i = pos; i < s.size(); ++i) {
        unsigned c = CodeOf(s, i);
        if (c >= '0' && c <= '9') {
            if (!fraction) {
                value = value * 10.0 + double(c - '0');
            } else {
                value += double(c - '0') * weight;
                weight /= 10.0;
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            *out = 0.0;
            return false;
        }
    }
    *out = negative ? -value : value;
    return true;
}

struct GroupingEntry {
    const char* mName;
    const char* mGrouping;
    wchar_t mSep;
};

// Built-in data: the grouping of the locales the program may be configured with. Windows-style
// names first, POSIX names after them.
const GroupingEntry kGroupings[] = {
    {"English_United States", "\3", L','},
    {"English_United Kingdom", "\3", L','},
    {"English_Canada", "\3", L','},
    {"English_Australia", "\3", L','},
    {"English_Ireland", "\3", L','},
    {"English_New Zealand", "\3", L','},
    {"English_India", "\3\2", L','},
    {"German_Germany", "\3", L'.'},
    {"German_Austria", "\3", L'.'},
    {"German_Switzerland", "\3", L'\''},
    {"French_France", "\3", L'\xA0'},
    {"French_Canada", "\3", L'\xA0'},
    {"French_Belgium", "\3", L'.'},
    {"Spanish_Spain", "\3", L'.'},
    {"Spanish_Mexico", "\3", L','},
    {"Italian_Italy", "\3", L'.'},
    {"Dutch_Netherlands", "\3", L'.'},
    {"Portuguese_Brazil", "\3", L'.'},
    {"Portuguese_Portugal", "\3", L'\xA0'},
    {"Swedish_Sweden", "\3", L'\xA0'},
    {"Norwegian_Norway", "\3", L'\xA0'},
    {"Danish_Denmark", "\3", L'.'},
    {"Finnish_Finland", "\3", L'\xA0'},
    {"Polish_Poland", "\3", L'\xA0'},
    {"Russian_Russia", "\3", L'\xA0'},
    {"Japanese_Japan", "\3", L','},
    {"Korean_Korea", "\3", L','},
    {"Chinese_China", "\3", L','},
    {"Hindi_India", "\3\2", L','},
    {"en_US", "\3", L','},
    {"en_GB", "\3", L','},
    {"de_DE", "\3", L'.'},
    {"fr_FR", "\3", L'\x202F'},
    {"es_ES", "\3", L'.'},
    {"it_IT", "\3", L'.'},
    {"nl_NL", "\3", L'.'},
    {"pt_BR", "\3", L'.'},
    {"ja_JP", "\3", L','},
    {"C", "", L','},
    {"POSIX", "", L','},
};

const GroupingEntry& DefaultGrouping() {
    return kGroupings[0];
}

std::atomic<const GroupingEntry*> gGrouping{&kGroupings[0]};

// "German_Germany.1252" and "de_DE.UTF-8" name the same grouping as their part before the point.
const GroupingEntry* FindGroupingEntry(const std::string& name) {
    std::string base = name.substr(0, name.find('.'));
    base = base.substr(0, base.find('@'));
    for (const auto& e : kGroupings)
        if (EqualNoCase(base, e.mName)) return &e;
    return nullptr;
}

} // namespace

std::string UpperCase(const std::string& theString) {
    return UpperOf(theString);
}
std::string StringToUpperCopy(const std::string& theString) {
    return UpperOf(theString);
}
std::string LowerCase(const std::string& theString) {
    return LowerOf(theString);
}
std::string StringToLower(const std::string& theString) {
    return LowerOf(theString);
}
std::wstring UpperCaseW(const std::wstring& theString) {
    return UpperOf(theString);
}
std::wstring WStringToUpper(const std::wstring& theString) {
    return UpperOf(theString);
}

std::wstring StringToWString(const std::string& theString) {
    std::wstring r;
    r.reserve(theString.size());
    for (char c : theString)
        r.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return r;
}
std::wstring StringToText(const std::string& theString) {
    return StringToWString(theString);
}
std::wstring TextFromString(const std::string& theString) {
    return StringToWString(theString);
}

std::string WStringToString(const std::wstring& theString) {
    std::string r;
    r.reserve(theString.size());
    for (wchar_t c : theString)
        r.push_back(static_cast<char>(static_cast<unsigned>(c) & 0xFF));
    return r;
}
std::string TextToString(const std::wstring& theString) {
    return WStringToString(theString);
}

wchar_t CharToWChar(char theChar) {
    return static_cast<wchar_t>(static_cast<unsigned char>(theChar));
}
std::string CopyString(const std::string& theString) {
    return theString;
}
std::wstring CopyWString(const std::wstring& theString) {
    return theString;
}

int UTF8DecodeChar(const char** theCursor, int theCount, wchar_t* theChar) {
    if (theCount <= 0) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*theCursor);
    unsigned lead = p[0];
    if (lead < 0x80) {
        *theChar = static_cast<wchar_t>(lead);
        *theCursor += 1;
        return 1;
    }
    if ((lead & 0xC0) != 0xC0) return 0;
    static const unsigned kMasks[] = {0xE0, 0xF0, 0xF8, 0xFC};
    int extra = 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned mask = kMasks[i];
        if ((lead & mask) == ((mask << 1) & 0xFF)) {
            extra = i + 1;
            value = lead & ~mask & 0xFF;
            break;
        }
    }
    if (extra == 0) return 0; // 0xFC-0xFF
    if (extra >= theCount) return 0;
    for (int i = 1; i <= extra; ++i) {
        unsigned c = p[i];
        if ((c & 0xC0) != 0x80) return 0;
        value = (value << 6) | (c & 0x3F);
    }
    unsigned second = p[1];
    if ((extra == 1 && lead < 0xC2) || (extra == 2 && lead == 0xE0 && second < 0xA0) ||
        (extra == 3 && lead == 0xF0 && second < 0x90) || (extra == 4 && lead == 0xF8 && second < 0x88))
        return 0;
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return 0;
    *theChar = static_cast<wchar_t>(value & 0xFFFF);
    *theCursor += extra + 1;
    return extra + 1;
}

std::wstring UTF8ToWString(const std::string& theUTF8) {
    std::wstring r;
    r.reserve(theUTF8.size());
    const char* p = theUTF8.data();
    const char* end = p + theUTF8.size();
    while (p < end) {
        wchar_t c;
        size_t left = size_t(end - p);
        if (UTF8DecodeChar(&p, left > 0x7FFFFFFF ? 0x7FFFFFFF : int(left), &c) == 0) break;
        r.push_back(c);
    }
    return r;
}

std::string WStringToUTF8(const std::wstring& theString) {
    std::string r;
    r.reserve(theString.size());
    for (wchar_t wc : theString) {
        unsigned c = static_cast<unsigned>(wc) & 0xFFFF; // units are 16-bit by convention
        if (c < 0x80) {
            r.push_back(char(c));
        } else if (c < 0x800) {
            r.push_back(char(0xC0 | (c >> 6)));
            r.push_back(char(0x80 | (c & 0x3F)));
        } else {
            r.push_back(char(0xE0 | (c >> 12)));
            r.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            r.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return r;
}

std::string TrimString(const std::string& theString) {
    return TrimOf(theString);
}
std::wstring TrimWString(const std::wstring& theString) {
    return TrimOf(theString);
}

bool StringToInt(const std::string& theString, int* theValue) {
    return ParseInt(theString, theValue);
}
bool WStringToInt(const std::wstring& theString, int* theValue) {
    return ParseInt(theString, theValue);
}
bool StringToDouble(const std::string& theString, double* theValue) {
    return ParseDouble(theString, theValue);
}
bool WStringToDouble(const std::wstring& theString, double* theValue) {
    return ParseDouble(theString, theValue);
}

std::wstring FormatThousandsUnsigned64(unsigned long long theValue) {
    if (theValue == 0) return L"0";
    const GroupingEntry& g = *gGrouping.load(std::memory_order_acquire);
    const std::string grouping = g.mGrouping;
    wchar_t rev[96];
    int n = 0;
    int groupIndex = 0;
    int groupSize = grouping.empty() ? 0 : static_cast<signed char>(grouping[0]);
    bool group = groupSize > 0 && groupSize != 127;
    int inGroup = 0;
    while (theValue != 0) {
        rev[n++] = wchar_t(L'0' + int(theValue % 10));
        theValue /= 10;
        if (group && ++inGroup == groupSize && theValue != 0) {
            rev[n++] = g.mSep;
            inGroup = 0;
            if (size_t(groupIndex + 1) < grouping.size() &&
                static_cast<signed char>(grouping[groupIndex + 1]) >= 1) {
                ++groupIndex;
                groupSize = static_cast<signed char>(grouping[groupIndex]);
            }
        }
    }
    std::wstring r;
    r.reserve(size_t(n));
    while (n > 0)
        r.push_back(rev[--n]);
    return r;
}

std::wstring FormatThousandsUnsigned(unsigned int theValue) {
    return FormatThousandsUnsigned64(theValue);
}

std::wstring FormatThousands(int theValue) {
    if (theValue < 0) return L"-" + FormatThousandsUnsigned(0u - static_cast<unsigned>(theValue));
    return FormatThousandsUnsigned(static_cast<unsigned>(theValue));
}

bool FindDigitGrouping(const std::string& theLocaleName, DigitGrouping* theGrouping) {
    const GroupingEntry* e = FindGroupingEntry(theLocaleName);
    if (e == nullptr) return false;
    theGrouping->mGrouping = e->mGrouping;
    theGrouping->mThousandsSep = e->mSep;
    return true;
}

bool SelectDigitGrouping(const std::string& theLocaleName) {
    const GroupingEntry* e = FindGroupingEntry(theLocaleName);
    gGrouping.store(e ? e : &DefaultGrouping(), std::memory_order_release);
    return e != nullptr;
}

DigitGrouping GetDigitGrouping() {
    const GroupingEntry* e = gGrouping.load(std::memory_order_acquire);
    return DigitGrouping{e->mGrouping, e->mSep};
}

std::string URLEncode(const std::string& theString) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string r;
    r.reserve(theString.size());
    for (char ch : theString) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '%':
        case '&':
        case '+':
        case '?':
            r.push_back('%');
            r.push_back(kHex[c >> 4]);
            r.push_back(kHex[c & 15]);
            break;
        default:
            r.push_back(ch);
        }
    }
    return r;
}

std::wstring XMLDecodeString(const std::wstring& theString) {
    std::wstring r;
    r.reserve(theString.size());
    for (size_t i = 0; i < theString.size(); ++i) {
        wchar_t c = theString[i];
        if (c != L'&') {
            r.push_back(c);
            continue;
        }
        size_t semi = theString.find(L';', i);
        if (semi == std::wstring::npos) {
            r.push_back(c);
            continue;
        }
        std::wstring name = theString.substr(i + 1, semi - i - 1);
        i = semi;
        if (name == L"lt")
            r.push_back(L'<');
        else if (name == L"amp")
            r.push_back(L'&');
        else if (name == L"gt")
            r.push_back(L'>');
        else if (name == L"quot")
            r.push_back(L'"');
        else if (name == L"apos")
            r.push_back(L'\'');
        else if (name == L"nbsp")
            r.push_back(L' ');
        else if (name == L"cr")
            r.push_back(L'\n');
        else if (name.size() >= 2 && name[0] == L'#') {
            int value = 0;
            if (name[1] == L'x')
                WStringToInt(L"0x" + name.substr(2), &value);
            else
                WStringToInt(name.substr(1), &value);
            // One 16-bit unit per reference: the number's low 16 bits (a surrogate or a
            // number beyond 0xFFFF cannot be one unit of text).
            r.push_back(static_cast<wchar_t>(static_cast<unsigned>(value) & 0xFFFF));
        } else
            r.push_back(L'&');
    }
    return r;
}

namespace {

template <typename A, typename B> bool EqualNoCaseOf(A a, B b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLowerC(static_cast<wchar_t>(a[i])) != ToLowerC(static_cast<wchar_t>(b[i]))) return false;
    return true;
}

} // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    return EqualNoCaseOf(a, b);
}
bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    return EqualNoCaseOf(a, b);
}
bool EqualNoCase(std::wstring_view a, std::string_view b) {
    return EqualNoCaseOf(a, b);
}
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

int FindNoCase(const char* theText, const char* thePattern) {
    if (theText == nullptr || thePattern == nullptr || theText[0] == 0) return -1;
    for (int start = 0; theText[start]; ++start) {
        int i = 0;
        while (thePattern[i] && theText[start + i] &&
               ToLowerC(static_cast<unsigned char>(theText[start + i])) ==
                   ToLowerC(static_cast<unsigned char>(thePattern[i])))
            ++i;
        if (thePattern[i] == 0) return start;
    }
    return -1;
}

const char* ReflectToStringMethod() {
    return "ToStringProxy";
}

void CopyDebugText(char* theBuffer, int theSize, const std::string& theText) {
    if (theBuffer == nullptr || theSize <= 0) return;
    size_t n = theText.size() < size_t(theSize) ? theText.size() : size_t(theSize) - 1;
    theText.copy(theBuffer, n);
    theBuffer[n] = 0;
}

} // namespace Sorvan
