#include <gtest/gtest.h>

#include "novaloft/common/Helpers.h"
#include "novaloft/common/LittleEndian.h"
#include "tests/novaloft/NovaloftTestSupport.h"

namespace {

using namespace SorvanCommon;
using namespace NovaloftTest;

TEST(Helpers, MakeAbsolutePath) {
    struct Case {
        std::u16string relative, base, expected;
    };
    const Case cases[] = {
        {u"..\\x.txt", u"C:\\a\\b", u"C:\\a\\x.txt"},
        {u"x/y", u"/tmp", u"/tmp/x/y"},
        {u"D:\\z", u"C:\\a", u"D:\\z"},
        {u"\\z", u"C:\\a", u"C:\\z"},
        {u"a/../b", u"C:\\p", u"C:\\p\\a\\..\\b"},
        {u"./x", u"/base/", u"/base/x"},
        {u"../../x", u"/a/b/c", u"/a/x"},
        {u"\\\\server\\share", u"C:\\a", u"\\\\server\\share"},
        {u"x", u"\\\\srv\\share\\dir", u"\\\\srv\\share\\dir\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeAbsolutePath(c.relative, c.base), c.expected) << N(c.relative) << " on " << N(c.base);
}

TEST(Helpers, StringToIntW) {
    struct Case {
        std::u16string text;
        bool ok;
        int value;
    };
    const Case cases[] = {{u"42", true, 42},    {u"-42", true, -42}, {u"0x1F", true, 31},
                          {u"0X1f", true, 31},  {u"-", true, 0},     {u"0x", true, 0},
                          {u"4x2", false, 0},   {u"12a", false, 0},  {u"", false, 0},
                          {u"-0x1F", false, 0}, {u"1x", false, 0},   {u"4294967295", true, -1},
                          {u" 1", false, 0}};
    for (const Case& c : cases) {
        int value = 12345;
        EXPECT_EQ(StringToIntW(c.text, value), c.ok) << N(c.text);
        EXPECT_EQ(value, c.value) << N(c.text);
    }
}

TEST(Helpers, XMLDecodeString) {
    EXPECT_EQ(XMLDecodeString(u"a&lt;b&gt;&amp;&#65;&#x42;&nbsp;&foo;&"), u"a<b>&AB &&");
    EXPECT_EQ(XMLDecodeString(u"&quot;&apos;&cr;"), u"\"'\n");
    EXPECT_EQ(XMLDecodeString(u"&#X41;&LT;&#;"), u"&&&");
    EXPECT_EQ(XMLDecodeString(u"&#65601;"), u"A"); // cut to 16 bits
    EXPECT_EQ(XMLDecodeString(u"no entity & here"), u"no entity & here");
}

TEST(Helpers, PathPieces) {
    EXPECT_EQ(GetFileDir(u"C:\\a/b\\c.txt"), u"C:\\a/b");
    EXPECT_EQ(GetFileDir(u"c.txt"), u"");
    EXPECT_EQ(RemoveTrailingSlash(u"http://x/"), u"http://x");
    EXPECT_EQ(RemoveTrailingSlash(u"a\\\\"), u"a\\");
    EXPECT_EQ(RemoveTrailingSlash(u""), u"");
    EXPECT_EQ(WStringToUpper(u"abzAZ\u00e9"), u"ABZAZ\u00e9");
    EXPECT_EQ(StringToWString("\x80\xff"), std::u16string(u"\u0080\u00ff"));
    EXPECT_EQ(WStringToString(u"A\u0141"), std::string("A\x41"));
    EXPECT_EQ(JoinPath(u"/tmp/w/", u"a\\b.txt"), u"/tmp/w/a/b.txt");
}

TEST(Helpers, SafeRelativeNames) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"a.txt", true},
        {u"Data\\A.bin", true},
        {u"x/y/z", true},
        {u"..\\x", false},
        {u"/etc/x", false},
        {u"\\x", false},
        {u"a\\..\\b", false},
        {u"a\\.\\b", false},
        {u"C:x", false},
        {u"", false},
        {u".", false},
        {u"a\\\\b", false},
        {u"a\\", false},
        {u"a\x01"
         u"b",
         false},
        {std::u16string(u"a\0b", 3), false},
        {u"..a", true},
    };
    for (auto& [name, safe] : cases)
        EXPECT_EQ(IsSafeRelativeName(name), safe) << N(name);
}

