#include "platform/os/ProcessLauncher.h"

#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace Sorvan::Platform {

namespace {

std::mutex gLock;
SpawnFunction gSpawn;

bool RealSpawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // The opener usually ends at once; reap it so no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace

void SetSpawnFunction(SpawnFunction fn) {
    std::lock_guard<std::mutex> lock(gLock);
    gSpawn = std::move(fn);
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    SpawnFunction fn;
    {
        std::lock_guard<std::mutex> lock(gLock);
        fn = gSpawn;
    }
    return fn ? fn(argv) : RealSpawn(argv);
}

bool OpenURLWithDesktop(const std::string& url) {
    return SpawnDetached({"xdg-open", url});
}

} // namespace Sorvan::Platform
