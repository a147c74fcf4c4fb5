// The library over the real headless browser, against two loopback servers
// (two origins). Skips itself where no browser is installed.
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScratchFolder.h"
#include "tests/webkin/RecordingListener.h"
#include "webkin/BrowserLauncher.h"
#include "webkin/ChromiumCore.h"
#include "webkin/Log.h"
#include "webkin/WebkinApi.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using SorvanTest::Html;
using SorvanTest::LoopbackHttpServer;
using WebkinTest::RecordingListener;

namespace {

using Clock = std::chrono::steady_clock;

struct RealEngine : Webkin::Engine::WebCoreFactory {
    Webkin::ChromiumCore* core = nullptr;
    Webkin::Engine::WebCore* createWebCore(int logLevel, bool, int, const std::wstring& cookieFile,
                                           const std::wstring& cacheFolder,
                                           Webkin::Engine::WebPerfApi* perfApi) override {
        core = new Webkin::ChromiumCore(Webkin::MakeChromiumLauncher(), logLevel, cookieFile, cacheFolder,
                                        perfApi);
        return core;
    }
};

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class BrowserEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string binary, tried;
        if (!Webkin::MakeChromiumLauncher()->Find(binary, tried))
            GTEST_SKIP() << "no web browser installed (tried: " << tried
                         << "); install chromium-headless-shell (scripts/install-deps) to run these tests";
        ::setenv("WEBKIN_LOOPBACK_ONLY", "1", 1);
        Webkin::Engine::SetWebCoreFactory(&mEngine);
        ASSERT_TRUE(mServerA.Start(400, std::chrono::seconds(120)));
        ASSERT_TRUE(mServerB.Start(400, std::chrono::seconds(120)));
        mServerA.SetRequestHandler([this](const LoopbackHttpServer::Request& r) { return Serve(r, 'a'); });
        mServerB.SetRequestHandler([this](const LoopbackHttpServer::Request& r) { return Serve(r, 'b'); });
        mCookieFile = Wide(mScratch / "cookies.json");
        Bind();
    }

    void TearDown() override {
        if (mView) mView->Release();
        if (mApi) mApi->Release();
        mView = nullptr;
        mApi = nullptr;
        Webkin::Engine::SetWebCoreFactory(nullptr);
    }

    void Bind() {
        Webkin::WebApiConfig config{2, 0, 0, mCookieFile.c_str(), nullptr, nullptr};
        mApi = WK_CreateWebApi(&config);
        ASSERT_NE(mApi, nullptr);
        mApi->SetBaseDirectory(mScratch.Path() + "/web\\");
        mApi->SetCustomResponsePage(404, "404response.html");
    }

    void MakeView(int width = 400, int height = 300, bool transparent = false) {
        mView = mApi->CreateWebView(width, height, transparent, false, 70);
        ASSERT_NE(mView, nullptr);
        mListener.view = mView;
        mView->SetListener(&mListener);
    }

    // Pages by path; `who` is 'a' or 'b'.
    std::function<LoopbackHttpServer::Response(const LoopbackHttpServer::Request&, char)> pages;
    LoopbackHttpServer::Response Serve(const LoopbackHttpServer::Request& request, char who) {
        if (pages) return pages(request, who);
        return Html("<title>none</title>", 404);
    }

    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        auto until = Clock::now() + timeout;
        while (Clock::now() < until) {
            mApi->Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    bool LoadAndWait(const std::string& url) {
        size_t finishes = Finishes();
        mView->LoadURL(url, L"", "", "", "", "");
        return PumpUntil([&] { return Finishes() > finishes; });
    }

    size_t Finishes() const {
        return size_t(std::count(mListener.events.begin(), mListener.events.end(), "finish"));
    }

    // Renders until the pixel at (x, y) satisfies `want`.
    bool RenderUntil(int x, int y, const std::function<bool(uint32_t)>& want, std::vector<uint32_t>& image,
                     int width = 400, int height = 300, Webkin::BackgroundInfo* background = nullptr,
                     Webkin::WebRect* opaque = nullptr) {
        image.assign(size_t(width) * size_t(height), 0xDEADBEEFu);
        bool shown = PumpUntil([&] {
            if (!mView->IsDirty()) return false;
            mView->Render(reinterpret_cast<uint8_t*>(image.data()), width * 4, 4, nullptr, background,
                          opaque);
            return want(image[size_t(y) * size_t(width) + size_t(x)]);
        });
        // WEBKIN_TEST_DUMP=<folder> keeps each rendered image (raw 0xAARRGGBB) to look at.
        if (const char* dump = std::getenv("WEBKIN_TEST_DUMP")) {
            static int count = 0;
            std::ofstream out(std::string(dump) + "/render" + std::to_string(count++) + "-" +
                              std::to_string(width) + "x" + std::to_string(height) + ".raw");
            out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size() * 4));
        }
        return shown;
    }

    // The page takes input once it has shown a frame, as it has in the game.
    void WaitForFirstFrame() {
        std::vector<uint32_t> image;
        ASSERT_TRUE(RenderUntil(
            0, 0, [](uint32_t p) { return p != 0xDEADBEEFu; }, image));
    }

    std::string ContentText() {
        wchar_t buffer[4096];
        mView->GetContentAsText(buffer, 4096);
        return WebkinTest::Narrow(buffer);
    }

    RealEngine mEngine;
    Sorvan::Testing::ScratchFolder mScratch;
    LoopbackHttpServer mServerA, mServerB;
    std::wstring mCookieFile;
    Webkin::IWebApi* mApi = nullptr;
    Webkin::IWebView* mView = nullptr;
    RecordingListener mListener;
};

} // namespace

