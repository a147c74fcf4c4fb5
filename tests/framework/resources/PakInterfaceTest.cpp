#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "framework/resources/PakInterface.h"
#include "tests/framework/resources/ResourceTestUtil.h"
#include "tools/pak/PakWriter.h"

namespace Sorvan {
namespace {

using Testing::ScopedCurrentDir;
using Testing::TempFolder;

std::string ReadAll(PakFileHandle* h) {
    std::string out;
    char buf[64];
    size_t n;
    while ((n = PakFRead(buf, 1, sizeof buf, h)) > 0)
        out.append(buf, n);
    return out;
}

std::string MakePak(const TempFolder& dir, const std::string& name,
                    std::initializer_list<std::pair<std::string, std::string>> files) {
    PakWriter w;
    for (auto& [n, d] : files)
        EXPECT_TRUE(w.Add(n, d));
    std::string path = dir / name;
    EXPECT_TRUE(w.WriteTo(path));
    return path;
}

void PutScrambledU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(char(uint8_t(v >> (8 * i)) ^ kPakScrambleByte));
}

// The archive's check made again over its bytes as they now stand: what a writer that lies does.
std::string Rechecked(std::string bytes) {
    bytes.resize(bytes.size() - 4);
    PutScrambledU32(bytes,
                    uint32_t(::crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size())));
    return bytes;
}

TEST(PakNormalize, Keys) {
    struct Case {
        const char* name;
        const char* key;
    } cases[] = {
        {"images/a.png", "IMAGES\\A.PNG"},
        {"IMAGES//A.PNG", "IMAGES\\A.PNG"},
        {"Images/X/../A.png", "IMAGES\\A.PNG"},
        {"a//b\\\\/c", "A\\B\\C"},
        {"A/../B", "B"},
        {"A/B/../../C", "C"},
        // Surplus ".." stays at the archive's root.
        {"A\\B\\..\\..\\..\\C", "C"},
        {"A/..", ""},
        // Two dots after a separator step back whatever follows them.
        {"A\\..B", "B"},
        {"A\\B\\..C", "A\\C"},
        {"A/B/...", "A\\."},
        // Dots anywhere else are ordinary characters: at the start of the name, inside a folder's name.
        {"../B", "..\\B"},
        {"..B", "..B"},
        {"..\\..\\X\\Y", "X\\Y"},
        {"A\\.\\B", "A\\.\\B"},
        {"A..\\B", "A..\\B"},
        {"dir/file.TXT", "DIR\\FILE.TXT"},
    };
    for (const Case& c : cases) {
        std::string key;
        EXPECT_TRUE(PakInterface::NormalizeName(c.name, key)) << c.name;
        EXPECT_EQ(key, c.key) << c.name;
    }
}

TEST(PakNormalize, LongNamesAreRefused) {
    std::string key;
    EXPECT_TRUE(PakInterface::NormalizeName(std::string(255, 'a'), key));
    EXPECT_EQ(key.size(), 255u);
    EXPECT_FALSE(PakInterface::NormalizeName(std::string(256, 'a'), key));
    EXPECT_FALSE(PakInterface::NormalizeName(std::string(100000, 'b'), key));
}

TEST(PakInterface, ServesEntryUnderEveryEquivalentName) {
    TempFolder dir;
    std::string pak = MakePak(dir, "main.pak", {{"IMAGES\\A.PNG", "xyz"}});
    PakInterface pi;
    ASSERT_EQ(FindPakInterface(), &pi);
    ASSERT_TRUE(pi.AddPakFile(pak));
    for (const char* name : {"images/a.png", "IMAGES//A.PNG", "Images/X/../A.png", "IMAGES\\A.PNG",
                             "images/x/../../../images/a.png", "images/x/..a.png"}) {
        PakFileHandle* h = PakFOpen(name, "rb", 2);
        ASSERT_NE(h, nullptr) << name;
        char buf[8] = {};
        EXPECT_EQ(PakFRead(buf, 1, 8, h), 3u);
        EXPECT_EQ(std::string(buf, 3), "xyz");
        EXPECT_NE(PakFEof(h), 0);
        EXPECT_EQ(PakFGetC(h), -1);
        PakFClose(h);
    }
    for (const char* name :
         {"IMAGES\\A.PN", "A.PNG", "IMAGES\\..A.PNG", "images/a.png/", "", "..\\images\\a.png"}) {
        EXPECT_EQ(PakFOpen(name, "rb", 2), nullptr) << name;
    }
    EXPECT_EQ(PakFOpen((std::string(300, 'x') + "images/a.png").c_str(), "rb", 2), nullptr);
}

