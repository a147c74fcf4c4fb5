#include "tests/support/TestApp.h"

#include "framework/app/InternetManager.h"
#include "platform/os/ProcessLauncher.h"
#include "tests/support/LoopbackHttpServer.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace Sorvan::Test {
namespace {

namespace fs = std::filesystem;

class InternetManagerTest : public AppTest {
protected:
    InternetManagerTest() : app(MakeApp()), ads(folder / "ads") {}

    void Write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::unique_ptr<InternetManager> Manager() {
        return std::make_unique<InternetManager>(app.get(), ads.string() + "/");
    }
    std::vector<std::string> Keys(const InternetManager& m) {
        std::vector<std::string> out;
        for (const AdEntry& e : m.mEntries)
            out.push_back(e.mMoreKey + (e.mHeld ? "+held" : ""));
        return out;
    }
    // Serves the list and its files from a loopback server and waits for the download.
    bool Download(InternetManager& m, SorvanTest::LoopbackHttpServer& server, const std::string& list) {
        server.SetBody("/ads/list.txt", list);
        if (!server.Start()) return false;
        m.StartListDownload(server.BaseUrl() + "/ads/list.txt");
        for (int i = 0; i < 500 && m.mListTransfer.GetResultCode() == HTTP_RESULT_BUSY; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m.ProcessAdListDownload();
    }

    std::unique_ptr<TestApp> app;
    fs::path ads;
};

TEST_F(InternetManagerTest, APopupIsShownOnceAndWrittenBack) {
    Write(ads / "adlist.txt", "popup 400 300 | page.html pics/a.png | 1 0\r\n");
    Write(ads / "page.html", "<html>");
    Write(ads / "pics/a.png", "png");
    {
        auto m = Manager();
        m->Init();
        ASSERT_EQ(m->mEntries.size(), 1u);
        const AdEntry& e = m->mEntries.front();
        EXPECT_EQ(e.mKind, AdEntry::kPopup);
        EXPECT_EQ(e.mWidth, 400);
        EXPECT_EQ(e.mHeight, 300);
        EXPECT_EQ(e.mFiles, (std::vector<std::string>{"page.html", "pics/a.png"}));
        EXPECT_TRUE(e.mShow);
        EXPECT_FALSE(e.mHeld);
        EXPECT_TRUE(m->HasPendingPopup());
        m->ShowPopup();
        EXPECT_EQ(m->mPopupsShown, 1);
        EXPECT_FALSE(m->HasPendingPopup());
    } // written back when the manager goes
    EXPECT_EQ(Read(ads / "adlist.txt"), "popup 400 300 | page.html pics/a.png | 0 0 \r\n");
    // A popup whose files are missing is never pending.
    fs::remove(ads / "pics/a.png");
    Write(ads / "adlist.txt", "popup 400 300 | page.html pics/a.png | 1 0\r\n");
    auto m = Manager();
    m->Init();
    EXPECT_FALSE(m->HasPendingPopup());
}

// The popup's page goes to the desktop's browser as a file address, once; never while a demo plays back;
// and only a page that is HTML inside the folder (the opener starts whatever a file names itself as).
TEST_F(InternetManagerTest, APopupsPageOpensInTheBrowserOnce) {
    std::vector<std::vector<std::string>> opened;
    Platform::SetSpawnFunction([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });
    Write(ads / "pics/a.png", "png");
    Write(ads / "launcher.html", "[Desktop Entry]\nExec=x\n");
    Write(ads / "tool.sh", "<html>");
    Write(folder / "outside.html", "<html>");
    fs::create_symlink(folder / "outside.html", ads / "link.html");
    const std::string canonical = fs::canonical(ads).string();
    Write(ads / "sale.html", "\xEF\xBB\xBF  <html>a sale</html>");
    for (const auto& [page, url] :
         std::vector<std::pair<std::string, std::string>>{{"sale.html", "file://" + canonical + "/sale.html"},
                                                          {"launcher.html", ""},
                                                          {"tool.sh", ""},
                                                          {"link.html", ""},
                                                          {"pics/a.png", ""}}) {
        SCOPED_TRACE(page);
        opened.clear();
        auto m = Manager();
        m->ParseAdLine("popup 400 300 | " + page + " | 1 0", false);
        ASSERT_TRUE(m->HasPendingPopup());
        // A demo playing back (one whose stream is spent answers every file as there).
        app->mPlayingDemo = app->mDemoBroken = true;
        m->ShowPopup();
        app->mPlayingDemo = app->mDemoBroken = false;
        EXPECT_TRUE(opened.empty()) << "nothing while a demo plays back";
        EXPECT_TRUE(m->HasPendingPopup());
        m->ShowPopup();
        EXPECT_FALSE(m->HasPendingPopup()) << "shown once, opened or not";
        if (url.empty()) {
            EXPECT_TRUE(opened.empty());
        } else {
            EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"xdg-open", url}}));
        }
        m->mEntries.clear();
    }
    // A folder name with a blank and other bytes is percent-encoded in the address.
    const fs::path odd = folder / "Ads & more";
    Write(odd / "p.html", "<p>");
    opened.clear();
    InternetManager m(app.get(), odd.string() + "/");
    m.ParseAdLine("popup 1 1 | p.html | 1 0", false);
    m.ShowPopup();
    const std::string oddCanonical = fs::canonical(odd).string();
    std::string encoded =
        oddCanonical.substr(0, oddCanonical.size() - std::string("Ads & more").size()) + "Ads%20%26%20more";
    EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"xdg-open", "file://" + encoded + "/p.html"}}));
    m.mEntries.clear();
    Platform::SetSpawnFunction(nullptr);
}

