#include "game/online/FacebookWidget.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/PathUtils.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Dialog.h"
#include "game/app/Quor3Dialog.h"
#include "game/app/ReplayRenderer.h"
#include "game/board/ZarnBoard.h"
#include "game/online/CustomBrowserWidget.h"
#include "platform/os/FileSystem.h"
#include "platform/video/TheoraEncoder.h"
#include "tests/game/online/BridgeEndToEnd.h"
#include "tests/support/FakeWebEngine.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BotGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

TEST(PageVideoText, ProgressLines) {
    const std::tuple<int, int, std::string> cases[] = {
        {1000, 250, "Video Encoding: 25.0%"}, // (1 - 0.75) x 99.9 = 24.975
        {1000, 0, "Video Encoding: 0.0%"},
        {1000, 999, "Video Encoding: 99.8%"},
        {1000, 1000, "Video Encoding: Finishing up..."},
        {1000, 1200, "Video Encoding: Finishing up..."},
        {0, 0, "Video Encoding: Finishing up..."},
    };
    for (const auto& [length, ran, text] : cases)
        EXPECT_EQ(FacebookWidget::VideoStatusText(length, ran), text) << length << " " << ran;
}

TEST(PageVideoText, ShowReplayDecodesBase64AndIgnoresAnythingElse) {
    struct Case {
        std::wstring text;
        bool taken;
        std::string blob;
    };
    const Case cases[] = {
        {L"UVpSUA==", true, "QZRP"},
        {L"UVpSUA", true, "QZRP"},
        {L"UVpS", true, "QZR"},
        {L"UVo=", true, "QZ"},
        {L"UVo", true, "QZ"},
        {L"UV pS\r\nUA==\n", true, "QZRP"},
        {L"+/+/", true, "\xFB\xFF\xBF"},
        {L"", true, ""},
        {L"U", false, ""},     // a lone character is no byte
        {L"UVpSU", false, ""}, // nor is a lone last one
        {L"UV=pS", false, ""}, // padding only at the end
        {L"UVo==", false, ""}, // padding filling more than the group
        {L"UVpSUA===", false, ""},
        {L"UVpS-_", false, ""}, // not the standard alphabet
        {L"UVpS\u00e9A", false, ""},
        {std::wstring(L"UVpS\0UA", 7), false, ""},
    };
    for (const Case& c : cases) {
        FacebookWidget widget;
        widget.mReplayBlob.SetData("old", 3);
        EXPECT_EQ(widget.ShowReplay(c.text), c.taken) << c.blob;
        const std::string blob(reinterpret_cast<const char*>(widget.mReplayBlob.GetDataPtr()),
                               static_cast<size_t>(widget.mReplayBlob.GetDataLen()));
        EXPECT_EQ(blob, c.taken ? c.blob : "old") << c.blob; // ignored text keeps the replay
    }
    // The bound: 2 MiB of text passes, one character more is refused.
    FacebookWidget widget;
    EXPECT_TRUE(widget.ShowReplay(std::wstring(FacebookWidget::kMaxReplayText, L'A')));
    EXPECT_EQ(widget.mReplayBlob.GetDataLen(), static_cast<int>(FacebookWidget::kMaxReplayText / 4 * 3));
    EXPECT_FALSE(widget.ShowReplay(std::wstring(FacebookWidget::kMaxReplayText + 4, L'A')));
}

TEST(PageVideoText, TheUploadBody) {
    const std::string form =
        "--SoMeTeXtWeWiLlNeVeRsEe\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n"
        "My game\r\n";
    Buffer video;
    video.SetData("OggS\0\x02", 6);
    const std::string jpeg("\xFF\xD8\xFF\xD9", 4);
    const std::string videoPart =
        "--SoMeTeXtWeWiLlNeVeRsEe\r\nContent-Disposition: form-data; name=\"videofile\"; "
        "filename=\"1234.ogv\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
        std::string("OggS\0\x02", 6) + "\r\n";
    EXPECT_EQ(
        FacebookWidget::VideoUploadBody(form, "1234", video, &jpeg),
        form + videoPart +
            "--SoMeTeXtWeWiLlNeVeRsEe\r\nContent-Disposition: form-data; name=\"screenshot\"; "
            "filename=\"1234.jpg\"\r\nContent-Type: application/octet-stream\r\n\r\n\xFF\xD8\xFF\xD9\r\n"
            "--SoMeTeXtWeWiLlNeVeRsEe--\r\n");
    EXPECT_EQ(FacebookWidget::VideoUploadBody(form, "1234", video, nullptr),
              form + videoPart + "--SoMeTeXtWeWiLlNeVeRsEe--\r\n");
    // An id cannot end the quoted file name or break the header's line.
    const std::string odd = FacebookWidget::VideoUploadBody("", "1\"; name=\"x\\\r\n", video, nullptr);
    EXPECT_NE(odd.find("filename=\"1%22; name=%22x%5C.ogv\"\r\n"), std::string::npos) << odd;
}

