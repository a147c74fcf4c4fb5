#pragma once
// One update check: latest.txt, then the version manifest, then, when that
// does not serve, the global manifest.
#include <string>

#include "novaloft/DynamicContent.h"

namespace DynamicContent {

class ContentUpdateChecker {
public:
    enum State {
        kNotStarted = 0,
        kBusy = 1,
        kNoLatest = 2,
        kUpToDate = 3,
        kVersionManifest = 4,
        kGlobalManifest = 5,
        kNoManifest = 6
    };

    ContentUpdateChecker(const std::u16string& baseUrl, const std::u16string& product,
                         const std::u16string& currentVersion, const std::u16string& language);
    ContentUpdateChecker(const ContentUpdateChecker&) = delete;
    ContentUpdateChecker& operator=(const ContentUpdateChecker&) = delete;
    virtual ~ContentUpdateChecker();

    // Keeps its own reference to the transfer.
    void RequestLatestVersion(IContentTransfer* transfer);
    void RequestVersionManifest();
    void RequestGlobalManifest();
    int Poll();

    // Is latest newer than current, component by component?
    static bool IsNewerVersion(const std::u16string& latest, const std::u16string& current);

    const std::u16string& Product() const { return mProduct; }
    const std::u16string& CurrentVersion() const { return mCurrentVersion; }
    const std::u16string& Language() const { return mLanguage; }
    const std::u16string& LatestVersion() const { return mLatestVersion; }
    const std::u16string& ManifestText() const { return mManifestText; }
    int State() const { return mState; }

private:
    void Start(const std::u16string& url);

    std::u16string mProduct;
    std::u16string mCurrentVersion;
    std::u16string mLanguage;
    std::u16string mBaseUrl;
    std::u16string mLatestVersion;
    std::u16string mManifestText;
    IContentTransfer* mTransfer = nullptr;
    int mState = kNotStarted;
    int mStage = 0;
};

} // namespace DynamicContent
