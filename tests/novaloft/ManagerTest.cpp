#include <gtest/gtest.h>

#include "novaloft/ContentUpdateChecker.h"
#include "novaloft/ContentUpdateInformation.h"
#include "novaloft/ContentUpdateManager.h"
#include "novaloft/Verification.h"
#include "tests/novaloft/NovaloftTestSupport.h"

namespace {

using namespace NovaloftTest;

int64_t gNow = 1000000;
int64_t FakeNow() {
    return gNow;
}

std::string HashOf(const std::string& uri) {
    return SignBytes(TestKeyPath("source"), uri);
}

std::string ManifestFor(const std::string& product, const std::string& yourVersion, const std::string& latest,
                        const std::string& uri, const std::string& sourceHash,
                        const std::string& platform = "Windows") {
    std::string your = yourVersion.empty() ? "" : "<YourVersion>" + yourVersion + "</YourVersion>";
    return "<ContentUpdateManifest><ProdName>" + product + "</ProdName>" + your +
           "<Language>en</Language><Platform name=\"" + platform + "\"><LatestVersion>" + latest +
           "</LatestVersion><Source><URI>" + uri + "</URI><Hash>" + sourceHash +
           "</Hash></Source><File><Size>1</Size><Hash>AA</Hash></File></Platform></ContentUpdateManifest>";
}

class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1000000;
        ContentUpdateManager::SetClock(&FakeNow);
        mFactory = new FakeFactory;
        mFactory->mDeleteAtZero = false;
        ASSERT_TRUE(CreateDynamicContentSystem(&mSystem));
        mSystem->SetTransferFactory(mFactory);
        IContentUpdateManager* manager = nullptr;
        ASSERT_TRUE(mSystem->CreateContentUpdateManager(&manager));
        mManager = static_cast<ContentUpdateManager*>(manager);
    }
    void TearDown() override {
        if (mManager) mManager->Release();
        mSystem->Release();
        EXPECT_EQ(mFactory->Refs(), 0);
        delete mFactory;
        ContentUpdateManager::SetClock(nullptr);
    }
    bool Check(const char16_t* version, const char16_t* product = u"Game") {
        BSTR base = SorvanCommon::AllocBstr(u"http://up/");
        BSTR prod = SorvanCommon::AllocBstr(product);
        BSTR ver = SorvanCommon::AllocBstr(version);
        BSTR lang = SorvanCommon::AllocBstr(u"en");
        bool ok = mManager->CheckForUpdates(base, prod, ver, lang);
        for (BSTR s : {base, prod, ver, lang})
            SorvanCommon::SysFreeString(s);
        return ok;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            mManager->Update();
    }
    void Serve(const std::string& path, const std::string& body, int status = 0) {
        mFactory->mServer.answers["http://up" + path] = {status, body};
    }
    std::vector<uint32_t> Ids(const char16_t* product) {
        BSTR name = SorvanCommon::AllocBstr(product);
        IContentUpdateIDIterator* it = mManager->GetUpdateIDs(name);
        SorvanCommon::SysFreeString(name);
        std::vector<uint32_t> out;
        if (!it) return out;
        do
            out.push_back(it->Current());
        while (it->Next());
        it->Release();
        return out;
    }
    // Lists one update of Game 1.0 -> 2.0 whose source is signed.
    uint32_t ListOne(const std::string& uri = "http://up/a.pca") {
        Serve("/latest.txt", "2.0");
        Serve("/1.0/en/manifest.xml", ManifestFor("Game", "1.0", "2.0", uri, HashOf(uri)));
        EXPECT_TRUE(Check(u"1.0"));
        Ticks(6);
        auto ids = Ids(u"Game");
        EXPECT_FALSE(ids.empty());
        return ids.empty() ? 0 : ids.back();
    }

    FakeFactory* mFactory = nullptr;
    IDynamicContentSystem* mSystem = nullptr;
    ContentUpdateManager* mManager = nullptr;
};

TEST(VersionComparison, Rules) {
    struct Case {
        std::u16string latest, current;
        bool newer;
    };
    const Case cases[] = {
        {u"1.2.1", u"1.2", true},   {u"1.10", u"1.9", true}, {u"1.2.0", u"1.2", true},
        {u"1.2", u"1.2.0", false},  {u"1.2", u"1.2", false}, {u"2.0.14\n", u"2.0.13", false},
        {u"1.1", u"1.2", false},    {u"2", u"10", false},    {u"0x10", u"15", true},
        {u"1.-1", u"1.0", false},   {u"a", u"1", false},     {u"", u"1", false},
        {u"1..2", u"1.0.1", false}, {u"3", u"2.9.9", true}};
    for (const Case& c : cases)
        EXPECT_EQ(ContentUpdateChecker::IsNewerVersion(c.latest, c.current), c.newer)
            << N(c.latest) << " vs " << N(c.current);
}

