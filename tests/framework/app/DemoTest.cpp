#include "tests/support/SettingsTest.h"

#include "framework/core/HTTPTransfer.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <arpa/inet.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace Sorvan::Test {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Opens the recorder of handled messages to the tests.
struct RecorderApp : SorvanAppBase {
    using SorvanAppBase::DemoRecordMessage;
};

class DemoTest : public SettingsTest {
protected:
    std::string DemoPath() { return (folder / "run.dmo").string(); }
};

TEST_F(DemoTest, FileBytesFollowTheLayout) {
    {
        RecorderApp app;
        app.mRecordingDemo = true;
        app.mDemoFileName = DemoPath();
        app.mProductVersion = "1.2";
        app.mRandSeed = 0x11223344;
        app.mDemoNextRecordUpdate = 0;
        app.mDemoMarkerList.push_back({"m", 7});
        app.DemoRecordMessage(DeferredMessage{nullptr, WM_KEYDOWN, 'A', 0});
        app.mUpdateCount = 40; // 40 updates without input: two fillers, then a delay of 10
        app.DemoRecordMessage(DeferredMessage{nullptr, WM_KEYDOWN, 'B', 0});
    } // written when the object goes
    const std::vector<uint8_t> expected = {
        0x78, 0xEF, 0xBE, 0x42, 2,    0,    0,   0, 0x44, 0x33, 0x22, 0x11, 3, 0, '1', '.',
        '2',  11,   0,    0,    0,    1,    0,   0, 0,    1,    0,    'm',  7, 0, 0,   0, // marker block
        40,   0,    0,    0,                                                              // demo length
        0x60, 0x04, 0xBD, 0xFF, 0xBE, 0x1A, 0x42}; // key, filler, filler, key
    EXPECT_EQ(ReadAll(DemoPath()), expected);

    // It reads back: seed, markers, length, stream.
    SorvanAppBase app;
    app.mDemoFileName = DemoPath();
    app.mProductVersion = "1.2";
    std::string error;
    ASSERT_TRUE(app.ReadDemoFile(error)) << error;
    EXPECT_EQ(app.mRandSeed, 0x11223344u);
    ASSERT_EQ(app.mDemoMarkerList.size(), 1u);
    EXPECT_EQ(app.mDemoMarkerList.front().mName, "m");
    EXPECT_EQ(app.mDemoMarkerList.front().mUpdate, 7);
    EXPECT_EQ(app.mDemoLastUpdateNum, 40);
    EXPECT_EQ(app.mDemoBuffer.GetDataLen(), 7);
}

TEST_F(DemoTest, PointerAndButtonEncoding) {
    RecorderApp app;
    app.mRecordingDemo = true;
    app.mDemoNextRecordUpdate = 0;
    auto mouse = [&](uint32_t msg, int x, int y) {
        app.DemoRecordMessage({nullptr, msg, 0, MakeLParam(x, y)});
    };
    mouse(WM_MOUSEMOVE, 32, 0);     // 32 in x: absolute
    mouse(WM_MOUSEMOVE, 63, -31);   // 31 each: a step
    mouse(WM_LBUTTONDOWN, 63, -31); // same place: the button alone
    mouse(WM_RBUTTONDBLCLK, 5000, 2);
    app.DemoRecordMessage({nullptr, WM_MOUSEWHEEL, static_cast<uint64_t>(0xFF88) << 16, 0});
    app.mRecordingDemo = false;

    Buffer& b = app.mDemoBuffer;
    b.SeekFront();
    auto header = [&](int shortForm, int type) {
        EXPECT_EQ(b.ReadNumBits(4, false), 0);
        EXPECT_EQ(b.ReadNumBits(1, false), shortForm);
        EXPECT_EQ(b.ReadNumBits(shortForm ? 1 : 5, false), type);
    };
    header(0, 0);
    EXPECT_EQ(b.ReadNumBits(12, false), 32);
    EXPECT_EQ(b.ReadNumBits(12, false), 0);
    header(1, 0);
    EXPECT_EQ(b.ReadNumBits(6, true), 31);
    EXPECT_EQ(b.ReadNumBits(6, true), -31);
    header(1, 1);
    EXPECT_EQ(b.ReadNumBits(1, false), 1);
    EXPECT_EQ(b.ReadNumBits(3, true), 1);
    header(0, 0);
    EXPECT_EQ(b.ReadNumBits(12, false), 5000 % 4096) << "positions keep 12 bits";
    EXPECT_EQ(b.ReadNumBits(12, false), 2);
    header(1, 1);
    EXPECT_EQ(b.ReadNumBits(1, false), 1);
    EXPECT_EQ(b.ReadNumBits(3, true), -2);
    header(0, 21);
    EXPECT_EQ(b.ReadNumBits(8, true), -1) << "one notch backwards";
    EXPECT_TRUE(b.AtEnd());
}

