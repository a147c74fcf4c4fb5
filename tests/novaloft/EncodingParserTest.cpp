#include <gtest/gtest.h>

#include "novaloft/common/EncodingParser.h"
#include "tests/novaloft/NovaloftTestSupport.h"

namespace {

using namespace SorvanCommon;
using namespace NovaloftTest;

// Reads until the end or a failure; failures show as a -status entry.
std::vector<int> Drain(EncodingParser& parser) {
    std::vector<int> out;
    for (int guard = 0; guard < 100; ++guard) {
        char16_t c;
        int status = parser.GetChar(&c);
        if (status == EncodingParser::kEnd) break;
        if (status != EncodingParser::kOk) {
            out.push_back(-status);
            continue;
        }
        out.push_back(c);
    }
    return out;
}

TEST(EncodingParser, FilesByMarkAndForcedEncoding) {
    struct Case {
        std::string bytes;
        int forced; // -1 none
        std::vector<int> expected;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE\x41\x00", 4), -1, {0x41}},
        {std::string("\xFE\xFF\x00\x41", 4), -1, {0x41}},
        {"\xEF\xBB\xBF\x41", -1, {0x41}},
        {"\xEF\xBB\xBF\x41", 0, {0xEF, 0xBB, 0xBF, 0x41}},
        {"A\xE9", -1, {0x41, 0xE9}}, // no mark: single bytes
        {std::string("\x41\x00\x3D\xD8\x00\xDE", 6), 3, {0x41, 0xF600}},
        {std::string("\x00\x41\xD8\x3D\xDE\x00", 6), 4, {0x41, 0xF600}},
        {"\xC0\x80", 1, {-1}},     // overlong zero
        {"\xED\xA0\x80", 1, {-1}}, // surrogate
        {"\xF0\x9F\x98\x80", 1, {0xF600}},
        {"\xC3", 1, {-1}}, // cut short: undecodable, not the end
        {"\x80", 1, {-1}},
        {"\xF8\x88\x80\x80\x80", 1, {-1, -1, -1, -1, -1}},
        {"\xEF\xBF\xBE", 1, {-1}}, // U+FFFE
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "A",
         1,
         {0xFEFF, 0x41}},                                       // only the first mark is dropped
        {std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), -1, {-1}}, // a high surrogate without its pair
        {std::string("\xFF\xFE\x00\xDC", 4), -1, {0xDC00}},     // a lone low surrogate passes
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        std::string path = dir / ("f" + std::to_string(n++));
        WriteText(path, c.bytes);
        EncodingParser parser;
        if (c.forced >= 0) parser.SetEncodingType(c.forced);
        ASSERT_TRUE(parser.OpenFile(path));
        EXPECT_EQ(Drain(parser), c.expected) << "case " << n - 1;
    }
}

TEST(EncodingParser, OpenMissingFileFails) {
    EncodingParser parser;
    EXPECT_FALSE(parser.OpenFile("/nonexistent/novaloft/file"));
    EXPECT_TRUE(parser.EndOfFile());
}

TEST(EncodingParser, StringSourcesAndPushBack) {
    EncodingParser parser;
    parser.SetStringSourceW(u"ab");
    parser.PutString(u"xy");
    EXPECT_EQ(Drain(parser), (std::vector<int>{'x', 'y', 'a', 'b'}));
    parser.SetStringSource("q\xE9");
    EXPECT_EQ(parser.GetEncodingType(), EncodingParser::kASCII);
    EXPECT_EQ(Drain(parser), (std::vector<int>{'q', 0xE9}));
    // A narrow source keeps its mark: the first-character state belongs to files.
    parser.SetStringSource("\xEF\xBB\xBF"
                           "A");
    EXPECT_EQ(parser.GetEncodingType(), EncodingParser::kUTF8);
    EXPECT_EQ(Drain(parser), (std::vector<int>{0xFEFF, 'A'}));
    EXPECT_EQ(parser.GetChar(nullptr), EncodingParser::kNoOut);
}

TEST(EncodingParser, EndOfFileCountsPushedBackCharacters) {
    TempDir dir;
    WriteText(dir / "f", "A");
    EncodingParser parser;
    ASSERT_TRUE(parser.OpenFile(dir / "f"));
    char16_t c;
    ASSERT_EQ(parser.GetChar(&c), EncodingParser::kOk);
    EXPECT_TRUE(parser.EndOfFile());
    parser.PutChar(c);
    EXPECT_FALSE(parser.EndOfFile());
}

TEST(EncodingParser, SetEncodingTypeIgnoresUnknownNumbers) {
    EncodingParser parser;
    parser.SetEncodingType(9);
    EXPECT_EQ(parser.GetEncodingType(), 0);
    parser.SetEncodingType(4);
    EXPECT_EQ(parser.GetEncodingType(), 4);
    parser.SetStringSource(std::string("\xFF\xFE", 2)); // forced: no detection
    EXPECT_EQ(parser.GetEncodingType(), 4);
}

TEST(EncodingParser, LargeFileCrossesReadBlocks) {
    TempDir dir;
    std::string text(40000, 'x');
    text[16383] = 'A';
    text[16384] = 'B';
    WriteText(dir / "big", text);
    EncodingParser parser;
    ASSERT_TRUE(parser.OpenFile(dir / "big"));
    size_t count = 0;
    char16_t c;
    std::u16string seen;
    while (parser.GetChar(&c) == EncodingParser::kOk) {
        if (count == 16383 || count == 16384) seen += c;
        ++count;
    }
    EXPECT_EQ(count, text.size());
    EXPECT_EQ(seen, u"AB");
}

} // namespace
