#include "webkin/ChromiumCore.h"
#include "webkin/ChromiumView.h"
#include "webkin/Log.h"
#include "platform/text/Utf16.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <random>
#include <unistd.h>

namespace Webkin {

namespace {

ChromiumCore* gLiveCore = nullptr;

// The engine is never freed, but its browser must not outlive a process that ends normally.
struct ShutdownAtExit {
    ~ShutdownAtExit() {
        if (gLiveCore) gLiveCore->Shutdown();
    }
};

void EnsureShutdownAtExit() {
    static ShutdownAtExit guard;
    (void)guard;
}

std::string RandomBindingName() {
    std::random_device device;
    static const char hex[] = "0123456789abcdef";
    std::string name = "__webkin_";
    for (int i = 0; i < 4; ++i) {
        uint32_t bits = device();
        for (int j = 0; j < 8; ++j, bits >>= 4)
            name += hex[bits & 15];
    }
    return name;
}

bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && bytes.size() < (size_t(32) << 20))
        bytes.append(buffer, size_t(got));
    ::close(fd);
    return got >= 0;
}

class DefaultFactory : public Engine::WebCoreFactory {
public:
    Engine::WebCore* createWebCore(int logLevel, bool, int, const std::wstring& cookieFile,
                                   const std::wstring& cacheFolder, Engine::WebPerfApi* perfApi) override {
        std::unique_ptr<BrowserLauncher> launcher = MakeChromiumLauncher();
        std::string binary, tried;
        // The browser starts only with the first page; here we only check that there is one.
        if (!launcher->Find(binary, tried)) {
            LogLine("web engine not found (tried: " + tried + "): online pages are unavailable");
            return nullptr;
        }
        return new (std::nothrow)
            ChromiumCore(std::move(launcher), logLevel, cookieFile, cacheFolder, perfApi);
    }
};

} // namespace

Engine::WebCoreFactory& ChromiumCoreFactory() {
    static DefaultFactory factory;
    return factory;
}

ChromiumCore::ChromiumCore(std::unique_ptr<BrowserLauncher> launcher, int logLevel,
                           const std::wstring& cookieFile, const std::wstring& cacheFolder,
                           Engine::WebPerfApi* perfApi, std::chrono::seconds restartInterval)
    : mLauncher(std::move(launcher)), mLogLevel(logLevel),
      mCookieFile(Sorvan::Platform::Utf16ToUtf8(cookieFile)),
      mCacheFolder(Sorvan::Platform::Utf16ToUtf8(cacheFolder)), mPerf(perfApi),
      mRestartInterval(restartInterval) {
    EnsureShutdownAtExit();
    gLiveCore = this;
}

ChromiumCore::~ChromiumCore() {
    Shutdown();
    for (ChromiumView* view : mViews)
        delete view;
    for (ChromiumView* view : mDestroyed)
        delete view;
    if (gLiveCore == this) gLiveCore = nullptr;
}

void ChromiumCore::Shutdown() {
    StopBrowser();
}

int ChromiumCore::BrowserPid() const {
    return mProcess ? mProcess->Pid() : -1;
}

bool ChromiumCore::StartBrowser() {
    if (mConnection) return true;
    if (mStartedOnce) {
        auto now = std::chrono::steady_clock::now();
        if (mLastRestart && now - *mLastRestart < mRestartInterval) return false;
        mLastRestart = now;
        LogLine("starting the web engine again");
    }
    mStartedOnce = true;
    LaunchOptions options;
    options.cacheFolder = mCacheFolder;
    options.verboseLog = mLogLevel >= 2;
    mProcess = mLauncher->Launch(options);
    if (!mProcess) return false;
    mConnection = std::make_unique<DevToolsConnection>(mProcess->TakeCommandFd(), mProcess->TakeReplyFd());
    ++mGeneration;
    mBindingName = RandomBindingName();
    auto version =
        mConnection->Call("Browser.getVersion", Json::object(), std::string(), std::chrono::seconds(30));
    if (!version || version->failed) {
        LogLine("the web engine did not answer; it is stopped");
        StopBrowser();
        return false;
    }
    LoadCookies();
    return true;
}

