#include "platform/os/FileSystem.h"
#include "platform/os/KnownFolders.h"
#include "tests/support/KillAtRename.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sorvan::Platform {
namespace {

using Testing::ScratchFolder;

TEST(MapToDiskPath, FindsEntriesIgnoringCaseAndBackslashes) {
    ScratchFolder dir;
    dir.WriteFile("Data/Images/Gem.PNG", "x");
    dir.MakeFolder("Data/users");
    const std::string root = dir.Path();
    struct Case {
        std::string in, out;
    } cases[] = {
        {root + "/Data/Images/Gem.PNG", root + "/Data/Images/Gem.PNG"},
        {root + "\\data\\images\\gem.png", root + "/Data/Images/Gem.PNG"},
        {root + "/DATA/IMAGES/", root + "/Data/Images/"},
        {root + "/data/Users/new.dat", root + "/Data/users/new.dat"},         // missing file keeps its name
        {root + "/data/Missing/Sub/x.txt", root + "/Data/Missing/Sub/x.txt"}, // below a missing folder
        {root + "/data/./images/../images/gem.png", root + "/Data/Images/Gem.PNG"},
        {root + "//data//images//gem.png", root + "/Data/Images/Gem.PNG"},
        {root + "/nothing/../data/images/gem.png", root + "/Data/Images/Gem.PNG"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapToDiskPath(c.in), c.out) << c.in;
}

TEST(MapToDiskPath, RelativePathsResolveAgainstTheCurrentFolder) {
    ScratchFolder dir;
    dir.WriteFile("Props/Partner.xml", "x");
    std::string old = CurrentDirectory();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    EXPECT_EQ(MapToDiskPath("properties\\..\\props\\partner.xml"), "Props/Partner.xml");
    EXPECT_EQ(MapToDiskPath("props\\partner.xml"), "Props/Partner.xml");
    ASSERT_EQ(::chdir(old.c_str()), 0);
}

TEST(RemoveTree, DeletesContentsButNeverFollowsLinks) {
    ScratchFolder dir;
    dir.WriteFile("keep/precious.txt", "data");
    dir.WriteFile("victim/a/b/c.txt", "1");
    dir.WriteFile("victim/top.txt", "2");
    ASSERT_EQ(::symlink((dir / "keep").c_str(), (dir / "victim/a/link-to-keep").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "keep/precious.txt").c_str(), (dir / "victim/file-link").c_str()), 0);

    EXPECT_TRUE(RemoveTree(dir / "victim"));
    EXPECT_FALSE(dir.Exists("victim"));
    EXPECT_TRUE(dir.Exists("keep/precious.txt"));
}

TEST(RemoveTree, RefusesALinkGivenAsTheFolderAndMissingFolders) {
    ScratchFolder dir;
    dir.WriteFile("real/file.txt", "x");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "alias").c_str()), 0);
    EXPECT_FALSE(RemoveTree(dir / "alias"));
    EXPECT_TRUE(dir.Exists("real/file.txt"));
    EXPECT_TRUE(dir.Exists("alias"));
    EXPECT_FALSE(RemoveTree(dir / "nothing-here"));
    dir.WriteFile("plain.txt", "x");
    EXPECT_FALSE(RemoveTree(dir / "plain.txt"));
    EXPECT_TRUE(dir.Exists("plain.txt"));
}

TEST(IsFileSystemRoot, RecognisesEverySpellingOfTheRoot) {
    ScratchFolder dir;
    ASSERT_EQ(::symlink("/", (dir / "up").c_str()), 0);
    for (const std::string& p :
         {std::string("/"), std::string("//"), std::string("/./"), std::string("/tmp/.."), dir / "up"})
        EXPECT_TRUE(IsFileSystemRoot(p)) << p;
    EXPECT_FALSE(IsFileSystemRoot(dir.Path()));
    EXPECT_FALSE(IsFileSystemRoot(dir / "missing"));
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    ScratchFolder dir;
    dir.WriteFile("profile.dat", "old contents");
    const std::string path = dir / "profile.dat";
    const std::string bytes("new\0bytes", 9);
    ASSERT_TRUE(WriteFileAtomically(path, bytes.data(), bytes.size()));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(WriteFileAtomically(dir / "no-such-folder/x.dat", "a", 1));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(ReadWholeFile(dir / "absent", back));
    EXPECT_TRUE(back.empty());
}