// The web replay blob of the first `ticks` updates of a seeded bot game on the timed board.
const Buffer& BotBlob(int ticks) {
    static std::map<int, Buffer> blobs;
    Buffer& blob = blobs[ticks];
    if (blob.GetDataLen() > 0) return blob;
    Testing::ScratchFolder scratch;
    SetAppDataFolder(scratch.Path());
    {
        // The game keeps its settings in the scratch folder, not the user's.
        Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
        TestGameApp app;
        app.profile.tipFlags = ~0u;
        PlayZarnBotGame(app, 7, ticks + 50, [&](ZarnBotBoard& b) {
            if (b.game->tickCount == ticks && blob.GetDataLen() == 0) b.game->WriteReplayBlob(blob);
        });
    }
    SetAppDataFolder("");
    return blob;
}

// The widget's upload, as the views' page load would receive it.
class UploadRecordingWidget : public FacebookWidget {
public:
    void LoadURL(const std::string& url, const std::wstring& frameName, const std::string& engineArg3,
                 const std::string& engineArg4, const std::string& postData,
                 const std::string& boundary) override {
        loads.push_back({url, TextToString(frameName) + engineArg3 + engineArg4, postData, boundary});
    }
    struct Load {
        std::string url, empties, body, boundary;
    };
    std::vector<Load> loads;
};

// The headless game with webkin's wrapper over the scripted engine; the secondary view is the
// page that hears of the progress.
class PageVideo : public ::testing::Test {
protected:
    PageVideo() : blob(BotBlob(600)) {
        SetWebApiExportForTests(&WK_CreateWebApi);
        previousSink = SetDebugOutputSink([this](const std::string& text) { debugLines.push_back(text); });
        app.profile.tipFlags = ~0u;
        app.mArtRes = 600; // a small render target keeps the sanitized build quick
        app.mSocialWidget = &social;
        app.profile.currentUser = L"Bob/Ann";
        Platform::InstallTheoraEncoderLibrary();
        secondary.Resize(0, 0, 64, 48);
        social.mSecondaryView = &secondary;
        social.mSocialId = L"1234";
    }
    ~PageVideo() override {
        social.mVideo.Discard();
        app.mSocialWidget = &app.social;
        SetDebugOutputSink(previousSink);
        SetWebApiExportForTests(nullptr);
    }
    // The status lines the secondary page received, in order.
    std::vector<std::string> Statuses() {
        std::vector<std::string> lines;
        const std::string prefix =
            "view0 executeJavascript document.getElementById(\"status\").innerHTML = \"";
        for (const std::string& entry : engine.log.With(prefix)) {
            const std::string rest = entry.substr(prefix.size());
            lines.push_back(rest.substr(0, rest.find("\";")));
        }
        return lines;
    }
    int Logged(const std::string& part) const {
        int n = 0;
        for (const std::string& line : debugLines)
            n += line.find(part) != std::string::npos;
        return n;
    }
    // One update of the widget's video step, then the game's own frame, as the program runs them: the
    // renderer draws its next frame only after the game drew one.
    void Update() {
        social.UpdateVideo();
        ++app.mDrawCount;
    }
    // Updates until the video finished (or limit updates ran); the number run.
    int RunUntilFinished(int limit = 5000) {
        int n = 0;
        while (social.mReplayRenderer && n < limit) {
            Update();
            ++n;
        }
        return n;
    }

    const Buffer& blob;
    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    Testing::ScopedEnvironment home{"HOME", scratch.Path().c_str()};
    ScratchAppData data{scratch};
    MessageRecordingGameApp app;
    FakeWebEngine engine;
    UploadRecordingWidget social;
    CustomBrowserWidget secondary{nullptr};
    std::vector<std::string> debugLines;
    DebugOutputSink previousSink;
};

