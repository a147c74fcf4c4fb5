#include "framework/core/StringUtil.h"
#include "framework/core/XMLEncode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Sorvan;

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

struct Utf8Case {
    std::string input;
    std::wstring expected;
};

TEST(Utf8Decode, WholeStringTable) {
    const Utf8Case cases[] = {
        {Bytes({0xC3, 0xA9}), L"\x00E9"},
        {Bytes({0xE2, 0x82, 0xAC}), L"\x20AC"},
        {Bytes({0x61, 0x00, 0x62}), std::wstring(L"a\0b", 3)}, // zero byte is a character
        {Bytes({0xC0, 0x80}), L""},                            // overlong 2-byte forms
        {Bytes({0xC1, 0xBF}), L""},
        {Bytes({0xC2, 0x80}), L"\x0080"}, // smallest 2-byte form
        {Bytes({0xE0, 0x9F, 0xBF}), L""}, // overlong 3-byte
        {Bytes({0xE0, 0xA0, 0x80}), L"\x0800"},
        {Bytes({0x61, 0x62, 0xED, 0xA0, 0x80}), L"ab"}, // surrogate D800 stops the text
        {Bytes({0xED, 0xBF, 0xBF}), L""},               // DFFF
        {Bytes({0xEE, 0x80, 0x80}), L"\xE000"},
        {Bytes({0xEF, 0xBF, 0xBE}), L""}, // FFFE
        {Bytes({0xEF, 0xBF, 0xBF}), L""}, // FFFF
        {Bytes({0xEF, 0xBF, 0xBD}), L"\xFFFD"},
        {Bytes({0xF0, 0x8F, 0xBF, 0xBF}), L""},                    // overlong 4-byte
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), L"\xF600"},              // U+1F600 keeps its low 16 bits
        {Bytes({0xF4, 0x90, 0x80, 0x80}), std::wstring(1, L'\0')}, // U+110000: no upper limit, low bits 0
        {Bytes({0xF0, 0x90, 0x80, 0x80, 0x41}), std::wstring(L"\0A", 2)}, // U+10000 -> unit 0
        {Bytes({0xF8, 0x87, 0xBF, 0xBF, 0xBF}), L""},                     // overlong 5-byte
        {Bytes({0xF8, 0x88, 0x80, 0x81, 0x82}), L"\x0042"},               // U+200042 -> 0x0042
        {Bytes({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}), L""},               // 6-byte leads are refused
        {Bytes({0xFE}), L""},
        {Bytes({0xFF, 0x41}), L""},
        {Bytes({0x41, 0x80, 0x42}), L"A"}, // stray continuation byte
        {Bytes({0x41, 0xC3}), L"A"},       // cut off at the end
        {Bytes({0x41, 0xE2, 0x82}), L"A"},
        {Bytes({0xC3, 0x41}), L""}, // bad continuation
        {Bytes({0xE2, 0x82, 0xC0}), L""},
        {"plain ascii", L"plain ascii"},
    };
    for (const auto& c : cases) {
        std::wstring got = UTF8ToWString(c.input);
        EXPECT_EQ(got, c.expected) << "input bytes: " << testing::PrintToString(c.input);
    }
}

