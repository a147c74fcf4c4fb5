#include "platform/text/Utf16.h"

#include <gtest/gtest.h>

using namespace Sorvan::Platform;

TEST(Utf16, RoundTripKeepsUnitsAndSurrogatePairs) {
    const std::wstring units = {L'a', 0xE9, 0x20AC, 0xD83D, 0xDE00};
    const std::string utf8 = Utf16ToUtf8(units);
    EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(utf8), units);
}

TEST(Utf16, InvalidInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::wstring units;
    };
    const Case cases[] = {
        {"\xC3", {0xFFFD}},        // cut short
        {"\xC3(", {0xFFFD, L'('}}, // continuation missing
        {"\xFF"
         "a",
         {0xFFFD, L'a'}},                                       // no such lead byte
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // beyond U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.units) << c.utf8.size();
    // A lone surrogate is not written into the UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::wstring{0xD800, L'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::wstring{0xDC00}), "\xEF\xBF\xBD");
}