TEST(Helpers, WStrFormat) {
    EXPECT_EQ(WStrFormat(u"tmp%08X", 0x1234ABu), u"tmp001234AB");
    EXPECT_EQ(WStrFormat(u"Error in %s on line %d\n%s", u"", 7, u"bad"), u"Error in  on line 7\nbad");
    EXPECT_EQ(WStrFormat(u"%5s|%-3s|%%", u"ab", u"c"), u"   ab|c  |%");
    std::u16string long200(200, u'q');
    EXPECT_EQ(WStrFormat(u"%s", long200.c_str()), long200);
    std::u16string tooLong(1310721, u'q');
    EXPECT_EQ(WStrFormat(u"%s", tooLong.c_str()), u"");
    std::u16string longest(1310720, u'q');
    EXPECT_EQ(WStrFormat(u"%s", longest.c_str()).size(), 1310720u);
}

TEST(Helpers, HexDigitValue) {
    const std::pair<char16_t, int> cases[] = {{u'0', 0},  {u'9', 9},  {u'a', 10}, {u'f', 15},  {u'A', 10},
                                              {u'F', 15}, {u'g', -1}, {u'G', -1}, {u' ', -1},  {u'/', -1},
                                              {u':', -1}, {u'@', -1}, {u'`', -1}, {0xFF10, -1}};
    for (const auto& [unit, value] : cases)
        EXPECT_EQ(HexDigitValue(unit), value) << int(unit);
}

TEST(Helpers, LittleEndian) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x80, 0x00};
    EXPECT_EQ(LoadLE16(bytes), 0x0201u);
    EXPECT_EQ(LoadLE16(bytes + 5), 0x80FEu);
    EXPECT_EQ(LoadLE32(bytes), 0x04030201u);
    EXPECT_EQ(LoadLE32(bytes + 1), 0xFF040302u);
    EXPECT_EQ(LoadLE32(bytes + 4), 0x0080FEFFu);
}

TEST(Helpers, Utf8RoundTrip) {
    std::u16string text = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(Utf16ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(NativePath(u"a\\b"), "a/b");
    EXPECT_EQ(NativePath(std::u16string(u"a\0b", 3)), "");
}

TEST(Helpers, CopyDirectoryTree) {
    TempDir dir;
    WriteText(dir / "src/a.txt", "alpha");
    WriteText(dir / "src/sub/deeper/b.bin", std::string("\0\1\2", 3));
    fs::create_directories(dir / "src/empty");
    ASSERT_TRUE(CopyDirectoryTree(U(dir / "src"), U(dir / "dst")));
    EXPECT_EQ(Snapshot(dir / "src"), Snapshot(dir / "dst"));
    // copying again overwrites, also a read-only target file
    WriteText(dir / "src/a.txt", "changed");
    fs::permissions(dir / "dst/a.txt", fs::perms::owner_read);
    ASSERT_TRUE(CopyDirectoryTree(U(dir / "src"), U(dir / "dst")));
    EXPECT_EQ(ReadText(dir / "dst/a.txt"), "changed");
    // a missing source gives false and creates nothing
    EXPECT_FALSE(CopyDirectoryTree(U(dir / "missing"), U(dir / "out")));
    EXPECT_FALSE(fs::exists(dir / "out"));
}

TEST(Helpers, CopyDirectoryTreeRefusesLinksAndSpecialFiles) {
    TempDir dir;
    WriteText(dir / "outside/secret", "s");
    WriteText(dir / "src/a.txt", "a");
    fs::create_symlink(dir / "outside/secret", dir / "src/link");
    EXPECT_FALSE(CopyDirectoryTree(U(dir / "src"), U(dir / "dst")));
    EXPECT_FALSE(fs::exists(dir / "dst/link"));
    TempDir dir2;
    WriteText(dir2 / "src/a.txt", "a");
    ASSERT_EQ(::mkfifo((dir2 / "src/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(CopyDirectoryTree(U(dir2 / "src"), U(dir2 / "dst")));
    // a link in the target is not written through
    TempDir dir3;
    WriteText(dir3 / "src/a.txt", "new");
    WriteText(dir3 / "victim", "keep");
    fs::create_directories(dir3 / "dst");
    fs::create_symlink(dir3 / "victim", dir3 / "dst/a.txt");
    EXPECT_FALSE(CopyDirectoryTree(U(dir3 / "src"), U(dir3 / "dst")));
    EXPECT_EQ(ReadText(dir3 / "victim"), "keep");
}

TEST(Helpers, MakeDirectoryPathAndFileExists) {
    TempDir dir;
    MakeDirectoryPath(U(dir / "a\\b/c"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(FileExists(U(dir / "a/b")));
    EXPECT_FALSE(FileExists(U(dir / "a/x")));
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_TRUE(FileExists(U(dir / "dangling"))); // a link is something, even when broken
}

} // namespace