TEST(WildcardMatchExists, MatchesTheLastComponentIgnoringCase) {
    ScratchFolder dir;
    dir.WriteFile("saves/Slot1.SAV");
    EXPECT_TRUE(WildcardMatchExists(dir / "saves/*.sav"));
    EXPECT_TRUE(WildcardMatchExists(dir / "saves/slot?.sav"));
    EXPECT_FALSE(WildcardMatchExists(dir / "saves/*.rpl"));
    EXPECT_FALSE(WildcardMatchExists(dir / "missing/*"));
}

TEST(KnownFolders, FollowTheEnvironmentAndFallBackForRelativeValues) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    std::string savedData = oldData ? oldData : "", savedConfig = oldConfig ? oldConfig : "";

    ::setenv("XDG_DATA_HOME", "/srv/data/", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(UserDataHome(), "/srv/data");
    EXPECT_EQ(UserConfigHome(), HomeFolder() + "/.config");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataHome(), HomeFolder() + "/.local/share");

    if (oldData) ::setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    if (oldConfig)
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(KnownFolders, DesktopComesFromTheUserDirsFile) {
    ScratchFolder dir;
    Testing::ScopedEnvironment config("XDG_CONFIG_HOME", dir.Path().c_str());
    EXPECT_EQ(DesktopFolder(), HomeFolder() + "/Desktop");
    dir.WriteFile("user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(DesktopFolder(), HomeFolder() + "/Schreibtisch");
}

} // namespace
} // namespace Sorvan::Platform

