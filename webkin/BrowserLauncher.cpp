#include "webkin/BrowserLauncher.h"
#include "webkin/Log.h"
#include "platform/os/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Webkin {

namespace {

const char* const kInstalledBrowsers[] = {"/usr/lib/chromium/chromium-headless-shell",
                                          "/usr/lib/chromium/chromium"};

bool Executable(const std::string& path) {
    struct stat info;
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP) {
        ::rmdir(path);
    } else {
        ::unlink(path);
    }
    return 0;
}

void RemoveTree(const std::string& folder) {
    if (!folder.empty()) ::nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

bool LoopbackOnly() {
    const char* value = std::getenv("WEBKIN_LOOPBACK_ONLY");
    return value && std::strcmp(value, "1") == 0;
}

class ChromiumProcess : public BrowserProcess {
public:
    ChromiumProcess(std::unique_ptr<Sorvan::Platform::ChildProcess> child, std::string profile)
        : mChild(std::move(child)), mProfile(std::move(profile)) {}
    ~ChromiumProcess() override {
        mChild->CloseToChild();
        // The browser ends by itself once its pipe closes.
        if (!mChild->Wait(std::chrono::milliseconds(3000))) {
            mChild->Signal(SIGKILL);
            mChild->Wait(std::chrono::milliseconds(3000));
        }
        mChild.reset();
        RemoveTree(mProfile);
    }
    int TakeCommandFd() override { return mChild->TakeToChildFd(); }
    int TakeReplyFd() override { return mChild->TakeFromChildFd(); }
    void Kill() override { mChild->Signal(SIGKILL); }
    int Pid() const override { return mChild->Pid(); }
    std::string ProfileFolder() const override { return mProfile; }

private:
    std::unique_ptr<Sorvan::Platform::ChildProcess> mChild;
    std::string mProfile;
};

class ChromiumLauncher : public BrowserLauncher {
public:
    bool Find(std::string& binary, std::string& tried) override {
        tried.clear();
        if (const char* chosen = std::getenv("WEBKIN_BROWSER"); chosen && *chosen) {
            tried = chosen;
            if (Executable(chosen)) {
                binary = chosen;
                return true;
            }
            return false;
        }
        for (const char* path : kInstalledBrowsers) {
            tried += (tried.empty() ? "" : ", ") + std::string(path);
            if (Executable(path)) {
                binary = path;
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<BrowserProcess> Launch(const LaunchOptions& options) override {
        std::string binary, tried;
        if (!Find(binary, tried)) {
            LogLine("web engine not found (tried: " + tried + "): online pages are unavailable");
            return nullptr;
        }
        std::string parent = ProfileParent();
        RemoveStaleProfiles(parent);
        std::string profile = parent + "/webkin-" + std::to_string(::getpid()) + "-XXXXXX";
        if (!::mkdtemp(profile.data())) {
            LogLine("cannot make a browser profile under " + parent + ": " + std::strerror(errno));
            return nullptr;
        }
        ::chmod(profile.c_str(), 0700);
        bool asRoot = ::geteuid() == 0;
        if (asRoot) LogLine("running as root: the browser starts without its sandbox");
        auto child = std::make_unique<Sorvan::Platform::ChildProcess>();
        std::string log = options.verboseLog ? profile + "/browser.log" : std::string();
        if (!child->Start(ChromiumArguments(binary, profile, options, asRoot, LoopbackOnly()), log)) {
            LogLine("cannot start " + binary + ": " + std::strerror(errno));
            RemoveTree(profile);
            return nullptr;
        }
        return std::make_unique<ChromiumProcess>(std::move(child), profile);
    }
};

} // namespace

std::vector<std::string> ChromiumArguments(const std::string& binary, const std::string& profile,
                                           const LaunchOptions& options, bool asRoot, bool loopbackOnly) {
    std::vector<std::string> args = {binary,
                                     "--remote-debugging-pipe",
                                     "--user-data-dir=" + profile,
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-default-apps",
                                     "--disable-extensions",
                                     "--disable-gpu",
                                     "--disable-dev-shm-usage",
                                     "--mute-audio"};
    // The full browser must be told to run headless; the headless shell is nothing else.
    if (binary.find("headless-shell") == std::string::npos) args.push_back("--headless");
    if (!options.cacheFolder.empty()) args.push_back("--disk-cache-dir=" + options.cacheFolder);
    if (options.verboseLog) {
        args.push_back("--enable-logging=stderr");
    }
    if (asRoot) args.push_back("--no-sandbox");
    if (loopbackOnly) args.push_back("--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1");
    args.push_back("about:blank");
    return args;
}

std::string ProfileParent() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        struct stat info;
        if (value && value[0] == '/' && ::stat(value, &info) == 0 && S_ISDIR(info.st_mode) &&
            ::access(value, W_OK) == 0)
            return value;
    }
    return "/tmp";
}

void RemoveStaleProfiles(const std::string& parent) {
    DIR* dir = ::opendir(parent.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, "webkin-", 7) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name + 7, &end, 10);
        if (end == name + 7 || *end != '-' || pid <= 0) continue;
        std::string path = parent + "/" + name;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        stale.push_back(path);
    }
    ::closedir(dir);
    for (const std::string& path : stale)
        RemoveTree(path);
}

std::unique_ptr<BrowserLauncher> MakeChromiumLauncher() {
    return std::make_unique<ChromiumLauncher>();
}

} // namespace Webkin