TEST_F(ManagerFixture, UpToDateNeedsNoManifest) {
    Serve("/latest.txt", "1.0");
    ASSERT_TRUE(Check(u"1.0"));
    EXPECT_TRUE(mManager->IsChecking());
    Ticks(3);
    EXPECT_FALSE(mManager->IsChecking());
    EXPECT_EQ(mFactory->mServer.requested, std::vector<std::string>{"http://up/latest.txt"});
}

TEST_F(ManagerFixture, LatestWithLineBreakIsNotNewer) {
    Serve("/latest.txt", "2.0.14\n");
    ASSERT_TRUE(Check(u"2.0.13"));
    Ticks(3);
    EXPECT_EQ(mFactory->mServer.requested.size(), 1u);
    EXPECT_EQ(mManager->GetProducts(), nullptr);
}

TEST_F(ManagerFixture, ListsSignedUpdatesOnly) {
    uint32_t id = ListOne();
    IContentUpdateInformation* info = mManager->GetUpdateInformation(id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetState(), 0);
    EXPECT_EQ(SorvanCommon::BstrToString(info->GetProduct()), u"Game");
    EXPECT_EQ(SorvanCommon::BstrToString(info->GetVersion()), u"1.0");
    EXPECT_EQ(SorvanCommon::BstrToString(info->GetLanguage()), u"en");
    EXPECT_EQ(info->GetFilePath(), nullptr);
    EXPECT_EQ(SorvanCommon::BstrToString(info->GetVersionInformation()->GetSourceURI()), u"http://up/a.pca");
    // the same manifest with a signature of another URI lists nothing
    Serve("/1.0/en/manifest.xml",
          ManifestFor("Game", "1.0", "2.0", "http://up/b.pca", HashOf("http://up/a.pca")));
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(6);
    EXPECT_EQ(Ids(u"Game"), std::vector<uint32_t>{id});
    // and one signed with another key
    std::string pem, n, e;
    ASSERT_TRUE(NovaloftArchive::GenerateKey(2048, pem, n, e));
    std::string other = NovaloftArchive::SignDigest(
        pem, NovaloftArchive::Sha256(NovaloftArchive::Bytes(
                 {'h', 't', 't', 'p', ':', '/', '/', 'u', 'p', '/', 'a', '.', 'p', 'c', 'a'})));
    Serve("/1.0/en/manifest.xml", ManifestFor("Game", "1.0", "2.0", "http://up/a.pca", other));
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(6);
    EXPECT_EQ(Ids(u"Game"), std::vector<uint32_t>{id});
}

TEST_F(ManagerFixture, ManifestMustMatchTheCheck) {
    const std::string uri = "http://up/a.pca";
    const std::vector<std::string> manifests = {
        ManifestFor("Other", "1.0", "2.0", uri, HashOf(uri)),         // product
        ManifestFor("Game", "0.9", "2.0", uri, HashOf(uri)),          // installed version
        ManifestFor("Game", "1.0", "2.0", uri, HashOf(uri), "Linux"), // platform
        "<ContentUpdateManifest>",                                    // does not parse
    };
    for (const std::string& manifest : manifests) {
        Serve("/latest.txt", "2.0");
        Serve("/1.0/en/manifest.xml", manifest);
        ASSERT_TRUE(Check(u"1.0"));
        Ticks(8);
    }
    EXPECT_EQ(mManager->GetProducts(), nullptr);
}

TEST_F(ManagerFixture, VersionManifestForAnotherVersionFallsBackToGlobal) {
    const std::string uri = "http://up/g.pca";
    Serve("/latest.txt", "2.0");
    Serve("/1.0/en/manifest.xml", ManifestFor("Game", "1.0", "1.5", uri, HashOf(uri)));
    Serve("/global/en/manifest.xml", ManifestFor("Game", "", "2.0", uri, HashOf(uri), "windows"));
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(4); // latest.txt (2 ticks), version manifest (2 ticks)
    EXPECT_TRUE(mManager->IsChecking());
    EXPECT_EQ(mFactory->mServer.requested.back(), "http://up/global/en/manifest.xml");
    Ticks(2);
    EXPECT_FALSE(mManager->IsChecking());
    auto ids = Ids(u"Game");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(SorvanCommon::BstrToString(mManager->GetUpdateInformation(ids[0])->GetVersion()), u"");
    // a missing version manifest goes to the global one as well
    Serve("/1.0/en/manifest.xml", "", 3);
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(8);
    EXPECT_EQ(Ids(u"Game").size(), 2u);
}

