#include "game/online/ScoreReport.h"

#include "game/board/ZarnBoard.h"
#include "tests/game/online/SocialFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

class RequestQueueTest : public SocialFixture {
protected:
    RequestQueueTest() {
        SetScoreReportKeyForTests(&key);
        social.mSocialId = L"42";
        record = social.SecondaryRecord();
    }
    ~RequestQueueTest() override {
        SetScoreReportKeyForTests(nullptr);
        if (board) board->game->gameOverTicks = 1;
        app.mBoard = nullptr;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const ServerRequest& r : social.mRequests)
            texts.push_back(std::to_string(r.mType) + " " + r.mData);
        return texts;
    }
    // The addresses the hidden view was asked to load after the mark.
    std::vector<std::string> Loads(size_t mark) {
        std::vector<std::string> loads;
        const std::vector<std::string> entries = engine.log.Entries();
        const std::string prefix = "view" + std::to_string(hiddenPage->index) + " loadURL ";
        for (size_t i = mark; i < entries.size(); ++i)
            if (entries[i].compare(0, prefix.size(), prefix) == 0)
                loads.push_back(entries[i].substr(prefix.size()));
        return loads;
    }
    // What the hidden view's listener records when its load began with this status and finished.
    void Answer(int status) {
        record->lastStatus = status;
        record->finished = true;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++app.mUpdateCount;
            social.UpdateRequestQueue();
        }
    }

    std::string key = "QueueKey-0013";
    SecondaryListener* record = nullptr;
    std::unique_ptr<ZarnBoard> board;
};

TEST_F(RequestQueueTest, BoostRequestsOfOneTypeMergeWhileUnsent) {
    ASSERT_NE(record, nullptr);
    app.mUpdateCount = 500;
    social.mCoins = 10000;
    social.QueueBuyBoost(0);
    social.QueueBuyBoost(2);
    social.QueueSellBoost(1);
    social.QueueSellBoost(4);
    social.QueueUpdateData();
    social.QueueUpdateData();
    social.mBoostCounts[3] = 0;
    social.QueueBoostUsed(3); // a buy waits: it carries the use, once
    social.QueueBoostUsed(4);
    const std::string csm = MD5HexOf(key + "42" + "0");
    const std::vector<std::string> expected = {"0 coins_earned=0&csm=" + csm + "&boosts=5Sec,Mystery&use=1",
                                               "1 FreeMult,Scramble", "4 ", "4 "};
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(social.mBoostCounts[3], 0) << "never below 0";

    // Once the buy is sent, uses queue a boosts-used request of their own, merged.
    Steps(1);
    social.QueueBoostUsed(3);
    social.QueueBoostUsed(0);
    EXPECT_EQ(Texts().back(), "2 Detonate,5Sec");
    EXPECT_EQ(social.GetOldestRequestAge(), 1) << "from the queueing, not the sending";
}

TEST_F(RequestQueueTest, ABuyBelowThePriceMovesTheRunningGamesCoins) {
    board = std::make_unique<ZarnBoard>();
    board->game->coinsCollected = 650;
    app.mBoard = board.get();
    social.mCoins = 100; // below the built-in 3000 offline
    social.QueueBuyBoost(0);
    EXPECT_EQ(social.mCoins, 750);
    EXPECT_EQ(board->game->coinsCollected, 0);
    EXPECT_EQ(Texts(),
              std::vector<std::string>{"0 coins_earned=650&csm=" + MD5HexOf(key + "42650") + "&boosts=5Sec"});
}

TEST_F(RequestQueueTest, AddressesAndLoads) {
    social.mSocialId = L"4 2&x=1";
    social.mCoins = 10000;
    social.QueueSellBoost(2);
    social.QueueBoostUsed(3);
    social.QueueBuyBoost(1);
    board = std::make_unique<ZarnBoard>();
    board->game->gameOverTicks = 1;
    social.QueueGameAborted(board.get());
    social.QueueUpdateData();
    const size_t mark = LogMark();
    for (int i = 0; i < 5; ++i) {
        Steps(1);
        Answer(200);
        Steps(1);
    }
    const std::string csm = MD5HexOf(key + "4 2&x=1" + "0");
    const std::string root = "https://service.test/game";
    const std::string none = " frame= arg3= arg4= post= boundary=";
    const std::vector<std::string> loads = Loads(mark);
    ASSERT_EQ(loads.size(), 5u);
    EXPECT_EQ(loads[0], root + "/sell_boost.php?fb_id=4%202%26x%3D1&boost=Mystery" + none);
    EXPECT_EQ(loads[1], root + "/boosts_used.php?fb_id=4%202%26x%3D1&boosts=Detonate" + none);
    EXPECT_EQ(loads[2], root + "/buy_boost.php?fb_id=4%202%26x%3D1&coins_earned=0&csm=" + csm +
                            "&boosts=FreeMult" + none);
    EXPECT_EQ(loads[3].substr(0, loads[3].find(" post=")), root + "/game_aborted.php frame= arg3= arg4=");
    EXPECT_NE(loads[3].find(" post=-----------------------------7d3e1f30eec\r\n"), std::string::npos);
    EXPECT_TRUE(loads[3].ends_with("--\r\n boundary=---------------------------7d3e1f30eec")) << loads[3];
    EXPECT_EQ(loads[4], root + "/update_data.php?fb_id=4%202%26x%3D1" + none);
    EXPECT_TRUE(social.mRequests.empty());
}

