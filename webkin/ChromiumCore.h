#pragma once
// The process-wide engine over headless Chromium. The browser starts with
// the first load of any view and is driven over its protocol pipe; events
// are handed to views, and through them to the game, only inside update().

#include "webkin/BrowserLauncher.h"
#include "webkin/CookieFile.h"
#include "webkin/DevToolsConnection.h"
#include "webkin/WebEngine.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Webkin {

class ChromiumView;

class ChromiumCore : public Engine::WebCore {
public:
    ChromiumCore(std::unique_ptr<BrowserLauncher> launcher, int logLevel, const std::wstring& cookieFile,
                 const std::wstring& cacheFolder, Engine::WebPerfApi* perfApi,
                 std::chrono::seconds restartInterval = std::chrono::seconds(30));
    ~ChromiumCore() override;

    void reInit(const std::wstring& cookieFile, const std::wstring& cacheFolder) override;
    void update() override;
    void pause() override;
    void resume() override;
    Engine::WebView* createWebView(int width, int height, bool transparent, bool engineOption,
                                   int engineValue) override;
    void setBaseDirectory(const std::string& folder) override;
    const std::string& getBaseDirectory() override;
    void setCustomResponsePage(int statusCode, const std::string& fileName) override;
    void saveCookies() override;

    // For the views.
    // The running browser, started now when needed and allowed; null when there is none.
    DevToolsConnection* Browser();
    DevToolsConnection* RunningBrowser() { return mConnection.get(); }
    uint64_t Generation() const { return mGeneration; }
    const std::string& BindingName() const { return mBindingName; }
    bool Paused() const { return mPaused; }
    bool Dispatching() const { return mDispatchDepth > 0; }
    void MapSession(const std::string& sessionId, ChromiumView* view);
    void UnmapSession(const std::string& sessionId);
    void Forget(ChromiumView* view);
    ChromiumView* FindView(uint64_t id) const;
    // The page shown instead of an answer with this status: false when none applies.
    bool CustomResponse(int statusCode, std::string& body);
    void CookiesMayHaveChanged();
    Engine::WebPerfApi* Perf() { return mPerf; }
    // The folder local files must lie in, with '/' separators and a trailing '/'.
    std::string LocalFolder() const;

    // Closes the pipe, lets the browser go and removes its profile (also at process end).
    void Shutdown();
    // For tests: the browser's process id, -1 without one.
    int BrowserPid() const;

private:
    bool StartBrowser();
    void StopBrowser();
    void LoseBrowser(const std::string& why);
    void Dispatch(const ProtocolMessage& message);
    void LoadCookies();
    void WriteCookies(const std::vector<Cookie>& cookies);

    std::unique_ptr<BrowserLauncher> mLauncher;
    int mLogLevel;
    std::string mCookieFile;
    std::string mCacheFolder;
    Engine::WebPerfApi* mPerf;
    std::chrono::seconds mRestartInterval;

    std::unique_ptr<BrowserProcess> mProcess;
    std::unique_ptr<DevToolsConnection> mConnection;
    uint64_t mGeneration = 0;
    bool mStartedOnce = false;
    std::optional<std::chrono::steady_clock::time_point> mLastRestart;
    std::string mBindingName;

    std::string mBaseDirectory;
    int mResponseStatus = 0;
    std::string mResponseFile;

    std::vector<ChromiumView*> mViews;
    uint64_t mNextViewId = 1;
    std::vector<ChromiumView*> mDestroyed;
    std::map<std::string, ChromiumView*> mSessions;
    int mDispatchDepth = 0;
    bool mPaused = false;

    std::optional<std::vector<Cookie>> mWrittenCookies;
};

// The factory behind the export when tests have not put another one in.
Engine::WebCoreFactory& ChromiumCoreFactory();

} // namespace Webkin