void ChromiumCore::StopBrowser() {
    if (mConnection) mConnection->CloseWrite();
    mConnection.reset();
    mProcess.reset();
    mSessions.clear();
}

DevToolsConnection* ChromiumCore::Browser() {
    if (mConnection && mConnection->Closed()) return nullptr; // its loss is handled in update()
    if (!mConnection && !StartBrowser()) return nullptr;
    return mConnection.get();
}

void ChromiumCore::LoseBrowser(const std::string& why) {
    LogLine(why);
    for (ChromiumView* view : mViews)
        view->BrowserLost();
    StopBrowser();
}

void ChromiumCore::MapSession(const std::string& sessionId, ChromiumView* view) {
    mSessions[sessionId] = view;
}

void ChromiumCore::UnmapSession(const std::string& sessionId) {
    mSessions.erase(sessionId);
}

void ChromiumCore::Forget(ChromiumView* view) {
    auto found = std::find(mViews.begin(), mViews.end(), view);
    if (found == mViews.end()) return;
    mViews.erase(found);
    for (const std::string& session : view->Sessions())
        mSessions.erase(session);
    if (mConnection && !view->TargetId().empty() && view->Sessions().size() > 0)
        mConnection->Send("Target.closeTarget", {{"targetId", view->TargetId()}});
    // A view released from inside one of its own events is freed once dispatching ends.
    if (mDispatchDepth > 0) {
        mDestroyed.push_back(view);
        return;
    }
    delete view;
}

ChromiumView* ChromiumCore::FindView(uint64_t id) const {
    for (ChromiumView* view : mViews)
        if (view->Id() == id) return view;
    return nullptr;
}

void ChromiumCore::Dispatch(const ProtocolMessage& message) {
    static const bool trace = std::getenv("WEBKIN_TRACE") != nullptr;
    if (trace)
        LogLine("event " + message.method + " " + message.sessionId.substr(0, 6) + " " +
                message.params.dump().substr(0, 300));
    if (message.sessionId.empty()) return;
    auto found = mSessions.find(message.sessionId);
    if (found == mSessions.end()) return;
    found->second->HandleEvent(message);
}

void ChromiumCore::update() {
    if (mPerf) mPerf->beginSection("webkin.update");
    ++mDispatchDepth;
    if (mConnection) {
        size_t ready = mConnection->Collect();
        ProtocolMessage message;
        for (size_t handled = 0; handled < ready && mConnection && mConnection->Next(message); ++handled) {
            try {
                Dispatch(message);
            } catch (const std::exception& error) {
                LogLine(std::string("a browser event could not be handled: ") + error.what());
            }
        }
        if (mConnection && mConnection->Closed() && mConnection->Collect() == 0)
            LoseBrowser("the web engine has gone");
    }
    std::vector<ChromiumView*> views = mViews;
    for (ChromiumView* view : views)
        if (std::find(mViews.begin(), mViews.end(), view) != mViews.end()) view->DeliverPendingFailure();
    for (ChromiumView* view : mViews)
        view->EndUpdate();
    --mDispatchDepth;
    if (mDispatchDepth == 0) {
        for (ChromiumView* view : mDestroyed)
            delete view;
        mDestroyed.clear();
    }
    if (mPerf) mPerf->endSection("webkin.update");
}

void ChromiumCore::pause() {
    mPaused = true;
    for (ChromiumView* view : mViews)
        view->PauseFrames(true);
}

void ChromiumCore::resume() {
    mPaused = false;
    for (ChromiumView* view : mViews)
        view->PauseFrames(false);
}