TEST_F(PageVideo, ANaturalFinishIsReportedOnceKeptAndUploadedWithItsPicture) {
    app.mWebRoot = "http://127.0.0.1:9/svc";
    SoundManager* own = app.mSoundManager;
    social.mReplayBlob = blob;
    social.mStartVideo = true;
    Update();
    ASSERT_NE(social.mReplayRenderer, nullptr);
    EXPECT_FALSE(social.mStartVideo);
    EXPECT_NE(app.mSoundManager, own); // the video's sounds go into the video
    RunUntilFinished();
    ASSERT_EQ(social.mReplayRenderer, nullptr);
    EXPECT_EQ(app.mSoundManager, own);
    EXPECT_EQ(social.mLoginState, 12); // the sound manager had been swapped
    EXPECT_FALSE(social.mStopVideo);   // a natural finish is kept
    ASSERT_TRUE(social.mVideo.finished);
    ASSERT_NE(social.mVideo.shot, nullptr); // a game with a score has its picture

    const std::vector<std::string> statuses = Statuses();
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses.front().rfind("Video Encoding: ", 0), 0u);
    EXPECT_EQ(statuses.back(), "Video Encoding Finished");
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Video Encoding Finished"), 1);

    // A few updates later the page hands over its form: the upload goes to the service.
    for (int i = 0; i < 10; ++i)
        Update();
    const std::string form =
        "--SoMeTeXtWeWiLlNeVeRsEe\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nx\r\n";
    social.mVideoFormData = StringToWString(form);
    const Buffer video = social.mVideo.file;
    Update();
    ASSERT_EQ(social.loads.size(), 1u);
    const auto& load = social.loads[0];
    EXPECT_EQ(load.url, "http://127.0.0.1:9/svc/postvid.php");
    EXPECT_EQ(load.empties, "");
    EXPECT_EQ(load.boundary, "SoMeTeXtWeWiLlNeVeRsEe");
    std::string ogv, jpeg;
    ASSERT_TRUE(Platform::ReadWholeFile(GetDiskPath(GetAppDataFolder() + "replay.ogv"), ogv));
    ASSERT_TRUE(Platform::ReadWholeFile(GetDiskPath(GetAppDataFolder() + "replay.jpg"), jpeg));
    EXPECT_EQ(ogv.compare(0, 4, "OggS"), 0);
    EXPECT_EQ(ogv, std::string(reinterpret_cast<const char*>(video.GetDataPtr()), video.GetDataLen()));
    EXPECT_EQ(jpeg.compare(0, 2, "\xFF\xD8"), 0);
    EXPECT_EQ(load.body, FacebookWidget::VideoUploadBody(form, "1234", video, &jpeg));
    EXPECT_FALSE(social.mPageFinished);
    EXPECT_FALSE(social.mVideo.finished); // freed once posted
    EXPECT_TRUE(social.mVideoFormData.empty());
}

TEST_F(PageVideo, AStopDuringRenderingFinishesOnceAndDeletesInThatUpdate) {
    social.mReplayBlob = blob;
    social.mStartVideo = true;
    for (int i = 0; i < 5; ++i)
        Update();
    ASSERT_NE(social.mReplayRenderer, nullptr);
    ZarnBoard* board = static_cast<ZarnBoard*>(social.mReplayRenderer->board);
    social.mStopVideo = true;
    Update();
    EXPECT_TRUE(board->game->desync);
    ASSERT_NE(social.mReplayRenderer, nullptr); // finishes in a later update
    const int updates = RunUntilFinished(50);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(social.mVideo.finished); // deleted in the update it finished
    EXPECT_FALSE(social.mStopVideo);
    const std::vector<std::string> statuses = Statuses();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "Video Encoding Finished"), 1);
    EXPECT_EQ(statuses.back(), "Video Encoding Finished");
}

TEST_F(PageVideo, StateTwelveOnlyAfterTheSwap) {
    SoundManager* own = app.mSoundManager;
    social.mReplayBlob = blob;
    social.mStartVideo = true;
    Update();
    ASSERT_NE(social.mReplayRenderer, nullptr);
    app.mSoundManager = own;  // someone gave the game its sound back meanwhile
    social.mStopVideo = true; // (and the page stopped it, which ends it sooner)
    RunUntilFinished();
    EXPECT_EQ(social.mLoginState, 0);
    EXPECT_EQ(app.mSoundManager, own);
}

TEST_F(PageVideo, ADamagedReplayStartsNothingAndThePageHearsOfIt) {
    social.mReplayBlob.SetData("QZRP-not-a-replay", 17);
    social.mStartVideo = true;
    SoundManager* own = app.mSoundManager;
    Update();
    EXPECT_EQ(social.mReplayRenderer, nullptr);
    EXPECT_FALSE(social.mStartVideo);
    EXPECT_EQ(app.mSoundManager, own);
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Video Encoding Failed"});
    EXPECT_EQ(Logged("Video encoding not started: "), 1);
}

