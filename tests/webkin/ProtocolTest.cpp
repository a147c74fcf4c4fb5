// The engine's protocol side without a browser: framing, decoding, the
// connection, and the engine over a scripted peer.
#include "tests/webkin/RecordingListener.h"
#include "tests/webkin/ScriptedBrowser.h"
#include "webkin/ChromiumCore.h"
#include "webkin/DevToolsConnection.h"
#include "webkin/DevToolsProtocol.h"
#include "webkin/Log.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Webkin;
using WebkinTest::RecordingListener;
using WebkinTest::ScriptedBrowser;
using WebkinTest::ScriptedLauncher;

TEST(MessageSplitter, CutsAtEachNulAcrossAndWithinReads) {
    MessageSplitter splitter;
    std::vector<std::string> out;
    const std::string stream = std::string("{\"a\":1}") + '\0' + "{\"b\":2}" + '\0' + "{\"c\"" + ":3}" + '\0';
    // One byte at a time, then everything at once.
    for (char c : stream)
        splitter.Feed(&c, 1, out);
    splitter.Feed(stream.data(), stream.size(), out);
    EXPECT_EQ(out, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}", "{\"a\":1}", "{\"b\":2}",
                                             "{\"c\":3}"}));
    EXPECT_FALSE(splitter.Broken());
}

TEST(MessageSplitter, AnOversizedMessageBreaksTheStream) {
    MessageSplitter splitter(8);
    std::vector<std::string> out;
    splitter.Feed("12345", 5, out);
    splitter.Feed("67890", 5, out);
    EXPECT_TRUE(splitter.Broken());
    splitter.Feed("\0{}\0", 4, out);
    EXPECT_TRUE(out.empty());
}

TEST(ProtocolMessages, AnswersEventsAndJunk) {
    ProtocolMessage m;
    ASSERT_TRUE(DecodeMessage(R"({"id":7,"result":{"x":1},"sessionId":"S"})", m));
    EXPECT_EQ(m.id, 7);
    EXPECT_EQ(m.sessionId, "S");
    EXPECT_EQ(JsonInt(m.result, "x"), 1);
    ASSERT_TRUE(DecodeMessage(R"({"id":8,"error":{"code":-32000,"message":"nope"}})", m));
    EXPECT_TRUE(m.failed);
    EXPECT_EQ(m.error, "nope");
    ASSERT_TRUE(DecodeMessage(R"({"method":"Page.frameStoppedLoading","params":{"frameId":"F"}})", m));
    EXPECT_TRUE(m.IsEvent());
    EXPECT_EQ(JsonString(m.params, "frameId"), "F");
    for (const char* junk :
         {"", "[]", "{}", "{\"id\":-1}", "{\"method\":5}", "{\"id\":\"1\"}", "nul\0l", "{\"a\":"})
        EXPECT_FALSE(DecodeMessage(junk, m)) << junk;
    // Fields of the wrong type read as absent.
    ASSERT_TRUE(DecodeMessage(R"({"method":"X","params":{"n":"5","s":5}})", m));
    EXPECT_EQ(JsonInt(m.params, "n", -1), -1);
    EXPECT_EQ(JsonString(m.params, "s", "none"), "none");
}