namespace Sorvan::Platform {
namespace {

TEST(KnownFolders, UserDirsFollowTheFilesOwnRules) {
    const std::string home = "/home/u";
    struct Case {
        std::string text, desktop;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", "/home/u/Desk"},
        {"  XDG_DESKTOP_DIR =\t\"$HOME/Desk top/\"  \n", "/home/u/Desk top"},
        {"XDG_DESKTOP_DIR=\"$HOME\"", "/home/u"},
        {"XDG_DESKTOP_DIR=\"$HOMEX/y\"", ""},                         // $HOME only as a whole word
        {"XDG_DESKTOP_DIR=\"$HOME/a\\\"b\\\\c\"", "/home/u/a\"b\\c"}, // escapes kept, not cut
        {"XDG_DESKTOP_DIR=\"////\"", ""},                             // the root is not below the home folder
        {"XDG_DESKTOP_DIR=\"/home/u//Desk/./x/..\"", "/home/u/Desk"},
        {"XDG_DESKTOP_DIR=\"$HOME/../../etc\"", ""},
        {"XDG_DESKTOP_DIR=\"/home/uX/Desk\"", ""},
        {"XDG_DESKTOP_DIR=\"/media/desk\"", ""},
        {"XDG_DESKTOP_DIR=\"Desk\"", ""},
        {"XDG_DESKTOP_DIR=$HOME/Desk", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/Desk", ""}, // no closing quote
        {"XDG_DESKTOP_DIRS=\"$HOME/Desk\"", ""},
        {"# XDG_DESKTOP_DIR=\"$HOME/Old\"\nXDG_DOWNLOAD_DIR=\"$HOME/Dl\"", ""},
        {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"", "/home/u/B"}, // the later line
        {std::string("XDG_DESKTOP_DIR=\"$HOME/a\0b\"", 27), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopFolderFromUserDirs(c.text, home), c.desktop) << c.text;
}

// Named pipes and devices are refused as missing instead of blocking the reader.
TEST(OpenRegularFile, RefusesWhatIsNotARegularFile) {
    ScratchFolder dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    dir.MakeFolder("folder");
    dir.WriteFile("plain", "abc");
    for (const std::string& path : {dir / "pipe", dir / "folder", std::string("/dev/zero")}) {
        EXPECT_EQ(OpenRegularFile(path), -1) << path;
        std::string text;
        EXPECT_FALSE(ReadWholeFile(path, text)) << path;
        EXPECT_EQ(OpenRegularFileStream(path, "rb"), nullptr) << path;
        EXPECT_EQ(OpenRegularFileStream(path, "wb"), nullptr) << path;
    }
    std::FILE* f = OpenRegularFileStream(dir / "plain", "rb");
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "abc");
    std::fclose(f);

    // user-dirs.dirs as a pipe: the default desktop, at once.
    Testing::ScopedEnvironment config("XDG_CONFIG_HOME", dir.Path().c_str());
    ASSERT_EQ(::mkfifo((dir / "user-dirs.dirs").c_str(), 0600), 0);
    EXPECT_EQ(DesktopFolder(), HomeFolder() + "/Desktop");
}

// A writer killed between creating its temporary and the rename leaves it behind; the next write
// into the folder removes it, while a temporary a live writer holds stays.
TEST(WriteFileAtomically, RemovesTemporariesOfDeadWriters) {
    ScratchFolder dir;
    pid_t child = ::fork();
    if (child == 0) {
        std::string name = dir / (std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-0");
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ::flock(fd, LOCK_EX);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::string(kTemporaryPrefix) + std::to_string(child) + "-0";
    ASSERT_TRUE(dir.Exists(dead));
    // One held by this process, as a write in progress on another thread would be.
    const std::string live = std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-999999";
    dir.WriteFile(live, "x");
    dir.WriteFile("unrelated.tmp123", "x");

    ASSERT_TRUE(WriteFileAtomically(dir / "profile.dat", "data", 4));
    EXPECT_FALSE(dir.Exists(dead));
    EXPECT_TRUE(dir.Exists(live));
    EXPECT_TRUE(dir.Exists("unrelated.tmp123"));
    EXPECT_TRUE(dir.Exists("profile.dat"));
}

// What the next start finds after a writer was killed between its write and its rename, beside what
// must stay: the killed writer's temporary goes, and so does one whose process id has come back (here:
// this process's) once it is old; a fresh one, one a live writer holds, and every other name stay.
TEST(RemoveStaleTemporaries, TakesOnlyItsOwnLeftoversByNameAgeAndLock) {
    ScratchFolder dir;
    dir.WriteFile("profile.dat", "old");
    ASSERT_TRUE(Testing::RunKilledAtRename([&] { WriteFileAtomically(dir / "profile.dat", "new", 3); }));
    std::string killed;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind(kTemporaryPrefix, 0) == 0)
            killed = entry.path().filename();
    ASSERT_FALSE(killed.empty());
    EXPECT_EQ(dir.Read(killed), "new");
    EXPECT_EQ(dir.Read("profile.dat"), "old");

    const std::string mine = std::string(kTemporaryPrefix) + std::to_string(::getpid());
    const std::string reused = mine + "-900001", fresh = mine + "-900002";
    const std::vector<std::string> others = {".sorvan-tmp-notes", ".sorvan-tmp-12-3.bak",
                                             ".sorvan-tmp-12-",   ".sorvan-tmp--1-1",
                                             "x.sorvan-tmp-1-1",  ".sorvan-tmp-1-1-1"};
    for (const std::string& name : others)
        dir.WriteFile(name, "another program's");
    dir.WriteFile(reused, "x");
    dir.WriteFile(fresh, "x");
    // A live writer holds its temporary's lock until the rename, however long it takes.
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const std::string held = std::string(kTemporaryPrefix) + "999999999-1";
    dir.WriteFile(held, "x");
    pid_t writer = ::fork();
    if (writer == 0) {
        int fd = ::open((dir / held).c_str(), O_RDONLY);
        ::flock(fd, LOCK_EX);
        char c;
        const bool told = ::write(locked[1], "l", 1) == 1;
        ::_exit(told && ::read(release[0], &c, 1) == 1 ? 0 : 1);
    }
    char c;
    ASSERT_EQ(::read(locked[0], &c, 1), 1);
    const timespec old[2] = {{::time(nullptr) - 2 * kStaleTemporarySeconds, 0},
                             {::time(nullptr) - 2 * kStaleTemporarySeconds, 0}};
    for (const std::string& name : others)
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / name).c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / reused).c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / held).c_str(), old, 0), 0);

    RemoveStaleTemporaries(dir.Path());
    EXPECT_FALSE(dir.Exists(killed));
    EXPECT_FALSE(dir.Exists(reused));
    EXPECT_TRUE(dir.Exists(fresh));
    EXPECT_TRUE(dir.Exists(held));
    for (const std::string& name : others)
        EXPECT_EQ(dir.Read(name), "another program's") << name;
    EXPECT_EQ(dir.Read("profile.dat"), "old");
    EXPECT_EQ(::write(release[1], "g", 1), 1);
    ::waitpid(writer, nullptr, 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        ::close(fd);
}

