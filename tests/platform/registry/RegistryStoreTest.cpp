#include "platform/registry/RegistryStore.h"

#include "platform/os/FileSystem.h"
#include "tests/support/KillAtRename.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SystemCallFilter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Sorvan::Platform;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    Sorvan::Testing::ScratchFolder scratch;
    fs::path path{scratch.Path()};
};

uint32_t ReadDword(const RegistryStore& s, const std::string& key, const std::string& name) {
    uint32_t type = 0, v = 0, size = 4;
    EXPECT_EQ(s.QueryValue(key, name, &type, &v, &size), RegResult::Ok);
    EXPECT_EQ(type, uint32_t(REG_DWORD));
    return v;
}

} // namespace

TEST(RegistryStore, EveryValueTypeSurvivesReopening) {
    TempDir dir;
    std::string file = (dir.path / "a" / "user.reg").string();
    const uint8_t blob[] = {0, 1, 2, 0xFF, 0};
    {
        RegistryStore s(file, false);
        EXPECT_EQ(s.SetDword("SOFTWARE\\Game", "MusicVolume", 55), RegResult::Ok);
        EXPECT_EQ(s.SetString("SOFTWARE\\Game\\Sub", "Name", u"h\u00e9llo"), RegResult::Ok);
        EXPECT_EQ(s.SetValue("SOFTWARE\\Game", "Blob", REG_BINARY, blob, sizeof blob), RegResult::Ok);
        EXPECT_EQ(s.SetValue("SOFTWARE\\Game", "Empty", REG_BINARY, nullptr, 0), RegResult::Ok);
    }
    RegistryStore s(file, false);
    EXPECT_TRUE(s.LoadProblem().empty());
    EXPECT_EQ(ReadDword(s, "software/game/", "musicvolume"), 55u);

    uint32_t type = 0, size = 64;
    uint8_t buf[64];
    ASSERT_EQ(s.QueryValue("SOFTWARE\\GAME\\SUB", "Name", &type, buf, &size), RegResult::Ok);
    EXPECT_EQ(type, uint32_t(REG_SZ));
    const uint8_t wide[] = {'h', 0, 0xE9, 0, 'l', 0, 'l', 0, 'o', 0, 0, 0};
    ASSERT_EQ(size, sizeof wide);
    EXPECT_EQ(0, memcmp(buf, wide, sizeof wide));

    size = sizeof buf;
    ASSERT_EQ(s.QueryValue("SOFTWARE\\Game", "Blob", &type, buf, &size), RegResult::Ok);
    EXPECT_EQ(type, uint32_t(REG_BINARY));
    EXPECT_EQ(size, sizeof blob);
    EXPECT_EQ(0, memcmp(buf, blob, sizeof blob));
    size = 10;
    EXPECT_EQ(s.QueryValue("SOFTWARE\\Game", "Empty", &type, buf, &size), RegResult::Ok);
    EXPECT_EQ(size, 0u);
}

