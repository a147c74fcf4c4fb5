#include <gtest/gtest.h>

#include "framework/resources/EncodingParser.h"
#include "tests/framework/resources/ResourceTestUtil.h"

namespace Sorvan {
namespace {

using Testing::TempFolder;

// Reads every result until the end of the input; an invalid sequence shows
// as '?' so that tables can spell it.
std::wstring ReadAllChars(EncodingParser& p, int limit = 1000) {
    std::wstring out;
    wchar_t c;
    while (limit-- > 0) {
        auto r = p.GetChar(&c);
        if (r == EncodingParser::ENC_END_OF_INPUT) break;
        out += r == EncodingParser::ENC_OK ? c : L'?';
    }
    return out;
}

TEST(EncodingParser, DetectsAndDecodesFiles) {
    TempFolder dir;
    struct Case {
        std::string bytes;
        std::wstring chars;
    } cases[] = {
        {"Hi\xC3\xA9", L"Hi\u00C3\u00A9"}, // no mark: one byte, one character
        {"\xEF\xBB\xBF"
         "Hi\xC3\xA9",
         L"Hi\u00E9"}, // UTF-8 with its mark
        {"\xEF\xBB\xBF"
         "A",
         L"A"},
        {"\xEF\xBB\xBF", L""},
        {"A\xC3\xA9", L"A\u00C3\u00A9"},
        {std::string("\xFE\xFF\x00\x41", 4), L"A"},
        {std::string("\xFF\xFE\x41\x00", 4), L"A"},
        {std::string("\xFF\xFE"
                     "H\0i\0\xE9\0",
                     8),
         L"Hi\u00E9"},
        {std::string("\xFE\xFF\0H\0i\0\xE9", 8), L"Hi\u00E9"},
        {"\xEF", L"\u00EF"}, // one byte: ASCII even when it could be a mark
        {"\xEF\xBB", L"\u00EF\u00BB"},
        {"", L""},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), L"\xF600"}, // surrogate pair keeps its low 16 bits
        {std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), L"?"},      // high surrogate without its low half
        {std::string("\xFF\xFE\x41\x00\x42", 5), L"A"},          // odd trailing byte
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string path = dir.Write("f" + std::to_string(i), cases[i].bytes);
        EncodingParser p;
        ASSERT_TRUE(p.OpenFile(path));
        EXPECT_EQ(ReadAllChars(p), cases[i].chars) << i;
        EXPECT_TRUE(p.EndOfFile()) << i;
        EXPECT_TRUE(p.CloseFile());
        EXPECT_FALSE(p.CloseFile());
    }
}

TEST(EncodingParser, SameTextInEveryEncoding) {
    TempFolder dir;
    std::wstring text = L"<a x=\"1\">line one\nline two</a>";
    std::string ascii(text.begin(), text.end());
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (wchar_t c : text) {
        le += char(c);
        le += '\0';
        be += '\0';
        be += char(c);
    }
    for (const std::string& bytes : {ascii, "\xEF\xBB\xBF" + ascii, le, be}) {
        EncodingParser p;
        ASSERT_TRUE(p.OpenFile(dir.Write("t", bytes)));
        EXPECT_EQ(ReadAllChars(p), text);
    }
}

TEST(EncodingParser, UTF8Sequences) {
    TempFolder dir;
    struct Case {
        std::string bytes; // after the mark
        std::wstring chars;
    } cases[] = {
        {"\xC3\xA9\xE2\x82\xAC", L"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", L"\xF600"},
        {"\xC0\x80"
         "A",
         L"?A"}, // overlong zero
        {"\xE0\x80\x80"
         "A",
         L"?A"}, // overlong three-byte form
        {"\xED\xA0\x80"
         "A",
         L"?A"}, // surrogate
        {"\xEF\xBF\xBE"
         "A",
         L"?A"}, // U+FFFE
        {"\xEF\xBF\xBF"
         "A",
         L"?A"}, // U+FFFF
        {"\x80"
         "A",
         L"?A"}, // stray continuation
        {"\xFC\x80"
         "A",
         L"??A"},
        {"\xC3"
         "A",
         L"?"},                                           // bad continuation is consumed
        {"\xC3", L"?"},                                   // cut off at the end
        {"\xF8\x88\x80\x80\x80", std::wstring(1, L'\0')}, // five bytes: U+200000 keeps its low 16 bits
        {"\xF0\x80\x80\x80", L"?"},
        {"\xEF\xBB\xBF"
         "A",
         L"\uFEFFA"}, // only the first mark is dropped
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EncodingParser p;
        ASSERT_TRUE(p.OpenFile(dir.Write("u", "\xEF\xBB\xBF" + cases[i].bytes)));
        EXPECT_EQ(ReadAllChars(p), cases[i].chars) << i;
    }
}

TEST(EncodingParser, ForcedEncodingSkipsDetection) {
    TempFolder dir;
    struct Case {
        int type;
        std::string bytes;
        std::wstring chars;
    } cases[] = {
        {EncodingParser::ENCODING_UTF8, "A\xC3\xA9", L"A\u00E9"},
        {EncodingParser::ENCODING_ASCII,
         "\xEF\xBB\xBF"
         "A",
         L"\u00EF\u00BB\u00BFA"},
        {EncodingParser::ENCODING_UTF16_LE, std::string("A\0B\0", 4), L"AB"},
        {EncodingParser::ENCODING_UTF16_BE, std::string("\0A\0B", 4), L"AB"},
        {EncodingParser::ENCODING_UTF16_LE,
         std::string("\xFF\xFE"
                     "A\0",
                     4),
         L"\uFEFFA"},
        {EncodingParser::ENCODING_UTF16, std::string("A\0B\0", 4), L"AB"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EncodingParser p;
        p.SetEncodingType(cases[i].type);
        p.SetEncodingType(99); // ignored
        ASSERT_TRUE(p.OpenFile(dir.Write("e", cases[i].bytes)));
        EXPECT_EQ(ReadAllChars(p), cases[i].chars) << i;
    }
}

TEST(EncodingParser, PushedBackCharactersComeFirst) {
    TempFolder dir;
    EncodingParser p;
    ASSERT_TRUE(p.OpenFile(dir.Write("f", "xy")));
    p.PutString(L"ab");
    p.PutChar(L'c');
    EXPECT_FALSE(p.EndOfFile());
    EXPECT_EQ(ReadAllChars(p), L"cabxy");

    EncodingParser s;
    s.SetStringSource(L"hello");
    s.PutChar(L'>');
    EXPECT_EQ(ReadAllChars(s), L">hello");
    wchar_t c;
    EXPECT_EQ(s.GetChar(&c), EncodingParser::ENC_END_OF_INPUT);
    EXPECT_EQ(s.GetChar(nullptr), EncodingParser::ENC_FAILURE);
    EXPECT_TRUE(s.EndOfFile());
    EXPECT_FALSE(s.OpenFile(dir / "missing"));
}

} // namespace
} // namespace Sorvan
