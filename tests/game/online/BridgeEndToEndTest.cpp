// The social widget's log-in, score report, page bridge, page placement, missing pages, navigation
// filter and request queue over the real browser bridge library and headless browser, against a
// loopback service. Skips itself where no browser is installed.
#include "tests/game/online/BridgeEndToEnd.h"

#include "framework/core/PathUtils.h"
#include "framework/graphics/Font.h"
#include "game/app/OfflineEndGameStatsWidget.h"
#include "game/app/Quor3App.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "platform/os/FileSystem.h"
#include "tests/game/online/ScoreReportFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

// The game's offline results page from its template, filled with the query, written into the folder and
// shown in the social widget's main view; that view.
CustomBrowserWidget* ShowResultsPage(FacebookWidget& social, const std::string& folder,
                                     const std::vector<uint8_t>& pageTemplate, const std::string& query) {
    std::string page(pageTemplate.begin(), pageTemplate.end());
    EXPECT_TRUE(OfflineEndGameStatsWidget::FillTemplate(page, folder + "/", query));
    const std::string path = folder + "/results.html";
    EXPECT_TRUE(Platform::WriteFileAtomically(path, page.data(), page.size()));
    social.ShowLocalPage(path, Rect(0, 0, 400, 300));
    return social.mMainView;
}

// A resource image replaced by a test's own for the life of the object.
class ScopedImage {
public:
    ScopedImage(MemoryImage*& slot, uint32_t color) : mSlot(slot), mSaved(slot) {
        mImage.Create(4, 4);
        std::fill(mImage.GetBits(), mImage.GetBits() + 16, color);
        mImage.BitsChanged();
        mSlot = &mImage;
    }
    ~ScopedImage() { mSlot = mSaved; }
    ScopedImage(const ScopedImage&) = delete;
    ScopedImage& operator=(const ScopedImage&) = delete;
    MemoryImage* Get() { return &mImage; }

private:
    MemoryImage*& mSlot;
    MemoryImage* mSaved;
    MemoryImage mImage;
};

// The log-in page hands over the player's id and completes the log-in: the player is signed in and
// the game's coins turn gold.
TEST_F(BridgeEndToEnd, TheLogInPageSignsThePlayerInAndTheCoinsTurnGold) {
    SetPages([](const LoopbackHttpServer::Request& r) {
        if (r.path.rfind("/game/login.php?", 0) != 0) return Html("<title>none</title>", 404);
        return Html("<title>Log in</title><script>window.addEventListener('load', function() {"
                    "  Client.SetPageData('100200300'); Client.LoginComplete();"
                    "});</script><body>welcome</body>");
    });
    ScopedImage gold(IMAGE_COIN_GOLD, 0xFFFFD700u), silver(IMAGE_COIN_SILVER, 0xFFC0C0C0u);
    ScopedImage dialogGold(IMAGE_DIALOG_GOLD_COIN, 0xFFFFD700u);
    ScopedImage dialogSilver(IMAGE_DIALOG_SILVER_COIN, 0xFFC0C0C0u);
    app.mProductVersion = "1.0.0.7";
    app.UpdateCoinImage();
    ASSERT_EQ(app.mCoinImage, silver.Get());

    social.ShowLoginPage();
    EXPECT_EQ(social.mLoginState, 2);
    EXPECT_TRUE(social.mMainView->mVisible);
    ASSERT_TRUE(FramesUntil([&] { return social.mLoggedIn; }));
    EXPECT_EQ(social.mSocialId, L"100200300");
    EXPECT_EQ(social.mSocialIdNumber, 100200300);
    EXPECT_EQ(social.mPageData, L"100200300");
    EXPECT_EQ(app.profile.socialId, L"100200300");
    EXPECT_TRUE(app.profile.socialLinked);
    EXPECT_EQ(social.mLoginState, 0);
    EXPECT_TRUE(social.mGoldCoins);
    EXPECT_EQ(app.mCoinImage, gold.Get());
    EXPECT_EQ(RequestsTo("/game/login.php?width=1920&height=1200&version=1.0.0.7").size(), 1u);
    EXPECT_TRUE(app.messages.empty());

    // The coin counter draws the gold coin now.
    constexpr int kSide = 400;
    MemoryImage counter;
    counter.Create(kSide, kSide);
    std::fill(counter.GetBits(), counter.GetBits() + kSide * kSide, 0xFF000000u);
    {
        Graphics g(&counter);
        app.DrawCoinCounter(kSide / 2, &g, 10, kSide / 2, false);
    }
    // The icon's corner, no text: the coin stands 28 art pixels left of half the amount's width from x,
    // 32 above the amount's line.
    const int w = FONT_SCORE ? FONT_SCORE->StringWidth(L"10") : 0;
    const int cx = kSide / 2 - w / 2 - ScaleForArtRes(28);
    const int cy = kSide / 2 - ScaleForArtRes(32);
    EXPECT_EQ(counter.GetBits()[static_cast<size_t>(cy + 1) * kSide + cx + 1], 0xFFFFD700u);
}