TEST(ProtocolMessages, BindingPayloadsBecomeEngineValues) {
    BindingMessage message;
    std::string why;
    ASSERT_TRUE(DecodeBindingPayload(
        R"({"k":"call","name":"Clicked","args":[["b",true],["n",5],["n",2.5],["s","x"],["o"],["n",3e9],["n","NaN"],["n",-0.0],["n",7.0]]})",
        message, why));
    ASSERT_EQ(message.args.size(), 9u);
    EXPECT_TRUE(message.args[0].isBoolean());
    EXPECT_TRUE(message.args[1].isInteger());
    EXPECT_TRUE(message.args[2].isDouble());
    EXPECT_TRUE(message.args[3].isString());
    EXPECT_FALSE(message.args[4].isBoolean() || message.args[4].isInteger() || message.args[4].isDouble() ||
                 message.args[4].isString());
    EXPECT_TRUE(message.args[5].isDouble()); // outside int32
    EXPECT_TRUE(message.args[6].isDouble());
    EXPECT_TRUE(std::isnan(message.args[6].toDouble()));
    EXPECT_TRUE(message.args[7].isInteger());
    EXPECT_TRUE(message.args[8].isInteger());

    std::string many = R"({"k":"call","name":"F","args":[)";
    for (int i = 0; i < 65; ++i)
        many += std::string(i ? "," : "") + R"(["n",1])";
    EXPECT_FALSE(DecodeBindingPayload(many + "]}", message, why));
    EXPECT_FALSE(DecodeBindingPayload(std::string(kMaxBindingPayload + 1, ' '), message, why));
    EXPECT_FALSE(DecodeBindingPayload(R"({"k":"call","args":[]})", message, why));
    EXPECT_FALSE(DecodeBindingPayload(R"({"k":"title"})", message, why));
    EXPECT_FALSE(DecodeBindingPayload("not json", message, why));
    ASSERT_TRUE(DecodeBindingPayload(R"({"k":"title","title":"T"})", message, why));
    EXPECT_EQ(message.kind, BindingMessage::Kind::Title);
}

TEST(ProtocolMessages, CursorsAndOrigins) {
    EXPECT_EQ(CursorIdFor("pointer", false), 32649);
    EXPECT_EQ(CursorIdFor("text", false), 32513);
    EXPECT_EQ(CursorIdFor("vertical-text", false), 32513);
    EXPECT_EQ(CursorIdFor("auto", true), 32513);
    EXPECT_EQ(CursorIdFor("auto", false), 32512);
    EXPECT_EQ(CursorIdFor("move", true), 32512);
    EXPECT_EQ(OriginOfUrl("http://127.0.0.1:8080/a/b?c#d"), "http://127.0.0.1:8080");
    EXPECT_EQ(OriginOfUrl("HTTPS://Example.TEST:443/"), "https://example.test");
    EXPECT_EQ(OriginOfUrl("http://user:pw@host:80"), "http://host");
    EXPECT_EQ(OriginOfUrl("file:///srv/web/page.html#top"), "file:///srv/web/page.html");
    EXPECT_EQ(OriginOfUrl("about:blank"), "");
    EXPECT_EQ(OriginOfUrl("javascript:alert(1)"), "");
}

TEST(ProtocolMessages, Base64RoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 255u, 256u}) {
        std::string back;
        ASSERT_TRUE(Base64Decode(Base64Encode(all.substr(0, n)), back));
        EXPECT_EQ(back, all.substr(0, n));
    }
    EXPECT_EQ(Base64Encode("Man"), "TWFu");
    EXPECT_EQ(Base64Encode("Ma"), "TWE=");
    std::string out;
    EXPECT_FALSE(Base64Decode("TWF", out));
    EXPECT_FALSE(Base64Decode("TW!u", out));
    EXPECT_FALSE(Base64Decode("T===", out));
}

namespace {

struct Peer {
    ScriptedBrowser browser;
    std::unique_ptr<DevToolsConnection> connection;
    Peer() {
        connection = std::make_unique<DevToolsConnection>(browser.TakeCommandFd(), browser.TakeReplyFd());
    }
};

} // namespace

TEST(DevToolsConnection, EventsWaitInOrderWhileACallWaitsForItsAnswer) {
    Peer peer;
    peer.browser.silent.insert("Slow.call");
    peer.browser.SendEvent("First", {{"n", 1}});
    auto answer = peer.connection->Call("Target.createTarget");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(JsonString(answer->result, "targetId"), "T1");
    peer.browser.SendEvent("Second", {{"n", 2}});

    // A silent peer: the call times out, and its late answer is dropped.
    int64_t before = int64_t(peer.browser.Commands().size());
    auto timedOut = peer.connection->Call("Slow.call", Json::object(), "", std::chrono::milliseconds(100));
    EXPECT_FALSE(timedOut.has_value());
    peer.browser.SendAnswer(before + 1, {{"late", true}});
    peer.browser.SendEvent("Third", {{"n", 3}});

    std::vector<std::string> seen;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < 3 && std::chrono::steady_clock::now() < until) {
        peer.connection->Collect();
        ProtocolMessage m;
        while (peer.connection->Next(m))
            seen.push_back(m.method);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"First", "Second", "Third"}));
}