// A run scripted by update number: environment reads and writes during
// updates, logged with their results next to the widget manager's calls.
class ScriptedApp : public TestApp {
public:
    ScriptedApp(CallLog& log, const std::string& product, std::string dataFile, std::string outFile)
        : TestApp(log, product), mDataFile(std::move(dataFile)), mOutFile(std::move(outFile)) {}
    void UpdateOnce() override {
        TestApp::UpdateOnce();
        mLog.Add("U " + std::to_string(mUpdateCount.load()));
        int v = -1;
        Buffer b;
        switch (mUpdateCount) {
        case 3: {
            bool found = RegistryReadInteger("Score", &v);
            mLog.Add("reg " + std::to_string(found) + " " + std::to_string(v));
            std::string name;
            found = RegistryReadString("Player", &name);
            mLog.Add("regs " + std::to_string(found) + " " + name);
            break;
        }
        case 5: {
            bool found = ReadBufferFromFile(mDataFile, &b);
            mLog.Add("file " + std::to_string(found) + " " +
                     std::string(reinterpret_cast<const char*>(b.GetDataPtr()), b.GetDataLen()));
            mLog.Add("exists " + std::to_string(FileExists(mDataFile)));
            mLog.Add("missing " + std::to_string(FileExists(mDataFile + ".no")));
            break;
        }
        case 7:
            mLog.Add("write " + std::to_string(RegistryWriteInteger("Score", 99)));
            mLog.Add("wfile " + std::to_string(WriteBytesToFile(mOutFile, "out", 3)));
            break;
        case 9: {
            std::string clip = mRecordingDemo ? "clip text" : "";
            DemoSyncString(&clip);
            mLog.Add("sync " + clip);
            break;
        }
        default:
            break;
        }
        Sorvan::Sleep(1);
    }
    std::string mDataFile, mOutFile;
};

// The stream stores a pointer move only when the position changed, so the
// repeated move the live path makes before a button at the same place is left out.
std::vector<std::string> Observed(CallLog& log) {
    std::vector<std::string> out;
    std::string lastMove;
    for (const std::string& e : log.Entries()) {
        if (e.rfind("KeyMessage", 0) == 0) continue;
        if (e.rfind("MouseMove", 0) == 0) {
            if (e == lastMove) continue;
            lastMove = e;
        }
        for (const char* p :
             {"U ", "Mouse", "Key", "reg", "file", "exists", "missing", "write", "wfile", "sync"})
            if (e.rfind(p, 0) == 0) {
                out.push_back(e);
                break;
            }
    }
    return out;
}

