#include "novaloft/ContentUpdateInformation.h"

namespace DynamicContent {

using SorvanCommon::AllocBstr;
using SorvanCommon::SysFreeString;

ContentVersionInformation::ContentVersionInformation(const std::u16string& latestVersion,
                                                     const std::u16string& sourceUri,
                                                     const std::u16string& sourceHash, int32_t fileSize,
                                                     const std::u16string& fileHash)
    : mLatestVersion(AllocBstr(latestVersion)), mSourceUri(AllocBstr(sourceUri)),
      mSourceHash(AllocBstr(sourceHash)), mFileSize(fileSize), mFileHash(AllocBstr(fileHash)) {}

ContentVersionInformation::~ContentVersionInformation() {
    SysFreeString(mLatestVersion);
    SysFreeString(mSourceUri);
    SysFreeString(mSourceHash);
    SysFreeString(mFileHash);
}

ContentUpdateInformation::ContentUpdateInformation(const std::u16string& product,
                                                   const std::u16string& version,
                                                   const std::u16string& language,
                                                   IContentVersionInformation* versionInformation)
    : mProduct(AllocBstr(product)), mVersion(AllocBstr(version)), mLanguage(AllocBstr(language)),
      mVersionInformation(versionInformation) {
    if (mVersionInformation) mVersionInformation->AddRef();
}

ContentUpdateInformation::~ContentUpdateInformation() {
    if (mVersionInformation) mVersionInformation->Release();
    SysFreeString(mProduct);
    SysFreeString(mVersion);
    SysFreeString(mLanguage);
    SysFreeString(mFilePath);
}

void ContentUpdateInformation::SetFilePath(const std::u16string* path) {
    SysFreeString(mFilePath);
    mFilePath = path ? AllocBstr(*path) : nullptr;
}

} // namespace DynamicContent