TEST(RegistryText, BytesAndBack) {
    EXPECT_EQ(RegistryTextBytes(L""), (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(RegistryTextBytes(L"A\u00e9\u20ac"), (std::vector<uint8_t>{'A', 0, 0xE9, 0, 0xAC, 0x20, 0, 0}));
    EXPECT_EQ(RegistryTextBytes(std::wstring(1, wchar_t(0x1F600))), (std::vector<uint8_t>{0x00, 0xF6, 0, 0}));
    struct Case {
        std::vector<uint8_t> bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {{}, L""},
        {{'h', 0, 'i', 0, 0, 0}, L"hi"},
        {{'h', 0, 'i', 0}, L"hi"},                   // no terminating zero
        {{'h', 0, 'i'}, L"h"},                       // an odd last byte is no unit
        {{'a', 0, 0, 0, 'b', 0}, L"a"},              // the text ends at the first zero unit
        {{0xAC, 0x20, 0x00, 0xD8}, L"\u20ac\xD800"}, // units as they are, surrogates too
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegistryTextFromBytes(c.bytes.data(), c.bytes.size()), c.text);
}

TEST(RegistryStore, QueryReportsSizesAndMissingThings) {
    TempDir dir;
    RegistryStore s((dir.path / "r.reg").string(), false);
    s.SetString("K", "V", u"abcdef"); // 14 bytes with the terminator
    uint32_t type = 0, size = 4;
    uint8_t small[4];
    EXPECT_EQ(s.QueryValue("K", "V", &type, small, &size), RegResult::MoreData);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(type, uint32_t(REG_SZ));
    // Existence test with no outputs at all.
    EXPECT_EQ(s.QueryValue("K", "V", nullptr, nullptr, nullptr), RegResult::Ok);
    size = 0;
    EXPECT_EQ(s.QueryValue("K", "V", nullptr, nullptr, &size), RegResult::Ok);
    EXPECT_EQ(size, 14u);
    EXPECT_EQ(s.QueryValue("K", "Other", &type, small, &size), RegResult::NoValue);
    EXPECT_EQ(s.QueryValue("Nope", "V", &type, small, &size), RegResult::NoKey);
    EXPECT_EQ(s.DeleteValue("k", "v"), RegResult::Ok);
    EXPECT_EQ(s.QueryValue("K", "V", nullptr, nullptr, nullptr), RegResult::NoValue);
    EXPECT_TRUE(s.KeyExists("K"));
}

TEST(RegistryStore, MachineHiveIsReadOnly) {
    TempDir dir;
    std::string file = (dir.path / "machine.reg").string();
    { RegistryStore(file, false).SetDword("SOFTWARE\\X", "N", 7); }
    RegistryStore::SetHiveFile(RegHive::LocalMachine, file, true);
    RegistryStore& m = RegistryStore::Hive(RegHive::LocalMachine);
    EXPECT_EQ(ReadDword(m, "SOFTWARE\\X", "N"), 7u);
    EXPECT_EQ(m.SetDword("SOFTWARE\\X", "N", 8), RegResult::ReadOnly);
    EXPECT_EQ(m.DeleteValue("SOFTWARE\\X", "N"), RegResult::ReadOnly);
    EXPECT_EQ(m.CreateKey("SOFTWARE\\Y"), RegResult::ReadOnly);
    EXPECT_EQ(ReadDword(RegistryStore(file, false), "SOFTWARE\\X", "N"), 7u);
}

TEST(RegistryStore, DamagedFileIsSetAsideAndStoreStartsEmpty) {
    TempDir dir;
    std::string file = (dir.path / "user.reg").string();
    { RegistryStore(file, false).SetDword("K", "A", 1); }
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Every truncation of a valid file, and a stray length, is refused whole.
    for (size_t cut : {size_t(3), size_t(8), size_t(12), good.size() - 1}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(good.data(), std::streamsize(cut));
        RegistryStore s(file, false);
        EXPECT_FALSE(s.LoadProblem().empty()) << cut;
        EXPECT_FALSE(s.KeyExists("K"));
        EXPECT_TRUE(fs::exists(file + ".damaged"));
        EXPECT_FALSE(fs::exists(file));
    }
    std::string huge = good;
    huge[12] = char(0xFF); // the first key's path length
    std::ofstream(file, std::ios::binary | std::ios::trunc) << huge;
    EXPECT_FALSE(RegistryStore(file, false).LoadProblem().empty());
}

TEST(RegistryStore, KilledWriterLeavesAWholeFile) {
    TempDir dir;
    std::string file = (dir.path / "user.reg").string();
    { RegistryStore(file, false).SetDword("K", "Counter", 0); }
    for (int round = 0; round < 5; ++round) {
        pid_t pid = ::fork();
        if (pid == 0) {
            RegistryStore s(file, false);
            std::vector<uint8_t> big(200000, uint8_t(round));
            for (uint32_t i = 1;; ++i) {
                s.SetValue("K", "Big", REG_BINARY, big.data(), uint32_t(big.size()));
                s.SetDword("K", "Counter", i);
            }
        }
        ::usleep(20000 + round * 7000);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        RegistryStore s(file, false);
        EXPECT_TRUE(s.LoadProblem().empty()) << s.LoadProblem();
        EXPECT_TRUE(s.KeyExists("K"));
    }
}

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Only a file that was read and did not parse is damaged. One that cannot be opened or read is left
// as it is, reported, and never overwritten by a save that would hold only the new value.
TEST(RegistryStore, UnreadableHiveIsKeptAndNotOverwritten) {
    struct Case {
        const char* name;
        void (*make)(const std::string& file);
        const char* why;
    } cases[] = {
        {"no permission",
         [](const std::string& file) {
             { RegistryStore(file, false).SetDword("K", "Old", 1); }
             ::chmod(file.c_str(), 0);
         },
         "Permission denied"},
        {"folder in its place", [](const std::string& file) { fs::create_directories(file + "/inside"); },
         "it is not a regular file"},
        {"named pipe in its place", [](const std::string& file) { ::mkfifo(file.c_str(), 0600); },
         "it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string file = (dir.path / "user.reg").string();
        c.make(file);
        struct stat before;
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);
        // As the game runs: no permission stops the superuser.
        EXPECT_TRUE(Sorvan::Testing::AsOrdinaryUser(dir.path.string(), [&] {
            RegistryStore s(file, false);
            return s.LoadProblem() ==
                       "The settings file " + file + " cannot be opened: " + c.why +
                           ".\nIt is left as it is, and settings changed now will not be saved." &&
                   s.SetDword("K", "New", 2) == RegResult::IoError;
        }));
        struct stat after;
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_FALSE(fs::exists(file + ".damaged"));
    }
}

// The player is told once of each problem: a hive that cannot be opened (and whose saves are refused),
// and a run of failed saves, which a save that works ends. A hive readable again reads as it was.
TEST(RegistryStore, EachProblemIsToldOnce) {
    TempDir dir;
    std::string file = (dir.path / "user.reg").string();
    { ASSERT_EQ(RegistryStore(file, false).SetDword("K", "Old", 1), RegResult::Ok); }
    const std::string kept = file + ".kept";
    fs::rename(file, kept);
    fs::create_directories(file + "/inside");
    {
        RegistryStore s(file, false);
        EXPECT_EQ(s.TakeNewProblem(), s.LoadProblem());
        EXPECT_NE(s.LoadProblem().find("cannot be opened"), std::string::npos);
        EXPECT_EQ(s.TakeNewProblem(), "");
        EXPECT_EQ(s.SetDword("K", "New", 2), RegResult::IoError);
        EXPECT_EQ(s.TakeNewProblem(), "") << "refused saves of a hive told of are no news";
    }
    EXPECT_TRUE(fs::exists(file + "/inside"));
    fs::remove_all(file);
    fs::rename(kept, file);
    RegistryStore s(file, false);
    EXPECT_EQ(s.TakeNewProblem(), "");
    EXPECT_EQ(ReadDword(s, "K", "Old"), 1u);

    // A folder put in the file's place: every save fails until it goes.
    fs::remove(file);
    fs::create_directories(file + "/inside");
    EXPECT_EQ(s.SetDword("K", "A", 1), RegResult::IoError);
    EXPECT_EQ(s.TakeNewProblem(),
              "The settings could not be saved to " + file +
                  ": Is a directory.\nThe settings file keeps what it held before; changes "
                  "made now are lost when the game ends.");
    EXPECT_EQ(s.SetDword("K", "B", 2), RegResult::IoError);
    EXPECT_EQ(s.TakeNewProblem(), "");
    fs::remove_all(file);
    EXPECT_EQ(s.SetDword("K", "C", 3), RegResult::Ok);
    EXPECT_EQ(s.TakeNewProblem(), "");
    fs::remove(file);
    fs::create_directories(file + "/inside");
    EXPECT_EQ(s.SetDword("K", "D", 4), RegResult::IoError);
    EXPECT_NE(s.TakeNewProblem(), "");
}

// A first save whose settings folder cannot be made tells why it could not be made (a read-only disk, no
// permission), not the later step's "No such file or directory".
TEST(RegistryStore, ASaveTellsWhyTheFolderCouldNotBeMade) {
    const std::string rest =
        ".\nThe settings file keeps what it held before; changes made now are lost when the "
        "game ends.";
    auto firstSaveSays = [&rest](const std::string& file, const std::string& why) {
        RegistryStore s(file, false);
        const bool refused = s.SetDword("K", "A", 1) == RegResult::IoError;
        const std::string told = s.TakeNewProblem();
        if (told != "The settings could not be saved to " + file + ": " + why + rest)
            std::fprintf(stderr, "told: %s\n", told.c_str());
        return refused && told == "The settings could not be saved to " + file + ": " + why + rest &&
               !fs::exists(fs::path(file).parent_path());
    };

    // A read-only disk: the kernel answers every folder made with EROFS (the body runs in a child).
    TempDir disk;
    const std::string onDisk = (disk.path / "config" / "game" / "user.reg").string();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool said = false;
        try {
            said = Sorvan::Testing::InstallSystemCallFilter(
                       {
#ifdef __NR_mkdir
                           __NR_mkdir,
#endif
                           __NR_mkdirat},
                       SECCOMP_RET_ERRNO | EROFS) &&
                   firstSaveSays(onDisk, "Read-only file system");
        } catch (...) {
        }
        ::_exit(said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    // A folder the user may not write into.
    TempDir locked;
    fs::create_directory(locked.path / "locked");
    const std::string inLocked = (locked.path / "locked" / "game" / "user.reg").string();
    ::chmod((locked.path / "locked").c_str(), 0555);
    EXPECT_TRUE(Sorvan::Testing::AsOrdinaryUser(
        locked.path.string(), [&] { return firstSaveSays(inLocked, "Permission denied"); }));
    ::chmod((locked.path / "locked").c_str(), 0755);
}

// A writer killed between writing its temporary and the rename leaves the hive whole; the next start
// (the store's load) removes the temporary and nothing else.
TEST(RegistryStore, TheNextStartRemovesWhatAWriterKilledAtItsRenameLeft) {
    TempDir dir;
    std::string file = (dir.path / "user.reg").string();
    { ASSERT_EQ(RegistryStore(file, false).SetDword("K", "A", 1), RegResult::Ok); }
    ASSERT_TRUE(
        Sorvan::Testing::RunKilledAtRename([&] { RegistryStore(file, false).SetDword("K", "A", 2); }));
    std::ofstream(dir.path / ".sorvan-tmp-notes") << "another program's";
    auto temporaries = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir.path))
            n += entry.path().filename().string().rfind(kTemporaryPrefix, 0) == 0;
        return n;
    };
    EXPECT_EQ(temporaries(), 2);
    RegistryStore s(file, false);
    EXPECT_TRUE(s.LoadProblem().empty()) << s.LoadProblem();
    EXPECT_EQ(ReadDword(s, "K", "A"), 1u);
    EXPECT_EQ(temporaries(), 1);
    EXPECT_EQ(ReadAll((dir.path / ".sorvan-tmp-notes").string()), "another program's");
}

