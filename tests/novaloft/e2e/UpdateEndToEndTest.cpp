#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "tests/novaloft/e2e/Launcher.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScratchFolder.h"
#include "tools/novaloft-archive/ArchiveWriter.h"

namespace {

namespace fs = std::filesystem;
namespace NA = NovaloftArchive;
using SorvanTest::LoopbackHttpServer;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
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

std::string Sign(const std::string& which, const NA::Bytes& data) {
    std::string pem = ReadText(std::string(NOVALOFT_TESTKEYS_DIR) + "/" + which + ".pem");
    return NA::SignDigest(pem, NA::Sha256(data));
}

NA::Bytes Bytes(const std::string& s) {
    return NA::Bytes(s.begin(), s.end());
}

std::string Manifest(const std::string& yourVersion, const std::string& uri, const std::string& sourceHash,
                     const std::string& fileHash, size_t size) {
    std::string your = yourVersion.empty() ? "" : "<YourVersion>" + yourVersion + "</YourVersion>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ContentUpdateManifest>\n  "
           "<ProdName>Quorzarn</ProdName>\n  " +
           your +
           "\n  <Language>en</Language>\n  <Platform name=\"Windows\">\n    "
           "<LatestVersion>2.0</LatestVersion>\n"
           "    <Source><URI>" +
           uri + "</URI><Hash>" + sourceHash +
           "</Hash></Source>\n"
           "    <File><Size>" +
           std::to_string(size) + "</Size><Hash>" + fileHash +
           "</Hash></File>\n"
           "  </Platform>\n</ContentUpdateManifest>\n";
}

class UpdateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // version A, installed, and version B, the update
        std::mt19937 random(42);
        std::string big(300000, '\0');
        for (auto& c : big)
            c = char(random());
        WriteText(Path("A/game.exe"), big);
        WriteText(Path("A/data/levels.txt"), "level 1\nlevel 2\n");
        WriteText(Path("A/data/old.dat"), "obsolete");
        WriteText(Path("A/readme.txt"), "version 1.0");
        for (size_t i = 1000; i < 200000; i += 50000)
            big[i] = char(~big[i]);
        WriteText(Path("B/game.exe"), big);
        WriteText(Path("B/data/levels.txt"), "level 1\nlevel 2\nlevel 3\n");
        WriteText(Path("B/data/new/music.ogg"), std::string(5000, 'm'));
        WriteText(Path("B/readme.txt"), "version 2.0, a longer text");
        std::string error;
        ASSERT_TRUE(NA::MakeArchive(Path("A"), Path("B"), Path("update.pca"), error)) << error;
        ASSERT_TRUE(NA::ReadFile(Path("update.pca"), mArchive));
        fs::copy(Path("A"), Path("installed"), fs::copy_options::recursive);
    }
    std::string Path(const std::string& rel) const { return mRoot + "/" + rel; }

    // Serves latest.txt, the version manifest and the archive; returns the outcome.
    NovaloftLauncher::Outcome Run(const NA::Bytes& served, const std::string& fileHash,
                                  const std::string& sourceHash = "", size_t cutAfter = std::string::npos,
                                  bool globalOnly = false) {
        LoopbackHttpServer server;
        EXPECT_TRUE(server.Start(50, std::chrono::seconds(60)));
        std::string uri = server.BaseUrl() + "/files/update.pca";
        std::string source = sourceHash.empty() ? Sign("source", Bytes(uri)) : sourceHash;
        server.SetBody("/updates/latest.txt", "2.0");
        if (globalOnly)
            server.SetBody("/updates/global/en/manifest.xml",
                           Manifest("", uri, source, fileHash, mArchive.size()));
        else
            server.SetBody("/updates/1.0/en/manifest.xml",
                           Manifest("1.0", uri, source, fileHash, mArchive.size()));
        LoopbackHttpServer::Response archive;
        archive.body.assign(served.begin(), served.end());
        archive.cutAfter = cutAfter;
        server.SetResponse("/files/update.pca", archive);
        NovaloftLauncher::Request request;
        request.library = std::string(NOVALOFT_LIBRARY);
        request.baseUrl = server.BaseUrl() + "/updates/";
        request.product = "Quorzarn";
        request.version = "1.0";
        request.language = "en";
        request.downloadDirectory = Path("downloads");
        request.targetDirectory = Path("installed");
        NovaloftLauncher::Outcome outcome = NovaloftLauncher::RunUpdate(request);
        EXPECT_TRUE(outcome.loaded) << outcome.error;
        mPaths = server.RequestedPaths();
        return outcome;
    }

    Sorvan::Testing::ScratchFolder mScratch;
    const std::string mRoot = mScratch.Path();
    NA::Bytes mArchive;
    std::vector<std::string> mPaths;
};

