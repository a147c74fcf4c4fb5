#include "tests/novaloft/e2e/Launcher.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

namespace NovaloftLauncher {

using namespace DynamicContent;
using SorvanCommon::BSTR;

namespace {

std::u16string Widen(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c = b;
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        if (extra) c = b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + size_t(k) < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        i += size_t(extra) + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

template <class Interface> class Counted : public Interface {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out || !(iid == IID_IUnknown)) return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++mRefs); }
    ULONG Release() override {
        int left = --mRefs;
        if (left == 0) delete this;
        return ULONG(left);
    }

private:
    std::atomic<int> mRefs{0};
};

class CurlTransfer : public Counted<IContentTransfer> {
public:
    CurlTransfer() : mMulti(curl_multi_init()) {}
    ~CurlTransfer() override {
        Abort();
        curl_multi_cleanup(mMulti);
        SorvanCommon::SysFreeString(mResult);
    }
    void Update() override {
        if (mStatus != 2) return;
        int running = 0;
        curl_multi_perform(mMulti, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(mMulti, &left))
            if (message->msg == CURLMSG_DONE) Finish(message->data.result == CURLE_OK);
    }
    int GetStatus() override { return mStatus; }
    void Start(BSTR url) override {
        Abort();
        mBody.clear();
        mEasy = curl_easy_init();
        std::string address = Narrow(SorvanCommon::BstrToString(url));
        curl_easy_setopt(mEasy, CURLOPT_URL, address.c_str());
        curl_easy_setopt(mEasy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(mEasy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(mEasy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(mEasy, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(mEasy, CURLOPT_WRITEFUNCTION, &CurlTransfer::Write);
        curl_easy_setopt(mEasy, CURLOPT_WRITEDATA, this);
        if (!mDestination.empty()) {
            mFile = std::fopen(mDestination.c_str(), "wb");
            if (!mFile) {
                curl_easy_cleanup(mEasy);
                mEasy = nullptr;
                mStatus = 3;
                return;
            }
        }
        curl_multi_add_handle(mMulti, mEasy);
        mStatus = 2;
    }
    void Abort() override {
        if (mEasy) {
            curl_multi_remove_handle(mMulti, mEasy);
            curl_easy_cleanup(mEasy);
            mEasy = nullptr;
            mStatus = 3;
        }
        if (mFile) {
            std::fclose(mFile);
            mFile = nullptr;
        }
    }
    BSTR GetResultText() override { return mResult; }
    void Reserved8() override {}
    void Reserved9() override {}
    void SetDestinationFile(BSTR path) override { mDestination = Narrow(SorvanCommon::BstrToString(path)); }

private:
    static size_t Write(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<CurlTransfer*>(self);
        size_t n = size * count;
        if (transfer->mFile) return std::fwrite(data, 1, n, transfer->mFile);
        transfer->mBody.append(data, n);
        return n;
    }
    void Finish(bool ok) {
        curl_multi_remove_handle(mMulti, mEasy);
        curl_easy_cleanup(mEasy);
        mEasy = nullptr;
        if (mFile && std::fclose(mFile) != 0) ok = false;
        mFile = nullptr;
        SorvanCommon::SysFreeString(mResult);
        mResult = SorvanCommon::AllocBstr(Widen(mBody));
        mStatus = ok ? 0 : 3;
    }

    CURLM* mMulti;
    CURL* mEasy = nullptr;
    std::FILE* mFile = nullptr;
    std::string mDestination;
    std::string mBody;
    BSTR mResult = nullptr;
    int mStatus = 3;
};

class CurlTransferFactory : public Counted<IContentTransferFactory> {
public:
    bool CreateTransfer(IContentTransfer** out) override {
        if (!out) return false;
        *out = new CurlTransfer;
        return true;
    }
    double GetRandomReal() override { return std::uniform_real_distribution<double>(0.0, 1.0)(mRandom); }
    int GetRandomInt(int n) override {
        return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(mRandom);
    }

private:
    std::mt19937 mRandom{std::random_device{}()};
};

class Bstr {
public:
    explicit Bstr(const std::string& text) : mText(SorvanCommon::AllocBstr(Widen(text))) {}
    ~Bstr() { SorvanCommon::SysFreeString(mText); }
    operator BSTR() const { return mText; }

private:
    BSTR mText;
};

template <class Done>
bool Pump(IContentUpdateManager* manager, Done done, std::chrono::steady_clock::time_point deadline) {
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        manager->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

Outcome RunUpdate(const Request& request) {
    Outcome outcome;
    auto deadline = std::chrono::steady_clock::now() + request.timeout;
    void* library = dlopen(request.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        outcome.error = dlerror();
        return outcome;
    }
    auto create =
        reinterpret_cast<CreateDynamicContentSystemFn>(dlsym(library, "CreateDynamicContentSystem"));
    IDynamicContentSystem* system = nullptr;
    if (!create || !create(&system)) {
        outcome.error = "no system";
        dlclose(library);
        return outcome;
    }
    outcome.loaded = true;
    system->SetTransferFactory(new CurlTransferFactory);
    IContentUpdateManager* manager = nullptr;
    if (system->CreateContentUpdateManager(&manager)) {
        manager->SetDownloadDirectory(Bstr(request.downloadDirectory));
        manager->SetIntervals(60, 86400);
        if (manager->CheckForUpdates(Bstr(request.baseUrl), Bstr(request.product), Bstr(request.version),
                                     Bstr(request.language)) &&
            Pump(
                manager, [&] { return !manager->IsChecking(); }, deadline)) {
            IContentUpdateIDIterator* ids = manager->GetUpdateIDs(Bstr(request.product));
            if (ids) {
                uint32_t id = ids->Current();
                ids->Release();
                outcome.listed = true;
                if (manager->StartDownload(id)) {
                    IContentUpdateInformation* info = manager->GetUpdateInformation(id);
                    outcome.downloadPath = Narrow(SorvanCommon::BstrToString(info->GetFilePath()));
                    Pump(
                        manager,
                        [&] {
                            IContentUpdateInformation* now = manager->GetUpdateInformation(id);
                            return !now || now->GetState() != 1;
                        },
                        deadline);
                    info = manager->GetUpdateInformation(id);
                    outcome.downloaded = info && info->GetState() == 2;
                    if (outcome.downloaded && manager->ApplyUpdate(id, Bstr(request.targetDirectory))) {
                        outcome.applyStarted = true;
                        outcome.applyEnded = Pump(
                            manager, [&] { return info->GetState() == 4; }, deadline);
                        outcome.downloadPathClearedAfterApply = info->GetFilePath() == nullptr;
                    }
                }
            }
        } else {
            outcome.error = "check did not finish";
        }
        manager->Release();
    }
    system->Release();
    dlclose(library);
    return outcome;
}

} // namespace NovaloftLauncher
