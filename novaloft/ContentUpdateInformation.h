#pragma once
// The read-only objects through which the launcher sees listed updates.
#include <string>
#include <vector>

#include "novaloft/ComObject.h"

namespace DynamicContent {

class ContentVersionInformation
    : public ComObject<IContentVersionInformation, &IID_IContentVersionInformation> {
public:
    ContentVersionInformation(const std::u16string& latestVersion, const std::u16string& sourceUri,
                              const std::u16string& sourceHash, int32_t fileSize,
                              const std::u16string& fileHash);
    ~ContentVersionInformation() override;
    BSTR GetLatestVersion() override { return mLatestVersion; }
    BSTR GetSourceURI() override { return mSourceUri; }
    BSTR GetSourceHash() override { return mSourceHash; }
    int32_t GetFileSize() override { return mFileSize; }
    BSTR GetFileHash() override { return mFileHash; }

private:
    BSTR mLatestVersion;
    BSTR mSourceUri;
    BSTR mSourceHash;
    int32_t mFileSize;
    BSTR mFileHash;
};

class ContentUpdateInformation : public ComObject<IContentUpdateInformation, &IID_IContentUpdateInformation> {
public:
    enum State { kListed = 0, kDownloading = 1, kDownloaded = 2, kApplying = 3, kApplyEnded = 4 };

    ContentUpdateInformation(const std::u16string& product, const std::u16string& version,
                             const std::u16string& language, IContentVersionInformation* versionInformation);
    ~ContentUpdateInformation() override;
    int32_t GetState() override { return mState; }
    BSTR GetProduct() override { return mProduct; }
    BSTR GetVersion() override { return mVersion; }
    BSTR GetLanguage() override { return mLanguage; }
    BSTR GetFilePath() override { return mFilePath; }
    IContentVersionInformation* GetVersionInformation() override { return mVersionInformation; }

    void SetState(int32_t state) { mState = state; }
    // Null clears the path.
    void SetFilePath(const std::u16string* path);

private:
    int32_t mState = kListed;
    BSTR mProduct;
    BSTR mVersion;
    BSTR mLanguage;
    BSTR mFilePath = nullptr;
    IContentVersionInformation* mVersionInformation;
};

template <class Interface, const GUID* Iid, class Element, class Stored>
class GenericIteratorImpl : public ComObject<Interface, Iid> {
public:
    explicit GenericIteratorImpl(std::vector<Stored> list) : mList(std::move(list)) {}
    Element Current() override {
        if (mPosition >= mList.size()) return Element();
        return Get(mList[mPosition]);
    }
    bool Next() override {
        if (mPosition >= mList.size()) return false;
        ++mPosition;
        return mPosition < mList.size();
    }
    bool Previous() override {
        if (mPosition == 0) return false;
        --mPosition;
        return true;
    }

private:
    static Element Get(const Stored& value) {
        if constexpr (std::is_same_v<Stored, SorvanCommon::temp_BSTR>)
            return value.Get();
        else
            return value;
    }
    std::vector<Stored> mList;
    size_t mPosition = 0;
};

using ContentUpdateIDIterator =
    GenericIteratorImpl<IContentUpdateIDIterator, &IID_IContentUpdateIDIterator, uint32_t, uint32_t>;
using ContentUpdateProductIterator =
    GenericIteratorImpl<IContentUpdateProductIterator, &IID_IContentUpdateProductIterator, BSTR,
                        SorvanCommon::temp_BSTR>;

} // namespace DynamicContent