TEST(PakInterface, FullPathsInsideTheCurrentFolderAreRelative) {
    TempFolder dir;
    std::string deep = "d/" + std::string(200, 'x') + "/" + std::string(60, 'y');
    std::filesystem::create_directories(dir / deep);
    Testing::ScopedCurrentDir cwd(dir / deep);
    std::string pak = MakePak(dir, "m.pak", {{"IMAGES\\A.PNG", "xyz"}});
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(pak));
    std::string here = std::filesystem::current_path().string();
    ASSERT_GT(here.size(), 255u);
    struct Case {
        std::string name;
        bool found;
    } cases[] = {
        {here + "/images/a.png", true},        {here + "\\IMAGES\\A.PNG", true},
        {here + "x/images/a.png", false},      {"/images/a.png", false},
        {dir.Path() + "/images/a.png", false},
    };
    for (const Case& c : cases) {
        PakFileHandle* h = pi.FOpen(c.name.c_str(), "rb", 2);
        EXPECT_EQ(h != nullptr, c.found) << c.name;
        if (h) pi.FClose(h);
    }
}

TEST(PakInterface, LaterArchiveWins) {
    TempFolder dir;
    std::string first = MakePak(dir, "one.pak", {{"A.TXT", "first"}, {"ONLY1.TXT", "1"}});
    std::string second = MakePak(dir, "two.pak", {{"a.txt", "second"}, {"ONLY2.TXT", "22"}});
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(first));
    ASSERT_TRUE(pi.AddPakFile(second));
    struct Case {
        const char* name;
        const char* data;
    } cases[] = {{"a.txt", "second"}, {"only1.txt", "1"}, {"only2.txt", "22"}};
    for (const Case& c : cases) {
        PakFileHandle* h = pi.FOpen(c.name, "r", 2);
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(ReadAll(h), c.data);
        pi.FClose(h);
    }
}

TEST(PakInterface, SourceChoicesSearchInTheirOrder) {
    TempFolder dir;
    ScopedCurrentDir cwd(dir.Path());
    std::string pak = MakePak(dir, "main.pak", {{"BOTH.TXT", "pak"}, {"PAKONLY.TXT", "p"}});
    dir.Write("both.txt", "disk");
    dir.Write("diskonly.txt", "d");
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile("main.pak"));
    struct Case {
        int choice;
        const char* name;
        const char* mode;
        const char* expect; // null: nothing found
    } cases[] = {
        {0, "both.txt", "rb", "pak"},      {1, "both.txt", "rb", "disk"},
        {2, "both.txt", "rb", "pak"},      {3, "both.txt", "rb", "disk"},
        {7, "both.txt", "rb", "disk"},     {0, "diskonly.txt", "rb", "d"},
        {1, "pakonly.txt", "rb", "p"},     {2, "diskonly.txt", "rb", nullptr},
        {3, "pakonly.txt", "rb", nullptr}, {2, "both.txt", "w", nullptr},
        {2, "both.txt", "RT", "pak"},      {2, "both.txt", "r+", nullptr},
        {0, "missing.txt", "rb", nullptr},
    };
    for (const Case& c : cases) {
        PakFileHandle* h = pi.FOpen(c.name, c.mode, c.choice);
        if (!c.expect) {
            EXPECT_EQ(h, nullptr) << c.choice << " " << c.name << " " << c.mode;
            if (h) pi.FClose(h);
            continue;
        }
        ASSERT_NE(h, nullptr) << c.choice << " " << c.name;
        EXPECT_EQ(ReadAll(h), c.expect) << c.choice << " " << c.name;
        pi.FClose(h);
    }
    // Choice -1 takes the default choice.
    EXPECT_EQ(pi.SetDefaultChoice(1), 0);
    EXPECT_EQ(PakGetDefaultChoice(), 1);
    PakFileHandle* h = PakFOpen("both.txt", "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ReadAll(h), "disk");
    PakFClose(h);
    // Mode w with choice 0 opens (and creates) the disk file.
    h = pi.FOpen("both.txt", "w", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->entry, nullptr);
    pi.FClose(h);
}