// A finished game is posted through the browser exactly as built: the service receives the golden body,
// and its answer page, once shown, hears that it is displayed.
TEST_F(BridgeEndToEnd, AFinishedGamesReportArrivesAsTheGoldenBody) {
    SetPages([](const LoopbackHttpServer::Request& r) {
        if (r.path != "/game/report_score.php" || r.method != "POST") return Html("<title>none</title>", 404);
        return Html("<title>Your game</title><script>"
                    "function PageDisplayed() { document.title = 'displayed'; }"
                    "function SetSoundVolume(v) {}</script><body>answer</body>");
    });
    SetUpReportingPlayer(app, social);
    const std::unique_ptr<ZarnBoard> board = MakeReportedBoard();
    {
        ReportConditions conditions;
        social.ReportGameEnd(board.get());
    }
    EXPECT_EQ(social.mLoginState, 11);
    ASSERT_TRUE(FramesUntil([&] { return !RequestsTo("/game/report_score.php").empty(); }));
    const std::vector<LoopbackHttpServer::Request> posts = RequestsTo("/game/report_score.php");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].Header("Content-Type"),
              "multipart/form-data; boundary=---------------------------7d3e1f30eec");
    EXPECT_EQ(posts[0].body, GoldenReportBody());

    // The post-game screen shows the answer: the widget's update tells the page.
    ASSERT_TRUE(FramesUntil([&] { return social.mPageFinished; }));
    social.ShowMainBrowser();
    ASSERT_TRUE(FramesUntil([&] { return social.mTitle == "displayed"; })) << social.mTitle;
    EXPECT_EQ(social.mLoginState, 0);
    EXPECT_TRUE(app.messages.empty());
}

// The service's answer page sets the coins, experience and boosts; the game answers with the balance.
TEST_F(BridgeEndToEnd, TheAnswerPagesCallsChangeTheFieldsAndThePageHearsTheBalance) {
    SetPages([](const LoopbackHttpServer::Request&) {
        return Html("<title>Answer</title><script>"
                    "function UpdateCoinBalance(n) { document.title = 'coins ' + n; }"
                    "window.addEventListener('load', function() {"
                    "  Client.SetXP('750000'); Client.SetBoosts('5Sec:2,Mystery:1'); Client.SetCoins('1234');"
                    "});</script><body>answer</body>");
    });
    social.LoadURL(root + "/report_score.php", L"", "", "", "", "");
    ASSERT_TRUE(PumpUntil([&] { return social.mTitle == "coins 1234"; })) << social.mTitle;
    EXPECT_EQ(social.mCoins, 1234);
    EXPECT_EQ(app.profile.onlineLifetimePoints, 750000);
    EXPECT_EQ(app.profile.onlineRank, 2);
    const int boosts[5] = {2, 0, 1, 0, 0};
    EXPECT_TRUE(std::equal(boosts, boosts + 5, social.mBoostCounts));
}

