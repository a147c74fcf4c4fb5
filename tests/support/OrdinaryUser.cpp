#include "tests/support/OrdinaryUser.h"

#include <algorithm>
#include <filesystem>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sorvan::Testing {

namespace {
constexpr uid_t kNobody = 65534;
} // namespace

bool AsOrdinaryUser(const std::string& folder, const std::function<bool()>& body,
                    const std::vector<std::string>& kept) {
    if (::geteuid() != 0) return body();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (std::find(kept.begin(), kept.end(), entry.path().string()) == kept.end())
            (void)::lchown(entry.path().c_str(), kNobody, kNobody);
    (void)::chown(folder.c_str(), kNobody, kNobody);
    return InChildProcess([&] {
        return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && body();
    });
}

bool InChildProcess(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        bool done = false;
        try {
            done = body();
        } catch (...) {
            // Nothing may unwind into the test program's copy: it would go on running tests.
        }
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace Sorvan::Testing