TEST_F(BrowserEndToEnd, LoadEventsComeInOrderWithFramesAndOrigins) {
    std::string b = mServerB.BaseUrl();
    pages = [b](const LoopbackHttpServer::Request& r, char who) {
        if (who == 'a' && r.path == "/main.html")
            return Html("<html><head><title>Main page</title></head><body>main"
                        "<iframe name=\"side\" src=\"" +
                        b + "/side.html\"></iframe></body></html>");
        if (who == 'b' && r.path == "/side.html") return Html("<title>Side page</title>side");
        return Html("missing", 404);
    };
    MakeView();
    std::string url = mServerA.BaseUrl() + "/main.html";
    ASSERT_TRUE(LoadAndWait(url));
    ASSERT_TRUE(PumpUntil([&] { return mListener.Has("title Side page side"); }));
    std::string a = mServerA.BaseUrl();
    int allow = mListener.IndexOf("allow " + url), navigate = mListener.IndexOf("navigate " + url + " "),
        loading = mListener.IndexOf("loading " + url + "  200"),
        title = mListener.IndexOf("title Main page "), finish = mListener.IndexOf("finish");
    ASSERT_GE(allow, 0);
    EXPECT_LT(allow, navigate);
    EXPECT_LT(navigate, loading);
    EXPECT_LT(loading, title);
    EXPECT_LT(title, finish);
    for (int i : {allow, navigate, loading, title, finish})
        EXPECT_EQ(mListener.origins[size_t(i)], a) << mListener.events[size_t(i)];
    int sideLoading = mListener.IndexOf("loading " + b + "/side.html side 200");
    ASSERT_GE(sideLoading, 0);
    EXPECT_EQ(mListener.origins[size_t(sideLoading)], b);
    EXPECT_EQ(mListener.origins[size_t(mListener.IndexOf("title Side page side"))], b);
    EXPECT_GE(mListener.IndexOf("navigate " + b + "/side.html side"), 0);
    EXPECT_EQ(mView->GetEventOrigin(), "");
}

