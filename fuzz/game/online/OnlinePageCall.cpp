// Page calls from outside, in either view, from an origin the input picks: a page of another origin
// changes nothing, and no call takes the widget past its bounds.
#include "fuzz/game/online/OnlineFuzz.h"
#include "game/online/CustomBrowserWidget.h"

#include <vector>

namespace {

std::string State(const Sorvan::FacebookWidget& w) {
    std::string s = std::to_string(w.mCoins) + "|" + std::to_string(w.mHighScore) + "|" +
                    std::to_string(w.mSocialIdNumber) + "|" + std::to_string(w.mPendingCommandDelay) + "|" +
                    w.mPendingCommand + "|" + w.mPostFailed + "|" + w.mTitle + "|" + w.mZoom + "|" +
                    w.mTransparency + "|" + w.mClearCacheUrls + "|" + w.mExternalUrls + "|" +
                    w.mPendingNavigation;
    for (int v : w.mBoostCounts)
        s += "|" + std::to_string(v);
    for (int v : w.mPosRect)
        s += "|" + std::to_string(v);
    const bool flags[] = {w.mStartVideo,   w.mStopVideo,     w.mLogoutRequested, w.mRecordsFailed,
                          w.mRepostReport, w.mWantWaitWheel, w.mModalPage,       w.mNeedsPageLoadedCallback,
                          w.mLoggedIn,     w.mGoldCoins};
    for (bool f : flags)
        s += f ? "1" : "0";
    s += std::to_string(w.mAlerts.size()) + "|" + std::to_string(w.mPageData.size()) + "|" +
         std::to_string(w.mSocialId.size()) + "|" + std::to_string(w.mPlayerName.size());
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    return Fuzz::ForEachEvent(
        data, size, [](Fuzz::ByteReader& in, Fuzz::FuzzSocialWidget& widget, uint8_t head) {
            const int source = head & 1;
            widget.origin = (head & 2) ? widget.mLocalPageURL : in.Text();
            const uint8_t pick = in.Byte();
            const std::string name = pick < PageCallNames().size() ? PageCallNames()[pick] : in.Text();
            std::vector<Webkin::JSArg> args(in.Byte() % 6);
            for (Webkin::JSArg& arg : args) {
                arg.type = in.Byte() % 6;
                arg.intValue = static_cast<int32_t>(in.Byte() * 16777619u);
                if (arg.type == 3) arg.doubleValue = static_cast<int8_t>(in.Byte()) * 1e300;
                arg.text = in.Text();
            }
            const std::string before = State(widget);
            if (source == 0)
                widget.BrowserClientCallback(name, args);
            else
                widget.HandleBrowserClientCallback(1, name, args);
            const bool accepted = source == 0 && widget.origin == widget.mLocalPageURL;
            if (!accepted) Fuzz::Check(State(widget) == before);
            Fuzz::CheckBounds(widget);
        });
}