TEST(RegistryStore, EachDamagedCopyKeepsItsOwnName) {
    TempDir dir;
    std::string file = (dir.path / "user.reg").string();
    for (const char* bytes : {"first damage", "second damage", "third damage"}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        RegistryStore s(file, false);
        EXPECT_NE(s.LoadProblem().find("damaged"), std::string::npos);
        EXPECT_EQ(s.SetDword("K", "A", 1), RegResult::Ok);
    }
    EXPECT_EQ(ReadAll(file + ".damaged"), "first damage");
    EXPECT_EQ(ReadAll(file + ".damaged.2"), "second damage");
    EXPECT_EQ(ReadAll(file + ".damaged.3"), "third damage");
}

// A hive that is a symbolic link is replaced at its target; the link stays a link.
TEST(RegistryStore, SavingThroughALinkKeepsTheLink) {
    TempDir dir;
    fs::create_directories(dir.path / "real");
    std::string target = (dir.path / "real" / "user.reg").string();
    std::string link = (dir.path / "user.reg").string();
    { RegistryStore(target, false).SetDword("K", "A", 1); }
    ASSERT_EQ(::symlink("real/user.reg", link.c_str()), 0);
    {
        RegistryStore s(link, false);
        EXPECT_TRUE(s.LoadProblem().empty()) << s.LoadProblem();
        EXPECT_EQ(ReadDword(s, "K", "A"), 1u);
        EXPECT_EQ(s.SetDword("K", "B", 2), RegResult::Ok);
    }
    EXPECT_TRUE(fs::is_symlink(link));
    RegistryStore again(target, false);
    EXPECT_EQ(ReadDword(again, "K", "B"), 2u);

    // A link that leads nowhere is not replaced by a plain file.
    std::string dangling = (dir.path / "dangling.reg").string();
    ASSERT_EQ(::symlink("missing/user.reg", dangling.c_str()), 0);
    RegistryStore s(dangling, false);
    EXPECT_FALSE(s.LoadProblem().empty());
    EXPECT_EQ(s.SetDword("K", "A", 1), RegResult::IoError);
    EXPECT_TRUE(fs::is_symlink(dangling));
}

