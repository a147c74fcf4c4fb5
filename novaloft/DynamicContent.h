#pragma once
// The interfaces between the content updater library and the launcher that
// loads it. Every object is reference counted and answers QueryInterface by
// 16-byte interface identifier; strings cross as BSTRs. The launcher calls by
// slot, so the order of the virtual functions below is binding.
#include <cstdint>
#include <cstring>

#include "novaloft/common/Bstr.h"

namespace DynamicContent {

using SorvanCommon::BSTR;
using HRESULT = int32_t;
using ULONG = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);
constexpr HRESULT E_POINTER = int32_t(0x80004003u);
constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFFu);

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, 16) == 0;
}

inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IDynamicContentSystem = {
    0x798485EF, 0x1800, 0x4212, {0x80, 0x56, 0x74, 0xCC, 0x97, 0x20, 0x6D, 0x46}};
inline constexpr GUID IID_IContentUpdateManager = {
    0xB904ADFD, 0x6139, 0x44D7, {0xAE, 0x06, 0x31, 0x47, 0x17, 0x1F, 0xA8, 0xCE}};
inline constexpr GUID IID_IContentUpdateInformation = {
    0xCFF64287, 0xE670, 0x482A, {0xA0, 0x8F, 0x91, 0x38, 0x9B, 0x3D, 0xB6, 0x98}};
inline constexpr GUID IID_IContentVersionInformation = {
    0x2BB7EA38, 0xC305, 0x4D26, {0x84, 0x85, 0x1A, 0x0F, 0x2A, 0x61, 0x7F, 0x91}};
inline constexpr GUID IID_IContentUpdateIDIterator = {
    0x19D10FE7, 0x35F9, 0x4082, {0x92, 0x5D, 0xEE, 0xAA, 0xEF, 0x56, 0xD6, 0x18}};
inline constexpr GUID IID_IContentUpdateProductIterator = {
    0xE058BC81, 0x2883, 0x4292, {0xAB, 0x37, 0xE0, 0x84, 0xE4, 0x72, 0x6A, 0x83}};

class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

// Supplied by the launcher.
class IContentTransfer : public IUnknown {
public:
    virtual void Update() = 0;
    // 0 finished, 1 or 2 in progress, 3 failed.
    virtual int GetStatus() = 0;
    virtual void Start(BSTR url) = 0;
    virtual void Abort() = 0;
    virtual BSTR GetResultText() = 0;
    virtual void Reserved8() = 0;
    virtual void Reserved9() = 0;
    virtual void SetDestinationFile(BSTR path) = 0;
    virtual ~IContentTransfer() = default;
};

class IContentTransferFactory : public IUnknown {
public:
    virtual bool CreateTransfer(IContentTransfer** out) = 0;
    virtual double GetRandomReal() = 0;
    virtual int GetRandomInt(int n) = 0;
    virtual ~IContentTransferFactory() = default;
};

class IContentVersionInformation : public IUnknown {
public:
    virtual BSTR GetLatestVersion() = 0;
    virtual BSTR GetSourceURI() = 0;
    virtual BSTR GetSourceHash() = 0;
    virtual int32_t GetFileSize() = 0;
    virtual BSTR GetFileHash() = 0;
    virtual ~IContentVersionInformation() = default;
};

class IContentUpdateInformation : public IUnknown {
public:
    virtual int32_t GetState() = 0;
    virtual BSTR GetProduct() = 0;
    virtual BSTR GetVersion() = 0;
    virtual BSTR GetLanguage() = 0;
    virtual BSTR GetFilePath() = 0;
    virtual IContentVersionInformation* GetVersionInformation() = 0;
    virtual ~IContentUpdateInformation() = default;
};

class IContentUpdateIDIterator : public IUnknown {
public:
    virtual uint32_t Current() = 0;
    virtual bool Next() = 0;
    virtual bool Previous() = 0;
    virtual ~IContentUpdateIDIterator() = default;
};

class IContentUpdateProductIterator : public IUnknown {
public:
    virtual BSTR Current() = 0;
    virtual bool Next() = 0;
    virtual bool Previous() = 0;
    virtual ~IContentUpdateProductIterator() = default;
};

class IDynamicContentSystem;

class IContentUpdateManager : public IUnknown {
public:
    virtual void Update() = 0;
    virtual bool CheckForUpdates(BSTR baseUrl, BSTR product, BSTR currentVersion, BSTR language) = 0;
    virtual bool StartDownload(uint32_t id) = 0;
    virtual void CancelDownload(uint32_t id) = 0;
    virtual bool ApplyUpdate(uint32_t id, BSTR targetDirectory) = 0;
    virtual IContentUpdateIDIterator* GetUpdateIDs(BSTR product) = 0;
    virtual IContentUpdateProductIterator* GetProducts() = 0;
    virtual IContentUpdateInformation* GetUpdateInformation(uint32_t id) = 0;
    virtual bool RemoveUpdate(uint32_t id) = 0;
    virtual bool IsChecking() = 0;
    virtual uint32_t GetNextCheckTime() = 0;
    virtual IDynamicContentSystem* GetSystem() = 0;
    virtual void SetIntervals(uint32_t retryDelay, uint32_t checkInterval) = 0;
    virtual void SetDownloadDirectory(BSTR directory) = 0;
    virtual ~IContentUpdateManager() = default;
};

class IDynamicContentSystem : public IUnknown {
public:
    virtual bool CreateContentUpdateManager(IContentUpdateManager** out) = 0;
    virtual void SetTransferFactory(IContentTransferFactory* factory) = 0;
    virtual IContentTransferFactory* GetTransferFactory() = 0;
    virtual ~IDynamicContentSystem() = default;
};

// The library's one export, looked up by name.
using CreateDynamicContentSystemFn = bool (*)(IDynamicContentSystem** out);

} // namespace DynamicContent

extern "C" bool CreateDynamicContentSystem(DynamicContent::IDynamicContentSystem** out);
