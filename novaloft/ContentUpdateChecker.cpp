#include "novaloft/ContentUpdateChecker.h"

#include "novaloft/common/Helpers.h"

namespace DynamicContent {

ContentUpdateChecker::ContentUpdateChecker(const std::u16string& baseUrl, const std::u16string& product,
                                           const std::u16string& currentVersion,
                                           const std::u16string& language)
    : mProduct(product), mCurrentVersion(currentVersion), mLanguage(language),
      mBaseUrl(SorvanCommon::RemoveTrailingSlash(baseUrl)) {}

ContentUpdateChecker::~ContentUpdateChecker() {
    if (mTransfer) mTransfer->Release();
}

void ContentUpdateChecker::Start(const std::u16string& url) {
    BSTR text = SorvanCommon::AllocBstr(url);
    mTransfer->Start(text);
    SorvanCommon::SysFreeString(text);
    mState = kBusy;
}

void ContentUpdateChecker::RequestLatestVersion(IContentTransfer* transfer) {
    if (mTransfer) mTransfer->Release();
    mTransfer = transfer;
    mTransfer->AddRef();
    mStage = 0;
    Start(mBaseUrl + u"/latest.txt");
}

void ContentUpdateChecker::RequestVersionManifest() {
    mTransfer->Abort();
    mStage = 1;
    Start(mBaseUrl + u"/" + mCurrentVersion + u"/" + mLanguage + u"/manifest.xml");
}

void ContentUpdateChecker::RequestGlobalManifest() {
    mTransfer->Abort();
    mStage = 2;
    Start(mBaseUrl + u"/global/" + mLanguage + u"/manifest.xml");
}

int ContentUpdateChecker::Poll() {
    if (mState != kBusy) return mState;
    mTransfer->Update();
    int status = mTransfer->GetStatus();
    if (status == 0) {
        std::u16string body = SorvanCommon::BstrToString(mTransfer->GetResultText());
        if (mStage == 0) {
            mLatestVersion = body;
            if (IsNewerVersion(mLatestVersion, mCurrentVersion))
                RequestVersionManifest();
            else
                mState = kUpToDate;
        } else {
            mManifestText = body;
            mState = mStage == 1 ? kVersionManifest : kGlobalManifest;
        }
    } else if (status != 2) {
        if (mStage == 0)
            mState = kNoLatest;
        else if (mStage == 1)
            RequestGlobalManifest();
        else
            mState = kNoManifest;
    }
    return mState;
}

bool ContentUpdateChecker::IsNewerVersion(const std::u16string& latest, const std::u16string& current) {
    if (latest == current) return false;
    size_t a = 0, b = 0;
    for (;;) {
        size_t ea = latest.find(u'.', a), eb = current.find(u'.', b);
        std::u16string ca = latest.substr(a, ea == std::u16string::npos ? std::u16string::npos : ea - a);
        std::u16string cb = current.substr(b, eb == std::u16string::npos ? std::u16string::npos : eb - b);
        int x, y;
        if (!SorvanCommon::StringToIntW(ca, x) || !SorvanCommon::StringToIntW(cb, y)) return false;
        if (x > y) return true;
        if (x < y) return false;
        bool latestLeft = ea != std::u16string::npos, currentLeft = eb != std::u16string::npos;
        if (!latestLeft) return false;
        if (!currentLeft) return true;
        a = ea + 1;
        b = eb + 1;
    }
}

} // namespace DynamicContent
