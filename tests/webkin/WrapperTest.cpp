// The library's wrapper classes over the scripted engine: the export, the
// API object, views, the listener proxy and the page-call records.
#include "tests/support/FakeWebEngine.h"
#include "tests/webkin/RecordingListener.h"
#include "webkin/WebkinApi.h"

#include <gtest/gtest.h>

#include <cmath>

using Sorvan::Test::FakeWebEngine;
using Webkin::Engine::JSValue;
using WebkinTest::RecordingListener;

namespace {

Webkin::WebApiConfig Config(const wchar_t* cookies = L"c.json", const wchar_t* cache = L"cache",
                            Webkin::IWebPerfApi* perf = nullptr, uint16_t version = 2) {
    return Webkin::WebApiConfig{version, 0, 1, cookies, cache, perf};
}

struct RecordingPerf : Webkin::IWebPerfApi {
    std::vector<std::string> sections;
    void BeginSection(const char* name) override { sections.push_back(std::string("+") + name); }
    void EndSection(const char* name) override { sections.push_back(std::string("-") + name); }
};

class Wrapper : public ::testing::Test {
protected:
    FakeWebEngine engine;
};

} // namespace

TEST_F(Wrapper, TheExportRefusesBadRecordsAndTakesNullPaths) {
    EXPECT_EQ(WK_CreateWebApi(nullptr), nullptr);
    for (uint16_t version : {0, 1, 3}) {
        auto config = Config(L"c", L"d", nullptr, version);
        EXPECT_EQ(WK_CreateWebApi(&config), nullptr) << version;
    }
    EXPECT_EQ(engine.enginesMade, 0);
    EXPECT_TRUE(engine.log.Entries().empty());

    auto config = Config(nullptr, nullptr);
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(engine.log.Entries(), std::vector<std::string>{"createWebCore 2  "});
    EXPECT_EQ(engine.cookieFile, L"");
    EXPECT_EQ(engine.cacheFolder, L"");
    api->Release();
}

TEST_F(Wrapper, LogLevelFollowsFlagBitZero) {
    auto config = Config();
    config.flags = 0xFFFFFFFE;
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(engine.logLevel, 1);
    api->Release();
}

TEST_F(Wrapper, AnEngineThatCannotBeMadeGivesNullAndIsTriedAgain) {
    engine.refuseEngine = true;
    auto config = Config();
    EXPECT_EQ(WK_CreateWebApi(&config), nullptr);
    engine.refuseEngine = false;
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(engine.log.With("createWebCore").size(), 2u);
    api->Release();
}

TEST_F(Wrapper, ASecondExportReusesTheEngineAndViewsOutliveTheFirstObject) {
    RecordingPerf first, second;
    auto config1 = Config(L"one.json", L"cacheA", &first);
    Webkin::IWebApi* api1 = WK_CreateWebApi(&config1);
    ASSERT_NE(api1, nullptr);
    Webkin::IWebView* view = api1->CreateWebView(320, 200, true, false, 70);
    ASSERT_NE(view, nullptr);
    api1->Update();
    EXPECT_EQ(first.sections, (std::vector<std::string>{"+fake.update", "-fake.update"}));

    auto config2 = Config(L"two.json", L"cacheB", &second);
    Webkin::IWebApi* api2 = WK_CreateWebApi(&config2);
    ASSERT_NE(api2, nullptr);
    EXPECT_NE(api1, api2);
    EXPECT_EQ(engine.enginesMade, 1);
    EXPECT_EQ(engine.log.With("reInit"), std::vector<std::string>{"reInit two.json cacheB"});

    api1->Release();
    EXPECT_EQ(engine.log.Count("saveCookies"), 1);
    view->LoadURL("http://a.test/", L"", "", "", "", "");
    api2->Update();
    EXPECT_EQ(second.sections, (std::vector<std::string>{"+fake.update", "-fake.update"}));
    EXPECT_EQ(first.sections.size(), 2u);
    EXPECT_EQ(engine.log.With("view0 loadURL").size(), 1u);
    view->Release();
    api2->Release();
    EXPECT_TRUE(engine.views.empty());
}