Engine::WebView* ChromiumCore::createWebView(int width, int height, bool transparent, bool engineOption,
                                             int engineValue) {
    if (engineOption || engineValue != 70)
        LogOnce("view-options", "view options belong to another engine; ignored");
    ChromiumView* view = new (std::nothrow) ChromiumView(*this, mNextViewId++, width, height, transparent);
    if (view) mViews.push_back(view);
    return view;
}

void ChromiumCore::setBaseDirectory(const std::string& folder) {
    mBaseDirectory = folder;
}

const std::string& ChromiumCore::getBaseDirectory() {
    return mBaseDirectory;
}

std::string ChromiumCore::LocalFolder() const {
    std::string folder = mBaseDirectory;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

void ChromiumCore::setCustomResponsePage(int statusCode, const std::string& fileName) {
    if (!PlainFileName(fileName)) {
        LogLine("response page \"" + fileName + "\" is not a plain file name; refused");
        mResponseStatus = 0;
        mResponseFile.clear();
        return;
    }
    mResponseStatus = statusCode;
    mResponseFile = fileName;
}

bool ChromiumCore::CustomResponse(int statusCode, std::string& body) {
    if (mResponseStatus == 0 || statusCode != mResponseStatus) return false;
    std::string path = LocalFolder() + mResponseFile;
    if (!ReadWholeFile(path, body)) {
        LogOnce("response-page:" + path,
                "response page " + path + " cannot be read; the server's answer shows");
        return false;
    }
    return true;
}

void ChromiumCore::reInit(const std::wstring& cookieFile, const std::wstring& cacheFolder) {
    std::string cookies = Sorvan::Platform::Utf16ToUtf8(cookieFile),
                cache = Sorvan::Platform::Utf16ToUtf8(cacheFolder);
    bool cacheMoved = cache != mCacheFolder;
    mCookieFile = cookies;
    mCacheFolder = cache;
    mWrittenCookies.reset();
    if (!mConnection) return;
    if (cacheMoved) {
        // The cache folder is fixed for a browser's life: the next page starts another one.
        for (ChromiumView* view : mViews)
            view->BrowserLost();
        StopBrowser();
        mStartedOnce = false;
        return;
    }
    mConnection->Send("Storage.clearCookies");
    for (const auto& [session, view] : mSessions) {
        mConnection->Send("Network.clearBrowserCache", Json::object(), session);
        break;
    }
    LoadCookies();
}

void ChromiumCore::LoadCookies() {
    if (!mConnection || mCookieFile.empty()) return;
    std::vector<Cookie> cookies;
    std::string why;
    if (!ReadCookieFile(mCookieFile, cookies, why)) {
        LogLine(why);
        return;
    }
    mWrittenCookies = cookies;
    if (!cookies.empty()) mConnection->Send("Storage.setCookies", {{"cookies", CookieParams(cookies)}});
}

void ChromiumCore::WriteCookies(const std::vector<Cookie>& cookies) {
    std::string why;
    if (WriteCookieFile(mCookieFile, cookies, why)) {
        mWrittenCookies = cookies;
    } else {
        LogLine(why);
    }
}

void ChromiumCore::CookiesMayHaveChanged() {
    if (!mConnection || mCookieFile.empty()) return;
    std::string file = mCookieFile;
    uint64_t generation = mGeneration;
    mConnection->Send("Storage.getCookies", Json::object(), std::string(),
                      [this, file, generation](const ProtocolMessage& answer) {
                          if (answer.failed || file != mCookieFile || generation != mGeneration) return;
                          std::vector<Cookie> cookies = PersistentCookiesOf(answer.result);
                          if (!mWrittenCookies || cookies != *mWrittenCookies) WriteCookies(cookies);
                      });
}

void ChromiumCore::saveCookies() {
    if (!mConnection || mConnection->Closed() || mCookieFile.empty()) return;
    auto answer =
        mConnection->Call("Storage.getCookies", Json::object(), std::string(), std::chrono::seconds(2));
    if (!answer || answer->failed) return;
    WriteCookies(PersistentCookiesOf(answer->result));
}

} // namespace Webkin