TEST(Utf8Decode, SingleCharCursorAndCount) {
    struct Case {
        std::string bytes;
        int count;
        int used;
        wchar_t ch;
    };
    const Case cases[] = {
        {Bytes({0xC3, 0xA9}), 1, 0, 0}, // lead byte alone within the count
        {Bytes({0xC3, 0xA9}), 2, 2, 0xE9},
        {Bytes({0xC3, 0xA9}), 0, 0, 0},
        {Bytes({0xC3, 0xA9}), -3, 0, 0},
        {Bytes({0xE2, 0x82, 0xAC}), 2, 0, 0},
        {Bytes({0xE2, 0x82, 0xAC}), 3, 3, 0x20AC},
        {Bytes({0xE2, 0x82, 0xAC, 0x41}), 9, 3, 0x20AC}, // reads only what the sequence needs
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), 4, 4, 0xF600},
        {Bytes({0xF8, 0x88, 0x80, 0x81, 0x82}), 5, 5, 0x0042},
        {Bytes({0xF8, 0x88, 0x80, 0x81, 0x82}), 4, 0, 0},
        {Bytes({0x00}), 1, 1, 0},
        {Bytes({0x7F}), 1, 1, 0x7F},
    };
    for (const auto& c : cases) {
        const char* start = c.bytes.data();
        const char* cursor = start;
        wchar_t out = L'?';
        int used = UTF8DecodeChar(&cursor, c.count, &out);
        EXPECT_EQ(used, c.used) << testing::PrintToString(c.bytes) << " count " << c.count;
        EXPECT_EQ(cursor - start, c.used);
        EXPECT_EQ(out, c.used ? c.ch : L'?') << "output untouched on failure";
    }
}

TEST(Utf8Encode, Table) {
    struct Case {
        std::wstring input;
        std::string expected;
    };
    const Case cases[] = {
        {L"A", "A"},
        {L"\x00E9", Bytes({0xC3, 0xA9})},
        {L"\x007F", Bytes({0x7F})},
        {L"\x0080", Bytes({0xC2, 0x80})},
        {L"\x07FF", Bytes({0xDF, 0xBF})},
        {L"\x0800", Bytes({0xE0, 0xA0, 0x80})},
        {L"\x20AC", Bytes({0xE2, 0x82, 0xAC})},
        {L"\xD800", Bytes({0xED, 0xA0, 0x80})}, // surrogates encoded one by one
        {L"\xFFFF", Bytes({0xEF, 0xBF, 0xBF})},
        {std::wstring(1, wchar_t(0x1F600)), Bytes({0xEF, 0x98, 0x80})}, // only the 16-bit unit counts
        {std::wstring(L"a\0b", 3), Bytes({0x61, 0x00, 0x62})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WStringToUTF8(c.input), c.expected);
}

TEST(Utf8, RoundTripOfEveryNonSurrogateUnit) {
    std::wstring all;
    for (unsigned u = 0; u <= 0xFFFD; ++u)
        if (u < 0xD800 || u > 0xDFFF) all.push_back(wchar_t(u));
    EXPECT_EQ(UTF8ToWString(WStringToUTF8(all)), all);
}

TEST(WidthConversion, BytesAndUnits) {
    EXPECT_EQ(StringToWString(Bytes({0xE9, 0x41})), L"\x00E9\x0041");
    EXPECT_EQ(StringToText(Bytes({0xFF})), L"\x00FF");
    EXPECT_EQ(TextFromString("ab"), L"ab");
    EXPECT_EQ(WStringToString(L"\x20AC"), Bytes({0xAC}));
    EXPECT_EQ(TextToString(L"A\x0142"), Bytes({0x41, 0x42}));
    EXPECT_EQ(CharToWChar(static_cast<char>(0xE9)), wchar_t(0xE9));
    EXPECT_EQ(CopyString("x"), "x");
    EXPECT_EQ(CopyWString(L"y"), L"y");
    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    EXPECT_EQ(WStringToString(StringToWString(every)), every);
}

TEST(CaseConversion, OnlyAsciiLettersChange) {
    const std::string in = "azAZ09_" + Bytes({0xE9, 0xC9, 0xFF});
    EXPECT_EQ(UpperCase(in), "AZAZ09_" + Bytes({0xE9, 0xC9, 0xFF}));
    EXPECT_EQ(StringToUpperCopy(in), UpperCase(in));
    EXPECT_EQ(LowerCase(in), "azaz09_" + Bytes({0xE9, 0xC9, 0xFF}));
    EXPECT_EQ(StringToLower(in), LowerCase(in));
    EXPECT_EQ(UpperCaseW(L"abc\x00E9\x0101z"), L"ABC\x00E9\x0101Z");
    EXPECT_EQ(WStringToUpper(L"m\x00FF"), L"M\x00FF");
}

TEST(Trim, Table) {
    EXPECT_EQ(TrimString(" \tx y \n"), "x y");
    EXPECT_EQ(TrimString(" \t\r\n\v\f"), "");
    EXPECT_EQ(TrimString(""), "");
    EXPECT_EQ(TrimString("a"), "a");
    EXPECT_EQ(TrimString(Bytes({0xA0, 'a', 0xA0})), Bytes({0xA0, 'a', 0xA0})); // not C-locale space
    EXPECT_EQ(TrimWString(L"\x00A0 w \r"), L"\x00A0 w");
    EXPECT_EQ(TrimWString(L"   "), L"");
}

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

const IntCase kIntCases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"-42", true, -42},
    {"0x1F", true, 31},
    {"0X10", true, 16},
    {"0xff", true, 255},
    {"0xAbC", true, 0xABC},
    {"-x1F", true, -31},
    {"x1F", false, 0},
    {"-0x1F", false, 0}, // the 'x' is at position 2
    {"1x5", false, 0},   // the value before 'x' must be 0
    {"00x5", false, 0},  // 'x' must stand at position 1
    {"0x", true, 0},
    {"-", true, 0},
    {"", false, 0},
    {"12a", false, 0},
    {"1F", false, 0}, // hex digits only after the switch
    {" 1", false, 0},
    {"1 ", false, 0},
    {"+1", false, 0},
    {"--1", false, 0},
    {"1-", false, 0},
    {"0x1x", false, 0},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, -2147483647 - 1},
    {"2147483648", true, -2147483647 - 1}, // wraps without a check
    {"4294967297", true, 1},
    {"0xFFFFFFFF", true, -1},
    {"0x100000001", true, 1},
};