// A "Pos:" title places the main view: the page's pixels are drawn at the place the title names, and
// after a second title at the new place and no longer at the old one.
TEST_F(BridgeEndToEnd, APosTitleMovesThePageOnTheScreen) {
    SetPages([](const LoopbackHttpServer::Request& r) {
        if (r.path != "/game/placed.php") return Html("<title>none</title>", 404);
        return Html("<html><head><title>Pos:40,30,200,150</title></head>"
                    "<body style=\"margin:0;background:#20C040\"></body></html>");
    });
    constexpr uint32_t kPage = 0xFF20C040u;
    social.ResetBrowserState();
    social.LoadURL(root + "/placed.php", L"", "", "", "", "");
    // The page's own title places it first; then the page moves itself.
    const Rect places[] = {Rect(40, 30, 200, 150), Rect(960, 650, 200, 150)};
    CustomBrowserWidget* main = social.mMainView;
    for (size_t i = 0; i < std::size(places); ++i) {
        const Rect& r = places[i];
        if (i > 0)
            main->view->ExecuteJavascript("document.title = 'Pos:" + std::to_string(r.mX) + "," +
                                              std::to_string(r.mY) + ",200,150'",
                                          L"");
        const uint32_t* bits = nullptr;
        ASSERT_TRUE(FramesUntil([&] {
            bits = DrawScreen();
            return At(bits, r.mX + 100, r.mY + 75) == kPage;
        })) << i
            << std::hex << " " << At(bits, r.mX + 100, r.mY + 75);
        EXPECT_EQ((Rect{main->mX, main->mY, main->mWidth, main->mHeight}), r);
        // The page and only the page: its corners are in, the pixels beside them are the screen's.
        EXPECT_EQ(At(bits, r.mX, r.mY), kPage) << i;
        EXPECT_EQ(At(bits, r.mX + 199, r.mY + 149), kPage) << i;
        EXPECT_EQ(At(bits, r.mX - 1, r.mY), kScreenColor) << i;
        EXPECT_EQ(At(bits, r.mX + 200, r.mY + 149), kScreenColor) << i;
        EXPECT_EQ(At(bits, r.mX, r.mY + 150), kScreenColor) << i;
        // Nothing left at the other place.
        const Rect& other = places[1 - i];
        EXPECT_EQ(At(bits, other.mX + 100, other.mY + 75), kScreenColor) << i;
        EXPECT_EQ(At(bits, other.mX, other.mY), kScreenColor) << i;
    }
}

// A page the service answers 404 shows the game's own page, the copy the game wrote into its data
// folder from its content when the browser was bound; the records screen hears the page failed.
TEST_F(BridgeEndToEnd, APageAnswered404ShowsTheGamesOwnPage) {
    std::vector<uint8_t> content;
    ASSERT_TRUE(PakReadWholeFile("web\\404response.html", &content));
    std::string copy;
    ASSERT_TRUE(Platform::ReadWholeFile(scratch.Path() + "/web/404response.html", copy));
    EXPECT_EQ(copy, std::string(content.begin(), content.end()));
    ASSERT_NE(copy.find("Page not available"), std::string::npos);

    social.ShowRecordsPage();
    CustomBrowserWidget* main = social.mMainView;
    ASSERT_TRUE(FramesUntil([&] { return social.mRecordsFailed; }));
    EXPECT_EQ(social.mHttpStatus, 404);
    ASSERT_TRUE(FramesUntil([&] { return PageText(main).find("Page not available") != std::string::npos; }))
        << PageText(main);
    const std::vector<std::string> gets = PathsOf("GET");
    ASSERT_FALSE(gets.empty());
    EXPECT_EQ(gets[0].rfind("/game/records.php?fb_id=&width=1920&height=1200", 0), 0u) << gets[0];
    // Its background colour fills the view once the page has faded in.
    const Rect place(main->mX, main->mY, main->mWidth, main->mHeight);
    EXPECT_EQ(place, Rect(440, 227, 1047, 670));
    const uint32_t* bits = nullptr;
    ASSERT_TRUE(FramesUntil([&] {
        bits = DrawScreen();
        return At(bits, place.mX + 5, place.mY + place.mHeight - 5) == 0xFF1B2A4Au;
    })) << std::hex
        << At(bits, place.mX + 5, place.mY + place.mHeight - 5);
    EXPECT_EQ(At(bits, place.mX + place.mWidth - 5, place.mY + 5), 0xFF1B2A4Au);
    EXPECT_EQ(At(bits, place.mX - 1, place.mY + 5), kScreenColor);
}