TEST(DevToolsConnection, ContinuationsRunFromNextAndAClosedPeerIsSeen) {
    Peer peer;
    bool answered = false;
    peer.connection->Send("Storage.getCookies", Json::object(), "",
                          [&](const ProtocolMessage&) { answered = true; });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ProtocolMessage m;
    while (!answered && std::chrono::steady_clock::now() < until) {
        peer.connection->Collect();
        while (peer.connection->Next(m)) {
        }
    }
    EXPECT_TRUE(answered);
    peer.browser.Die();
    until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!peer.connection->Closed() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(peer.connection->Closed());
    EXPECT_FALSE(
        peer.connection->Call("Any.call", Json::object(), "", std::chrono::milliseconds(100)).has_value());
    EXPECT_EQ(peer.connection->Send("Any.call"), -1);
}

namespace {

struct QuietLog : LogSink {
    std::vector<std::string> lines;
    void WriteLine(const std::string& line) override { lines.push_back(line); }
};

class ScriptedEngine : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogSink(&log);
        auto owned = std::make_unique<ScriptedLauncher>();
        launcher = owned.get();
        core =
            std::make_unique<ChromiumCore>(std::move(owned), 1, L"", L"", nullptr, std::chrono::seconds(30));
        view = core->createWebView(200, 100, true, false, 70);
        view->setListener(&proxy);
    }
    void TearDown() override {
        if (view) view->destroy();
        core.reset();
        SetLogSink(nullptr);
    }
    ScriptedBrowser& Browser() { return *launcher->started.back(); }
    void PumpFor(std::chrono::milliseconds time) {
        auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            core->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool PumpUntil(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            core->update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The game's listener behind an engine listener, as CWebView would put it.
    struct Proxy : Engine::WebViewListener {
        RecordingListener game;
        bool onAllowNavigation(const std::string& url, intptr_t d) override {
            return game.BrowserAllowNavigation(url, d);
        }
        void onBeginNavigation(const std::string& url, const std::wstring& f) override {
            game.BrowserBeginNavigation(url, f);
        }
        void onBeginLoading(const std::string& url, const std::wstring& f, int s, intptr_t d) override {
            game.BrowserBeginLoading(url, f, s, d);
        }
        void onFinishLoading() override { game.BrowserFinishLoading(); }
        void onCallback(const std::string& name, int, const Engine::JSValue*) override {
            game.events.push_back("call " + name);
        }
        void onReceiveTitle(const std::wstring& t, const std::wstring& f) override {
            game.BrowserReceiveTitle(t, f);
        }
        void onEvent6(intptr_t) override {}
        void onChangeCursor(const HCURSOR& c) override { game.BrowserChangeCursor(c); }
        void onEvent8(intptr_t) override {}
        void onEvent9(intptr_t) override {}
    } proxy;

    QuietLog log;
    ScriptedLauncher* launcher = nullptr;
    std::unique_ptr<ChromiumCore> core;
    Engine::WebView* view = nullptr;
};

} // namespace

