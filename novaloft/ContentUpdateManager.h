#pragma once
// The launcher's handle on the updates of its products: checks, downloads,
// verification and applying on worker threads.
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "novaloft/ComObject.h"
#include "novaloft/ContentUpdateChecker.h"

namespace DynamicContent {

class ContentUpdateInformation;

class ContentUpdateDownloader {
public:
    ContentUpdateDownloader(uint32_t id, IContentTransfer* transfer) : mId(id), mTransfer(transfer) {
        mTransfer->AddRef();
    }
    ContentUpdateDownloader(const ContentUpdateDownloader&) = delete;
    ContentUpdateDownloader& operator=(const ContentUpdateDownloader&) = delete;
    virtual ~ContentUpdateDownloader() { mTransfer->Release(); }
    uint32_t mId;
    IContentTransfer* mTransfer;
};

struct ContentApplyJob {
    enum State { kCreated = 0, kRunning = 1, kFailed = 2, kDone = 3 };
    uint32_t id = 0;
    std::u16string archivePath;
    std::u16string targetDirectory;
    std::atomic<int> state{kCreated};
    uint8_t verifiedDigest[32] = {};
    std::thread worker;
    ~ContentApplyJob() {
        if (worker.joinable()) worker.join();
    }
};

class ContentUpdateManager : public ComObject<IContentUpdateManager, &IID_IContentUpdateManager> {
public:
    explicit ContentUpdateManager(IDynamicContentSystem* system);
    ~ContentUpdateManager() override;

    void Update() override;
    bool CheckForUpdates(BSTR baseUrl, BSTR product, BSTR currentVersion, BSTR language) override;
    bool StartDownload(uint32_t id) override;
    void CancelDownload(uint32_t id) override;
    bool ApplyUpdate(uint32_t id, BSTR targetDirectory) override;
    IContentUpdateIDIterator* GetUpdateIDs(BSTR product) override;
    IContentUpdateProductIterator* GetProducts() override;
    IContentUpdateInformation* GetUpdateInformation(uint32_t id) override;
    bool RemoveUpdate(uint32_t id) override;
    bool IsChecking() override { return !mCheckers.empty(); }
    uint32_t GetNextCheckTime() override { return uint32_t(mNextCheckTime); }
    IDynamicContentSystem* GetSystem() override { return mSystem; }
    void SetIntervals(uint32_t retryDelay, uint32_t checkInterval) override;
    void SetDownloadDirectory(BSTR directory) override;

    void UpdateCheckers();
    void UpdateDownloads();
    void UpdateApplyJobs();
    void ProcessManifest(ContentUpdateChecker& checker, int state);
    uint32_t JitteredInterval(uint32_t low, uint32_t high);
    int64_t NextCheckTime() const { return mNextCheckTime; }

    // Seconds since 1970; replaceable so that scheduling can be tested.
    using Clock = int64_t (*)();
    static void SetClock(Clock clock);

private:
    IContentTransferFactory* Factory() const { return mSystem ? mSystem->GetTransferFactory() : nullptr; }
    void DeleteFile(const std::u16string& path);

    std::list<std::unique_ptr<ContentUpdateChecker>> mCheckers;
    std::list<std::unique_ptr<ContentUpdateDownloader>> mDownloads;
    std::list<std::unique_ptr<ContentApplyJob>> mApplyJobs;
    std::multimap<std::u16string, uint32_t> mProducts;
    std::map<uint32_t, ContentUpdateInformation*> mUpdates;
    uint32_t mNextId = 0;
    int64_t mNextCheckTime = 0;
    uint32_t mCheckInterval = 0;
    uint32_t mRetryDelay = 0;
    IDynamicContentSystem* mSystem;
    std::u16string mDownloadDirectory;
};

} // namespace DynamicContent