TEST_F(BrowserEndToEnd, AClickCallsTheGameWithTypedArguments) {
    pages = [](const LoopbackHttpServer::Request&, char) {
        return Html(
            "<title>Button</title><body style=\"margin:0\"><button id=\"b\" style=\"position:absolute;"
            "left:50px;top:40px;width:100px;height:50px;cursor:pointer\" "
            "onclick=\"Client.Clicked(true, 5, 2.5, 'x', null); Client.Nothing(); Client.Unknown(1)\">"
            "go</button></body>");
    };
    MakeView();
    mView->SetCallback("Clicked");
    mView->SetCallback("Nothing");
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/button.html"));
    WaitForFirstFrame();
    mView->InjectMouseMove(100, 60);
    ASSERT_TRUE(PumpUntil([&] { return mListener.Has("cursor 32649"); }));
    mView->InjectMouseDown(0);
    mView->InjectMouseUp(0);
    ASSERT_TRUE(PumpUntil([&] { return mListener.calls.size() >= 2; }));
    const auto& call = mListener.calls[0];
    WebkinTest::ExpectClickedRecords(call);
    EXPECT_EQ(call.origin, mServerA.BaseUrl());
    EXPECT_EQ(mListener.calls[1].name, "Nothing");
    EXPECT_EQ(mListener.calls[1].count, 0);
    EXPECT_TRUE(mListener.calls[1].nullArgs);
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(mListener.calls.size(), 2u); // Unknown was never registered
}

TEST_F(BrowserEndToEnd, PixelsFollowThePage) {
    pages = [](const LoopbackHttpServer::Request& r, char) {
        if (r.path == "/clear.html")
            return Html(
                "<body style=\"margin:0;background:transparent\"><div style=\"position:absolute;left:10px;"
                "top:10px;width:100px;height:100px;background:rgba(255,0,0,0.5)\"></div></body>");
        return Html("<body style=\"margin:0;background:#0000ff\"><div id=\"box\" style=\"position:absolute;"
                    "left:0;top:0;width:100px;height:100px;background:#00ff00\"></div></body>");
    };
    MakeView(400, 300, false);
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/solid.html"));
    std::vector<uint32_t> image;
    ASSERT_TRUE(RenderUntil(
        50, 50, [](uint32_t p) { return p == 0xFF00FF00u; }, image));
    EXPECT_EQ(image[size_t(200) * 400 + 300], 0xFF0000FFu);

    mView->ExecuteJavascript("document.getElementById('box').style.background = '#ff0000'", L"");
    ASSERT_TRUE(RenderUntil(
        50, 50, [](uint32_t p) { return p == 0xFFFF0000u; }, image));

    mView->SetTransparent(true);
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/clear.html"));
    ASSERT_TRUE(RenderUntil(
        50, 50, [](uint32_t p) { return (p >> 24) == 0x80; }, image));
    EXPECT_EQ(image[size_t(50) * 400 + 50], 0x80FF0000u);
    EXPECT_EQ(image[size_t(200) * 400 + 300], 0u);

    // Over a background the page is opaque; the opaque rectangle alone without one.
    // Both re-render the frame already received.
    std::vector<uint32_t> under(size_t(400) * 300, 0xFF0000FFu);
    Webkin::BackgroundInfo background{under.data(), 400, 300, 1600, 32, "u", "n", 0};
    mView->Render(reinterpret_cast<uint8_t*>(image.data()), 1600, 4, nullptr, &background, nullptr);
    EXPECT_EQ(image[size_t(50) * 400 + 50], 0xFF80007Fu);
    EXPECT_EQ(image[size_t(200) * 400 + 300], 0xFF0000FFu);
    Webkin::WebRect opaque{200, 150, 100, 100};
    mView->Render(reinterpret_cast<uint8_t*>(image.data()), 1600, 4, nullptr, nullptr, &opaque);
    EXPECT_EQ(image[size_t(50) * 400 + 50], 0x80FF0000u);
    EXPECT_EQ(image[size_t(200) * 400 + 250], 0xFF000000u);
    EXPECT_EQ(image[size_t(10) * 400 + 300], 0u);
}