// A finished video without a real render: what the steps do with it does not depend on its bytes.
void KeepFakeVideo(FacebookWidget& social) {
    social.mVideo.finished = true;
    social.mVideo.file.SetData("OggS-video", 10);
    social.mVideo.age = 0;
}

TEST_F(PageVideo, AKeptVideoIsFreedAfter6000UpdatesOrByARequest) {
    KeepFakeVideo(social);
    for (int i = 0; i < FacebookWidget::kKeepFinishedVideoUpdates; ++i)
        Update();
    EXPECT_TRUE(social.mVideo.finished);
    Update();
    EXPECT_FALSE(social.mVideo.finished);
    EXPECT_EQ(Logged("The finished video was not asked for in 6000 updates"), 1);

    KeepFakeVideo(social);
    social.mStopVideo = true;
    Update();
    EXPECT_FALSE(social.mVideo.finished);
    EXPECT_FALSE(social.mStopVideo);

    // Form data without a video, and offline, goes nowhere.
    social.mVideoFormData = L"--x\r\n";
    Update();
    EXPECT_TRUE(social.mVideoFormData.empty());
    KeepFakeVideo(social);
    social.mVideoFormData = L"--x\r\n";
    Update(); // no service root
    EXPECT_TRUE(social.mVideoFormData.empty());
    EXPECT_TRUE(social.loads.empty());
    EXPECT_TRUE(social.mVideo.finished);
    EXPECT_EQ(Logged("No service root: the video is not posted"), 1);
}

TEST_F(PageVideo, DialogNineCopiesTheKeptVideoToTheDesktop) {
    const std::string desktop = scratch.Path() + "/Desktop";
    KeepFakeVideo(social);
    app.ShowDialog(9, true, L"Saving", L"", L"", Dialog::BUTTONS_NONE);
    Update(); // no desktop folder yet
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].header, L"File Error");
    EXPECT_EQ(app.messages[0].lines, L"There was an error saving the replay to your desktop.");

    std::filesystem::create_directories(desktop);
    Platform::WriteFileAtomically(desktop + "/Quorzarn-Bob_Ann-01.ogv", "x", 1);
    app.KillDialog(9);
    app.ShowDialog(9, true, L"Saving", L"", L"", Dialog::BUTTONS_NONE);
    Update();
    ASSERT_EQ(app.messages.size(), 2u);
    EXPECT_EQ(app.messages[1].header, L"Video File Saved");
    EXPECT_EQ(app.messages[1].lines,
              L"The replay video file was saved to your desktop as:\n\nQuorzarn-Bob_Ann-02.ogv");
    EXPECT_EQ(app.messages[1].footer, L"OK");
    std::string copy;
    ASSERT_TRUE(Platform::ReadWholeFile(desktop + "/Quorzarn-Bob_Ann-02.ogv", copy));
    EXPECT_EQ(copy, "OggS-video");
    auto* dialog =
        dynamic_cast<Quor3Dialog*>(app.GetDialog(9) ? app.GetDialog(9)->GetDialogWidget() : nullptr);
    if (dialog) {
        EXPECT_TRUE(dialog->mClosing);
    }
    EXPECT_TRUE(social.mVideo.finished); // still there for the page's upload
}

TEST_F(PageVideo, WhileDialogNineIsOpenTheStatusGoesToItInsteadOfThePage) {
    social.mReplayBlob = blob;
    AppDialog* nine = app.ShowDialog(9, true, L"Saving", L"", L"", Dialog::BUTTONS_NONE);
    ASSERT_NE(nine, nullptr);
    auto* dialog = dynamic_cast<Dialog*>(nine->GetDialogWidget());
    ASSERT_NE(dialog, nullptr);
    social.mStartVideo = true;
    Update();
    Update();
    EXPECT_EQ(dialog->mDialogLines.rfind(L"Video Encoding: ", 0), 0u);
    EXPECT_TRUE(Statuses().empty());
    app.KillDialog(9);
}

// Base64 of bytes, standard alphabet with padding.
std::string Base64Of(const Buffer& bytes) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const uint8_t* p = bytes.GetDataPtr();
    const int n = bytes.GetDataLen();
    std::string text;
    for (int i = 0; i < n; i += 3) {
        const uint32_t v = p[i] << 16 | (i + 1 < n ? p[i + 1] << 8 : 0) | (i + 2 < n ? p[i + 2] : 0);
        text += kDigits[v >> 18];
        text += kDigits[v >> 12 & 63];
        text += i + 1 < n ? kDigits[v >> 6 & 63] : '=';
        text += i + 2 < n ? kDigits[v & 63] : '=';
    }
    return text;
}