TEST_F(Wrapper, ApiCallsReachTheEngineUnchanged) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    api->SetBaseDirectory("/data/web\\");
    api->SetCustomResponsePage(404, "404response.html");
    EXPECT_EQ(api->GetBaseDirectory(), "/data/web\\");
    api->Pause();
    api->Resume();
    engine.refuseViews = true;
    EXPECT_EQ(api->CreateWebView(10, 20, false, true, 5), nullptr);
    EXPECT_EQ(engine.log.Entries(),
              (std::vector<std::string>{"createWebCore 2 c.json cache", "setBaseDirectory /data/web\\",
                                        "setCustomResponsePage 404 404response.html", "pause", "resume",
                                        "createWebView 10x20 opaque true 5"}));
    api->Release();
}

TEST_F(Wrapper, OneProxyIsRetargetedAndDeletedWithTheListener) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 100, true, false, 70);
    auto* fake = engine.views.at(0);
    RecordingListener a, b;
    EXPECT_EQ(view->GetListener(), nullptr);
    view->SetListener(&a);
    view->SetListener(&b);
    EXPECT_EQ(view->GetListener(), &b);
    ASSERT_EQ(fake->listenersSet.size(), 2u);
    EXPECT_NE(fake->listenersSet[0], nullptr);
    EXPECT_EQ(fake->listenersSet[0], fake->listenersSet[1]);
    fake->QueueFinishLoading();
    api->Update();
    EXPECT_TRUE(a.events.empty());
    EXPECT_EQ(b.events, std::vector<std::string>{"finish"});
    view->SetListener(nullptr);
    EXPECT_EQ(view->GetListener(), nullptr);
    EXPECT_EQ(fake->listenersSet.back(), nullptr);
    fake->QueueFinishLoading();
    api->Update();
    EXPECT_EQ(b.events.size(), 1u);
    view->Release();
    api->Release();
}

TEST_F(Wrapper, PageCallValuesBecomeTypedRecords) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 100, true, false, 70);
    RecordingListener listener;
    listener.view = view;
    view->SetListener(&listener);
    auto* fake = engine.views.at(0);
    fake->QueuePageCall("Clicked",
                        {JSValue(true), JSValue(5), JSValue(2.5), JSValue(std::string("x")), JSValue()},
                        "http://127.0.0.1:8000");
    fake->QueuePageCall("Ping", {});
    api->Update();
    ASSERT_EQ(listener.calls.size(), 2u);
    const auto& call = listener.calls[0];
    WebkinTest::ExpectClickedRecords(call);
    EXPECT_EQ(call.origin, "http://127.0.0.1:8000");
    EXPECT_EQ(listener.calls[1].count, 0);
    EXPECT_TRUE(listener.calls[1].nullArgs);
    EXPECT_EQ(view->GetEventOrigin(), ""); // only during the event
    view->Release();
    api->Release();
}

TEST_F(Wrapper, EveryListenerSlotIsForwarded) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 100, true, false, 70);
    RecordingListener listener;
    listener.view = view;
    listener.allowRule = [](const std::string& url) { return url.find("deny") == std::string::npos; };
    view->SetListener(&listener);
    auto* fake = engine.views.at(0);
    fake->QueueAllowNavigation("http://a/deny", "http://a");
    fake->QueueAllowNavigation("http://a/ok", "http://a");
    fake->QueueBeginNavigation("http://a/ok", L"side", "http://a");
    fake->QueueBeginLoading("http://a/ok", L"side", 404, "http://a");
    fake->QueueTitle(L"Hello", L"side", "http://b:81");
    fake->QueueCursor(32649);
    fake->QueueFinishLoading("file:///x/y.html");
    api->Update();
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"allow http://a/deny", "allow http://a/ok",
                                        "navigate http://a/ok side", "loading http://a/ok side 404",
                                        "title Hello side", "cursor 32649", "finish"}));
    EXPECT_EQ(listener.origins, (std::vector<std::string>{"http://a", "http://a", "http://a", "http://a",
                                                          "http://b:81", "", "file:///x/y.html"}));
    EXPECT_EQ(fake->allowAnswers, (std::deque<bool>{false, true}));
    view->Release();
    api->Release();
}

