#pragma once
// A piece of work run in a forked copy of this process, for work that may crash, hang or load large
// libraries the program itself should not keep: only the bytes the work returns come back.
#include <chrono>
#include <functional>
#include <string>

namespace Sorvan::Platform {

enum class ForkedCallResult {
    Ok,         // the work returned; its bytes are in the output
    NotStarted, // no pipe or no fork
    Crashed,    // the child died by a signal or exited without finishing
    TimedOut,   // killed after the time allowed
};

// The child runs `work` and leaves at once with _exit, running no exit handlers and flushing no streams
// it shares with us. Only async-signal-safe state is certain in the child of a threaded process, so the
// work should touch nothing another thread may hold locked.
ForkedCallResult RunForked(const std::function<std::string()>& work, std::chrono::milliseconds timeout,
                           std::string* output);

} // namespace Sorvan::Platform
