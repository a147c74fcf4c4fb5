// The server request queue: boost purchases, sales and uses, aborted games and data refreshes go to
// the service one at a time through the hidden view, and are sent again after a pause when the
// service did not take them.
#include "framework/app/SorvanAppBase.h"
#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"
#include "game/board/Board.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/online/OnlineHost.h"
#include "game/online/ScoreReport.h"
#include "game/player/BoostTables.h"

#include <algorithm>
#include <cstring>

namespace Sorvan {

namespace {

constexpr int kRetryUpdates = 1500;

// The secondary listener's kind of load for each request type.
constexpr int kRequestKinds[] = {16, 15, 17, 18, 19};

int UpdateCounter() {
    return gSorvanAppBase ? gSorvanAppBase->GetUpdateCount() : 0;
}

} // namespace

std::string FacebookWidget::PercentEncode(const std::string& text, const char* alsoKept) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c && std::strchr("-._~", c)) || (c && std::strchr(alsoKept, c));
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

SecondaryListener* FacebookWidget::SecondaryRecord() {
    if (!mSecondaryView || !mSecondaryView->listenerProxy) return nullptr;
    return dynamic_cast<SecondaryListener*>(mSecondaryView->listenerProxy->mTarget);
}

std::string FacebookWidget::RequestURL(const ServerRequest& request) {
    // Nothing an id or a text holds can change the address; ids, keys and the queue's own "&", "=" and
    // "," come out unchanged.
    const std::string fbId = PercentEncode(TextToString(mSocialId), "");
    const std::string data = PercentEncode(request.mData, "&=,");
    switch (request.mType) {
    case ServerRequest::BuyBoost:
        return "/buy_boost.php?fb_id=" + fbId + "&" + data;
    case ServerRequest::SellBoost:
        return "/sell_boost.php?fb_id=" + fbId + "&boost=" + data;
    case ServerRequest::BoostsUsed:
        return "/boosts_used.php?fb_id=" + fbId + "&boosts=" + data;
    case ServerRequest::GameAborted:
        return "/game_aborted.php";
    default:
        return "/update_data.php?fb_id=" + fbId;
    }
}

int FacebookWidget::GetOldestRequestAge() {
    return mRequests.empty() ? 0 : UpdateCounter() - mRequests.front().mQueuedAt;
}

std::string* FacebookWidget::FindPendingBuyRequest() {
    for (ServerRequest& request : mRequests)
        if (request.mType == ServerRequest::BuyBoost && !request.mSent) return &request.mData;
    return nullptr;
}

bool FacebookWidget::AppendToPendingRequest(int type, const std::string& text) {
    for (ServerRequest& request : mRequests)
        if (request.mType == type && !request.mSent) {
            request.mData += "," + text;
            return true;
        }
    return false;
}

namespace {

void Queue(std::vector<ServerRequest>& requests, int type, std::string data) {
    // Without a service nothing is ever sent, so nothing is kept either.
    if (FacebookWidget::ServiceRoot().empty()) return;
    ServerRequest request;
    request.mType = type;
    request.mData = std::move(data);
    request.mQueuedAt = UpdateCounter();
    requests.push_back(std::move(request));
}

} // namespace

void FacebookWidget::QueueBuyBoost(int boost) {
    if (boost < 0 || boost >= kBoostCount) return;
    if (AppendToPendingRequest(ServerRequest::BuyBoost, BoostKey(boost))) return;
    const int price = GetOnlineHost().GetBoostPrice(boost);
    int moved = 0;
    Board* board = GetOnlineHost().GetBoard();
    if (mCoins < price && board && board->game->gameOverTicks == 0) {
        moved = board->game->coinsCollected;
        mCoins += moved;
        board->game->coinsCollected = 0;
    }
    const std::string csm = MD5HexOf(ScoreReportKey() + TextToString(mSocialId) + std::to_string(moved));
    Queue(mRequests, ServerRequest::BuyBoost,
          FormatString("coins_earned=%d&csm=%s", moved, csm.c_str()) + "&boosts=" + BoostKey(boost));
}

void FacebookWidget::QueueSellBoost(int boost) {
    if (boost < 0 || boost >= kBoostCount) return;
    if (!AppendToPendingRequest(ServerRequest::SellBoost, BoostKey(boost)))
        Queue(mRequests, ServerRequest::SellBoost, BoostKey(boost));
}

void FacebookWidget::QueueBoostUsed(int boost) {
    if (boost < 0 || boost >= kBoostCount) return;
    mBoostCounts[boost] = std::max(0, mBoostCounts[boost] - 1);
    if (std::string* buy = FindPendingBuyRequest()) {
        if (buy->find("&use=1") == std::string::npos) *buy += "&use=1";
        return;
    }
    if (!AppendToPendingRequest(ServerRequest::BoostsUsed, BoostKey(boost)))
        Queue(mRequests, ServerRequest::BoostsUsed, BoostKey(boost));
}

void FacebookWidget::QueueGameAborted(Board* board) {
    // Offline the report is not even built: it would draw from the game's random numbers.
    if (board && !ServiceRoot().empty())
        Queue(mRequests, ServerRequest::GameAborted, BuildScoreReport(board));
}

void FacebookWidget::QueueUpdateData() {
    Queue(mRequests, ServerRequest::UpdateData, std::string());
}

void FacebookWidget::UpdateRequestQueue() {
    SecondaryListener* record = SecondaryRecord();
    const std::string root = ServiceRoot();
    if (!record || root.empty()) return;
    if (record->finished)
        record->requestKind = 0;
    else if (record->requestKind != 0 && record->requestKind != 13)
        return; // a request is on its way; the precache page does not hold the queue
    if (mRequests.empty()) return;
    ServerRequest& front = mRequests.front();
    if (front.mSent) {
        if (record->lastStatus != 0 && record->lastStatus != 503) {
            mRequests.erase(mRequests.begin());
        } else {
            mRetryDelay = kRetryUpdates;
            front.mSent = false;
        }
        return;
    }
    if (mRetryDelay != 0 && --mRetryDelay != 0) return;
    const int type = std::clamp(front.mType, 0, 4);
    record->lastStatus = 0;
    record->requestKind = kRequestKinds[type];
    record->finished = false;
    const bool post = type == ServerRequest::GameAborted;
    mSecondaryView->LoadURL(root + RequestURL(front), L"", "", "", post ? front.mData : std::string(),
                            post ? std::string(kReportBoundary) : std::string());
    front.mSent = true;
}

} // namespace Sorvan