TEST_F(Wrapper, MouseButtonsAreRemappedAndOthersIgnored) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 100, true, false, 70);
    engine.log.Clear();
    view->InjectMouseDown(3);
    view->InjectMouseUp(-1);
    view->InjectMouseDown(0);
    view->InjectMouseDown(1);
    view->InjectMouseDown(2);
    view->InjectMouseUp(1);
    view->InjectMouseUp(2);
    view->InjectMouseWheel(-2);
    view->InjectMouseMove(-1000, -1000);
    EXPECT_EQ(engine.log.Entries(),
              (std::vector<std::string>{"view0 mouseDown 0", "view0 mouseDown 2", "view0 mouseDown 1",
                                        "view0 mouseUp 2", "view0 mouseUp 1", "view0 mouseWheel -2",
                                        "view0 mouseMove -1000 -1000"}));
    view->Release();
    api->Release();
}

TEST_F(Wrapper, KeyboardMessagesKeepTheLowHalvesOfTheirParameters) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 100, true, false, 70);
    engine.log.Clear();
    view->InjectKeyboardEvent(nullptr, 0x100, 0x1234500000041ull, int64_t(0x780000001ll));
    view->InjectKeyboardEvent(nullptr, 0x102, 0x61, -1);
    EXPECT_EQ(engine.log.Entries(),
              (std::vector<std::string>{"view0 key 256 65 -2147483647", "view0 key 258 97 -1"}));
    view->Release();
    api->Release();
}

TEST_F(Wrapper, ContentTextIsCutToTheBuffer) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 100, true, false, 70);
    engine.views.at(0)->contentText = L"Hello page";
    wchar_t buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    view->GetContentAsText(buffer, 6);
    EXPECT_EQ(std::wstring(buffer), L"Hello");
    view->GetContentAsText(buffer, 1);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(buffer[1], L'e');
    view->GetContentAsText(buffer, 16);
    EXPECT_EQ(std::wstring(buffer), L"Hello page");

    // No room for the terminating zero: nothing written, not even before the buffer.
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    view->GetContentAsText(buffer + 1, 0);
    view->GetContentAsText(buffer + 1, -5);
    view->GetContentAsText(nullptr, 10);
    for (wchar_t c : buffer)
        EXPECT_EQ(c, L'#');
    view->Release();
    api->Release();
}

TEST_F(Wrapper, PropertiesOfTheFourTypesOnly) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 100, true, false, 70);
    engine.log.Clear();
    Webkin::JSArg arg;
    arg.type = 0;
    view->SetProperty("none", arg);
    arg.type = 7;
    view->SetProperty("other", arg);
    arg.type = 1;
    arg.intValue = 9;
    view->SetProperty("flag", arg);
    arg.type = 2;
    arg.intValue = -3;
    view->SetProperty("count", arg);
    arg.type = 3;
    arg.doubleValue = 0.25;
    view->SetProperty("ratio", arg);
    arg.type = 4;
    arg.text = "a\"b";
    view->SetProperty("name", arg);
    EXPECT_EQ(engine.log.Entries(),
              (std::vector<std::string>{"view0 setProperty flag bool:true", "view0 setProperty count int:-3",
                                        "view0 setProperty ratio double:0.25",
                                        "view0 setProperty name string:a\"b"}));
    view->Release();
    api->Release();
}