// A batch writes the file once, at its outermost end; until then the file holds what it held before.
TEST(RegistryStore, BatchWritesEveryChangeAtItsEnd) {
    TempDir dir;
    std::string file = (dir.path / "user.reg").string();
    RegistryStore s(file, false);
    ASSERT_EQ(s.SetDword("K", "Kept", 7), RegResult::Ok);
    s.BeginBatch();
    EXPECT_EQ(s.SetDword("K", "A", 1), RegResult::Ok);
    s.BeginBatch();
    EXPECT_EQ(s.SetDword("K\\Sub", "B", 2), RegResult::Ok);
    EXPECT_EQ(s.DeleteValue("K", "Kept"), RegResult::Ok);
    EXPECT_EQ(s.EndBatch(), RegResult::Ok);
    EXPECT_EQ(ReadDword(s, "K", "A"), 1u); // the store itself answers at once
    {
        RegistryStore onDisk(file, false);
        EXPECT_EQ(ReadDword(onDisk, "K", "Kept"), 7u);
        EXPECT_EQ(onDisk.QueryValue("K", "A", nullptr, nullptr, nullptr), RegResult::NoValue);
    }
    EXPECT_EQ(s.EndBatch(), RegResult::Ok);
    RegistryStore onDisk(file, false);
    EXPECT_EQ(ReadDword(onDisk, "K", "A"), 1u);
    EXPECT_EQ(ReadDword(onDisk, "K\\Sub", "B"), 2u);
    EXPECT_EQ(onDisk.QueryValue("K", "Kept", nullptr, nullptr, nullptr), RegResult::NoValue);
}

