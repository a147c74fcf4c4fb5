#include "platform/os/ProcessExit.h"

#include <atomic>
#include <cstdlib>

namespace Sorvan {

namespace {
void DefaultExit(int code) {
    std::exit(code);
}
std::atomic<ExitFunction> gExit{&DefaultExit};
} // namespace

ExitFunction SetExitFunction(ExitFunction fn) {
    return gExit.exchange(fn ? fn : &DefaultExit);
}

void EndProcess(int code) {
    gExit.load()(code);
}

} // namespace Sorvan