// The replay blob is made before the fixture's application exists: the bot game has one of its own.
class PageVideoEndToEnd : public BridgeEndToEnd {
protected:
    static void SetUpTestSuite() { BotBlob(600); }
};

// The service's page hands over a replay and asks for its video through its own script; the video renders
// with its progress shown in the hidden view's page, and the page's form is posted with the video to
// "/postvid.php". Over the real browser bridge and headless browser; skips where none is installed.
TEST_F(PageVideoEndToEnd, TheVideoThePageAsksForIsShownInThePageAndPosted) {
    app.profile.tipFlags = ~0u;
    app.mArtRes = 600; // a small render target keeps the sanitized build quick
    Platform::InstallTheoraEncoderLibrary();
    social.mSocialId = L"1234";
    const std::string form =
        "--SoMeTeXtWeWiLlNeVeRsEe\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nx\r\n";
    const std::string replay = Base64Of(BotBlob(600));
    SetPages([replay](const LoopbackHttpServer::Request& r) {
        if (r.path == "/game/status.php")
            return Html("<html><body><div id=\"status\">idle</div></body></html>");
        if (r.path == "/game/replay.php")
            return Html(
                "<html><head><title>Replay</title><script>"
                "window.addEventListener('load', function() {"
                "  Client.ShowReplay('" +
                replay +
                "'); Client.StartVideoEncoding();"
                "});"
                "function PostVideo() {"
                "  Client.SubmitVideoData('--SoMeTeXtWeWiLlNeVeRsEe\\r\\nContent-Disposition: form-data; "
                "name=\"t\"\\r\\n\\r\\nx\\r\\n');"
                "}</script></head><body>replay</body></html>");
        return Html("<title>thanks</title><body>thanks</body>");
    });
    CustomBrowserWidget* page = social.mSecondaryView;
    page->LoadURL(root + "/status.php", L"", "", "", "", "");
    ASSERT_TRUE(FramesUntil([&] { return PageText(page) == "idle"; })) << PageText(page);

    social.ResetBrowserState();
    social.LoadURL(root + "/replay.php", L"", "", "", "", "");
    ASSERT_TRUE(FramesUntil([&] { return social.mReplayRenderer != nullptr; }));
    const Buffer& blob = BotBlob(600);
    ASSERT_EQ(social.mReplayBlob.GetDataLen(), blob.GetDataLen());
    EXPECT_TRUE(std::equal(blob.GetDataPtr(), blob.GetDataPtr() + blob.GetDataLen(),
                           social.mReplayBlob.GetDataPtr()));

    // The progress shows in the hidden view's page while the video renders.
    std::vector<std::string> seen;
    int frames = 0;
    ASSERT_TRUE(FramesUntil(
        [&] {
            if (++frames % 8 == 0 || !social.mReplayRenderer) {
                const std::string text = PageText(page);
                if (seen.empty() || seen.back() != text) seen.push_back(text);
            }
            return social.mVideo.finished && !seen.empty() && seen.back() == "Video Encoding Finished";
        },
        std::chrono::seconds(120)))
        << (seen.empty() ? "" : seen.back());
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& t) {
        return t.rfind("Video Encoding: ", 0) == 0 && t.back() == '%';
    }));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Video Encoding Finished"), 1);

    // The page hands over its form: the main view posts it with the video and its picture.
    const Buffer video = social.mVideo.file;
    social.mMainView->view->ExecuteJavascript("PostVideo();", L"");
    ASSERT_TRUE(FramesUntil([&] { return !RequestsTo("/game/postvid.php").empty(); }));
    const std::vector<LoopbackHttpServer::Request> posts = RequestsTo("/game/postvid.php");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].Header("Content-Type"), "multipart/form-data; boundary=SoMeTeXtWeWiLlNeVeRsEe");
    std::string jpeg;
    ASSERT_TRUE(Platform::ReadWholeFile(GetDiskPath(GetAppDataFolder() + "replay.jpg"), jpeg));
    EXPECT_EQ(posts[0].body, FacebookWidget::VideoUploadBody(form, "1234", video, &jpeg));
    const std::string head = "filename=\"1234.ogv\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const size_t at = posts[0].body.find(head);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(posts[0].body.compare(at + head.size(), 4, "OggS"), 0);
    EXPECT_FALSE(social.mVideo.finished); // freed once posted
}

} // namespace

} // namespace Sorvan::Test
