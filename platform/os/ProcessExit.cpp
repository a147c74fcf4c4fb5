#include "platform/os/ProcessExit.h"

#include <atomic>
#include <cstdlib>

namespace Sorvan::Platform {

namespace {
std::atomic<ExitHost*> gExitHost{nullptr};
} // namespace

void SetExitHost(ExitHost* host) {
    gExitHost.store(host);
}

ExitHost* GetExitHost() {
    return gExitHost.load();
}

void EndProcess(int code) {
    if (ExitHost* host = gExitHost.load())
        host->Exit(code);
    else
        std::exit(code);
}

} // namespace Sorvan::Platform
