#include "platform/os/Clock.h"
#include "platform/os/InstanceLock.h"
#include "platform/os/NotifyChannel.h"
#include "platform/os/ProcessExit.h"
#include "tests/support/FakeClock.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Sorvan::Test {
namespace {

class RuntimeFolderTest : public ::testing::Test {
protected:
    Testing::ScratchFolder scratch;
    std::filesystem::path folder{scratch.Path()};
    Testing::ScopedEnvironment runtimeFolder{"XDG_RUNTIME_DIR", folder.c_str()};
};

TEST_F(RuntimeFolderTest, InstanceLockIsHeldOnceUntilReleased) {
    Platform::InstanceLock a, b;
    ASSERT_TRUE(a.Acquire("ProductMutex"));
    EXPECT_EQ(a.Path(), (folder / "ProductMutex").string());
    EXPECT_FALSE(b.Acquire("ProductMutex"));
    EXPECT_TRUE(b.AlreadyExists());
    Platform::InstanceLock other;
    EXPECT_TRUE(other.Acquire("OtherMutex")) << "another product is independent";
    a.Release();
    EXPECT_TRUE(b.Acquire("ProductMutex"));
    EXPECT_FALSE(b.AlreadyExists());
}

// A lock file at the caller's path (inside a data folder) keeps a second holder out whatever the runtime
// folder says, none usable included; it is released with its holder, holds where the file may only be
// read, and never follows a link or waits on a pipe put in its place.
TEST_F(RuntimeFolderTest, ALockFileAtAGivenPathIsHeldOnceWhateverTheRuntimeFolder) {
    const std::string data = (folder / "data").string();
    std::filesystem::create_directories(data);
    const std::string path = data + "/instance.lock";
    Platform::InstanceLock first;
    {
        Testing::ScopedEnvironment unusable{"XDG_RUNTIME_DIR", "/nonexistent"};
        ASSERT_TRUE(first.AcquireFile(path));
        EXPECT_EQ(first.Path(), path);
        Platform::InstanceLock second;
        EXPECT_FALSE(second.AcquireFile(path));
        EXPECT_TRUE(second.AlreadyExists());
        EXPECT_FALSE(second.Held());
    }
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    first.Release();

    // Read-only: an ordinary user may open the file for reading only, which is all flock needs.
    ASSERT_EQ(chmod(path.c_str(), 0400), 0);
    ASSERT_EQ(chmod(data.c_str(), 0500), 0);
    EXPECT_TRUE(Testing::AsOrdinaryUser(folder.string(), [&] {
        Platform::InstanceLock a, b;
        return a.AcquireFile(path) && !b.AcquireFile(path) && b.AlreadyExists();
    }));
    ASSERT_EQ(chmod(data.c_str(), 0700), 0);

    struct Case {
        const char* what;
        std::string path;
        int error;
    } cases[] = {
        {"a folder that is not there", data + "/missing/instance.lock", ENOENT},
        {"a link", data + "/link.lock", ELOOP},
        {"a pipe", data + "/pipe.lock", 0},
    };
    ASSERT_EQ(symlink(path.c_str(), (data + "/link.lock").c_str()), 0);
    ASSERT_EQ(mkfifo((data + "/pipe.lock").c_str(), 0600), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::InstanceLock lock;
        if (c.error == 0) {
            // Opened at once without a writer on the other end; whether flock takes it does not matter.
            lock.AcquireFile(c.path);
            continue;
        }
        EXPECT_FALSE(lock.AcquireFile(c.path));
        EXPECT_FALSE(lock.AlreadyExists());
        EXPECT_EQ(lock.Error(), c.error);
    }
}

// A folder is held once through a descriptor opened for reading, which any user who may enter and read
// the folder can open, whoever made it; its lock and that of a file in it are two.
TEST_F(RuntimeFolderTest, AFolderIsHeldOnceWhoeverMadeIt) {
    const std::string data = (folder / "data").string();
    std::filesystem::create_directories(data);
    Platform::InstanceLock first, second, file;
    ASSERT_TRUE(first.AcquireFolder(data));
    EXPECT_EQ(first.Path(), data);
    EXPECT_FALSE(second.AcquireFolder(data));
    EXPECT_TRUE(second.AlreadyExists());
    EXPECT_TRUE(file.AcquireFile(data + "/instance.lock"));
    first.Release();
    file.Release();

    ASSERT_EQ(chmod(data.c_str(), 0555), 0);
    EXPECT_TRUE(Testing::AsOrdinaryUser(folder.string(),
                                        [&] {
                                            Platform::InstanceLock a, b;
                                            return a.AcquireFolder(data) && !b.AcquireFolder(data) &&
                                                   b.AlreadyExists();
                                        },
                                        {data, data + "/instance.lock"}));
    ASSERT_EQ(chmod(data.c_str(), 0700), 0);

    const struct {
        const char* what;
        std::string path;
        int error;
    } cases[] = {{"no folder", data + "/missing", ENOENT}, {"a file", data + "/instance.lock", ENOTDIR}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::InstanceLock lock;
        EXPECT_FALSE(lock.AcquireFolder(c.path));
        EXPECT_FALSE(lock.AlreadyExists());
        EXPECT_EQ(lock.Error(), c.error);
    }
}

TEST_F(RuntimeFolderTest, NotifyRoundTripWithPrivateSocket) {
    Platform::NotifyListener listener;
    ASSERT_TRUE(listener.Listen("NotifyProduct"));
    struct stat st {};
    ASSERT_EQ(stat(listener.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(listener.Poll().empty());

    ASSERT_TRUE(Platform::SendNotify("NotifyProduct", 0, 0));
    ASSERT_TRUE(Platform::SendNotify("NotifyProduct", 7, -3));
    auto got = listener.Poll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, 0u);
    EXPECT_EQ(got[1].wParam, 7u);
    EXPECT_EQ(got[1].lParam, -3);
    EXPECT_FALSE(Platform::SendNotify("NobodyListens", 0, 0));
}

// A block of data travels with its number, whole, beside plain notifies; an empty block is a message
// too; a block over the limit is not sent.
TEST_F(RuntimeFolderTest, DataBlocksTravelWithTheirNumber) {
    Platform::NotifyListener listener;
    ASSERT_TRUE(listener.Listen("NotifyProduct"));
    std::vector<uint8_t> big(Platform::kMaxNotifyData);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(Platform::SendNotifyData("NotifyProduct", 0xC123, big.data(), big.size()));
    ASSERT_TRUE(Platform::SendNotify("NotifyProduct", 5, 6));
    ASSERT_TRUE(Platform::SendNotifyData("NotifyProduct", 9, nullptr, 0));
    EXPECT_FALSE(Platform::SendNotifyData("NotifyProduct", 9, big.data(), big.size() + 1));
    auto got = listener.Poll();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(got[0].copyData);
    EXPECT_EQ(got[0].dwData, 0xC123u);
    EXPECT_EQ(got[0].data, big);
    EXPECT_FALSE(got[1].copyData);
    EXPECT_EQ(got[1].wParam, 5u);
    EXPECT_TRUE(got[2].copyData);
    EXPECT_EQ(got[2].dwData, 9u);
    EXPECT_TRUE(got[2].data.empty());
    EXPECT_EQ(listener.RefusedCount(), 0);
}

// A length over the limit, or fewer bytes than the length says, is refused.
TEST_F(RuntimeFolderTest, AnOversizedOrShortDataBlockIsRefused) {
    Platform::NotifyListener listener;
    ASSERT_TRUE(listener.Listen("NotifyProduct"));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", listener.Path().c_str());
    struct Case {
        uint32_t length;
        size_t sent;
    };
    for (Case c : {Case{static_cast<uint32_t>(Platform::kMaxNotifyData + 1), Platform::kMaxNotifyData + 1},
                   Case{10, 3}}) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        std::vector<unsigned char> bytes = {'N', 'T', 'F', 'A', 1, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(c.length >> (8 * i)));
        bytes.resize(bytes.size() + c.sent, 'x');
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    EXPECT_TRUE(listener.Poll().empty());
    EXPECT_EQ(listener.RefusedCount(), 2);
}

TEST_F(RuntimeFolderTest, MalformedNotifyIsRefused) {
    Platform::NotifyListener listener;
    ASSERT_TRUE(listener.Listen("NotifyProduct"));
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", listener.Path().c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char junk[20] = "not a notify packet";
    ASSERT_EQ(send(fd, junk, sizeof junk, 0), static_cast<ssize_t>(sizeof junk));
    close(fd);
    // A peer that connects and says nothing is dropped too.
    int idle = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(idle, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_TRUE(listener.Poll().empty());
    EXPECT_EQ(listener.RefusedCount(), 2);
    close(idle);
}

TEST_F(RuntimeFolderTest, LongNamesStillGetASocket) {
    std::string name = "Notify" + std::string(150, 'x');
    EXPECT_LT(Platform::NotifySocketPath(name).size(), sizeof(sockaddr_un{}.sun_path));
    Platform::NotifyListener listener;
    ASSERT_TRUE(listener.Listen(name));
    ASSERT_TRUE(Platform::SendNotify(name, 1, 2));
    EXPECT_EQ(listener.Poll().size(), 1u);
}

TEST(ClockTest, ReplaceableSourceDrivesAllThreeCalls) {
    uint32_t before = timeGetTime();
    {
        FakeClock clock(5000);
        EXPECT_EQ(timeGetTime(), 5000u);
        EXPECT_EQ(GetTickCount(), 5000u);
        Sleep(25);
        EXPECT_EQ(timeGetTime(), 5025u);
        EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>{25});
    }
    EXPECT_GE(timeGetTime(), before) << "the system clock is back";
    EXPECT_NE(timeGetTime(), 0u);
}

int gExitCode = -1;
TEST(ProcessExitTest, ReplaceableExit) {
    struct NoteExit : Platform::ExitHost {
        void Exit(int code) override { gExitCode = code; }
    } host;
    Platform::ExitHost* previous = Platform::GetExitHost();
    Platform::SetExitHost(&host);
    Platform::EndProcess(3);
    EXPECT_EQ(gExitCode, 3);
    Platform::SetExitHost(previous);
}

} // namespace
} // namespace Sorvan::Test
