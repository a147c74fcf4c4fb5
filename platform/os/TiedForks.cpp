#include "platform/os/TiedForks.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace Sorvan::Platform {

namespace {

thread_local bool tTied = false;
// The forking process, noted by the parent just before each fork (the child's getppid() tells it apart).
pid_t gForkingProcess = 0;

void NoteParent() {
    if (tTied) gForkingProcess = getpid();
}

// Runs in the child on the copy of the forking thread, so the thread's flag is the forker's.
void TieChild() {
    if (tTied) EndWithParent(gForkingProcess);
}

} // namespace

void EndWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone between the fork and the line above, which the signal would never tell.
    if (getppid() != parent) _exit(1);
}

TiedForks::TiedForks() : mWasTied(tTied) {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(&NoteParent, nullptr, &TieChild); });
    tTied = true;
}

TiedForks::~TiedForks() {
    tTied = mWasTied;
}

} // namespace Sorvan::Platform