TEST(RegistryStore, BatchThatCannotBeWrittenIsTakenBack) {
    TempDir dir;
    std::string file = (dir.path / "user.reg").string();
    RegistryStore s(file, false);
    ASSERT_EQ(s.SetDword("K", "Old", 1), RegResult::Ok);
    s.BeginBatch();
    EXPECT_EQ(s.SetDword("K", "Old", 2), RegResult::Ok);
    EXPECT_EQ(s.SetDword("K", "New", 3), RegResult::Ok);
    // A folder where the file goes: the replacing rename fails.
    fs::remove(file);
    fs::create_directories(file + "/inside");
    EXPECT_EQ(s.EndBatch(), RegResult::IoError);
    EXPECT_EQ(ReadDword(s, "K", "Old"), 1u);
    EXPECT_EQ(s.QueryValue("K", "New", nullptr, nullptr, nullptr), RegResult::NoValue);
}

TEST(RegistryStore, BatchWithoutChangesWritesNothing) {
    TempDir dir;
    std::string file = (dir.path / "user.reg").string();
    RegistryStore s(file, false);
    s.BeginBatch();
    EXPECT_EQ(s.EndBatch(), RegResult::Ok);
    EXPECT_EQ(s.EndBatch(), RegResult::Ok); // an end without a beginning changes nothing
    EXPECT_FALSE(fs::exists(file));
}