// The offline results page, from the game's own template, as a player who is not signed in sees it:
// the balance the game tells every page is the account's, so this page names none, whatever it hears.
TEST_F(BridgeEndToEnd, TheOfflineResultsPageNamesNoAccountBalance) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(PakReadWholeFile("offline\\endstats_template.html", &bytes));
    CustomBrowserWidget* main =
        ShowResultsPage(social, scratch.Path(), bytes, "score=4450&coins_earned=200&xp=4000");
    ASSERT_TRUE(FramesUntil([&] { return PageText(main).find("Score 4450") != std::string::npos; }))
        << PageText(main);

    app.profile.stats[Stat::Coins] = 800;
    app.AddCoins(0); // the shop's settlement tells the page the balance
    main->view->ExecuteJavascript("document.body.appendChild(document.createTextNode('heard'));", L"");
    ASSERT_TRUE(FramesUntil([&] { return PageText(main).find("heard") != std::string::npos; }))
        << PageText(main);
    EXPECT_EQ(PageText(main).find("balance"), std::string::npos) << PageText(main);
    EXPECT_NE(PageText(main).find("Coins"), std::string::npos) << "the coins earned stay";
}

// The results page counts the game's multipliers and gives the time left at each: the game sends the
// seconds left, which a player would take for a count if they stood alone.
TEST_F(BridgeEndToEnd, TheOfflineResultsPageCountsTheMultipliersAndTellsWhenTheyCame) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(PakReadWholeFile("offline\\endstats_template.html", &bytes));
    const struct {
        const char* query;
        const char* shown;
    } cases[] = {
        {"score=9250&multiplier_times=55,31&multiplier_colors=3,1",
         "Multipliers\n2\nMultiplier at\n0:55, 0:31 left\n"},
        {"score=9250&multiplier_times=65&multiplier_colors=3", "Multipliers\n1\nMultiplier at\n1:05 left\n"},
        {"score=9250&multiplier_times=&multiplier_colors=", "Multipliers\n0\nFlame gems"},
    };
    for (const auto& c : cases) {
        CustomBrowserWidget* main = ShowResultsPage(social, scratch.Path(), bytes, c.query);
        EXPECT_TRUE(FramesUntil([&] { return PageText(main).find(c.shown) != std::string::npos; }))
            << c.query << "\n"
            << PageText(main);
    }
}

// The results page writes the experience, which the game sends in whole thousands ("0000" for none), as
// the number it is.
TEST_F(BridgeEndToEnd, TheOfflineResultsPageWritesTheExperienceAsANumber) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(PakReadWholeFile("offline\\endstats_template.html", &bytes));
    const struct {
        const char* query;
        const char* shown;
    } cases[] = {
        {"score=0&xp=0000&high_score=0", "XP\n0"},
        {"score=9250&xp=1234000&high_score=0", "XP\n1,234,000"},
    };
    for (const auto& c : cases) {
        CustomBrowserWidget* main = ShowResultsPage(social, scratch.Path(), bytes, c.query);
        EXPECT_TRUE(FramesUntil([&] {
            const std::string text = PageText(main);
            const size_t at = text.find(c.shown);
            return at != std::string::npos &&
                   (at + std::strlen(c.shown) == text.size() || text[at + std::strlen(c.shown)] == '\n');
        })) << c.query
            << "\n"
            << PageText(main);
    }
}