TEST_F(InternetManagerTest, LinesThatAreNotEntries) {
    auto m = Manager();
    for (const char* line :
         {"", "   ", "popup", "more", "banner 1 2 | a.html | 1 0", "POPUP 10 20 | up.html | 1 1",
          "  640 480 | digits.html | 0 0", "More name Key | more.html | 1 0"})
        m->ParseAdLine(line, false);
    ASSERT_EQ(m->mEntries.size(), 3u);
    auto it = m->mEntries.begin();
    EXPECT_EQ(it->mKind, AdEntry::kPopup);
    EXPECT_EQ(it->mWidth, 10);
    EXPECT_TRUE(it->mHeld);
    ++it;
    EXPECT_EQ(it->mKind, AdEntry::kPopup); // a line that starts with a digit
    EXPECT_EQ(it->mWidth, 640);
    EXPECT_FALSE(it->mShow);
    ++it;
    EXPECT_EQ(it->mKind, AdEntry::kMore);
    EXPECT_EQ(it->mMoreName, "name");
    EXPECT_EQ(it->mMoreKey, "Key");
    EXPECT_EQ(InternetManager::FormatAdLine(*it), "more name Key | more.html | 1 0 ");
    // A file named by two entries is queued once.
    m->ParseAdLine("popup 1 1 | shared.png up.html | 1 0", false);
    m->ParseAdLine("more n k | shared.png | 1 0", false);
    EXPECT_EQ(std::count(m->mDownloadQueue.begin(), m->mDownloadQueue.end(), "shared.png"), 1);
    EXPECT_EQ(std::count(m->mDownloadQueue.begin(), m->mDownloadQueue.end(), "up.html"), 1);
}

TEST_F(InternetManagerTest, HeldMoreEntriesFillUpToFourLocalOnes) {
    for (const char* f : {"1.html", "2.html", "3.html", "4.html", "5.html", "6.html"})
        Write(ads / f, "x");
    auto m = Manager();
    // Two local unheld entries count; held ones are taken out and put back while fewer than four count,
    // a key already shown passed over until the others are used up.
    m->ParseAdLine("more a k1 | 1.html | 1 0", false);
    m->ParseAdLine("more b k2 | 2.html | 1 0", false);
    m->ParseAdLine("more c K1 | 3.html | 1 1", false);
    m->ParseAdLine("more d k4 | 4.html | 1 1", false);
    m->ParseAdLine("more e k5 | 5.html | 1 1", false);
    m->ParseAdLine("more f k6 | missing.html | 1 1", false);
    m->SyncAdFiles();
    EXPECT_EQ(Keys(*m), (std::vector<std::string>{"k1", "k2", "k4+held", "k5+held"}));
}