TEST(PakInterface, SeekClampsAndTellFollows) {
    TempFolder dir;
    std::string pak = MakePak(dir, "m.pak", {{"F", "0123456789"}});
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(pak));
    PakFileHandle* h = pi.FOpen("f", "rb", 2);
    ASSERT_NE(h, nullptr);
    struct Case {
        long offset;
        int origin;
        int pos;
    } cases[] = {{-5, SEEK_SET, 0},   {20, SEEK_SET, 10}, {4, SEEK_SET, 4},  {3, SEEK_CUR, 7},
                 {-100, SEEK_CUR, 0}, {0, SEEK_END, 10},  {-3, SEEK_END, 7}, {2, 9, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(pi.FSeek(h, c.offset, c.origin), 0);
        EXPECT_EQ(pi.FTell(h), c.pos) << c.offset << "/" << c.origin;
    }
    pi.FClose(h);
}

TEST(PakInterface, ReadCountsWholeElements) {
    TempFolder dir;
    std::string pak = MakePak(dir, "m.pak", {{"F", "abcdefghij"}});
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(pak));
    PakFileHandle* h = pi.FOpen("F", "rb", 2);
    char buf[16] = {};
    EXPECT_EQ(pi.FRead(buf, 3, 4, h), 3u);
    EXPECT_EQ(std::string(buf, 10), "abcdefghij");
    EXPECT_EQ(pi.FTell(h), 10);
    EXPECT_EQ(pi.FRead(buf, 1, 1, h), 0u);
    pi.FSeek(h, 0, SEEK_SET);
    EXPECT_EQ(pi.FRead(buf, 0, 5, h), 0u);
    EXPECT_EQ(pi.FTell(h), 0);
    EXPECT_EQ(pi.FRead(buf, 4, 2, h), 2u);
    EXPECT_EQ(pi.FTell(h), 8);
    EXPECT_EQ(pi.FRead(buf, 4, 2, h), 0u); // 2 bytes left: no whole element
    EXPECT_EQ(pi.FTell(h), 10);
    pi.FClose(h);
}

TEST(PakInterface, CarriageReturnsAreDroppedByCharacterAndLineReads) {
    TempFolder dir;
    std::string pak = MakePak(dir, "m.pak", {{"T", "A\r\nB"}, {"CR", "\r\r"}});
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(pak));

    PakFileHandle* h = pi.FOpen("T", "rb", 2);
    std::vector<int> chars;
    for (int i = 0; i < 4; ++i)
        chars.push_back(pi.FGetC(h));
    EXPECT_EQ(chars, (std::vector<int>{'A', '\n', 'B', -1}));
    pi.FClose(h);

    struct Case {
        int size;
        std::vector<const char*> lines; // null: FGetS returned null
    } cases[] = {
        {10, {"A\n", "B", nullptr}},
        {2, {"A", "\n", "B", nullptr}},
    };
    for (const Case& c : cases) {
        h = pi.FOpen("T", "rb", 2);
        for (const char* expect : c.lines) {
            char buf[16];
            std::memset(buf, 'z', sizeof buf);
            char* got = pi.FGetS(buf, c.size, h);
            if (!expect) {
                EXPECT_EQ(got, nullptr) << c.size;
            } else {
                ASSERT_EQ(got, buf) << c.size << " " << expect;
                EXPECT_STREQ(buf, expect);
            }
        }
        pi.FClose(h);
    }
    // Only carriage returns: nothing is stored and the entry ends.
    h = pi.FOpen("CR", "rb", 2);
    char buf[8];
    EXPECT_EQ(pi.FGetS(buf, 8, h), nullptr);
    pi.FClose(h);
}