// A link on the page's external list, clicked, goes to the desktop's opener and is not followed in the
// view: the page stays and the service never sees the request.
TEST_F(BridgeEndToEnd, ALinkOnTheExternalListGoesToTheOpener) {
    const std::string outside = server.BaseUrl() + "/elsewhere/";
    SetPages([outside](const LoopbackHttpServer::Request& r) {
        if (r.path != "/game/links.php") return Html("<title>Away</title><body>away</body>");
        return Html("<html><head><title>Links</title><script>Client.SetExternalURLList('" + outside +
                    "');</script></head><body style=\"margin:0;background:#FFFFFF\"><a href=\"" + outside +
                    "terms.html\" style=\"position:absolute;left:0;top:0;width:200px;height:150px;"
                    "display:block;background:#2040C0\">terms</a></body></html>");
    });
    social.ResetBrowserState();
    social.LoadURL(root + "/links.php", L"", "", "", "", "");
    CustomBrowserWidget* main = social.mMainView;
    main->SetVisible(true);
    // The page takes input once it has drawn a frame.
    ASSERT_TRUE(FramesUntil([&] {
        const uint32_t* bits = DrawScreen();
        return social.mPageFinished && social.mExternalUrls == outside && At(bits, 100, 75) == 0xFF2040C0u;
    })) << social.mExternalUrls;
    main->MouseMove(100, 75);
    main->MouseDown(100, 75, 0, 1);
    main->MouseUp(100, 75, 0, 1);
    ASSERT_TRUE(FramesUntil([&] { return !spawned.empty(); }));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", outside + "terms.html"}));
    // Some more of the page's time: it stays where it was.
    for (int i = 0; i < 50; ++i)
        Frame();
    EXPECT_TRUE(RequestsTo("/elsewhere/terms.html").empty());
    EXPECT_EQ(social.mTitle, "Links");
    EXPECT_EQ(PageText(main), "terms");
    EXPECT_EQ(spawned.size(), 1u);
}

// A request answered 503 goes out again, the same address, 1500 updates after the failure was seen.
TEST_F(BridgeEndToEnd, ARequestAnswered503IsSentAgainAfter1500Updates) {
    int answers = 0;
    SetPages([&answers](const LoopbackHttpServer::Request& r) {
        if (r.path.rfind("/game/buy_boost.php", 0) != 0) return Html("<title>none</title>", 404);
        return ++answers == 1 ? Html("<title>busy</title>", 503)
                              : Html("<script>Client.SetCoins('10')</script><title>bought</title>");
    });
    social.mSocialId = L"42";
    social.mCoins = 10000;
    social.QueueBuyBoost(2);
    int failedAt = -1, resentAt = -1;
    bool wasSent = false;
    ASSERT_TRUE(PumpUntil([&] {
        ++app.mUpdateCount;
        social.UpdateRequestQueue();
        const bool sent = !social.mRequests.empty() && social.mRequests.front().mSent;
        if (wasSent && !sent && failedAt < 0) failedAt = app.mUpdateCount;
        if (!wasSent && sent && failedAt >= 0) resentAt = app.mUpdateCount;
        wasSent = sent;
        if (failedAt >= 0 && resentAt < 0) { // the pause needs no page events
            while (social.mRetryDelay > 1) {
                ++app.mUpdateCount;
                social.UpdateRequestQueue();
            }
        }
        return social.mRequests.empty();
    }));
    EXPECT_EQ(resentAt - failedAt, 1500);
    const std::vector<std::string> paths = PathsOf("GET");
    std::vector<std::string> buys;
    for (const std::string& p : paths)
        if (p.rfind("/game/buy_boost.php", 0) == 0) buys.push_back(p);
    ASSERT_EQ(buys.size(), 2u);
    EXPECT_EQ(buys[0], buys[1]);
    EXPECT_EQ(buys[0].substr(0, 46), "/game/buy_boost.php?fb_id=42&coins_earned=0&cs");
    EXPECT_EQ(social.mCoins, 10) << "the answer page's call from the hidden view";
}

} // namespace

} // namespace Sorvan::Test
