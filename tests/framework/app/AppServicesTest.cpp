// Volumes, deferred deletion, dialogs by id, web addresses, product version,
// clipboard and cursor images of the application object.
#include "framework/app/InternetManager.h"
#include "framework/app/SorvanApp.h"
#include "framework/core/HTTPTransfer.h"
#include "framework/widget/AppDialog.h"
#include "framework/sound/SoundManager.h"
#include "framework/widget/Widget.h"
#include "platform/os/ProcessLauncher.h"
#include "platform/window/Cursor.h"
#include "platform/window/MessageIds.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

using namespace Sorvan;
using namespace Sorvan::Test;

namespace {

// A widget that notes its deletion.
class NotedWidget : public Widget {
public:
    NotedWidget(CallLog& log, std::string name) : mLog(log), mName(std::move(name)) {}
    ~NotedWidget() override { mLog.Add("delete " + mName); }
    CallLog& mLog;
    std::string mName;
};

// The least a dialog must answer; its calls go into the log.
class FakeDialog : public Widget, public AppDialog {
public:
    FakeDialog(CallLog& log, int id, bool modal, int width = 0)
        : mLog(log), mId(id), mModal(modal), mW(width) {}
    ~FakeDialog() override { mLog.Add("delete dialog " + std::to_string(mId)); }
    Widget* GetDialogWidget() override { return this; }
    int GetDialogId() const override { return mId; }
    bool IsDialogModal() const override { return mModal; }
    int GetDialogResult() const override { return mResult; }
    void SetDialogResult(int r) override { mResult = r; }
    int GetDialogWidth() const override { return mW; }
    int GetDialogPreferredHeight(int width) override { return width / 4 + 7; }
    void ResizeDialog(int x, int y, int w, int h) override {
        mX = x, mY = y, mW = w, mH = h;
        mLog.Add("resize " + std::to_string(mId));
    }
    void AddToWidgetManager(WidgetManager*) override { mLog.Add("add " + std::to_string(mId)); }
    void RemoveFromParent() override { mLog.Add("remove " + std::to_string(mId)); }
    void ClearDialogListener() override { mLog.Add("unlisten " + std::to_string(mId)); }

    CallLog& mLog;
    int mId;
    bool mModal;
    int mResult = -1;
    int mX = 0, mY = 0, mW = 0, mH = 0;
};

class ServicesApp : public TestApp {
public:
    using TestApp::TestApp;
    AppDialog* CreateDialog(int id, bool modal, const std::wstring&, const std::wstring&, const std::wstring&,
                            int) override {
        return new FakeDialog(mLog, id, modal);
    }
    void ModalOpened(Widget* w) override { mLog.Add("ModalOpened " + Id(w)); }
    void ModalClosed(Widget* w) override { mLog.Add("ModalClosed " + Id(w)); }
    void ButtonPress(int id) override { mLog.Add("ButtonPress " + std::to_string(id)); }
    void ButtonDepress(int id) override { mLog.Add("ButtonDepress " + std::to_string(id)); }
    void OpenURLFailed(const std::string& url) override {
        mLog.Add("OpenURLFailed " + url);
        TestApp::OpenURLFailed(url);
    }
    static std::string Id(Widget* w) { return std::to_string(dynamic_cast<FakeDialog*>(w)->mId); }
};

class AppServicesTest : public AppTest {
protected:
    std::unique_ptr<ServicesApp> MakeServicesApp() {
        auto app = std::make_unique<ServicesApp>(log, product);
        app->Initialize();
        log.Clear();
        return app;
    }
};

struct SpawnRecorder {
    std::vector<std::vector<std::string>> calls;
    bool answer = true;
    SpawnRecorder() {
        Platform::SetSpawnFunction([this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return answer;
        });
    }
    ~SpawnRecorder() { Platform::SetSpawnFunction(nullptr); }
};

} // namespace