// The browser lets only a few frames wait for their acknowledgement and drops the changes painted
// meanwhile. A game that stopped pumping for a while (its window in the background or minimised) must
// still get the page as it is now once it pumps again, also when the page then stands still.
TEST_F(BrowserEndToEnd, APageThatChangedWhileNobodyPumpedIsDrawnAsItIsNow) {
    pages = [](const LoopbackHttpServer::Request&, char) {
        return Html("<body style=\"margin:0;background:#0000ff\"><div id=\"box\" style=\"position:absolute;"
                    "left:0;top:0;width:100px;height:100px;background:#00ff00\"></div></body>");
    };
    MakeView(400, 300, false);
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/still.html"));
    std::vector<uint32_t> image;
    ASSERT_TRUE(RenderUntil(
        50, 50, [](uint32_t p) { return p == 0xFF00FF00u; }, image));

    // Each change is painted and sent while nothing reads the pipe.
    for (const char* colour : {"#100000", "#200000", "#300000", "#400000", "#500000", "#ff0000"}) {
        mView->ExecuteJavascript(
            std::string("document.getElementById('box').style.background = '") + colour + "'", L"");
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_TRUE(RenderUntil(
        50, 50, [](uint32_t p) { return p == 0xFFFF0000u; }, image))
        << std::hex << image[size_t(50) * 400 + 50];
}

TEST_F(BrowserEndToEnd, ScriptsRunInANamedFrameOnlyForItsOrigin) {
    std::string b = mServerB.BaseUrl();
    pages = [b](const LoopbackHttpServer::Request& r, char who) {
        if (who == 'a')
            return Html("<title>Outer</title><iframe name=\"side\" src=\"" + b + "/inner.html\"></iframe>");
        (void)r;
        return Html("<title>Inner</title>inner");
    };
    MakeView();
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/outer.html"));
    ASSERT_TRUE(PumpUntil([&] { return mListener.Has("title Inner side"); }));
    EXPECT_FALSE(mView->ExecuteJavascriptInOrigin("document.title = 'wrong'", L"side", mServerA.BaseUrl()));
    EXPECT_FALSE(mView->ExecuteJavascriptInOrigin("document.title = 'nowhere'", L"nosuchframe", b));
    EXPECT_TRUE(mView->ExecuteJavascriptInOrigin("document.title = 'Changed'", L"side", b));
    ASSERT_TRUE(PumpUntil([&] { return mListener.Has("title Changed side"); }));
    EXPECT_EQ(mListener.origins[size_t(mListener.IndexOf("title Changed side"))], b);
    EXPECT_FALSE(mListener.Has("title wrong side"));
    mView->ExecuteJavascript("document.title = 'Main again'", L"");
    ASSERT_TRUE(PumpUntil([&] { return mListener.Has("title Main again "); }))
        << ::testing::PrintToString(mListener.events);
}

TEST_F(BrowserEndToEnd, AMultipartPostArrivesByteForByte) {
    pages = [](const LoopbackHttpServer::Request& r, char) {
        return Html(r.method == "POST" ? "<title>posted</title>ok" : "<title>get</title>");
    };
    MakeView();
    std::string body = "--XyZzy\r\nContent-Disposition: form-data; name=\"replay\"; filename=\"r.bin\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n";
    for (int i = 0; i < 256; ++i)
        body += char(i);
    body += "\r\n--XyZzy--\r\n";
    size_t finishes = Finishes();
    mView->LoadURL(mServerA.BaseUrl() + "/report_score.php", L"", "", "", body, "XyZzy");
    ASSERT_TRUE(PumpUntil([&] { return Finishes() > finishes; }));
    auto requests = mServerA.Requests();
    auto post =
        std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "POST"; });
    ASSERT_NE(post, requests.end());
    EXPECT_EQ(post->path, "/report_score.php");
    EXPECT_EQ(post->Header("Content-Type"), "multipart/form-data; boundary=XyZzy");
    EXPECT_EQ(post->body, body);
    EXPECT_TRUE(mListener.Has("title posted "));
}

TEST_F(BrowserEndToEnd, A404ShowsTheLocalPageAndReportsTheStatus) {
    mScratch.WriteFile("web/404response.html", "<title>Lost</title><body>Local stand-in page</body>");
    pages = [](const LoopbackHttpServer::Request&, char) {
        return Html("<body>server says missing</body>", 404);
    };
    MakeView();
    std::string url = mServerA.BaseUrl() + "/gone.html";
    ASSERT_TRUE(LoadAndWait(url));
    EXPECT_TRUE(mListener.Has("loading " + url + "  404"));
    EXPECT_EQ(ContentText(), "Local stand-in page");
}