TEST(PakInterface, UnGetCStepsBackWithoutStoring) {
    TempFolder dir;
    std::string pak = MakePak(dir, "m.pak", {{"T", "xy"}});
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(pak));
    PakFileHandle* h = pi.FOpen("T", "rb", 2);
    EXPECT_EQ(pi.UnGetC('q', h), 'q');
    EXPECT_EQ(pi.FTell(h), 0);
    EXPECT_EQ(pi.FGetC(h), 'x');
    EXPECT_EQ(pi.UnGetC('q', h), 'q');
    EXPECT_EQ(pi.FGetC(h), 'x'); // the byte in the entry is read again
    pi.FClose(h);
}

TEST(PakInterface, DamagedArchives) {
    TempFolder dir;
    PakInterface pi;
    // A terminator at once: no entries, empty data area.
    PakWriter empty;
    ASSERT_TRUE(empty.WriteTo(dir / "empty.pak"));
    EXPECT_TRUE(pi.AddPakFile(dir / "empty.pak"));

    std::string good = PakWriter().Build();
    std::string badMagic = good;
    badMagic[0] ^= 1;
    dir.Write("magic.pak", badMagic);
    EXPECT_FALSE(pi.AddPakFile(dir / "magic.pak"));
    std::string badVersion = good;
    badVersion[4] ^= 1;
    dir.Write("version.pak", badVersion);
    EXPECT_FALSE(pi.AddPakFile(dir / "version.pak"));
    dir.Write("short.pak", good.substr(0, 3));
    EXPECT_FALSE(pi.AddPakFile(dir / "short.pak"));
    dir.Write("zero.pak", "");
    EXPECT_FALSE(pi.AddPakFile(dir / "zero.pak"));
    EXPECT_FALSE(pi.AddPakFile(dir / "missing.pak"));

    // Data cut short: the entry that reaches past the end is bounded by it,
    // the one wholly past the end is empty.
    PakWriter w;
    w.Add("A", "aaaa");
    w.Add("B", "bbbbbbbb");
    w.Add("C", "cc");
    std::string bytes = w.Build();
    dir.Write("cut.pak", bytes.substr(0, bytes.size() - 2 - 5));
    ASSERT_TRUE(pi.AddPakFile(dir / "cut.pak"));
    struct Case {
        const char* name;
        const char* data;
    } cases[] = {{"A", "aaaa"}, {"B", "bbb"}, {"C", ""}};
    for (const Case& c : cases) {
        PakFileHandle* h = pi.FOpen(c.name, "rb", 2);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ReadAll(h), c.data) << c.name;
        pi.FSeek(h, 0, SEEK_END);
        EXPECT_EQ(pi.FTell(h), int(std::strlen(c.data)));
        pi.FClose(h);
    }

    // A directory cut in the middle of an entry keeps the entries before it,
    // whose data can only be what is left of the file.
    PakWriter w2;
    w2.Add("FIRST", "1");
    w2.Add("SECOND", "2");
    std::string b2 = w2.Build();
    dir.Write("dir.pak", b2.substr(0, 8 + 1 + 1 + 5 + 12 + 4));
    EXPECT_TRUE(pi.AddPakFile(dir / "dir.pak"));
    PakFileHandle* h = pi.FOpen("FIRST", "rb", 2);
    ASSERT_NE(h, nullptr);
    EXPECT_LE(ReadAll(h).size(), 4u); // never beyond the archive's last byte
    pi.FClose(h);
    EXPECT_EQ(pi.FOpen("SECOND", "rb", 2), nullptr);
}