TEST_F(AppServicesTest, VolumeTable) {
    auto app = MakeServicesApp();
    app->SetMusicVolume(0.6);
    app->SetSfxVolume(0.4);
    // Mute twice, unmute once: still muted, the devices keep getting 0.
    app->Mute(false);
    app->Mute(true);
    app->Unmute(true);
    EXPECT_TRUE(app->IsMuted());
    log.Clear();
    app->SetMusicVolume(0.7);
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"MusicVolume 0"}));
    EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.7);
    app->Unmute(false);
    EXPECT_FALSE(app->IsMuted());
    EXPECT_EQ(log.Count("MusicVolume 70"), 1);
    EXPECT_EQ(log.Count("SfxVolume 40"), 1);
    app->Unmute(false); // not below zero
    EXPECT_FALSE(app->IsMuted());
    app->Mute(false);
    EXPECT_TRUE(app->IsMuted());
    app->Unmute(false);

    // The master volume is the sound manager's and leaves the stored volumes alone.
    app->SetMasterVolume(0.5);
    EXPECT_DOUBLE_EQ(app->GetMasterVolume(), 0.5);
    EXPECT_DOUBLE_EQ(app->GetSfxVolume(), 0.4);
    EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.7);

    // Toggling twice restores both volumes.
    app->ToggleSound();
    EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.0);
    EXPECT_DOUBLE_EQ(app->GetSfxVolume(), 0.0);
    app->ToggleSound();
    EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.7);
    EXPECT_DOUBLE_EQ(app->GetSfxVolume(), 0.4);
    app->Shutdown();
}

TEST_F(AppServicesTest, DeferredDeletionFollowsLoopDepth) {
    auto app = MakeServicesApp();
    // Each step: set the depth, then defer a widget or process the list.
    struct Step {
        int depth;
        const char* defer; // null: process
        std::vector<std::string> deleted;
    } steps[] = {
        {1, "a1", {}},
        {2, "b2", {}},
        {2, nullptr, {"delete b2"}}, // the outer widget survives a nested loop
        {2, "c2", {}},
        {3, nullptr, {}}, // a deeper loop leaves both alone
        {1, nullptr, {"delete a1", "delete c2"}},
        {1, nullptr, {}},
    };
    for (const Step& s : steps) {
        log.Clear();
        app->mUpdateAppDepth = s.depth;
        if (s.defer)
            app->DeferDelete(new NotedWidget(log, s.defer));
        else
            app->ProcessDeferredDeletes();
        EXPECT_EQ(log.Entries(), s.deleted) << "depth " << s.depth << (s.defer ? s.defer : " process");
    }
    app->Shutdown();
}

TEST_F(AppServicesTest, DialogIsSizedPlacedAndReplacedById) {
    auto app = MakeServicesApp();
    app->mWidth = 800;
    app->mHeight = 600;
    auto* d = dynamic_cast<FakeDialog*>(app->ShowDialog(5, false, L"h", L"l", L"f", 1));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::make_tuple(d->mX, d->mY, d->mW, d->mH), std::make_tuple(200, 120, 400, 107));
    EXPECT_EQ(app->GetDialog(5), d);
    EXPECT_EQ(app->GetDialogCount(), 1);

    // A dialog that comes with a size keeps it.
    auto* sized = new FakeDialog(log, 6, false, 300);
    app->AddDialogObject(sized);
    EXPECT_EQ(sized->mW, 300);
    EXPECT_EQ(log.Count("resize 6"), 0);

    // Showing id 5 again replaces the dialog; the old one goes after the loop step.
    log.Clear();
    auto* d2 = dynamic_cast<FakeDialog*>(app->ShowDialog(5, false, L"h", L"l", L"f", 1));
    EXPECT_NE(d2, d);
    EXPECT_EQ(app->GetDialog(5), d2);
    EXPECT_EQ(app->GetDialogCount(), 2);
    EXPECT_EQ(log.Count("remove 5"), 1);
    EXPECT_EQ(log.Count("delete dialog 5"), 0);
    app->ProcessDeferredDeletes();
    EXPECT_EQ(log.Count("delete dialog 5"), 1);

    // Killing an id without a dialog changes nothing.
    log.Clear();
    EXPECT_FALSE(app->KillDialog(77));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(app->GetDialogCount(), 2);

    // An unanswered dialog is answered 0 when killed; an answered one keeps its answer.
    d2->mResult = -1;
    EXPECT_TRUE(app->KillDialogEx(5, true, false)); // removed, not deleted: the caller keeps it
    EXPECT_EQ(d2->mResult, 0);
    sized->mResult = 1001;
    EXPECT_TRUE(app->KillDialogEx(6, false, false));
    EXPECT_EQ(sized->mResult, 1001);
    EXPECT_EQ(log.Count("remove 6"), 0);
    EXPECT_EQ(app->GetDialogCount(), 0);
    app->ProcessDeferredDeletes();
    EXPECT_EQ(log.Count("delete dialog 5"), 0); // the caller still holds it
    delete d2;
    delete sized;
    app->Shutdown();
}

