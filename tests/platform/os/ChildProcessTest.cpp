#include "platform/os/ChildProcess.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace Sorvan::Platform;
using namespace std::string_literals;

namespace {

std::string ReadAll(int fd) {
    std::string out;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(got));
    return out;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ChildProcess, PipesSitOnFdsThreeAndFour) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "tr a-z A-Z <&3 >&4"}));
    const std::string text = "hello\0pipe"s;
    ASSERT_TRUE(WriteFully(child.ToChildFd(), text.data(), text.size()));
    child.CloseToChild();
    EXPECT_EQ(ReadAll(child.FromChildFd()), "HELLO\0PIPE"s);
    ASSERT_TRUE(child.Wait(std::chrono::seconds(10)));
    EXPECT_TRUE(WIFEXITED(child.Status()));
    EXPECT_EQ(WEXITSTATUS(child.Status()), 0);
}

TEST(ChildProcess, OnlyTheStandardDescriptorsAndThePipesReachTheChild) {
    Sorvan::Testing::ScratchFolder scratch;
    // Left open without close-on-exec on purpose: the child must not get it.
    int leaked = ::open((scratch / "leak").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(leaked, 0);
    ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "ls /proc/self/fd; echo to-stderr >&2"}, scratch / "out.log"));
    ASSERT_TRUE(child.Wait(std::chrono::seconds(10)));
    ::close(leaked);
    std::string listing = FileText(scratch / "out.log");
    // ls itself opens one more descriptor for the listing.
    std::istringstream lines(listing);
    std::vector<int> fds;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) fds.push_back(std::stoi(line));
    ASSERT_GE(fds.size(), 5u);
    EXPECT_EQ(std::vector<int>(fds.begin(), fds.begin() + 5), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_LE(fds.size(), 6u) << listing;
    EXPECT_NE(listing.find("to-stderr"), std::string::npos);
}

TEST(ChildProcess, SignalWaitAndStatus) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sleep", "30"}));
    EXPECT_TRUE(child.Running());
    EXPECT_FALSE(child.Wait(std::chrono::milliseconds(20)));
    EXPECT_TRUE(child.Signal(SIGTERM));
    ASSERT_TRUE(child.Wait(std::chrono::seconds(10)));
    EXPECT_FALSE(child.Running());
    EXPECT_TRUE(WIFSIGNALED(child.Status()));
    EXPECT_EQ(WTERMSIG(child.Status()), SIGTERM);
    EXPECT_FALSE(child.Signal(SIGTERM));
}

TEST(ChildProcess, WhatCannotStartIsReported) {
    ChildProcess child;
    EXPECT_FALSE(child.Start({}));
    EXPECT_FALSE(child.Start({"sh", "-c", "true"})); // no PATH search
    EXPECT_FALSE(child.Start({"/no/such/program"}));
    EXPECT_EQ(child.ToChildFd(), -1);
}

TEST(ChildProcess, WritingToAGoneReaderFailsWithoutSignal) {
    ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/true"}));
    ASSERT_TRUE(child.Wait(std::chrono::seconds(10)));
    std::string block(1 << 17, 'x');
    EXPECT_FALSE(WriteFully(child.ToChildFd(), block.data(), block.size()));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(ChildProcess, DestroyingTheObjectEndsARunningChild) {
    pid_t pid;
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start({"/bin/sleep", "30"}));
        pid = child.Pid();
    }
    EXPECT_NE(::kill(pid, 0), 0);
}
