#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "framework/resources/PakInterface.h"
#include "tests/framework/resources/ResourceTestUtil.h"

extern char** environ;

namespace Sorvan {
namespace {

using Testing::TempFolder;

// Runs the tool with an argument vector; its exit status, output in *out.
int RunTool(const std::vector<std::string>& args, const std::string& outputFile) {
    std::vector<char*> argv;
    std::string tool = SORVAN_PAK_TOOL;
    argv.push_back(tool.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PakTool, PacksAFolderAndListsIt) {
    TempFolder dir;
    dir.Write("content/properties/resources.xml", "<ResourceManifest/>");
    dir.Write("content/images/Ball.png", std::string("\x89PNG\0\1", 6));
    dir.Write("content/top.txt", "");
    ASSERT_EQ(RunTool({"create", dir / "main.pak", dir / "content"}, dir / "out.txt"), 0);
    ASSERT_EQ(RunTool({"list", dir / "main.pak"}, dir / "list.txt"), 0);
    EXPECT_EQ(Testing::ReadWholeFile(dir / "list.txt"), "         6 images\\Ball.png\n"
                                                        "        19 properties\\resources.xml\n"
                                                        "         0 top.txt\n");

    PakInterface pi;
    ASSERT_TRUE(pi.AddPakFile(dir / "main.pak"));
    PakFileHandle* h = pi.FOpen("properties/RESOURCES.xml", "rb", 2);
    ASSERT_NE(h, nullptr);
    char buf[32] = {};
    EXPECT_EQ(pi.FRead(buf, 1, sizeof buf, h), 19u);
    EXPECT_STREQ(buf, "<ResourceManifest/>");
    pi.FClose(h);

    EXPECT_NE(RunTool({"create", dir / "x.pak", dir / "missing"}, dir / "out.txt"), 0);
    EXPECT_NE(RunTool({"list", dir / "content/top.txt"}, dir / "out.txt"), 0);
    EXPECT_EQ(RunTool({"bogus"}, dir / "out.txt"), 2);
}

} // namespace
} // namespace Sorvan
