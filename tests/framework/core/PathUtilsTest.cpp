#include "framework/core/PathUtils.h"

#include "platform/os/FileSystem.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace Sorvan {
namespace {

using Testing::ScratchFolder;

TEST(PathUtils, FileNameTable) {
    struct Case {
        const char* path;
        bool strip;
        const char* expected;
    } cases[] = {
        {"c:\\a\\b.c\\file", false, "file"},
        {"c:\\a\\b.c\\file", true, "file"}, // the dot lies before the separator
        {"dir/name.tar.gz", true, "name.tar"},
        {"dir/name.tar.gz", false, "name.tar.gz"},
        {"name", false, "name"},
        {"name.txt", true, "name"},
        {"a/b\\c.d", true, "c"},
        {"a\\b/c.d", false, "c.d"},
        {"folder/", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileName(c.path, c.strip), c.expected) << c.path << " strip=" << c.strip;
    EXPECT_EQ(GetFileNameNoExtensionW(L"x\\y\\photo.jpeg"), L"photo");
    EXPECT_EQ(GetFileNameNoExtensionW(L"x.d/photo"), L"photo");
}

TEST(PathUtils, FileDirAndSlashesTable) {
    EXPECT_EQ(GetFileDir("a/b\\c"), "a/b");
    EXPECT_EQ(GetFileDir("a/b\\c", true), "a/b\\");
    EXPECT_EQ(GetFileDir("file"), "");
    EXPECT_EQ(GetFileDir("file", true), "");
    EXPECT_EQ(GetFileDir("/top"), "");
    EXPECT_EQ(GetFileDir("/top", true), "/");

    EXPECT_EQ(RemoveTrailingSlash("a/b/"), "a/b");
    EXPECT_EQ(RemoveTrailingSlash("a/b\\"), "a/b");
    EXPECT_EQ(RemoveTrailingSlash("a/b//"), "a/b/");
    EXPECT_EQ(RemoveTrailingSlash(""), "");

    EXPECT_EQ(AddTrailingSlash(""), "");
    EXPECT_EQ(AddTrailingSlash("a/b"), "a/b\\");
    EXPECT_EQ(AddTrailingSlash("a/b/"), "a/b/");
    EXPECT_EQ(AddTrailingSlash("a\\"), "a\\");
}

TEST(PathUtils, GetPathFromTable) {
    struct Case {
        const char* relative;
        const char* base;
        const char* expected;
    } cases[] = {
        {"../../z", "x/y", "z"},
        {"/abs", "d:\\w", "d:\\abs"},
        {"e:\\q", "anything", "e:\\q"},
        {"..\\b", "c:\\x\\y", "c:\\x\\b"},
        {"a\\..\\b", "c:\\x", "c:\\x\\a\\..\\b"}, // only leading dots resolve
        {"./img/a.png", "res/effects/", "res/effects/img/a.png"},
        {"img/a.png", "res\\effects", "res\\effects\\img\\a.png"},
        {"file.txt", "", "file.txt"},
        {"../file.txt", "", "../file.txt"}, // nothing to resolve against
        {"../../../q", "x/y", "../q"},      // an emptied base ends the resolving
        {"../q", "../up/", "../q"},         // the base's last part is kept only when it is ".."
        {"../q", "../../", "../../../q"},
        {"../q", "/", "q"},
        {"a/b", "/home/u", "/home/u/a/b"},
        {"a", "c:", "c:a"},
        {"..", "x/y", "x/y/.."}, // a last component is never resolved
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPathFrom(c.relative, c.base), c.expected) << c.relative << " against " << c.base;
}

TEST(PathUtils, FullPathsAndTheProgramFolder) {
    ScratchFolder dir;
    std::string old = GetCurDir();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    std::string cwd = GetCurDir();
    EXPECT_EQ(GetFullPath("a/b.txt"), cwd + "/a/b.txt");
    EXPECT_EQ(GetFullPath("../x"), GetFileDir(cwd) + "/x");
    ASSERT_EQ(::chdir(old.c_str()), 0);

    std::string exe = Platform::ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(GetPathFromAppDirectory("data.pak"), GetFileDir(exe) + "/data.pak");
}

TEST(PathUtils, FilesAreFoundWithEitherSeparatorAndAnyCase) {
    ScratchFolder dir;
    dir.WriteFile("Properties/Partner.XML", "x");
    const std::string root = dir.Path();
    EXPECT_TRUE(FileExists(root + "\\properties\\partner.xml"));
    EXPECT_TRUE(FileExists(root + "/PROPERTIES"));
    EXPECT_TRUE(FileExists(root + "\\properties\\*.xml"));
    EXPECT_FALSE(FileExists(root + "\\properties\\*.txt"));
    EXPECT_FALSE(FileExists(root + "\\properties\\other.xml"));
}

TEST(PathUtils, MakeDirectoriesCreatesEveryFolderAndReusesExistingOnesOfOtherCase) {
    ScratchFolder dir;
    dir.MakeFolder("Users");
    MakeDirectories(dir.Path() + "\\users\\Replays\\2024");
    EXPECT_TRUE(dir.Exists("Users/Replays/2024"));
    EXPECT_FALSE(dir.Exists("users"));
    MakeDirectories(dir.Path() + "/Users/Replays/2024"); // again: nothing fails
    EXPECT_TRUE(dir.Exists("Users/Replays/2024"));
}

TEST(PathUtils, DeleteDirectoryTreeRefusesShortPathsAndTheRoot) {
    ScratchFolder dir;
    dir.WriteFile("a/file.txt", "x");
    std::string old = GetCurDir();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    EXPECT_FALSE(DeleteDirectoryTree("a"));
    EXPECT_FALSE(DeleteDirectoryTree(""));
    EXPECT_TRUE(dir.Exists("a/file.txt"));
    ASSERT_EQ(::chdir(old.c_str()), 0);

    for (const char* root : {"//", "/./", "\\\\", "/tmp/..", "/tmp/../"})
        EXPECT_FALSE(DeleteDirectoryTree(root)) << root;
}

TEST(PathUtils, DeleteDirectoryTreeRemovesLinksWithoutFollowingThem) {
    ScratchFolder dir;
    dir.WriteFile("Keep/precious.txt", "data");
    dir.WriteFile("Cache/Sub/x.bin", "1");
    dir.WriteFile("Cache/y.bin", "2");
    ASSERT_EQ(::symlink((dir / "Keep").c_str(), (dir / "Cache/Sub/keep-link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "Keep").c_str(), (dir / "CacheLink").c_str()), 0);

    EXPECT_FALSE(DeleteDirectoryTree(dir.Path() + "/CacheLink"));
    EXPECT_FALSE(DeleteDirectoryTree(dir.Path() + "/CacheLink/"));
    EXPECT_TRUE(dir.Exists("Keep/precious.txt"));

    EXPECT_TRUE(DeleteDirectoryTree(dir.Path() + "\\cache\\"));
    EXPECT_FALSE(dir.Exists("Cache"));
    EXPECT_TRUE(dir.Exists("Keep/precious.txt"));
    EXPECT_FALSE(DeleteDirectoryTree(dir.Path() + "/Cache")); // already gone
}

TEST(PathUtils, AppDataFolderGetsATrailingSeparator) {
    SetAppDataFolder("/home/p/.local/share/Quorzarn");
    EXPECT_EQ(GetAppDataFolder(), "/home/p/.local/share/Quorzarn\\");
    SetAppDataFolder("/data/x/");
    EXPECT_EQ(GetAppDataFolder(), "/data/x/");
    SetAppDataFolder("");
    EXPECT_EQ(GetAppDataFolder(), "");
}

} // namespace
} // namespace Sorvan