// Status 0 and 503 leave the request at the front and send the same text again exactly 1500 updates
// later; any other status, 404 included, delivers it. The queue says nothing of either in the debug output.
TEST_F(RequestQueueTest, FailedRequestsAreSentAgainAfter1500Updates) {
    social.mCoins = 10000;
    social.QueueBuyBoost(0);
    social.QueueUpdateData();
    debugLines.clear();
    size_t mark = LogMark();
    Steps(1);
    ASSERT_EQ(Loads(mark).size(), 1u);
    const std::string first = Loads(mark)[0];
    EXPECT_EQ(record->requestKind, 16);
    Steps(5);
    EXPECT_EQ(Loads(mark).size(), 1u) << "waits for the answer";
    Answer(503);
    Steps(1); // failed: unsent again
    EXPECT_FALSE(social.mRequests.front().mSent);
    EXPECT_EQ(social.mRetryDelay, 1500);
    social.QueueBuyBoost(3); // merges into the failed front request before it goes again
    Steps(1499);
    EXPECT_EQ(Loads(mark).size(), 1u);
    Steps(1);
    ASSERT_EQ(Loads(mark).size(), 2u);
    EXPECT_EQ(Loads(mark)[1],
              first.substr(0, first.find(" frame=")) + ",Detonate" + first.substr(first.find(" frame=")));

    Answer(0); // no answer began
    Steps(1);
    Steps(1500);
    ASSERT_EQ(Loads(mark).size(), 3u);
    EXPECT_EQ(Loads(mark)[2], Loads(mark)[1]) << "the same text again";
    Answer(404);
    Steps(1);
    EXPECT_EQ(social.mRequests.size(), 1u) << "404 counts as delivered";
    Steps(1);
    EXPECT_EQ(record->requestKind, 19);
    EXPECT_EQ(debugLines, std::vector<std::string>());
}

TEST_F(RequestQueueTest, AbortedGamesNeverMergeAndGoOneAfterTheOther) {
    board = std::make_unique<ZarnBoard>();
    board->game->gameOverTicks = 1;
    board->game->score = 111;
    social.QueueGameAborted(board.get());
    board->game->score = 222;
    social.QueueGameAborted(board.get());
    ASSERT_EQ(social.mRequests.size(), 2u);
    const size_t mark = LogMark();
    Steps(1);
    Answer(200);
    Steps(2);
    const std::vector<std::string> loads = Loads(mark);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NE(loads[0].find("name=\"score\"\r\n\r\n111\r\n"), std::string::npos);
    EXPECT_NE(loads[1].find("name=\"score\"\r\n\r\n222\r\n"), std::string::npos);
}

// The hidden view's listener lives as long as the program; a load in flight when the views are made again
// (another player signs in) went with the old view. The new view's queue is not held by it: the request
// is sent again after the pause, on the new view.
TEST_F(RequestQueueTest, ARequestInFlightWhenTheViewsAreMadeAgainIsSentAgain) {
    social.QueueUpdateData();
    size_t mark = LogMark();
    Steps(1);
    ASSERT_EQ(Loads(mark).size(), 1u);
    social.DestroyBrowserWidgets();
    social.CreateBrowserWidgets();
    social.mSecondaryView->EnsureView();
    hiddenPage = FakeOf(social.mSecondaryView, 903);
    ASSERT_NE(hiddenPage, nullptr);
    ASSERT_EQ(social.SecondaryRecord(), record);
    mark = LogMark();
    Steps(1);
    EXPECT_FALSE(social.mRequests.front().mSent);
    Steps(1500);
    ASSERT_EQ(Loads(mark).size(), 1u);
    EXPECT_EQ(Loads(mark)[0].substr(0, Loads(mark)[0].find(' ')),
              "https://service.test/game/update_data.php?fb_id=42");
}

TEST_F(RequestQueueTest, APrecacheLoadDoesNotHoldTheQueue) {
    record->requestKind = 13;
    record->finished = false;
    social.QueueUpdateData();
    const size_t mark = LogMark();
    Steps(1);
    EXPECT_EQ(Loads(mark).size(), 1u);
    // Another request in flight does.
    social.QueueUpdateData();
    Steps(3);
    EXPECT_EQ(Loads(mark).size(), 1u);
}

TEST_F(RequestQueueTest, NothingIsQueuedWithoutAServiceAndAnEmptyQueueHasNoAge) {
    EXPECT_EQ(social.GetOldestRequestAge(), 0);
    app.mWebRoot.clear();
    social.mCoins = 10000;
    social.QueueBuyBoost(0);
    social.QueueSellBoost(0);
    social.QueueBoostUsed(0);
    social.QueueUpdateData();
    EXPECT_TRUE(social.mRequests.empty());
}

} // namespace

} // namespace Sorvan::Test