// Every way an archive can be damaged is named, and an archive with its own check tells any changed
// byte; a missing archive is no damage to a program whose content may lie loose.
TEST(PakInterface, DamageIsNamedAndTheCheckCatchesEveryByte) {
    TempFolder dir;
    PakWriter w;
    w.Add("FONTS\\MAIN.TXT", "font descriptor");
    w.Add("PARTICLES\\SPARK.PPF", std::string(40, 's'));
    const std::string checked = w.Build(true), plain = w.Build();
    // The first entry's size (behind its flags, name length and 14-byte name) claims 4 GiB - 1.
    std::string lying = checked;
    for (size_t i = 8 + 2 + 14; i < 8 + 2 + 14 + 4; ++i)
        lying[i] = char(0xFF ^ kPakScrambleByte);
    lying = Rechecked(lying);
    struct Case {
        const char* what;
        std::string bytes;
        std::string damage;
        bool content; // good enough for a program's content archive
    } cases[] = {
        {"whole, with its check", checked, "", true},
        {"whole, without a check", plain, "", false},
        {"empty", "", "is empty", false},
        {"a wrong magic", "QRZN" + checked.substr(4), "is not an archive this program reads", false},
        {"cut in its directory", checked.substr(0, 20), "ends inside its directory", false},
        {"cut in its data", checked.substr(0, checked.size() - 10), "ends 10 bytes early", false},
        {"lengthened", checked + std::string(7, '\0'), "holds 7 bytes after its last file", false},
        {"without a check, lengthened", plain + "x", "holds 1 bytes after its last file", false},
        {"a size beyond its length, under a valid check", lying, "ends 4294967280 bytes early", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PakInterface pi;
        const std::string path = dir.Write("case.pak", c.bytes);
        pi.AddPakFile(path);
        EXPECT_EQ(pi.GetLastPakDamage(), c.damage);
        std::string error;
        EXPECT_EQ(AddContentArchive(pi, path, error), c.content);
        EXPECT_EQ(error.empty(), c.content) << error;
    }
    // One flipped bit anywhere: in the header, the directory (the check entry's name too), either file's
    // data or the check itself.
    for (size_t at = 0; at < checked.size(); ++at) {
        std::string flipped = checked;
        flipped[at] ^= 0x04;
        PakInterface pi;
        std::string error;
        EXPECT_FALSE(AddContentArchive(pi, dir.Write("flip.pak", flipped), error)) << "byte " << at;
    }
    PakInterface pi;
    std::string error;
    EXPECT_TRUE(AddContentArchive(pi, dir / "missing.pak", error));
    EXPECT_EQ(error, "");
    // 3 GiB: the archive's bytes and then nothing (a sparse file).
    const std::string big = dir.Write("big.pak", checked);
    ASSERT_EQ(::truncate(big.c_str(), off_t(3) << 30), 0);
    EXPECT_FALSE(AddContentArchive(pi, big, error));
    EXPECT_EQ(error, "The game's data file " + big + " holds " +
                         std::to_string((int64_t(3) << 30) - int64_t(checked.size())) +
                         " bytes after its last file: it is damaged.\nPlease install the game again.");
}

// A file of 4 GiB - 1 in a (sparse) archive whose length and check agree with it: no handle can serve it, and
// the archive is refused for it before the check would read its gigabytes.
TEST(PakInterface, AFileLargerThanAHandleServesIsToldBeforeTheCheck) {
    TempFolder dir;
    const std::string name = "PROPERTIES\\TIPS.TXT";
    const uint32_t size = 0xFFFFFFFFu;
    std::string head;
    PutScrambledU32(head, kPakMagic);
    PutScrambledU32(head, kPakVersion);
    auto entry = [&head](const std::string& entryName, uint32_t entrySize) {
        head.push_back(char(0 ^ kPakScrambleByte));
        head.push_back(char(uint8_t(entryName.size()) ^ kPakScrambleByte));
        for (char c : entryName)
            head.push_back(char(c ^ kPakScrambleByte));
        PutScrambledU32(head, entrySize);
        PutScrambledU32(head, 0);
        PutScrambledU32(head, 0);
    };
    entry(name, size);
    entry(kPakCheckEntry, 4);
    head.push_back(char(kPakEndFlag ^ kPakScrambleByte));
    // The file's bytes are a hole (zeros as stored); the check covers them all.
    const std::string zeros(1 << 20, '\0');
    const uLong zerosCrc = ::crc32_z(0, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
    uLong crc = ::crc32_z(0, reinterpret_cast<const Bytef*>(head.data()), head.size());
    for (uint32_t mib = 0; mib < size >> 20; ++mib)
        crc = ::crc32_combine(crc, zerosCrc, z_off_t(zeros.size()));
    const size_t rest = size & ((1u << 20) - 1);
    crc =
        ::crc32_combine(crc, ::crc32_z(0, reinterpret_cast<const Bytef*>(zeros.data()), rest), z_off_t(rest));
    std::string check;
    PutScrambledU32(check, uint32_t(crc));

    const std::string path = dir.Write("big.pak", head);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, check.data(), check.size(), off_t(head.size()) + off_t(size)), 4);
    ::close(fd);

    const std::string damage = "holds PROPERTIES\\TIPS.TXT of 4294967295 bytes, more than a file may have";
    PakInterface pi;
    EXPECT_TRUE(pi.AddPakFile(path));
    EXPECT_EQ(pi.GetLastPakDamage(), damage);
    std::string error;
    EXPECT_FALSE(AddContentArchive(pi, path, error));
    EXPECT_EQ(error, "The game's data file " + path + " " + damage +
                         ": it is damaged.\nPlease install the game again.");
}

