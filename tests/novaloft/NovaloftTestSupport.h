#pragma once
// Fakes and fixtures shared by the content updater tests.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "novaloft/DynamicContent.h"
#include "novaloft/common/Helpers.h"
#include "tests/support/ScratchFolder.h"
#include "tools/novaloft-archive/ArchiveWriter.h"

namespace NovaloftTest {

using namespace DynamicContent;
namespace fs = std::filesystem;

inline std::u16string U(const std::string& text) {
    return SorvanCommon::StringToWString(text);
}
inline std::string N(const std::u16string& text) {
    return SorvanCommon::WStringToString(text);
}

// IUnknown for the fakes: created with count 0, as the library expects of
// what the launcher hands it.
template <class Interface> class FakeUnknown : public Interface {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!(iid == IID_IUnknown)) return E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++mRefs); }
    ULONG Release() override {
        int left = --mRefs;
        if (left == 0 && mDeleteAtZero) delete this;
        return ULONG(left);
    }
    virtual ~FakeUnknown() = default;
    int Refs() const { return mRefs; }
    bool mDeleteAtZero = true;

private:
    std::atomic<int> mRefs{0};
};

// A transfer answering from a table of URLs: the first GetStatus after a
// Start reports "in progress", the next the final status.
struct ScriptedServer {
    struct Answer {
        int status = 0;
        std::string body;
    };
    std::map<std::string, Answer> answers;
    std::vector<std::string> requested;
};

class FakeTransfer : public FakeUnknown<IContentTransfer> {
public:
    explicit FakeTransfer(ScriptedServer* server) : mServer(server) {}
    void Update() override {}
    int GetStatus() override {
        if (mPhase == 1) {
            mPhase = 2;
            return 2;
        }
        if (mPhase == 2) {
            mPhase = 3;
            auto found = mServer->answers.find(mUrl);
            mStatus = found == mServer->answers.end() ? 3 : found->second.status;
            std::string body = found == mServer->answers.end() ? std::string() : found->second.body;
            SorvanCommon::SysFreeString(mResult);
            mResult = SorvanCommon::AllocBstr(U(body));
            if (mStatus == 0 && !mDestination.empty()) {
                std::ofstream out(mDestination, std::ios::binary);
                out << body;
            }
        }
        return mStatus;
    }
    void Start(BSTR url) override {
        mUrl = N(SorvanCommon::BstrToString(url));
        mServer->requested.push_back(mUrl);
        mPhase = 1;
    }
    void Abort() override {
        mPhase = 3;
        mStatus = 3;
        ++mAborts;
    }
    BSTR GetResultText() override { return mResult; }
    void Reserved8() override {}
    void Reserved9() override {}
    void SetDestinationFile(BSTR path) override {
        mDestination = SorvanCommon::NativePath(SorvanCommon::BstrToString(path));
    }
    ~FakeTransfer() override { SorvanCommon::SysFreeString(mResult); }

    ScriptedServer* mServer;
    std::string mUrl;
    std::string mDestination;
    int mPhase = 0;
    int mStatus = 3;
    int mAborts = 0;
    BSTR mResult = nullptr;
};

class FakeFactory : public FakeUnknown<IContentTransferFactory> {
public:
    bool CreateTransfer(IContentTransfer** out) override {
        if (!mGiveTransfers) return false;
        auto* transfer = new FakeTransfer(&mServer);
        mTransfers.push_back(transfer);
        *out = transfer;
        return true;
    }
    double GetRandomReal() override { return mReal; }
    int GetRandomInt(int n) override {
        mAskedN = n;
        if (mInts.empty()) return 0;
        int v = mInts.front();
        mInts.pop_front();
        return v;
    }
    ScriptedServer mServer;
    std::vector<FakeTransfer*> mTransfers; // not owned
    bool mGiveTransfers = true;
    double mReal = 0.0;
    std::deque<int> mInts;
    int mAskedN = 0;
};

// A fresh folder under the test's temporary folder, removed afterwards.
using TempDir = ::Sorvan::Testing::ScratchFolder;

inline void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file and folder below root with its content ("" for folders), links
// marked, so that two trees compare byte for byte.
inline std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    for (auto& item : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(item.path(), root).generic_string();
        if (item.is_symlink())
            out[rel] = "link:" + fs::read_symlink(item.path()).string();
        else if (item.is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = ReadText(item.path().string());
    }
    return out;
}

// The key pairs made at build time (the folder comes from the build).
inline std::string TestKeyPath(const std::string& which) {
    return std::string(NOVALOFT_TESTKEYS_DIR) + "/" + which + ".pem";
}

inline std::string SignBytes(const std::string& pemPath, const std::string& bytes) {
    std::string pem = ReadText(pemPath);
    return NovaloftArchive::SignDigest(
        pem, NovaloftArchive::Sha256(NovaloftArchive::Bytes(bytes.begin(), bytes.end())));
}

} // namespace NovaloftTest