TEST_F(DemoTest, RecordedRunPlaysBackWithoutTheMachine) {
    std::string dataFile = (folder / "data.txt").string();
    std::string outFile = (folder / "out.txt").string();
    std::ofstream(dataFile) << "level data";
    {
        ScriptedApp seed(log, product, dataFile, outFile);
        seed.mRegKey = "DemoRun";
        seed.RegistryWriteInteger("Score", 1234);
        seed.RegistryWriteString("Player", "Ann");
    }
    std::vector<std::string> recorded;
    {
        auto app = std::make_unique<ScriptedApp>(log, product, dataFile, outFile);
        app->mRegKey = "DemoRun";
        app->mRecordingDemo = true;
        app->mDemoFileName = DemoPath();
        app->Initialize();
        app->mRunning = true;
        log.Clear();
        auto runTo = [&](int update) {
            for (int guard = 0; app->mUpdateCount < update && guard < 100000; ++guard)
                Steps(*app, 1);
        };
        auto send = [&](uint32_t m, uint64_t w, int64_t l) {
            WindowSystem::SendMessage(app->mHWnd, m, w, l);
        };
        runTo(2);
        send(WM_MOUSEMOVE, 0, MakeLParam(100, 100));
        send(WM_MOUSEMOVE, 0, MakeLParam(110, 95));
        send(WM_LBUTTONDOWN, 1, MakeLParam(110, 95));
        send(WM_LBUTTONUP, 0, MakeLParam(110, 95));
        runTo(4);
        send(WM_KEYDOWN, 'A', 0);
        send(WM_CHAR, 0x4E2D, 0);
        send(WM_KEYUP, 'A', 0);
        runTo(30);
        send(WM_MOUSEWHEEL, static_cast<uint64_t>(0xFF88) << 16, 0);
        runTo(45);
        send(WM_CLOSE, 0, 0);
        for (int guard = 0; !app->mShutdown && guard < 1000; ++guard)
            Steps(*app, 1);
        ASSERT_TRUE(app->mShutdown);
        recorded = Observed(log);
    }
    ASSERT_TRUE(std::filesystem::exists(DemoPath()));
    for (const char* must :
         {"reg 1 1234", "regs 1 Ann", "file 1 level data", "exists 1", "missing 0", "write 1", "wfile 1",
          "sync clip text", "MouseDown 110 95 1", "KeyChar 20013", "MouseWheel -1"})
        EXPECT_NE(std::find(recorded.begin(), recorded.end(), must), recorded.end()) << must;

    // The machine is gone: no settings store, no files.
    std::filesystem::remove(userHive);
    std::filesystem::remove(dataFile);
    std::filesystem::remove(outFile);
    userHiveFile.Point((folder / "fresh.reg").string());
    log.Clear();
    {
        auto app = std::make_unique<ScriptedApp>(log, product, dataFile, outFile);
        app->mRegKey = "DemoRun";
        app->mPlayingDemo = true;
        app->mDemoFileName = DemoPath();
        app->Initialize();
        app->mRunning = true;
        for (int guard = 0; !app->mShutdown && guard < 100000; ++guard)
            Steps(*app, 1);
        EXPECT_TRUE(app->mShutdown) << "the recorded close ends the playback";
        EXPECT_FALSE(app->mDemoBroken) << app->mDemoError;
        EXPECT_EQ(Observed(log), recorded);
    }
    EXPECT_FALSE(std::filesystem::exists(outFile)) << "playback writes no file";
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(DemoTest, BadFilesAreRefused) {
    std::vector<uint8_t> good = {0x78, 0xEF, 0xBE, 0x42, 2,   0, 0, 0, 1, 0, 0, 0, 0, 0, // no version text
                                 4,    0,    0,    0,    0,   0, 0, 0,                   // no markers
                                 9,    0,    0,    0,    0x00};
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> v = good;
        std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<long>(at));
        return v;
    };
    std::vector<uint8_t> v1 = {0x78, 0xEF, 0xBE, 0x42, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0x00};
    std::vector<uint8_t> foreign = good;
    foreign[12] = 3;
    foreign.insert(foreign.begin() + 14, {'9', '.', '9'});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error; // empty: accepted
    } cases[] = {
        {"good", good, ""},
        {"version 1 without markers", v1, ""},
        {"empty file", {}, "Invalid demo file."},
        {"bad magic", with(0, {0x79}), "Invalid demo file."},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 10), "Invalid demo file."},
        {"no records", std::vector<uint8_t>(good.begin(), good.end() - 1), "Invalid demo file."},
        {"marker block too long", with(14, {0xFF, 0xFF, 0xFF, 0x7F}), "Invalid demo file."},
        {"more markers claimed than held", with(14, {4, 0, 0, 0, 3, 0, 0, 0}), "Invalid demo file."},
        {"other product version", foreign, "This demo file appears to be for '9.9'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(DemoPath(), c.bytes);
        SorvanAppBase app;
        app.mProductVersion.clear(); // the files above carry no version text
        app.mDemoFileName = DemoPath();
        std::string error;
        EXPECT_EQ(app.ReadDemoFile(error), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }

    // At start-up a demo that cannot be played ends the program with a failure status after its box.
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string error;
    } starts[] = {
        {"missing", [](const std::string&) {}, "Demo file not found: " + DemoPath()},
        {"empty", [](const std::string& path) { WriteAll(path, {}); }, "Invalid demo file."},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         "Demo file not found: " + DemoPath()},
        {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "Demo file not found: " + DemoPath()},
    };
    for (const auto& c : starts) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(DemoPath());
        c.make(DemoPath());
        boxes.texts.clear();
        auto app = MakeApp();
        app->mPlayingDemo = true;
        app->mDemoFileName = DemoPath();
        try {
            app->Initialize();
            ADD_FAILURE() << "the program should have ended";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_FALSE(app->mPlayingDemo);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], c.error);
    }
    std::filesystem::remove_all(DemoPath());
}