// A dialog object is killed by its id, with KillDialog's answer; no dialog is no kill.
TEST_F(AppServicesTest, KillDialogObjectAnswersAsKillDialog) {
    auto app = MakeServicesApp();
    AppDialog* dialog = app->ShowDialog(8, false, L"", L"", L"", 1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(app->KillDialogObject(dialog));
    EXPECT_EQ(app->GetDialog(8), nullptr);
    // Deleted only after the loop step: a second kill finds no dialog of its id.
    EXPECT_FALSE(app->KillDialogObject(dialog));
    EXPECT_FALSE(app->KillDialogObject(nullptr));
    app->ProcessDeferredDeletes();
    app->Shutdown();
}

TEST_F(AppServicesTest, ModalDialogsOpenAndCloseInOrder) {
    auto app = MakeServicesApp();
    app->ShowDialog(1, true, L"", L"", L"", 2);
    app->ShowDialog(2, false, L"", L"", L"", 2);
    app->ShowDialog(3, true, L"", L"", L"", 2);
    app->KillDialog(3);
    app->KillDialog(2);
    app->KillDialog(1);
    EXPECT_EQ(log.With("Modal"),
              (std::vector<std::string>{"ModalOpened 1", "ModalOpened 3", "ModalClosed 3", "ModalClosed 1"}));
    app->ProcessDeferredDeletes();
    EXPECT_EQ(log.With("delete").size(), 3u);
    app->Shutdown();
}

TEST_F(AppServicesTest, DialogsLeftAtTheEndAreDeletedWithTheApplication) {
    {
        auto app = MakeServicesApp();
        app->ShowDialog(8, false, L"", L"", L"", 0);
        app->ShowDialog(9, true, L"", L"", L"", 0);
        // Widgets still waiting for deletion, one of them from a loop that never returned.
        app->mUpdateAppDepth = 3;
        app->DeferDelete(new NotedWidget(log, "w3"));
        app->mUpdateAppDepth = 1;
        app->DeferDelete(new NotedWidget(log, "w1"));
        app->Shutdown();
    }
    for (const char* e :
         {"unlisten 8", "delete dialog 8", "unlisten 9", "delete dialog 9", "delete w3", "delete w1"})
        EXPECT_EQ(log.Count(e), 1) << e;
}

TEST_F(AppServicesTest, DialogButtonsBecomeApplicationButtons) {
    auto app = MakeServicesApp();
    struct Case {
        int dialog, button;
        std::vector<std::string> calls;
    } cases[] = {
        {5, 1000, {"ButtonPress 2005", "ButtonDepress 2005"}},
        {5, 1001, {"ButtonPress 3005", "ButtonDepress 3005"}},
        {0, 1000, {"ButtonPress 2000", "ButtonDepress 2000"}},
        {5, 1002, {}},
        {5, 0, {}},
    };
    for (const Case& c : cases) {
        log.Clear();
        app->DialogButtonPress(c.dialog, c.button);
        app->DialogButtonDepress(c.dialog, c.button);
        EXPECT_EQ(log.Entries(), c.calls) << c.dialog << " " << c.button;
    }
    app->Shutdown();
}

TEST_F(AppServicesTest, OpenURLOpensOnlyWebAndMailAddresses) {
    auto app = MakeServicesApp();
    struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"http://example.test/a?b=c", true},
        {"https://example.test/", true},
        {"HTTPS://Example.test/", true},
        {"mailto:someone@example.test", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.test/", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"httpx://example.test", false},
        {"http:example.test", false},
        {"", false},
        {" http://example.test", false},
    };
    for (const Case& c : cases) {
        SpawnRecorder spawn;
        log.Clear();
        EXPECT_EQ(app->OpenURL(c.url, false), c.opened) << c.url;
        if (c.opened) {
            ASSERT_EQ(spawn.calls.size(), 1u) << c.url;
            EXPECT_EQ(spawn.calls[0], (std::vector<std::string>{"xdg-open", c.url}));
            EXPECT_TRUE(app->mIsOpeningURL);
            app->OpenURLFailed(c.url); // settle it for the next case
        } else {
            EXPECT_TRUE(spawn.calls.empty()) << c.url;
            EXPECT_EQ(log.Count(std::string("OpenURLFailed ") + c.url), 1) << c.url;
            EXPECT_FALSE(app->mIsOpeningURL);
        }
    }
    app->Shutdown();
}

