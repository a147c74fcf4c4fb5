#pragma once
// The second HTTP client: same poll-for-a-result model as HTTPTransfer, but over
// the system's HTTP stack, so it follows proxy settings and fetches "https" URLs
// and URLs with a user name and password. Not part of demo recording.

#include <atomic>
#include <string>
#include <thread>

namespace Sorvan {

enum WinInetResult {
    WININET_RESULT_DONE = 0,
    WININET_RESULT_IDLE = 1,
    WININET_RESULT_BUSY = 2,
    WININET_RESULT_NOT_FOUND = 3,
    WININET_RESULT_BAD_STATUS = 4,
    WININET_RESULT_FAILED = 6,
    WININET_RESULT_BAD_URL = 8,
    WININET_RESULT_READ_FAILED = 10,
    WININET_RESULT_NO_THREAD = 11,
};

class WinInetHTTPTransfer {
public:
    WinInetHTTPTransfer() = default;
    virtual ~WinInetHTTPTransfer();
    WinInetHTTPTransfer(const WinInetHTTPTransfer&) = delete;
    WinInetHTTPTransfer& operator=(const WinInetHTTPTransfer&) = delete;

    void Get(const std::string& url);
    int GetResult() const { return mResult; }
    std::string GetContent() const;
    void Abort();
    void Reset();

    const std::string& GetScheme() const { return mScheme; }
    const std::string& GetUserName() const { return mUserName; }
    const std::string& GetPassword() const { return mPassword; }
    const std::string& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }
    const std::string& GetPath() const { return mPath; }

private:
    bool ParseURL(const std::string& url);
    void ThreadProc();

    std::string mRequestedURL;
    std::string mURL;
    std::string mScheme;
    std::string mUserName;
    std::string mPassword;
    std::string mHost;
    uint16_t mPort = 0;
    std::string mPath;
    std::string mVerb;
    std::string mUserAgent;
    std::string mBody;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mThreadRunning{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mFailed{false};
    std::atomic<int> mResult{WININET_RESULT_IDLE};
    std::thread mThread;
};

} // namespace Sorvan
