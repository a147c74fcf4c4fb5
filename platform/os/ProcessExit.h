#pragma once

namespace Sorvan::Platform {

// Ends the process with the code. Tests install a host of their own so that a
// fatal path can be observed without losing the test process.
class ExitHost {
public:
    virtual ~ExitHost() = default;
    virtual void Exit(int code) = 0;
};

// Installs the host (null restores std::exit).
void SetExitHost(ExitHost* host);
// The installed host; null while std::exit ends the process.
ExitHost* GetExitHost();

// Calls the installed host; without one it does not return.
void EndProcess(int code);

} // namespace Sorvan::Platform