TEST_F(UpdateEndToEnd, InstalledFolderBecomesTheNewVersion) {
    auto outcome = Run(mArchive, Sign("file", mArchive));
    EXPECT_TRUE(outcome.listed);
    EXPECT_TRUE(outcome.downloaded);
    EXPECT_TRUE(outcome.applyStarted);
    EXPECT_TRUE(outcome.applyEnded);
    EXPECT_EQ(Snapshot(Path("installed")), Snapshot(Path("B")));
    // downloaded under a random name of 16 letters A to Y, removed after applying
    std::string name = fs::path(outcome.downloadPath).filename().string();
    ASSERT_EQ(name.size(), 20u) << name;
    EXPECT_EQ(name.substr(16), ".pca");
    for (size_t i = 0; i < 16; ++i)
        EXPECT_TRUE(name[i] >= 'A' && name[i] <= 'Y') << name;
    EXPECT_EQ(fs::path(outcome.downloadPath).parent_path().string(), Path("downloads"));
    EXPECT_TRUE(outcome.downloadPathClearedAfterApply);
    EXPECT_FALSE(fs::exists(outcome.downloadPath));
    EXPECT_EQ(mPaths, (std::vector<std::string>{"/updates/latest.txt", "/updates/1.0/en/manifest.xml",
                                                "/files/update.pca"}));
}

TEST_F(UpdateEndToEnd, GlobalManifestServesInstallationsWithoutTheirOwn) {
    auto outcome = Run(mArchive, Sign("file", mArchive), "", std::string::npos, true);
    EXPECT_TRUE(outcome.applyEnded);
    EXPECT_EQ(Snapshot(Path("installed")), Snapshot(Path("B")));
    EXPECT_EQ(mPaths, (std::vector<std::string>{"/updates/latest.txt", "/updates/1.0/en/manifest.xml",
                                                "/updates/global/en/manifest.xml", "/files/update.pca"}));
}

class Refusal : public UpdateEndToEnd {
protected:
    void ExpectUntouched(const NovaloftLauncher::Outcome& outcome) {
        EXPECT_FALSE(outcome.applyStarted && !outcome.applyEnded);
        EXPECT_EQ(Snapshot(Path("installed")), mBefore);
    }
    void SetUp() override {
        UpdateEndToEnd::SetUp();
        mBefore = Snapshot(Path("installed"));
    }
    // An archive of hostile entries, properly signed.
    NA::Bytes HostileArchive(const std::u16string& name) {
        NA::Entry entry;
        entry.name = name;
        entry.id = 1;
        NA::Bytes d = NA::Sha256(Bytes("owned"));
        std::copy(d.begin(), d.end(), entry.digest);
        NA::Instruction add;
        add.tag = NA::kAdd;
        add.newId = 1;
        add.data = Bytes("owned");
        return NA::WrapBody(NA::BuildBody({}, {entry}, {add}));
    }
    std::map<std::string, std::string> mBefore;
};