// Each entry of the version manifest that leads elsewhere asks for the global manifest again (the last
// request stands); an entry that leads to the latest version is listed all the same.
TEST_F(ManagerFixture, EveryEntryForAnotherVersionAsksForTheGlobalManifest) {
    const std::string uri = "http://up/g.pca";
    auto platform = [&](const std::string& latest) {
        const std::string one = ManifestFor("Game", "1.0", latest, uri, HashOf(uri));
        const size_t from = one.find("<Platform"), to = one.find("</Platform>") + 11;
        return one.substr(from, to - from);
    };
    std::string manifest = ManifestFor("Game", "1.0", "1.5", uri, HashOf(uri));
    manifest.insert(manifest.find("</ContentUpdateManifest>"), platform("2.0") + platform("1.7"));
    Serve("/latest.txt", "2.0");
    Serve("/1.0/en/manifest.xml", manifest);
    Serve("/global/en/manifest.xml", ManifestFor("Game", "", "2.1", uri, HashOf(uri)));
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(6);
    const std::vector<std::string> expected = {"http://up/latest.txt", "http://up/1.0/en/manifest.xml",
                                               "http://up/global/en/manifest.xml",
                                               "http://up/global/en/manifest.xml"};
    EXPECT_EQ(mFactory->mServer.requested, expected);
    EXPECT_EQ(Ids(u"Game").size(), 1u);
    EXPECT_FALSE(mManager->IsChecking());
}

TEST_F(ManagerFixture, NextCheckTimeRules) {
    // retry delay 0: a failed check sets the next check to the moment it failed
    Serve("/latest.txt", "", 3);
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(3);
    EXPECT_EQ(mManager->NextCheckTime(), gNow);
    // a later candidate does not replace a time still in the future
    mManager->SetIntervals(500, 86400);
    gNow -= 10;
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(3);
    EXPECT_EQ(mManager->NextCheckTime(), 1000000);
    // once that time has passed, any candidate is taken
    gNow = 2000000;
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(3);
    EXPECT_EQ(mManager->NextCheckTime(), 2000500);
    EXPECT_EQ(mManager->GetNextCheckTime(), uint32_t(2000500));
    // an earlier candidate always wins
    gNow = 2000000 - 100;
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(3);
    EXPECT_EQ(mManager->NextCheckTime(), 2000400);
}

TEST_F(ManagerFixture, JitteredIntervalBounds) {
    struct Case {
        double r;
        uint32_t expected;
    };
    for (Case c : {Case{0.0, 43200u}, Case{0.5, 43200u + 43200u}, Case{0.99999999, 129600u}}) {
        mFactory->mReal = c.r;
        EXPECT_EQ(mManager->JitteredInterval(86400 / 2, 86400 + 86400 / 2), c.expected) << c.r;
    }
    mFactory->mReal = 0.25;
    mManager->SetIntervals(0, 86400);
    Serve("/latest.txt", "1.0");
    ASSERT_TRUE(Check(u"1.0"));
    Ticks(3);
    EXPECT_EQ(mManager->NextCheckTime(), gNow + 43200 + int64_t(0.25 * 86401));
}

TEST_F(ManagerFixture, TwoChecksListTwiceAndIdsNeverReturn) {
    uint32_t first = ListOne();
    uint32_t second = ListOne();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(Ids(u"Game"), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(Ids(u"GAME").empty());
    EXPECT_TRUE(mManager->RemoveUpdate(1));
    EXPECT_FALSE(mManager->RemoveUpdate(1));
    EXPECT_EQ(ListOne(), 2u);
    ListOne();
    Serve("/latest.txt", "2.0");
    Serve("/1.0/en/manifest.xml",
          ManifestFor("Alpha", "1.0", "2.0", "http://up/a.pca", HashOf("http://up/a.pca")));
    ASSERT_TRUE(Check(u"1.0", u"Alpha"));
    Ticks(6);
    IContentUpdateProductIterator* products = mManager->GetProducts();
    ASSERT_NE(products, nullptr);
    std::vector<std::u16string> names;
    do
        names.push_back(SorvanCommon::BstrToString(products->Current()));
    while (products->Next());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"Game"}));
    // the iterator's texts outlive the updates
    for (uint32_t id : {0u, 2u, 3u, 4u})
        mManager->RemoveUpdate(id);
    EXPECT_TRUE(products->Previous());
    EXPECT_EQ(SorvanCommon::BstrToString(products->Current()), u"Game");
    EXPECT_TRUE(products->Previous());
    EXPECT_EQ(SorvanCommon::BstrToString(products->Current()), u"Alpha");
    products->Release();
    EXPECT_EQ(mManager->GetProducts(), nullptr);
}

