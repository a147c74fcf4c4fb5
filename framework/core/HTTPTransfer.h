#pragma once
// Plain HTTP/1.0 client: one object fetches one URL (or sends one prepared raw
// request) on a thread of its own while its owner polls a small result code.
// Every result the owner observes passes through demo recording, so a recorded
// run replays its network answers without a network.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace Sorvan {

enum HTTPResult {
    HTTP_RESULT_DONE = 0,
    HTTP_RESULT_IDLE = 1,
    HTTP_RESULT_BUSY = 2,
    HTTP_RESULT_NOT_FOUND = 3,
    HTTP_RESULT_BAD_STATUS = 4,
    HTTP_RESULT_ABORTED = 5,
    HTTP_RESULT_SOCKET_ERROR = 6,
    HTTP_RESULT_HOST_NOT_FOUND = 7,
    HTTP_RESULT_CONNECT_FAILED = 8,
    HTTP_RESULT_SEND_FAILED = 9,
    // The connection closed before the announced length, or a chunk was broken:
    // the body is incomplete and must not be taken for the whole.
    HTTP_RESULT_TRUNCATED = 10,
    // The reply broke the limits: headers over 64 KB, a length that does not parse or overflows,
    // or a body longer than the transfer takes.
    HTTP_RESULT_BAD_REPLY = 11,
};

// The longest body a transfer takes unless told otherwise.
inline constexpr uint64_t kDefaultMaxHTTPContentLength = uint64_t(256) << 20;

// How transfers meet demo recording and playback; the application installs one.
class HTTPDemoHost {
public:
    virtual ~HTTPDemoHost() = default;
    virtual bool IsPlayingDemo() = 0;
    virtual bool IsRecordingDemo() = 0;
    // Playback: when the record due now is this transfer's, consume it and fill
    // result and content; otherwise leave the stream as it was and return false.
    virtual bool TakeTransferRecord(int transferId, int& result, std::string& content) = 0;
    // Recording: one record for a change of result.
    virtual void WriteTransferRecord(int transferId, int result, const std::string& content) = 0;
    // The update the demo stands at: a transfer is observed once per update.
    virtual int GetUpdateCount() = 0;
};
void SetHTTPDemoHost(HTTPDemoHost* link);
// Restarts the transfer ids at 1: a demo numbers the transfers from its own start,
// so that a recording made after a restart in the same process replays elsewhere.
void ResetHTTPTransferIds();

class HTTPTransfer {
public:
    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    void Get(const std::string& url);
    void GetRelative(const std::string& name, const std::string& baseURL);
    int GetResultCode();
    std::string GetContent();
    void Abort();
    void Reset();
    void WaitFinish();
    // The longest body taken by the next request; a reply announcing or sending more ends with
    // HTTP_RESULT_BAD_REPLY.
    void SetMaxContentLength(uint64_t bytes) { mMaxContentLength = bytes; }

    // Sends theRequest unchanged to the report host (set by the application).
    static void SendReportRequest(const std::string& theRequest);
    static void SetReportHost(const std::string& host);
    static HTTPTransfer& ReportTransfer();

    int GetTransferId() const { return mTransferId; }
    const std::string& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }
    const std::string& GetPath() const { return mPath; }
    const std::string& GetProtocol() const { return mProtocol; }
    const std::string& GetURL() const { return mURL; }
    const std::string& GetFileName() const { return mFileName; }
    const std::string& GetBaseURL() const { return mBaseURL; }

protected:
    void PrepareRequest(const std::string& url);
    void StartThread();
    void ThreadProc();
    // With a demo, the result the caller sees changes only at the first question of an update (or in
    // WaitFinish), so that recording and playback see the same result at the same question.
    int ObserveForDemo(bool waiting);
    bool WaitSocket(bool forRead, bool forWrite);
    void JoinThread();

    int mTransferId = 0;
    int mSocket = -1;
    std::string mRequest;
    std::string mBaseURL;
    std::string mFileName;
    std::string mURL;
    std::string mProtocol;
    std::string mHost;
    int mPort = 80;
    std::string mPath;
    int64_t mContentLength = 0;
    uint64_t mMaxContentLength = kDefaultMaxHTTPContentLength;
    std::string mContent;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mThreadRunning{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAborted{false};
    std::atomic<int> mResult{HTTP_RESULT_IDLE};
    int mLastRecordedResult = HTTP_RESULT_IDLE;
    int mObservedUpdate = -1; // the update of the last demo observation
    int mObservedResult = HTTP_RESULT_IDLE;
    std::thread mThread;
};

// "http://..." as it is; "/x" against the base's host; otherwise against the
// base's folder.
std::string ResolveRelativeURL(const std::string& base, const std::string& url);

} // namespace Sorvan