TEST_F(Wrapper, ViewCallsReachTheEngine) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 50, true, false, 70);
    auto* fake = engine.views.at(0);
    fake->frameOrigins[L"side"] = "http://127.0.0.1:2";
    engine.log.Clear();
    view->LoadURL("http://a/post", L"", "x", "y", "body\0bytes", "BOUND");
    view->LoadHTML("<p>", L"f");
    view->LoadFile("page.html", L"");
    view->GoToHistoryOffset(-1);
    view->ExecuteJavascript("go()", L"");
    EXPECT_TRUE(view->ExecuteJavascriptInOrigin("a()", L"side", "http://127.0.0.1:2"));
    EXPECT_FALSE(view->ExecuteJavascriptInOrigin("b()", L"side", "http://127.0.0.1:3"));
    view->SetCallback("Clicked");
    view->SetTransparent(false);
    view->SetRenderMode(2);
    view->Cut();
    view->Copy();
    view->Paste();
    view->SelectAll();
    view->DeselectAll();
    view->ZoomIn();
    view->ZoomOut();
    view->ResetZoom();
    view->Resize(7, 8);
    view->Focus();
    view->Unfocus();
    EXPECT_EQ(engine.log.Entries(),
              (std::vector<std::string>{
                  "view0 loadURL http://a/post frame= arg3=x arg4=y post=body boundary=BOUND",
                  "view0 loadHTML <p> frame=f",
                  "view0 loadFile page.html frame=",
                  "view0 goToHistoryOffset -1",
                  "view0 executeJavascript go() frame=",
                  "view0 executeJavascriptInOrigin a() frame=side origin=http://127.0.0.1:2 ran",
                  "view0 executeJavascriptInOrigin b() frame=side origin=http://127.0.0.1:3 refused",
                  "view0 setCallback Clicked",
                  "view0 setTransparent false",
                  "view0 setRenderMode 2",
                  "view0 cut",
                  "view0 copy",
                  "view0 paste",
                  "view0 selectAll",
                  "view0 deselectAll",
                  "view0 zoomIn",
                  "view0 zoomOut",
                  "view0 resetZoom",
                  "view0 resize 7x8",
                  "view0 focus",
                  "view0 unfocus"}));
    view->Release();
    api->Release();
}

TEST_F(Wrapper, RenderFillsTheCallersRows) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(3, 2, true, false, 70);
    auto* fake = engine.views.at(0);
    fake->dirty = true;
    fake->solidColor = 0x80FF0000u;
    EXPECT_TRUE(view->IsDirty());
    std::vector<uint32_t> image(4 * 2, 0x12345678u); // one spare pixel per row
    Webkin::WebRect opaque{0, 0, 1, 1};
    view->Render(reinterpret_cast<uint8_t*>(image.data()), 16, 4, nullptr, nullptr, &opaque);
    EXPECT_FALSE(view->IsDirty());
    EXPECT_EQ(image, (std::vector<uint32_t>{0x80FF0000u, 0x80FF0000u, 0x80FF0000u, 0x12345678u, 0x80FF0000u,
                                            0x80FF0000u, 0x80FF0000u, 0x12345678u}));
    EXPECT_EQ(engine.log.With("view0 render"), std::vector<std::string>{"view0 render 16 4 opaque"});
    view->Release();
    api->Release();
}

TEST_F(Wrapper, AViewReleasedInsideItsOwnEventGetsNoMoreEvents) {
    auto config = Config();
    Webkin::IWebApi* api = WK_CreateWebApi(&config);
    Webkin::IWebView* view = api->CreateWebView(100, 100, true, false, 70);
    Webkin::IWebView* other = api->CreateWebView(100, 100, true, false, 70);
    RecordingListener listener, otherListener;
    view->SetListener(&listener);
    other->SetListener(&otherListener);
    listener.after = [&](const std::string& event) {
        if (event == "call Close") {
            view->Release();
            listener.view = nullptr;
        }
    };
    auto* fake = engine.views.at(0);
    fake->QueuePageCall("Close", {JSValue(1)});
    fake->QueueTitle(L"late", L"");
    fake->QueueFinishLoading();
    engine.views.at(1)->QueueFinishLoading();
    api->Update();
    EXPECT_EQ(listener.events, std::vector<std::string>{"call Close"});
    EXPECT_EQ(otherListener.events, std::vector<std::string>{"finish"});
    EXPECT_EQ(engine.views.size(), 1u);
    other->Release();
    api->Release();
}