TEST_F(InternetManagerTest, ADownloadedListAndItsFiles) {
    for (const char* f : {"l1.html", "l2.html", "l3.html"})
        Write(ads / f, "x");
    auto m = Manager();
    m->ParseAdLine("more l1 a | l1.html | 1 1", false);
    m->ParseAdLine("more l2 b | l2.html | 1 1", false);
    m->ParseAdLine("more l3 c | l3.html | 1 0", false);
    SorvanTest::LoopbackHttpServer server;
    server.SetBody("/ads/d1.html", "page one");
    server.SetBody("/ads/img/d2.png", "picture");
    // Downloaded unheld entries do not count: all stay, and the earlier local ones come back held.
    ASSERT_TRUE(Download(*m, server,
                         "1\r\nhttp://updates.example.com/page \r\n\r\nmore d1 x | d1.html | 1 0\n"
                         "more d2 y | img/d2.png | 1 0\nmore evil z | ../../outside.html | 1 0\n"
                         "popup 10 10 | /etc/passwd | 1 0\n"));
    EXPECT_TRUE(m->mEnabled);
    EXPECT_EQ(m->mUpdateURL, "http://updates.example.com/page");
    EXPECT_EQ(Keys(*m), (std::vector<std::string>{"x", "y", "a+held", "b+held", "c+held"}));
    EXPECT_TRUE(m->mEntries.front().mDownloaded);
    // Unsafe names were refused with their lines: nothing of them is queued.
    EXPECT_EQ(m->mDownloadQueue, (std::list<std::string>{"d1.html", "img/d2.png"}));
    // The files come in through the background transfers.
    for (int i = 0; i < 500 && !(fs::exists(ads / "d1.html") && fs::exists(ads / "img/d2.png")); ++i) {
        m->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Read(ads / "d1.html"), "page one");
    EXPECT_EQ(Read(ads / "img/d2.png"), "picture");
    EXPECT_FALSE(fs::exists(folder / "outside.html"));
    EXPECT_EQ(m->GetUpdateURL(), "http://updates.example.com/page");
}

TEST_F(InternetManagerTest, NamesThatCouldLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"page.html", true},    {"img/a-b_c.png", true}, {"a/b/c/d.txt", true}, {"", false},
        {"/etc/passwd", false}, {"../x", false},         {"a/../../x", false},  {"a//b", false},
        {"./a", false},         {"a/", false},           {"a\\b", false},       {"a b", false},
        {"..", false},          {"%2e%2e/x", false},     {"a:b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InternetManager::IsSafeAdFileName(c.name), c.safe) << c.name;

    auto m = Manager();
    fs::create_directories(ads);
    fs::create_directories(folder / "elsewhere");
    // A folder inside "ads" that is a link to outside is never entered.
    fs::create_directory_symlink(folder / "elsewhere", ads / "linked");
    EXPECT_FALSE(m->WriteAdFile("linked/x.html", "bad"));
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "x.html"));
    // A file that is a link is replaced, its target untouched.
    Write(folder / "target.txt", "keep");
    fs::create_symlink(folder / "target.txt", ads / "leaf.html");
    EXPECT_TRUE(m->WriteAdFile("leaf.html", "new"));
    EXPECT_EQ(Read(folder / "target.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(ads / "leaf.html"));
    EXPECT_EQ(Read(ads / "leaf.html"), "new");
    EXPECT_FALSE(m->WriteAdFile("../escape.html", "bad"));
    EXPECT_FALSE(fs::exists(folder / "escape.html"));
    // "ads" itself a link: nothing is written.
    fs::remove_all(ads);
    fs::create_directory_symlink(folder / "elsewhere", ads);
    EXPECT_FALSE(m->WriteAdFile("y.html", "bad"));
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "y.html"));
}

} // namespace
} // namespace Sorvan::Test