TEST_F(ManagerFixture, RefusedTransferFailsTheCheck) {
    mFactory->mGiveTransfers = false;
    EXPECT_FALSE(Check(u"1.0"));
    EXPECT_FALSE(mManager->IsChecking());
}

TEST_F(ManagerFixture, DownloadNaming) {
    TempDir dir;
    uint32_t id = ListOne();
    BSTR folder = SorvanCommon::AllocBstr(U(dir / "dl"));
    mManager->SetDownloadDirectory(folder);
    SorvanCommon::SysFreeString(folder);
    // the first name drawn exists already, so a whole new one is drawn
    WriteText(dir / "dl/AAAAAAAAAAAAAAAA.pca", "taken");
    for (int i = 0; i < 16; ++i)
        mFactory->mInts.push_back(0);
    for (int i = 0; i < 16; ++i)
        mFactory->mInts.push_back(i % 25 == 24 ? 24 : i);
    ASSERT_TRUE(mManager->StartDownload(id));
    EXPECT_EQ(mFactory->mAskedN, 25);
    IContentUpdateInformation* info = mManager->GetUpdateInformation(id);
    EXPECT_EQ(info->GetState(), 1);
    EXPECT_EQ(N(SorvanCommon::BstrToString(info->GetFilePath())), dir / "dl/ABCDEFGHIJKLMNOP.pca");
    EXPECT_EQ(mFactory->mTransfers.back()->mDestination, dir / "dl/ABCDEFGHIJKLMNOP.pca");
    EXPECT_EQ(mFactory->mTransfers.back()->mUrl, "http://up/a.pca");
    EXPECT_FALSE(mManager->StartDownload(999));
    // an unsigned download is removed together with its file
    Serve("/a.pca", "not signed");
    Ticks(3);
    EXPECT_EQ(mManager->GetUpdateInformation(id), nullptr);
    EXPECT_FALSE(fs::exists(dir / "dl/ABCDEFGHIJKLMNOP.pca"));
    EXPECT_TRUE(fs::exists(dir / "dl/AAAAAAAAAAAAAAAA.pca"));
}

// The process's current folder for the object's life.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& path) : mSaved(fs::current_path()) { fs::current_path(path); }
    ~CurrentFolder() { fs::current_path(mSaved); }

private:
    fs::path mSaved;
};

// Without a download folder the names are relative: the archive goes into the current folder, and
// removing an update deletes its file there but nothing named from the root.
TEST_F(ManagerFixture, WithoutADownloadFolderTheArchiveGoesIntoTheCurrentFolder) {
    TempDir dir;
    CurrentFolder here(dir.Path());
    uint32_t id = ListOne(), elsewhere = ListOne(), kept = ListOne();
    WriteText(dir / "AAAAAAAAAAAAAAAA.pca", "taken");
    for (int i = 0; i < 16; ++i)
        mFactory->mInts.push_back(0);
    for (int i = 0; i < 16; ++i)
        mFactory->mInts.push_back(i);
    ASSERT_TRUE(mManager->StartDownload(id));
    IContentUpdateInformation* info = mManager->GetUpdateInformation(id);
    EXPECT_EQ(info->GetState(), 1);
    EXPECT_EQ(N(SorvanCommon::BstrToString(info->GetFilePath())), "ABCDEFGHIJKLMNOP.pca");
    EXPECT_EQ(mFactory->mTransfers.back()->mDestination, "ABCDEFGHIJKLMNOP.pca");
    // The transfer writes the archive where it was told; it does not verify, so it goes with its update.
    Serve("/a.pca", "not signed");
    FakeTransfer* transfer = mFactory->mTransfers.back();
    EXPECT_EQ(transfer->GetStatus(), 2);
    EXPECT_EQ(transfer->GetStatus(), 0);
    EXPECT_EQ(ReadText(dir / "ABCDEFGHIJKLMNOP.pca"), "not signed");
    mManager->Update();
    EXPECT_EQ(mManager->GetUpdateInformation(id), nullptr);
    EXPECT_FALSE(fs::exists(dir / "ABCDEFGHIJKLMNOP.pca"));
    EXPECT_TRUE(fs::exists(dir / "AAAAAAAAAAAAAAAA.pca"));

    std::u16string relative = u"x.pca", absolute = U(dir / "sub/y.pca");
    static_cast<ContentUpdateInformation*>(mManager->GetUpdateInformation(kept))->SetFilePath(&relative);
    static_cast<ContentUpdateInformation*>(mManager->GetUpdateInformation(elsewhere))->SetFilePath(&absolute);
    WriteText(dir / "x.pca", "x");
    WriteText(dir / "sub/y.pca", "y");
    EXPECT_TRUE(mManager->RemoveUpdate(elsewhere));
    EXPECT_TRUE(fs::exists(dir / "sub/y.pca"));
    EXPECT_TRUE(mManager->RemoveUpdate(kept));
    EXPECT_FALSE(fs::exists(dir / "x.pca"));
}