TEST_F(BrowserEndToEnd, ADeniedNavigationLeavesThePageWhereItWas) {
    pages = [](const LoopbackHttpServer::Request& r, char) {
        if (r.path == "/start.html") return Html("<title>Start</title><body>start page</body>");
        return Html("<title>Other</title><body>other page</body>");
    };
    MakeView();
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/start.html"));
    std::string denied = mServerA.BaseUrl() + "/other.html";
    mListener.allowRule = [denied](const std::string& url) { return url != denied; };
    mView->ExecuteJavascript("location.href = '/other.html'", L"");
    ASSERT_TRUE(PumpUntil([&] { return mListener.Has("allow " + denied); }));
    PumpUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(mListener.Has("navigate " + denied + " "));
    EXPECT_EQ(mListener.IndexOf("loading " + denied), -1);
    EXPECT_EQ(ContentText(), "start page");
    // The page still works and later loads still finish.
    mListener.allowRule = nullptr;
    ASSERT_TRUE(LoadAndWait(denied));
    EXPECT_EQ(ContentText(), "other page");
}

TEST_F(BrowserEndToEnd, KeyboardHistoryAndZoom) {
    pages = [](const LoopbackHttpServer::Request& r, char) {
        if (r.path == "/form.html")
            return Html(
                "<title>Form</title><body style=\"margin:0\"><input id=\"i\" style=\"position:absolute;"
                "left:0;top:0;width:200px;height:30px\"><div id=\"box\" style=\"position:absolute;left:0;"
                "top:100px;width:100px;height:20px;background:red\"></div></body>");
        return Html("<title>" + r.path.substr(1) + "</title><body>" + r.path.substr(1) + "</body>");
    };
    MakeView();
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/form.html"));
    WaitForFirstFrame();
    mView->InjectMouseMove(20, 15);
    mView->InjectMouseDown(0);
    mView->InjectMouseUp(0);
    const unsigned WM_KEYDOWN = 0x100, WM_KEYUP = 0x101, WM_CHAR = 0x102;
    for (char c : std::string("hi")) {
        mView->InjectKeyboardEvent(nullptr, WM_KEYDOWN, uint64_t(std::toupper(c)), 1);
        mView->InjectKeyboardEvent(nullptr, WM_CHAR, uint64_t(c), 1);
        mView->InjectKeyboardEvent(nullptr, WM_KEYUP, uint64_t(std::toupper(c)), int64_t(0xC0000001));
    }
    mView->InjectKeyboardEvent(nullptr, WM_CHAR, 0xD83D, 1); // U+1F600, as two units
    mView->InjectKeyboardEvent(nullptr, WM_CHAR, 0xDE00, 1);
    // Input travels apart from scripts: ask again until the typing has arrived.
    auto asked = Clock::now() - std::chrono::seconds(1);
    EXPECT_TRUE(PumpUntil([&] {
        if (Clock::now() - asked > std::chrono::milliseconds(100)) {
            mView->ExecuteJavascript("document.title = 'typed:' + document.getElementById('i').value", L"");
            asked = Clock::now();
        }
        return mListener.Has("title typed:hi?? ");
    })) << ::testing::PrintToString(mListener.events);

    mView->ZoomIn();
    std::vector<uint32_t> image;
    ASSERT_TRUE(RenderUntil(
        105, 115, [](uint32_t p) { return p == 0xFFFF0000u; }, image));
    EXPECT_NE(image[size_t(115) * 400 + 112], 0xFFFF0000u);
    EXPECT_EQ(image[size_t(115) * 400 + 5], 0xFFFF0000u);

    auto count = [&](const std::string& event) {
        return std::count(mListener.events.begin(), mListener.events.end(), event);
    };
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/second"));
    ASSERT_EQ(count("title second "), 1);
    mView->GoToHistoryOffset(-1);
    ASSERT_TRUE(PumpUntil([&] { return count("title Form ") == 2; }));
    mView->GoToHistoryOffset(+1);
    ASSERT_TRUE(PumpUntil([&] { return count("title second ") == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return ContentText() == "second"; }));
    mView->GoToHistoryOffset(+5); // out of range: nothing
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(count("title second "), 2);
}