// A write that cannot replace its target says why in errno, leaves the old target as it was and no
// temporary behind.
TEST(WriteFileAtomically, AFailedWriteSaysWhyAndLeavesTheOldTarget) {
    ScratchFolder dir;
    EXPECT_FALSE(WriteFileAtomically(dir / "missing/file", "x", 1));
    EXPECT_EQ(errno, ENOENT);
    dir.WriteFile("folder/inside", "kept"); // a folder where the file goes: the rename fails
    EXPECT_FALSE(WriteFileAtomically(dir / "folder", "x", 1));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(dir.Read("folder/inside"), "kept");

    // A file size limit stands in for a full disk (the superuser meets it too).
    dir.WriteFile("profile.dat", "old");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(10000, 'n');
        const int result = WriteFileAtomically(dir / "profile.dat", big.data(), big.size()) ? 0 : errno;
        ::_exit(::write(pipeFds[1], &result, sizeof result) == sizeof result ? 0 : 1);
    }
    int result = -1;
    ASSERT_EQ(::read(pipeFds[0], &result, sizeof result), static_cast<ssize_t>(sizeof result));
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_EQ(result, EFBIG);
    EXPECT_EQ(dir.Read("profile.dat"), "old");
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_NE(entry.path().filename().string().rfind(kTemporaryPrefix, 0), 0u) << entry.path();
}

TEST(RenameNoReplace, MovesOnlyToAFreeName) {
    ScratchFolder dir;
    dir.WriteFile("a", "first");
    dir.WriteFile("b", "second");
    EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "b"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dir.Read("a"), "first");
    EXPECT_EQ(dir.Read("b"), "second");
    ASSERT_TRUE(RenameNoReplace(dir / "a", dir / "c"));
    EXPECT_FALSE(dir.Exists("a"));
    EXPECT_EQ(dir.Read("c"), "first");
    EXPECT_FALSE(RenameNoReplace(dir / "missing", dir / "d"));
    EXPECT_FALSE(dir.Exists("d"));
}

TEST(MoveAside, EachMoveTakesTheNextFreeName) {
    ScratchFolder dir;
    for (const char* bytes : {"one", "two", "three"}) {
        dir.WriteFile("profile.dat", bytes);
        EXPECT_NE(MoveAside(dir / "profile.dat", ".damaged"), "");
    }
    EXPECT_FALSE(dir.Exists("profile.dat"));
    EXPECT_EQ(dir.Read("profile.dat.damaged"), "one");
    EXPECT_EQ(dir.Read("profile.dat.damaged.2"), "two");
    EXPECT_EQ(dir.Read("profile.dat.damaged.3"), "three");
    dir.WriteFile("folder/inside", "kept");
    EXPECT_EQ(MoveAside(dir / "folder/", ".old"), dir / "folder.old");
    EXPECT_EQ(dir.Read("folder.old/inside"), "kept");
    EXPECT_EQ(MoveAside(dir / "missing", ".damaged"), "");
}

} // namespace
} // namespace Sorvan::Platform