TEST_F(ManagerFixture, RemoveUpdateDeletesOnlyInsideTheDownloadFolder) {
    TempDir dir;
    BSTR folder = SorvanCommon::AllocBstr(U(dir / "dl"));
    mManager->SetDownloadDirectory(folder);
    SorvanCommon::SysFreeString(folder);
    uint32_t inside = ListOne(), sibling = ListOne();
    ASSERT_TRUE(mManager->StartDownload(inside));
    ASSERT_TRUE(mManager->StartDownload(sibling));
    auto* info = static_cast<ContentUpdateInformation*>(mManager->GetUpdateInformation(sibling));
    std::u16string siblingPath = U(dir / "dl2/x.pca");
    info->SetFilePath(&siblingPath);
    WriteText(dir / "dl2/x.pca", "x");
    std::string insidePath =
        N(SorvanCommon::BstrToString(mManager->GetUpdateInformation(inside)->GetFilePath()));
    WriteText(insidePath, "y");
    EXPECT_TRUE(mManager->RemoveUpdate(sibling));
    EXPECT_TRUE(fs::exists(dir / "dl2/x.pca")); // a sibling folder is not the download folder
    EXPECT_TRUE(mManager->RemoveUpdate(inside));
    EXPECT_FALSE(fs::exists(insidePath));
}

TEST_F(ManagerFixture, ApplyWithoutDownloadFailsAndRemoves) {
    uint32_t id = ListOne();
    BSTR target = SorvanCommon::AllocBstr(u"/nonexistent");
    EXPECT_FALSE(mManager->ApplyUpdate(id, target));
    EXPECT_FALSE(mManager->ApplyUpdate(12345, target));
    SorvanCommon::SysFreeString(target);
    EXPECT_EQ(mManager->GetUpdateInformation(id), nullptr);
}

TEST_F(ManagerFixture, CancelAndFailedTransfers) {
    TempDir dir;
    BSTR folder = SorvanCommon::AllocBstr(U(dir.Path()));
    mManager->SetDownloadDirectory(folder);
    SorvanCommon::SysFreeString(folder);
    mManager->CancelDownload(42); // nothing to cancel
    uint32_t id = ListOne();
    ASSERT_TRUE(mManager->StartDownload(id));
    mManager->CancelDownload(id);
    EXPECT_EQ(mFactory->mTransfers.back()->mAborts, 1);
    Ticks(1);
    EXPECT_EQ(mManager->GetUpdateInformation(id), nullptr); // status 3 removes the update
}

TEST_F(ManagerFixture, DestroyingAbortsDownloads) {
    TempDir dir;
    BSTR folder = SorvanCommon::AllocBstr(U(dir.Path()));
    mManager->SetDownloadDirectory(folder);
    SorvanCommon::SysFreeString(folder);
    uint32_t id = ListOne();
    ASSERT_TRUE(mManager->StartDownload(id));
    FakeTransfer* transfer = mFactory->mTransfers.back();
    transfer->mDeleteAtZero = false;
    mManager->Release();
    mManager = nullptr;
    EXPECT_EQ(transfer->mAborts, 1);
    EXPECT_EQ(transfer->Refs(), 0);
    delete transfer;
}

} // namespace