// The user hive lies under the configuration home; without HOME, under the account's own home folder,
// never in a folder every user shares.
TEST(RegistryStore, TheUserHiveLiesUnderTheUsersOwnConfigurationFolder) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::string own = account->pw_dir;
    const struct {
        const char* home;
        const char* config;
        std::string file;
    } cases[] = {
        {"/home/ann", nullptr, "/home/ann/.config/sorvan/registry/user.reg"},
        {"/home/ann", "/srv/conf", "/srv/conf/sorvan/registry/user.reg"},
        {"/home/ann", "relative", "/home/ann/.config/sorvan/registry/user.reg"},
        {nullptr, nullptr, own + "/.config/sorvan/registry/user.reg"},
        {"", "", own + "/.config/sorvan/registry/user.reg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.home ? c.home : "(no HOME)") + ", " + (c.config ? c.config : "(none)"));
        Sorvan::Testing::ScopedEnvironment home("HOME", c.home);
        Sorvan::Testing::ScopedEnvironment config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(RegistryStore::DefaultHiveFile(RegHive::CurrentUser), c.file);
    }
    Sorvan::Testing::ScopedEnvironment machine("SORVAN_MACHINE_REGISTRY", nullptr);
    EXPECT_EQ(RegistryStore::DefaultHiveFile(RegHive::LocalMachine), "/etc/sorvan/machine.reg");
}

// A text or value larger than any setting is left out when the hive is read, with a line saying so, and the
// rest of the file stands. Reading rewrites nothing; the next write of the store leaves it out of the file.
TEST(RegistryStore, ValuesLargerThanAnySettingAreLeftOutAtLoad) {
    const uint32_t bound = kMaxRegistryValueBytes;
    struct Case {
        const char* what;
        std::string key, name;
        uint32_t bytes;
        bool kept;
    } cases[] = {
        {"data at the bound", "K", "Big", bound, true},
        {"data one byte over", "K", "Big", bound + 1, false},
        {"a value name over", "K", std::string(bound + 1, 'n'), 4, false},
        {"a key path over", std::string(bound + 1, 'k'), "Big", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string file = (dir.path / "user.reg").string();
        {
            RegistryStore s(file, false);
            ASSERT_EQ(s.SetDword("K", "Small", 7), RegResult::Ok);
            std::vector<uint8_t> data(c.bytes, 0xA5);
            ASSERT_EQ(s.SetValue(c.key, c.name, REG_BINARY, data.data(), c.bytes), RegResult::Ok);
        }
        const std::string before = ReadAll(file);
        RegistryStore s(file, false);
        EXPECT_EQ(ReadDword(s, "K", "Small"), 7u);
        uint32_t size = 0;
        EXPECT_EQ(s.QueryValue(c.key, c.name, nullptr, nullptr, &size) == RegResult::Ok, c.kept);
        if (c.kept) {
            EXPECT_TRUE(s.LoadProblem().empty()) << s.LoadProblem();
            continue;
        }
        EXPECT_NE(s.LoadProblem().find(
                      " of 1048577 bytes, more than any setting (at most 1048576 bytes); left out"),
                  std::string::npos)
            << s.LoadProblem().substr(0, 300);
        EXPECT_LT(s.LoadProblem().size(), 400u) << "long names are not repeated in the line";
        EXPECT_EQ(ReadAll(file), before) << "reading the hive rewrote it";
        ASSERT_EQ(s.SetDword("K", "Small", 8), RegResult::Ok);
        EXPECT_LT(fs::file_size(file), 200u);
        RegistryStore again(file, false);
        EXPECT_TRUE(again.LoadProblem().empty()) << again.LoadProblem();
        EXPECT_EQ(ReadDword(again, "K", "Small"), 8u);
    }
}