// Playback state over a hand-made stream.
class StreamTest : public DemoTest {
protected:
    void Play(SorvanAppBase& app, const Buffer& stream) {
        app.mDemoBuffer = stream;
        app.mDemoBuffer.SeekFront();
        app.mDemoNextRecordUpdate = 0;
        app.mDemoNeedHeader = true;
        app.mPlayingDemo = true;
    }
    static void Header(Buffer& b, int delay, int type) {
        b.WriteNumBits(delay, 4);
        b.WriteNumBits(0, 1);
        b.WriteNumBits(type, 5);
    }
};

TEST_F(StreamTest, AMismatchedRecordEndsPlaybackInsteadOfReadingOutOfStep) {
    struct Case {
        const char* what;
        std::function<void(Buffer&)> stream;
    } cases[] = {
        {"a write record where a read is due", [](Buffer& b) { Header(b, 0, 12), b.WriteNumBits(1, 1); }},
        {"a value larger than the caller's buffer",
         [](Buffer& b) {
             Header(b, 0, 11);
             b.WriteNumBits(1, 1), b.WriteNumBits(4, 32), b.WriteNumBits(100000, 32);
             for (int i = 0; i < 64; ++i)
                 b.WriteNumBits(0x55, 8);
         }},
        {"a value longer than the stream",
         [](Buffer& b) {
             Header(b, 0, 11);
             b.WriteNumBits(1, 1), b.WriteNumBits(4, 32), b.WriteNumBits(4, 32), b.WriteNumBits(7, 8);
         }},
        {"a read due later", [](Buffer& b) { Header(b, 3, 11), b.WriteNumBits(0, 1); }},
        {"an empty stream", [](Buffer&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SorvanAppBase app;
        app.mRegKey = "K";
        Buffer b;
        c.stream(b);
        Play(app, b);
        int v = 77;
        // After its box the program ends with a failure status.
        try {
            app.RegistryReadInteger("X", &v);
            ADD_FAILURE() << "the program should have ended";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 1);
        }
        EXPECT_EQ(v, 77);
        EXPECT_TRUE(app.mDemoBroken);
        EXPECT_TRUE(app.mDemoBuffer.AtEnd());
        // From then on nothing is read and the neutral results come back.
        EXPECT_TRUE(app.RegistryWriteInteger("X", 1));
        Buffer file;
        EXPECT_FALSE(app.ReadBufferFromFile("x", &file));
        app.mPlayingDemo = false;
    }
    ASSERT_EQ(boxes.texts.size(), 5u);
    EXPECT_EQ(boxes.texts[0].rfind("The demo does not match this run: ", 0), 0u) << boxes.texts[0];

    // An environment record that no operation consumed stops the input player.
    SorvanAppBase app;
    Buffer b;
    Header(b, 0, 15);
    b.WriteNumBits(0, 1);
    Header(b, 0, 3);
    b.WriteNumBits('A', 8);
    Play(app, b);
    try {
        app.ProcessDemo();
        ADD_FAILURE() << "the program should have ended";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_TRUE(app.mDemoBroken);
    EXPECT_EQ(boxes.texts.size(), 6u);
    app.mPlayingDemo = false;
}

TEST_F(StreamTest, AfterTheUserClosedNothingIsConsumed) {
    SorvanAppBase app;
    app.mRegKey = "K";
    Buffer b;
    Header(b, 0, 11);
    b.WriteNumBits(0, 1);
    Play(app, b);
    app.mClosedByUser = true;
    int v = 0;
    Buffer f;
    EXPECT_FALSE(app.RegistryReadInteger("X", &v));
    EXPECT_TRUE(app.RegistryWriteInteger("X", 1));
    EXPECT_TRUE(app.WriteBytesToFile((folder / "no" / "f").string(), "a", 1));
    EXPECT_TRUE(app.FileExists("nothing"));
    EXPECT_FALSE(app.ReadBufferFromFile("nothing", &f));
    EXPECT_EQ(app.mDemoBuffer.GetReadBitPos(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "no"));
    app.mPlayingDemo = false;
}

// The font cache is written by the loading thread at whatever update loading has reached: the write
// is never part of a demo, recording or playing; a recording writes the file, a playback writes none.
TEST_F(StreamTest, FontCacheWritesStayOutOfTheDemo) {
    SorvanAppBase app;
    app.mRecordingDemo = true;
    FontHost* host = &app;
    const std::string recorded = (folder / "cached" / "rec.cfw2").string();
    ASSERT_TRUE(host->WriteBytesToFile(recorded, "abc", 3));
    EXPECT_EQ(app.mDemoBuffer.GetDataBitSize(), 0);
    EXPECT_EQ(ReadAll(recorded), (std::vector<uint8_t>{'a', 'b', 'c'}));
    app.mRecordingDemo = false;

    Buffer b;
    Header(b, 0, 11);
    b.WriteNumBits(0, 1);
    Play(app, b);
    const std::string played = (folder / "cached" / "play.cfw2").string();
    EXPECT_TRUE(host->WriteBytesToFile(played, "de", 2));
    EXPECT_EQ(app.mDemoBuffer.GetReadBitPos(), 0) << "the registry read due next is still there";
    std::vector<std::string> names; // nothing beside the recording's file, not even a temporary one
    for (const auto& e : std::filesystem::directory_iterator(folder / "cached"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"rec.cfw2"});
    app.mPlayingDemo = false;
}

// The loading thread's pace differs from run to run: a recording notes the counts when they changed, at
// the loop's message step where playback takes its records, so a frame drawn between that step and the
// next update (the first frame is) sees the same counts in the recording and in its playback.
TEST_F(StreamTest, LoadingProgressIsRecordedOncePerChangeAndPlayedBack) {
    Buffer stream;
    std::vector<double> recorded; // what the first frame of each update sees
    {
        SorvanAppBase app;
        app.mRecordingDemo = true;
        app.mDemoNextRecordUpdate = 0;
        app.mNumLoadingThreadTasks = 10;
        app.mCompletedLoadingThreadTasks = 3;
        auto step = [&app] {
            bool updated = false;
            app.mUpdateAppState = 0;
            app.LoopStep(&updated);
        };
        EXPECT_EQ(app.GetLoadingProgress(), 0.0) << "nothing noted before the first step";
        step();
        recorded.push_back(app.GetLoadingProgress());
        app.mCompletedLoadingThreadTasks = 5;
        step(); // a frame without an update: playback would take both notes at once
        EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.3) << "one note per update";
        app.TryUpdate();
        EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.3) << "updates see the noted counts";
        step();
        recorded.push_back(app.GetLoadingProgress());
        app.TryUpdate();
        const int64_t bits = app.mDemoBuffer.GetDataBitSize();
        step();
        EXPECT_EQ(app.mDemoBuffer.GetDataBitSize(), bits) << "unchanged counts write nothing";
        recorded.push_back(app.GetLoadingProgress());
        app.TryUpdate();
        app.mCompletedLoadingThreadTasks = 7;
        step();
        recorded.push_back(app.GetLoadingProgress());
        stream = app.mDemoBuffer;
        app.mRecordingDemo = false;
    }
    EXPECT_EQ(recorded, (std::vector<double>{0.3, 0.5, 0.5, 0.7}));
    SorvanAppBase app;
    app.mNumLoadingThreadTasks = 10;
    app.mCompletedLoadingThreadTasks = 9; // this run loads faster
    Play(app, stream);
    EXPECT_EQ(app.GetLoadingProgress(), 0.0);
    std::vector<double> played;
    for (int update = 0; update <= 3; ++update) {
        app.mUpdateCount = update;
        app.ProcessDemo();
        played.push_back(app.GetLoadingProgress());
    }
    EXPECT_EQ(played, recorded);
    EXPECT_FALSE(app.mDemoBroken) << app.mDemoError;
    app.mPlayingDemo = false;
}