TEST(PakInterface, WithoutAnInterfaceFilesComeFromDisk) {
    ASSERT_EQ(FindPakInterface(), nullptr);
    EXPECT_EQ(PakGetDefaultChoice(), 3);
    TempFolder dir;
    ScopedCurrentDir cwd(dir.Path());
    dir.Write("Data/Level.TXT", "L\r\n");
    PakFileHandle* h = PakFOpen("data\\level.txt", "rb", 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->entry, nullptr);
    EXPECT_EQ(PakFGetC(h), 'L');
    EXPECT_EQ(PakFGetC(h), '\r'); // the C library keeps carriage returns
    PakFClose(h);
}

TEST(PakInterface, DiskFallbackMapsSeparatorsAndCase) {
    TempFolder dir;
    ScopedCurrentDir cwd(dir.Path());
    dir.Write("Data/Sub/Foo.TXT", "foo");
    PakInterface pi;
    for (const char* name :
         {"Data/Sub/Foo.TXT", "data\\sub\\foo.txt", "DATA/SUB/FOO.TXT", "data//sub/foo.txt"}) {
        PakFileHandle* h = pi.FOpen(name, "rb", 3);
        ASSERT_NE(h, nullptr) << name;
        EXPECT_EQ(ReadAll(h), "foo");
        pi.FClose(h);
    }
    EXPECT_EQ(pi.FOpen("data/sub/bar.txt", "rb", 3), nullptr);
    // Writes never pick another file by case.
    EXPECT_EQ(pi.FOpen("data/nosuch/x.txt", "wb", 3), nullptr);
}