TEST_F(AppServicesTest, OpenURLPendingTwiceStartsOneBrowser) {
    auto app = MakeServicesApp();
    SpawnRecorder spawn;
    EXPECT_TRUE(app->OpenURL("http://a.test/", false));
    EXPECT_TRUE(app->OpenURL("http://a.test/", false));
    EXPECT_EQ(spawn.calls.size(), 1u);
    EXPECT_TRUE(app->OpenURL("http://b.test/", false)); // another address is opened
    EXPECT_EQ(spawn.calls.size(), 2u);
    app->OpenURLSucceeded("http://b.test/");
    EXPECT_FALSE(app->mIsOpeningURL);
    EXPECT_FALSE(app->mShutdown);

    // A launcher that fails settles the open at once.
    spawn.answer = false;
    EXPECT_FALSE(app->OpenURL("http://c.test/", false));
    EXPECT_FALSE(app->mIsOpeningURL);

    // Shut down after the browser came up.
    spawn.answer = true;
    EXPECT_TRUE(app->OpenURL("http://d.test/", true));
    app->OpenURLSucceeded("http://d.test/");
    EXPECT_TRUE(app->mShutdown);
}

// The update page is the address the advertisement list names; the program ends after opening it.
TEST_F(AppServicesTest, TheUpdatePageOpensTheListsAddressAndEndsTheProgram) {
    SorvanTest::LoopbackHttpServer server;
    server.SetBody("/ads/list.txt", "1\nhttps://updates.example.test/page\n");
    ASSERT_TRUE(server.Start());
    SorvanApp app;
    app.mInternetManager->mFolder = (folder / "ads").string() + "/";
    app.mInternetManager->StartListDownload(server.BaseUrl() + "/ads/list.txt");
    for (int i = 0; i < 500 && app.mInternetManager->mListTransfer.GetResultCode() == HTTP_RESULT_BUSY; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SpawnRecorder spawn;
    app.OpenUpdatePage();
    ASSERT_EQ(spawn.calls.size(), 1u);
    EXPECT_EQ(spawn.calls[0], (std::vector<std::string>{"xdg-open", "https://updates.example.test/page"}));
    EXPECT_TRUE(app.mShutdownOnURLOpen);
    EXPECT_TRUE(app.mShutdown);
}

TEST_F(AppServicesTest, ProductVersionComesFromTheBuild) {
    auto app = MakeServicesApp();
    std::string own = app->GetProductVersion("/proc/self/exe");
    // Three dotted numbers, as the project states its version.
    int dots = 0;
    bool digitsAndDots = !own.empty();
    for (char c : own) {
        dots += c == '.';
        digitsAndDots = digitsAndDots && (isdigit(static_cast<unsigned char>(c)) || c == '.');
    }
    EXPECT_TRUE(digitsAndDots && dots == 2) << own;
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(app->GetProductVersion(exe), own);
    EXPECT_EQ(app->GetProductVersion("/bin/sh"), "");
    EXPECT_EQ(app->GetProductVersion("/no/such/file"), "");
    EXPECT_EQ(app->GetProductVersion(""), "");
    app->Shutdown();
}

TEST_F(AppServicesTest, ClipboardRoundTripAndDemoPlayback) {
    auto app = MakeServicesApp();
    const std::string text = "Caf\xE9 cr\xE8me \xA3"
                             "5"; // Latin-1 narrow text
    app->CopyToClipboard(text);
    EXPECT_EQ(app->GetClipboardText(), text);
    // Recorded: the text read goes into the demo.
    const int start = app->mUpdateCount;
    app->mDemoNextRecordUpdate = start;
    app->mRecordingDemo = true;
    EXPECT_EQ(app->GetClipboardText(), text);
    app->mRecordingDemo = false;
    app->CopyToClipboard("another run's");
    // Played back: the recorded text, whatever the clipboard holds; nothing is copied to it.
    app->mDemoBuffer.SeekFront();
    app->mDemoNextRecordUpdate = start;
    app->mDemoNeedHeader = true;
    app->mPlayingDemo = true;
    app->CopyToClipboard("from the demo");
    EXPECT_EQ(app->GetClipboardText(), text);
    EXPECT_FALSE(app->mDemoBroken) << app->mDemoError;
    app->mPlayingDemo = false;
    EXPECT_EQ(app->GetClipboardText(), "another run's");
    app->Shutdown();
}

TEST_F(AppServicesTest, CursorKindWithoutImageShowsTheArrow) {
    auto app = MakeServicesApp();
    app->mMouseIn = true;
    app->mWindowHidden = false;
    app->SetCursorKind(3);
    EXPECT_EQ(GetCursor(), LoadSystemCursor(IDC_IBEAM));
    app->SetCursorKind(12); // custom image only, but there is none
    EXPECT_EQ(GetCursor(), LoadSystemCursor(IDC_ARROW));
    app->SetCursorKind(99);
    EXPECT_EQ(GetCursor(), LoadSystemCursor(IDC_ARROW));
    app->SetCursorKind(11);
    EXPECT_EQ(GetCursor(), nullptr);
    app->Shutdown();
}

namespace {

class NotedSound : public SoundInstance {
public:
    explicit NotedSound(CallLog& log) : mLog(log) {}
    void SetPan(int pan) override { mLog.Add("pan " + std::to_string(pan)); }
    bool Play(bool looping, bool autoRelease) override {
        mLog.Add(std::string("play") + (looping ? " looping" : "") + (autoRelease ? " release" : ""));
        return true;
    }
    CallLog& mLog;
};

// Knows sound 3 only.
class OneSoundManager : public SoundManager {
public:
    explicit OneSoundManager(CallLog& log) : mSound(log) {}
    SoundInstance* GetSoundInstance(unsigned id) override { return id == 3 ? &mSound : nullptr; }
    NotedSound mSound;
};

} // namespace

TEST_F(AppServicesTest, SamplesPlayOnceAndReleaseThemselves) {
    auto app = MakeServicesApp();
    delete app->mSoundManager;
    app->mSoundManager = new OneSoundManager(log);
    log.Clear();
    app->PlaySample(3, -500);
    app->PlaySampleNoPan(3);
    app->PlaySample(4, 10); // unknown: nothing
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"pan -500", "play release", "play release"}));
    delete app->mSoundManager;
    app->mSoundManager = nullptr;
    app->PlaySample(3, 0); // without a sound manager: nothing
    app->Shutdown();
}
