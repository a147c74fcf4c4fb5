#pragma once
// Finding and starting the browser: the binary by absolute path, a
// throw-away profile folder, the flags, and the two protocol pipes.

#include <memory>
#include <string>
#include <vector>

namespace Webkin {

struct LaunchOptions {
    std::string cacheFolder; // empty: the profile's own
    bool verboseLog = false; // browser.log in the profile folder
};

// A started browser. Its destructor ends it: the caller has closed the
// pipe by then, so the browser is given a moment to go, then killed; the
// profile folder is removed.
class BrowserProcess {
public:
    virtual ~BrowserProcess() = default;
    // Our ends of the browser's fd 3 (we write) and fd 4 (we read); the caller takes them.
    virtual int TakeCommandFd() = 0;
    virtual int TakeReplyFd() = 0;
    virtual void Kill() = 0;
    virtual int Pid() const = 0;
    virtual std::string ProfileFolder() const = 0;
};

class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    // The binary to start; false with the places tried when there is none.
    virtual bool Find(std::string& binary, std::string& tried) = 0;
    // Null with one log line when it cannot be started.
    virtual std::unique_ptr<BrowserProcess> Launch(const LaunchOptions& options) = 0;
};

// Chromium: WEBKIN_BROWSER (absolute; the only one tried when set), else
// the headless shell, else the full browser in headless mode.
std::unique_ptr<BrowserLauncher> MakeChromiumLauncher();

// The command line for a binary and profile (exposed for tests).
std::vector<std::string> ChromiumArguments(const std::string& binary, const std::string& profile,
                                           const LaunchOptions& options, bool asRoot, bool loopbackOnly);

// Where profile folders go: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::string ProfileParent();
// Removes webkin-<pid>-* folders under `parent` whose process is gone.
void RemoveStaleProfiles(const std::string& parent);

} // namespace Webkin