// One response on 127.0.0.1, then the connection closes.
class OneShotServer {
public:
    explicit OneShotServer(std::string response, int delayMs = 0) : mResponse(std::move(response)) {
        mListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(mListen, 1);
        socklen_t len = sizeof a;
        getsockname(mListen, reinterpret_cast<sockaddr*>(&a), &len);
        mPort = ntohs(a.sin_port);
        mThread = std::thread([this, delayMs] {
            int c = accept(mListen, nullptr, nullptr);
            if (c < 0) return;
            char buf[1024];
            (void)recv(c, buf, sizeof buf, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            (void)send(c, mResponse.data(), mResponse.size(), MSG_NOSIGNAL);
            close(c);
        });
    }
    ~OneShotServer() {
        shutdown(mListen, SHUT_RDWR);
        close(mListen);
        mThread.join();
    }
    int mPort = 0;

private:
    std::string mResponse;
    int mListen = -1;
    std::thread mThread;
};

// The server answers at once (done before the first question) or late (busy at the first question, done
// inside the wait at the same update): either way playback sees what the recording saw, question by question.
TEST_F(DemoTest, HTTPResultsAreRecordedAndReplayed) {
    for (int delayMs : {0, 150}) {
        SCOPED_TRACE(delayMs);
        std::vector<std::pair<int, std::string>> live;
        {
            SorvanAppBase app;
            app.mRecordingDemo = true;
            app.mDemoFileName = DemoPath();
            app.StartDemo();
            OneShotServer server("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", delayMs);
            HTTPTransfer t;
            t.Get("http://127.0.0.1:" + std::to_string(server.mPort) + "/x");
            app.mUpdateCount = 1;
            if (delayMs == 0) t.WaitFinish(); // done before the questions at update 2
            app.mUpdateCount = 2;
            std::string content = t.GetContent(); // the content first, then the result: one observation
            live.emplace_back(t.GetResultCode(), content);
            t.WaitFinish();
            live.emplace_back(t.GetResultCode(), t.GetContent());
            app.mUpdateCount = 20;
            live.emplace_back(t.GetResultCode(), t.GetContent());
        }
        EXPECT_EQ(live.back(), (std::pair<int, std::string>{HTTP_RESULT_DONE, "hello"}));
        if (delayMs > 0) EXPECT_EQ(live.front().first, HTTP_RESULT_BUSY);

        SorvanAppBase app;
        app.mPlayingDemo = true;
        app.mDemoFileName = DemoPath();
        app.StartDemo();
        HTTPTransfer t; // ids follow creation order, as in the recording
        t.Get("http://127.0.0.1:1/x");
        std::vector<std::pair<int, std::string>> replayed;
        app.mUpdateCount = 1;
        if (delayMs == 0)
            t.WaitFinish();
        else
            EXPECT_EQ(t.GetResultCode(), HTTP_RESULT_BUSY) << "nothing before its update";
        app.mUpdateCount = 2;
        std::string content = t.GetContent();
        replayed.emplace_back(t.GetResultCode(), content);
        t.WaitFinish(); // takes the final result recorded while the recording waited
        replayed.emplace_back(t.GetResultCode(), t.GetContent());
        app.mUpdateCount = 20;
        replayed.emplace_back(t.GetResultCode(), t.GetContent());
        EXPECT_EQ(replayed, live);
        EXPECT_FALSE(app.mDemoBroken) << app.mDemoError;
        app.mPlayingDemo = false;
    }
}

} // namespace
} // namespace Sorvan::Test