TEST(StringToIntTest, NarrowAndWideAgree) {
    for (const auto& c : kIntCases) {
        int narrow = 12345, wide = 12345;
        bool okN = StringToInt(c.text, &narrow);
        bool okW = WStringToInt(StringToWString(c.text), &wide);
        EXPECT_EQ(okN, c.ok) << c.text;
        EXPECT_EQ(narrow, c.value) << c.text;
        EXPECT_EQ(okW, c.ok) << c.text;
        EXPECT_EQ(wide, c.value) << c.text;
    }
}

TEST(StringToIntTest, WideUnitsBeyondAsciiAreRefused) {
    int v = 7;
    // U+FF11 (full-width digit one) and a unit whose low byte is '1'.
    EXPECT_FALSE(WStringToInt(L"\xFF11", &v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(WStringToInt(L"\x0131", &v));
    EXPECT_FALSE(WStringToInt(L"0\x0178"
                              L"1",
                              &v)); // low byte 'x'
}

struct DoubleCase {
    const char* text;
    bool ok;
    double value;
};

TEST(StringToDoubleTest, NarrowAndWideAgree) {
    const DoubleCase cases[] = {
        {"1.25", true, 1.25}, {"-0.5", true, -0.5}, {".5", true, 0.5},        {"5.", true, 5.0},
        {"0", true, 0.0},     {"123", true, 123.0}, {"3.0625", true, 3.0625}, {"-12.75", true, -12.75},
        {".", true, 0.0},     {"1e3", false, 0.0},  {"1E3", false, 0.0},      {"+1", false, 0.0},
        {" 1", false, 0.0},   {"1 ", false, 0.0},   {"1.2.3", false, 0.0},    {"", false, 0.0},
        {"0x10", false, 0.0}, {"1,5", false, 0.0},  {"-1-", false, 0.0},      {"nan", false, 0.0},
    };
    for (const auto& c : cases) {
        double narrow = 99, wide = 99;
        EXPECT_EQ(StringToDouble(c.text, &narrow), c.ok) << c.text;
        EXPECT_EQ(narrow, c.value) << c.text;
        EXPECT_EQ(WStringToDouble(StringToWString(c.text), &wide), c.ok) << c.text;
        EXPECT_EQ(wide, c.value) << c.text;
    }
}

TEST(StringToDoubleTest, LoneMinusIsNegativeZero) {
    double v = 1;
    EXPECT_TRUE(StringToDouble("-", &v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(std::signbit(v));
    EXPECT_TRUE(WStringToDouble(L"-", &v));
    EXPECT_TRUE(std::signbit(v));
}

TEST(StringToDoubleTest, FractionWeightsDivideByTen) {
    // Digits after the point are added with weights 0.1, 0.1/10, ...: the result is this sum,
    // which can differ in the last bit from a correctly rounded parse.
    double v = 0;
    ASSERT_TRUE(StringToDouble("0.123", &v));
    double w = 0.1, expected = 0.0;
    for (int d : {1, 2, 3}) {
        expected += d * w;
        w /= 10.0;
    }
    EXPECT_EQ(v, expected);
}

TEST(FormatThousandsTest, EnglishGrouping) {
    ASSERT_TRUE(SelectDigitGrouping("English_United States"));
    EXPECT_EQ(FormatThousands(-1234567), L"-1,234,567");
    EXPECT_EQ(FormatThousands(999), L"999");
    EXPECT_EQ(FormatThousands(1000), L"1,000");
    EXPECT_EQ(FormatThousands(0), L"0");
    EXPECT_EQ(FormatThousands(-2147483647 - 1), L"-2,147,483,648");
    EXPECT_EQ(FormatThousandsUnsigned(4294967295u), L"4,294,967,295");
    EXPECT_EQ(FormatThousandsUnsigned(100000u), L"100,000");
    EXPECT_EQ(FormatThousandsUnsigned64(18446744073709551615ull), L"18,446,744,073,709,551,615");
}

TEST(FormatThousandsTest, BuiltInLocalesAndFallback) {
    EXPECT_TRUE(SelectDigitGrouping("German_Germany.1252"));
    EXPECT_EQ(FormatThousands(1234567), L"1.234.567");
    EXPECT_TRUE(SelectDigitGrouping("hindi_india"));
    EXPECT_EQ(FormatThousands(123456789), L"12,34,56,789"); // 3 then 2 repeating
    EXPECT_TRUE(SelectDigitGrouping("French_France"));
    EXPECT_EQ(FormatThousands(12345), L"12\x00A0"
                                      L"345");
    EXPECT_TRUE(SelectDigitGrouping("C"));
    EXPECT_EQ(FormatThousands(-1234567), L"-1234567");
    EXPECT_FALSE(SelectDigitGrouping("Klingon_Qo'noS"));
    EXPECT_EQ(FormatThousands(1234567), L"1,234,567");
    DigitGrouping g;
    EXPECT_TRUE(FindDigitGrouping("de_DE.UTF-8", &g));
    EXPECT_EQ(g.mThousandsSep, L'.');
    EXPECT_EQ(GetDigitGrouping().mThousandsSep, L',');
    SelectDigitGrouping("English_United States");
}

TEST(URLEncodeTest, Table) {
    EXPECT_EQ(URLEncode("a b&c"), "a%20b%26c");
    EXPECT_EQ(URLEncode("=/:"), "=/:");
    EXPECT_EQ(URLEncode("\t\n\r %&+?"), "%09%0A%0D%20%25%26%2B%3F");
    EXPECT_EQ(URLEncode(Bytes({0xC3, 0xA9})), Bytes({0xC3, 0xA9}));
    EXPECT_EQ(URLEncode(""), "");
}

TEST(XMLDecodeStringTest, Table) {
    struct Case {
        std::wstring in, out;
    };
    const Case cases[] = {
        {L"&lt;b&gt;", L"<b>"},
        {L"&#65;", L"A"},
        {L"&#x41;", L"A"},
        {L"&foo;", L"&"},
        {L"AT&T", L"AT&T"},
        {L"a & b; c", L"a & c"},
        {L"&amp;&quot;&apos;&nbsp;&cr;", L"&\"' \n"},
        {L"&#;", L"&"},
        {L"&#zz;", std::wstring(1, L'\0')},
        {L"&#x20AC;", L"\x20AC"},
        {L"&#8364;", L"\x20AC"},
        {L"&#X41;", std::wstring(1, L'\0')}, // only a lower-case x means hexadecimal
        {L"&lt", L"&lt"},
        {L"x&lt;&lt;y", L"x<<y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XMLDecodeString(c.in), c.out);
}

TEST(XMLEncodeStringTest, EntitiesOfAnAttributeDecodeBack) {
    EXPECT_EQ(XMLEncodeString("images\\a&b \"c\" <d>"), "images\\a&amp;b &quot;c&quot; &lt;d&gt;");
    EXPECT_EQ(XMLDecodeString(StringToWString(XMLEncodeString("x<&>\"y"))), L"x<&>\"y");
    EXPECT_EQ(XMLEncodeString(""), "");
}

TEST(FindNoCaseTest, Table) {
    EXPECT_EQ(FindNoCase("Hello World", "WORLD"), 6);
    EXPECT_EQ(FindNoCase("Hello World", "hello"), 0);
    EXPECT_EQ(FindNoCase("Hello", ""), 0);
    EXPECT_EQ(FindNoCase("", ""), -1);
    EXPECT_EQ(FindNoCase("", "a"), -1);
    EXPECT_EQ(FindNoCase("abc", "abcd"), -1);
    EXPECT_EQ(FindNoCase("aaab", "AAB"), 1);
    EXPECT_EQ(FindNoCase("xyz", "q"), -1);
}

TEST(NoCaseCompare, Table) {
    struct Case {
        std::string_view a, b;
        bool equal, starts, ends;
    };
    const Case cases[] = {
        {"Content-Length", "content-length", true, true, true},
        {"ABC", "abc", true, true, true},
        {"", "", true, true, true},
        {"abc", "", false, true, true},
        {"", "a", false, false, false},
        {"HTTP://x", "http://", false, true, false},
        {"page.HTML", ".html", false, false, true},
        {"ab", "abc", false, false, false},
        {"[", "{", false, false, false}, // only letters fold: '[' + 0x20 is '{'
        {"@", "`", false, false, false},
        {"\xC9", "\xE9", false, false, false}, // bytes above ASCII stay as they are
        {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(StartsWithNoCase(c.a, c.b), c.starts) << c.a << " / " << c.b;
        EXPECT_EQ(EndsWithNoCase(c.a, c.b), c.ends) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(EqualNoCase(std::wstring_view(L"SwItCh"), std::wstring_view(L"switch")));
    EXPECT_FALSE(EqualNoCase(std::wstring_view(L"\x00C9"), std::wstring_view(L"\x00E9")));
    EXPECT_TRUE(EqualNoCase(std::wstring_view(L"PVec3"), std::string_view("pvec3")));
    EXPECT_FALSE(EqualNoCase(std::wstring_view(L"\x0161"), std::string_view("a")));
}

TEST(DebugText, CopiesCutToTheBuffer) {
    EXPECT_STREQ(ReflectToStringMethod(), "ToStringProxy");
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    CopyDebugText(buffer, 4, "(1, 2, 3, 4)");
    EXPECT_EQ(std::string(buffer, 5), std::string("(1,\0#", 5));
    CopyDebugText(buffer, 8, "\"a\"");
    EXPECT_STREQ(buffer, "\"a\"");
    buffer[0] = 'x';
    CopyDebugText(buffer, 0, "abc");
    EXPECT_EQ(buffer[0], 'x');
    CopyDebugText(nullptr, 8, "abc");
}

} // namespace