TEST_F(ScriptedEngine, TheBrowserStartsWithTheFirstLoadAndEventsWaitForUpdate) {
    core->update();
    EXPECT_TRUE(launcher->started.empty());
    view->loadURL("http://127.0.0.1:1/a", L"", "", "", "", "");
    ASSERT_EQ(launcher->started.size(), 1u);
    auto methods = Browser().Methods();
    ASSERT_GE(methods.size(), 3u);
    EXPECT_EQ(methods[0], "Browser.getVersion");
    EXPECT_EQ(methods[1], "Target.createTarget");
    EXPECT_EQ(methods[2], "Target.attachToTarget");

    Browser().SendEvent("Page.frameStartedNavigating", {{"frameId", "T1"}, {"url", "http://127.0.0.1:1/a"}});
    Browser().SendEvent("Page.frameStartedLoading", {{"frameId", "T1"}});
    Browser().SendEvent("Network.responseReceived",
                        {{"type", "Document"},
                         {"requestId", "R"},
                         {"frameId", "T1"},
                         {"response", {{"url", "http://127.0.0.1:1/a"}, {"status", 200}}}});
    Browser().SendEvent("Page.frameStoppedLoading", {{"frameId", "T1"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(proxy.game.events.empty()); // nothing outside update
    ASSERT_TRUE(PumpUntil([&] { return proxy.game.Has("finish"); }));
    EXPECT_EQ(proxy.game.events, (std::vector<std::string>{"loading http://127.0.0.1:1/a  200", "finish"}));
}

TEST_F(ScriptedEngine, ABrowserThatDiesMidLoadGivesStatusZeroAndAFinish) {
    view->loadURL("http://127.0.0.1:1/a", L"", "", "", "", "");
    ASSERT_EQ(launcher->started.size(), 1u);
    Browser().Die();
    ASSERT_TRUE(PumpUntil([&] { return proxy.game.Has("finish"); }));
    EXPECT_EQ(proxy.game.events, (std::vector<std::string>{"loading http://127.0.0.1:1/a  0", "finish"}));

    // The next load starts another browser; one more death within the
    // interval is not followed by a third start.
    view->loadURL("http://127.0.0.1:1/b", L"", "", "", "", "");
    ASSERT_EQ(launcher->started.size(), 2u);
    Browser().Die();
    ASSERT_TRUE(PumpUntil([&] { return proxy.game.events.size() == 4; }));
    view->loadURL("http://127.0.0.1:1/c", L"", "", "", "", "");
    EXPECT_EQ(launcher->started.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return proxy.game.events.size() == 6; }));
    EXPECT_EQ(proxy.game.events[4], "loading http://127.0.0.1:1/c  0");
    EXPECT_EQ(proxy.game.events[5], "finish");
}

TEST_F(ScriptedEngine, ABrowserThatCannotStartFailsTheLoadQuietly) {
    launcher->refuse = true;
    view->loadURL("http://127.0.0.1:1/a", L"", "", "", "", "");
    EXPECT_TRUE(proxy.game.events.empty());
    core->update();
    EXPECT_EQ(proxy.game.events, (std::vector<std::string>{"loading http://127.0.0.1:1/a  0", "finish"}));
}

TEST_F(ScriptedEngine, PageMessagesAreCheckedBeforeTheyReachTheGame) {
    view->setCallback("Known");
    view->loadURL("http://127.0.0.1:1/a", L"", "", "", "", "");
    std::string binding = core->BindingName();
    ASSERT_EQ(binding.rfind("__webkin_", 0), 0u);
    Browser().SendEvent("Runtime.executionContextCreated",
                        {{"context",
                          {{"id", 5},
                           {"origin", "http://127.0.0.1:1"},
                           {"auxData", {{"frameId", "T1"}, {"isDefault", true}}}}}});
    auto call = [&](const std::string& payload, const std::string& name = "") {
        Browser().SendEvent(
            "Runtime.bindingCalled",
            {{"name", name.empty() ? binding : name}, {"executionContextId", 5}, {"payload", payload}});
    };
    call(R"({"k":"call","name":"Unknown","args":[]})");
    call(R"({"k":"call","name":"Known","args":[]})", "someOtherBinding");
    call("{broken");
    call(R"({"k":"call","name":"Known","args":[["n",1]]})");
    Browser().SendEvent("Runtime.bindingCalled", {{"name", binding},
                                                  {"executionContextId", 99},
                                                  {"payload", R"({"k":"call","name":"Known","args":[]})"}});
    call(R"({"k":"cursor","cursor":"pointer"})");
    call(R"({"k":"cursor","cursor":"pointer"})");
    call(R"({"k":"cursor","cursor":"text"})");
    ASSERT_TRUE(PumpUntil([&] { return proxy.game.events.size() >= 3; }));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(proxy.game.events, (std::vector<std::string>{"call Known", "cursor 32649", "cursor 32513"}));
    EXPECT_GE(log.lines.size(), 2u);
}

// The browser drops the changes it paints while a few frames wait unacknowledged: frames that came
// together in one update had waited, so the screencast starts anew with the page as it is now. A frame an
// update starts nothing.
TEST_F(ScriptedEngine, FramesThatWaitedUnreadAskForThePageAsItIsNow) {
    view->loadURL("http://127.0.0.1:1/a", L"", "", "", "", "");
    std::vector<uint32_t> pixels(size_t(200) * 100);
    view->render(reinterpret_cast<uint8_t*>(pixels.data()), 200 * 4, 4, nullptr, nullptr, nullptr);
    // The browser answers a call after it has read every command before it, and its answer comes after
    // the frames it sent before: after one, the commands are all counted and one update reads the frames.
    auto sync = [&] { ASSERT_TRUE(core->RunningBrowser()->Call("Test.marker").has_value()); };
    auto sent = [&] {
        auto m = Browser().Methods();
        m.erase(std::remove(m.begin(), m.end(), "Test.marker"), m.end());
        return m;
    };
    auto count = [&](const char* method) {
        auto m = sent();
        return std::count(m.begin(), m.end(), method);
    };
    auto updateWith = [&](std::initializer_list<int> frames) {
        for (int id : frames)
            Browser().SendEvent("Page.screencastFrame", {{"data", "AAAA"}, {"sessionId", id}});
        sync();
        core->update();
        sync();
    };
    sync();
    ASSERT_EQ(count("Page.startScreencast"), 1);

    updateWith({1});
    updateWith({2});
    EXPECT_EQ(count("Page.screencastFrameAck"), 2);
    EXPECT_EQ(count("Page.stopScreencast"), 0);
    EXPECT_EQ(count("Page.startScreencast"), 1);

    updateWith({3, 4, 5});
    auto methods = sent();
    ASSERT_GE(methods.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(methods.end() - 5, methods.end()),
        (std::vector<std::string>{"Page.screencastFrameAck", "Page.screencastFrameAck",
                                  "Page.screencastFrameAck", "Page.stopScreencast", "Page.startScreencast"}));
}

TEST_F(ScriptedEngine, DeniedRequestsAreFailedAndPostsCarryTheirBody) {
    proxy.game.allowRule = [](const std::string& url) { return url.find("deny") == std::string::npos; };
    view->loadURL("http://127.0.0.1:1/form", L"", "", "", std::string("a\0b", 3), "BND");
    Browser().SendEvent(
        "Fetch.requestPaused",
        {{"requestId", "P1"},
         {"frameId", "T1"},
         {"networkId", "N1"},
         {"request",
          {{"url", "http://127.0.0.1:1/form"}, {"method", "GET"}, {"headers", {{"Accept", "*/*"}}}}}});
    Browser().SendEvent(
        "Fetch.requestPaused",
        {{"requestId", "P2"},
         {"frameId", "T1"},
         {"networkId", "N2"},
         {"request", {{"url", "http://127.0.0.1:1/deny"}, {"method", "GET"}, {"headers", Json::object()}}}});
    ASSERT_TRUE(PumpUntil([&] {
        auto m = Browser().Methods();
        return std::count(m.begin(), m.end(), "Fetch.failRequest") == 1;
    }));
    Json post, fail;
    for (const auto& c : Browser().Commands()) {
        if (c.method == "Fetch.continueRequest") post = c.params;
        if (c.method == "Fetch.failRequest") fail = c.params;
    }
    EXPECT_EQ(JsonString(post, "requestId"), "P1");
    EXPECT_EQ(JsonString(post, "method"), "POST");
    EXPECT_EQ(JsonString(post, "postData"), Base64Encode(std::string("a\0b", 3)));
    EXPECT_NE(post["headers"].dump().find("multipart/form-data; boundary=BND"), std::string::npos);
    EXPECT_EQ(JsonString(fail, "requestId"), "P2");
    EXPECT_EQ(JsonString(fail, "errorReason"), "Aborted");
    EXPECT_EQ(proxy.game.events,
              (std::vector<std::string>{"allow http://127.0.0.1:1/form", "navigate http://127.0.0.1:1/form ",
                                        "allow http://127.0.0.1:1/deny"}));
}