TEST(PakInterface, FindFilesListsArchivesThenDisk) {
    TempFolder dir;
    ScopedCurrentDir cwd(dir.Path());
    PakWriter w;
    w.Add("IMAGES\\B.JPG", "bb", PakFileTime{0x11111111, 0x01D00000});
    w.Add("IMAGES\\A.PNG", "a");
    w.Add("IMAGES\\SUB\\C.PNG", "ccc");
    w.Add("SOUNDS\\D.OGG", "d");
    ASSERT_TRUE(w.WriteTo(dir / "main.pak"));
    dir.Write("images/e.png", "eeee");
    dir.Write("images/A.PNG", "disk");
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile("main.pak"));

    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"images\\*", {"A.PNG", "B.JPG", "C.PNG", "A.PNG", "e.png"}},
        {"images/*.*", {"A.PNG", "B.JPG", "C.PNG", "A.PNG", "e.png"}},
        {"images/*.png", {"A.PNG", "C.PNG", "A.PNG", "e.png"}},
        {"Images/B*", {"B.JPG"}},
        {"images/a.png", {"A.PNG"}}, // no '*': disk only
        {"sounds/*", {"D.OGG"}},
        {"nothing/*", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        PakFindData fd;
        PakSearchHandle s = pi.FindFirstFile(c.pattern, &fd);
        if (s != kInvalidPakSearch) {
            do
                got.push_back(fd.fileName);
            while (pi.FindNextFile(s, &fd));
            EXPECT_FALSE(pi.FindNextFile(s, &fd));
            EXPECT_TRUE(pi.FindClose(s));
        }
        EXPECT_EQ(got, c.names) << c.pattern;
    }

    PakFindData fd;
    PakSearchHandle s = pi.FindFirstFile("images/b*", &fd);
    ASSERT_NE(s, kInvalidPakSearch);
    EXPECT_EQ(fd.fileName, "B.JPG");
    EXPECT_EQ(fd.sizeLow, 2u);
    EXPECT_EQ(fd.attributes, 0u);
    EXPECT_EQ(fd.lastWriteTime.low, 0x11111111u);
    EXPECT_EQ(fd.lastWriteTime.high, 0x01D00000u);
    EXPECT_EQ(fd.creationTime.low, 0x11111111u);
    pi.FindClose(s);
}

TEST(PakInterface, ClosePaksForgetsEverything) {
    TempFolder dir;
    std::string pak = MakePak(dir, "m.pak", {{"X", "1"}});
    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(pak));
    pi.ClosePaks();
    EXPECT_EQ(pi.FOpen("X", "rb", 2), nullptr);
    ASSERT_TRUE(pi.AddPakFile(pak));
    PakFileHandle* h = pi.FOpen("X", "rb", 2);
    ASSERT_NE(h, nullptr);
    pi.FClose(h);
}

TEST(LessNoCase, OrdersWithoutCase) {
    LessNoCase less;
    EXPECT_FALSE(less("abc", "ABC"));
    EXPECT_FALSE(less("ABC", "abc"));
    EXPECT_TRUE(less("abc", "ABD"));
    EXPECT_TRUE(less("A", "b"));
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

// A named pipe in place of a file (a font cache, a signature, any file the layer reads from disk, an
// archive) is refused as missing instead of blocking the reader until a writer comes.
TEST(PakInterface, PipesInPlaceOfFilesAreMissing) {
    TempFolder dir;
    ScopedCurrentDir cwd(dir.Path());
    dir.MakeFolder("cached");
    for (const char* name : {"cached/font.txt.cfw2", "data.xml.sig", "main.pak"})
        ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0) << name;
    EXPECT_EQ(PakFOpen("cached\\font.txt.cfw2", "rb", 2), nullptr);
    EXPECT_EQ(PakFOpen("data.xml.sig", "rb"), nullptr);
    PakInterface pi;
    EXPECT_EQ(pi.FOpen("cached/font.txt.cfw2", "rb", 3), nullptr);
    EXPECT_FALSE(pi.AddPakFile(dir / "main.pak"));
    EXPECT_EQ(pi.FOpen("data.xml.sig", "wb", 3), nullptr); // nor is one written through
}

} // namespace
} // namespace Sorvan