TEST_F(BrowserEndToEnd, PersistentCookiesLiveInThePlayersFile) {
    pages = [](const LoopbackHttpServer::Request& r, char) {
        auto response = Html("<title>c</title>" + r.Header("Cookie"));
        if (r.path == "/set") {
            response.headers.push_back({"Set-Cookie", "player=42; Max-Age=86400; Path=/"});
            response.headers.push_back({"Set-Cookie", "visit=1; Path=/"});
        }
        return response;
    };
    MakeView();
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/set"));
    mView->Release();
    mView = nullptr;
    mApi->Release();
    mApi = nullptr;
    std::string file = WebkinTest::Narrow(mCookieFile);
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string saved = FileText(file);
    EXPECT_NE(saved.find("\"player\""), std::string::npos);
    EXPECT_EQ(saved.find("\"visit\""), std::string::npos); // a session cookie is not kept

    // Binding again loads the file into a browser whose cookies were cleared.
    Bind();
    MakeView();
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/read"));
    EXPECT_EQ(mServerA.Requests().back().Header("Cookie").find("player=42") != std::string::npos, true)
        << mServerA.Requests().back().Header("Cookie");

    // The game's clear-cache path: the file goes while no view exists.
    mView->Release();
    mView = nullptr;
    mApi->Release();
    mApi = nullptr;
    ::unlink(file.c_str());
    Bind();
    MakeView();
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/read"));
    EXPECT_EQ(mServerA.Requests().back().Header("Cookie"), "");
}

TEST_F(BrowserEndToEnd, ABrowserKilledMidLoadGivesStatusZeroThenWorksAgain) {
    std::atomic<bool> slow{true};
    pages = [&slow](const LoopbackHttpServer::Request& r, char) {
        if (r.path == "/slow" && slow) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return Html("<title>t</title><body>" + r.path.substr(1) + "</body>");
    };
    MakeView();
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/first"));
    std::string url = mServerA.BaseUrl() + "/slow";
    mView->LoadURL(url, L"", "", "", "", "");
    ASSERT_TRUE(PumpUntil([&] { return mListener.Has("navigate " + url + " "); }));
    ASSERT_GT(mEngine.core->BrowserPid(), 0);
    ::kill(mEngine.core->BrowserPid(), SIGKILL);
    ASSERT_TRUE(PumpUntil([&] { return mListener.Has("finish") && mListener.events.back() == "finish"; }));
    int lost = mListener.IndexOf("loading " + url + "  0");
    ASSERT_GE(lost, 0);
    EXPECT_EQ(mListener.events[size_t(lost) + 1], "finish");
    slow = false;
    ASSERT_TRUE(LoadAndWait(mServerA.BaseUrl() + "/again"));
    EXPECT_EQ(ContentText(), "again");
}

namespace {

struct CapturedLog : Webkin::LogSink {
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};

} // namespace

TEST(BrowserMissing, TheExportAnswersNullWithOneLogLine) {
    const char* previous = std::getenv("WEBKIN_BROWSER");
    std::string saved = previous ? previous : "";
    ::setenv("WEBKIN_BROWSER", "/nonexistent/webkin-browser", 1);
    CapturedLog log;
    Webkin::SetLogSink(&log);
    Webkin::Engine::SetWebCoreFactory(nullptr);
    Webkin::WebApiConfig config{2, 0, 0, nullptr, nullptr, nullptr};
    EXPECT_EQ(WK_CreateWebApi(&config), nullptr);
    Webkin::SetLogSink(nullptr);
    if (previous) {
        ::setenv("WEBKIN_BROWSER", saved.c_str(), 1);
    } else {
        ::unsetenv("WEBKIN_BROWSER");
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "web engine not found (tried: /nonexistent/webkin-browser): online pages are unavailable");
}