TEST_F(Refusal, TamperedArchive) {
    NA::Bytes tampered = mArchive;
    tampered[tampered.size() / 2] ^= 0x40;
    auto outcome = Run(tampered, Sign("file", mArchive));
    EXPECT_TRUE(outcome.listed);
    EXPECT_FALSE(outcome.downloaded);
    EXPECT_FALSE(fs::exists(outcome.downloadPath)); // the refused download is deleted
    ExpectUntouched(outcome);
}

TEST_F(Refusal, WrongSignature) {
    auto outcome = Run(mArchive, Sign("file", Bytes("something else")));
    EXPECT_FALSE(outcome.downloaded);
    ExpectUntouched(outcome);
    auto garbage = Run(mArchive, "00112233");
    EXPECT_FALSE(garbage.downloaded);
    ExpectUntouched(garbage);
}

TEST_F(Refusal, ManifestSignedWithAnotherKey) {
    std::string pem, n, e;
    ASSERT_TRUE(NA::GenerateKey(2048, pem, n, e));
    // the source URI signed by a key the library does not trust
    auto outcome = Run(mArchive, Sign("file", mArchive), NA::SignDigest(pem, NA::Sha256(Bytes("any"))));
    EXPECT_FALSE(outcome.listed);
    ExpectUntouched(outcome);
    // and the archive signed with the source key instead of the file key
    auto swapped = Run(mArchive, Sign("source", mArchive));
    EXPECT_TRUE(swapped.listed);
    EXPECT_FALSE(swapped.downloaded);
    ExpectUntouched(swapped);
}

// What lies at a path: nothing, or its kind and modification time.
std::string Trace(const std::string& path) {
    std::error_code ec;
    auto status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return "none";
    return std::to_string(int(status.type())) + "@" +
           std::to_string(fs::last_write_time(path, ec).time_since_epoch().count());
}

TEST_F(Refusal, EntryNames) {
    // "..\x" would land beside the working copy in the temporary folder
    const std::string besideWorkingCopy = (fs::temp_directory_path() / "x").string();
    const std::string before = Trace(besideWorkingCopy), etcBefore = Trace("/etc/x");
    for (const char16_t* name : {u"..\\x", u"/etc/x", u"data\\..\\..\\x", u"C:\\x"}) {
        NA::Bytes hostile = HostileArchive(name);
        auto outcome = Run(hostile, Sign("file", hostile));
        EXPECT_TRUE(outcome.downloaded);
        EXPECT_TRUE(outcome.applyEnded);
        ExpectUntouched(outcome);
        EXPECT_FALSE(fs::exists(Path("x")));
        EXPECT_EQ(Trace(besideWorkingCopy), before);
    }
    EXPECT_EQ(Trace("/etc/x"), etcBefore);
}

TEST_F(Refusal, SymlinkInTarget) {
    WriteText(Path("elsewhere/secret.txt"), "do not touch");
    fs::create_symlink(Path("elsewhere"), Path("installed/data/linked"));
    mBefore = Snapshot(Path("installed"));
    auto outcome = Run(mArchive, Sign("file", mArchive));
    EXPECT_TRUE(outcome.applyEnded);
    ExpectUntouched(outcome);
    EXPECT_EQ(Snapshot(Path("elsewhere")),
              (std::map<std::string, std::string>{{"secret.txt", "do not touch"}}));
}

TEST_F(Refusal, TruncatedDownload) {
    // the connection breaks half way through
    auto broken = Run(mArchive, Sign("file", mArchive), "", mArchive.size() / 2);
    EXPECT_TRUE(broken.listed);
    EXPECT_FALSE(broken.downloaded);
    ExpectUntouched(broken);
    // a file served short, complete as far as the server is concerned
    NA::Bytes shortFile(mArchive.begin(), mArchive.begin() + long(mArchive.size() / 2));
    auto cut = Run(shortFile, Sign("file", mArchive));
    EXPECT_FALSE(cut.downloaded);
    ExpectUntouched(cut);
    EXPECT_TRUE(fs::is_empty(Path("downloads")));
}

} // namespace
