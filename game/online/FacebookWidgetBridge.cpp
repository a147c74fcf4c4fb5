// The page bridge: the calls the service's pages make into the game, the commands they put in their
// titles, the scripts the game runs in them and the filter of their navigations. Only the service's
// own pages (and, in the main view, the local page the widget loaded) may change the game; every
// value from a page is bounded, and values of the pages' data are logged by length only.
#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/Board.h"
#include "game/online/CustomBrowserWidget.h"
#include "game/online/FacebookWidget.h"
#include "game/online/OnlineHost.h"
#include "game/common/DialogIds.h"
#include "game/player/BoostTables.h"
#include "game/player/Profile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Sorvan {

namespace {

// Bounds of what a page may hand over; one byte over is refused and changes nothing.
constexpr size_t kMaxPageData = 64 * 1024;
constexpr size_t kMaxVideoFormData = 64 * 1024;
constexpr size_t kMaxLocalKey = 256;
constexpr size_t kMaxLocalValue = 64 * 1024;
constexpr size_t kMaxLocalKeys = 256;
constexpr size_t kMaxAlertText = 4 * 1024;
constexpr size_t kMaxAlerts = 16;
constexpr size_t kMaxListLines = 64;
constexpr size_t kMaxListLine = 512;
constexpr size_t kMaxSocialId = 64;
constexpr size_t kMaxLogLine = 1024;

enum class Where { Main, Both };
struct PageCall {
    const char* name;
    size_t minArgs;
    Where where;
};

// In the order the views register them (PageCallNames).
constexpr PageCall kPageCalls[] = {
    {"SetPageData", 1, Where::Main},
    {"StartVideoEncoding", 0, Where::Main},
    {"StopVideoEncoding", 0, Where::Main},
    {"SubmitVideoData", 1, Where::Main},
    {"ShowReplay", 1, Where::Main},
    {"CloseBrowser", 0, Where::Main},
    {"RepostGameData", 0, Where::Main},
    {"PageLoaded", 0, Where::Main},
    {"SetCoins", 1, Where::Both},
    {"SetXP", 1, Where::Both},
    {"SetBoosts", 1, Where::Both},
    {"SetBoostPrices", 1, Where::Both},
    {"SetName", 1, Where::Main},
    {"SetHighScore", 1, Where::Main},
    {"SetTime", 1, Where::Main},
    {"PostFailed", 0, Where::Main},
    {"Logout", 0, Where::Both},
    {"FrameExecute", 2, Where::Main},
    {"GetLocalData", 2, Where::Both},
    {"SetLocalData", 2, Where::Both},
    {"LoggingIn", 0, Where::Both},
    {"ShowBoosts", 0, Where::Both},
    {"SetOpaqueRect", 4, Where::Main},
    {"Alert", 1, Where::Both},
    {"Log", 1, Where::Both},
    {"QueueStatsCall", 1, Where::Both},
    {"SetWantWaitWheel", 1, Where::Main},
    {"SetOptimizedBackground", 1, Where::Main},
    {"NeedUpdate", 0, Where::Main},
    {"SetExternalURLList", 1, Where::Main},
    {"SetClearCacheURLList", 1, Where::Main},
    {"SetLoadAlpha", 1, Where::Main},
    {"SetBuyCoinsURL", 1, Where::Main},
    {"RecordsFailed", 0, Where::Main},
    {"LoginComplete", 0, Where::Main},
};
static_assert(std::size(kPageCalls) == 35);

const PageCall* FindPageCall(const std::string& name) {
    for (const PageCall& call : kPageCalls)
        if (name == call.name) return &call;
    return nullptr;
}

// One debug line, its text cut at 1 KiB.
void LogLine(const std::string& text) {
    DebugPrint("%s\r\n", text.substr(0, kMaxLogLine).c_str());
}

// The number of arguments the page passed; one of no kind counts too, and reads as an empty text.
size_t Given(const std::vector<Webkin::JSArg>& args) {
    return args.size();
}

// The runtime library's readings: leading white space, a sign, digits; 0 when nothing fits. Out of
// range values stop at the type's limits.
int64_t ReadInt64(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}
int ReadInt(const std::string& text) {
    return static_cast<int>(std::clamp<int64_t>(ReadInt64(text), INT_MIN, INT_MAX));
}
// Not a number or endless reads as 0, so no curve is ever given one.
double ReadFloat(const std::string& text) {
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

bool Refused(const std::string& name, const char* what, size_t size, size_t limit) {
    if (size <= limit) return false;
    LogLine("Refused " + name + ": " + what + " of " + std::to_string(size) + " is over " +
            std::to_string(limit));
    return true;
}

// At most 64 lines of 512 characters.
bool ListRefused(const std::string& name, const std::string& list) {
    size_t lines = 0, start = 0;
    while (start <= list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        ++lines;
        if (Refused(name, "a line", end - start, kMaxListLine)) return true;
        start = end + 1;
    }
    return Refused(name, "lines", lines, kMaxListLines);
}

// At most 64 characters and no control characters: it goes into addresses and form values.
bool IsSocialId(const std::string& text) {
    if (text.size() > kMaxSocialId) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// Script names joined by ".": each a letter, "_" or "$", then those or digits.
bool IsCallbackName(const std::string& name) {
    bool atStart = true;
    for (char c : name) {
        const bool first = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
        const bool next = first || (c >= '0' && c <= '9');
        if (c == '.' && !atStart) {
            atStart = true;
        } else if (atStart ? first : next) {
            atStart = false;
        } else {
            return false;
        }
    }
    return !atStart;
}

// Items of a boost key, ":" and a number, joined by ","; items without ":" or with an unknown key
// are skipped.
template <class Apply> void ForEachBoostItem(const std::string& text, Apply apply) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t comma = text.find(',', pos);
        const std::string item =
            text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const size_t colon = item.find(':');
        if (colon != std::string::npos) {
            const int kind = BoostIndexFromKey(item.substr(0, colon));
            if (kind >= 0) apply(kind, ReadInt(item.substr(colon + 1)));
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
}

// Up to four numbers joined by ","; further ones are ignored.
void ReadRect(const std::string& value, int rect[4]) {
    size_t pos = 0;
    for (int i = 0; i < 4 && pos < value.size(); ++i) {
        const size_t comma = value.find(',', pos);
        rect[i] = ReadInt(value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
}

// The value after a title command, up to the next space; false when the command is not there.
bool TitleValue(const std::string& title, const char* command, std::string& value) {
    const size_t at = title.find(command);
    if (at == std::string::npos) return false;
    const size_t start = at + std::strlen(command);
    const size_t end = title.find(' ', start);
    value = title.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

Profile* CurrentProfile() {
    return GetOnlineHost().GetProfile();
}

} // namespace

const std::vector<std::string>& PageCallNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const PageCall& call : kPageCalls)
            list.emplace_back(call.name);
        return list;
    }();
    return names;
}

bool UrlListMatches(const std::string& url, const std::string& list) {
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        size_t first = start, last = end;
        while (first < last && std::isspace(static_cast<unsigned char>(list[first])))
            ++first;
        while (last > first && std::isspace(static_cast<unsigned char>(list[last - 1])))
            --last;
        if (last > first && url.find(list.substr(first, last - first)) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

std::string FacebookWidget::ServiceOrigin() {
    const std::string root = ServiceRoot();
    const size_t schemeEnd = root.find("://");
    if (root.empty() || schemeEnd == std::string::npos) return std::string();
    const std::string scheme = LowerCase(root.substr(0, schemeEnd));
    const size_t hostStart = schemeEnd + 3;
    const size_t hostEnd = root.find_first_of("/?#", hostStart);
    std::string authority = LowerCase(
        root.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart));
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    // The browser names an origin without its scheme's default port.
    const std::string defaultPort = scheme == "https" ? ":443" : ":80";
    if (authority.size() > defaultPort.size() &&
        authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
        authority.resize(authority.size() - defaultPort.size());
    return scheme + "://" + authority;
}

std::string FacebookWidget::PageEventOrigin(int source) {
    CustomBrowserWidget* view = source == 0 ? mMainView : mSecondaryView;
    return view && view->view ? view->view->GetEventOrigin() : std::string();
}

bool FacebookWidget::AcceptsPageEvent(int source, const std::string& what) {
    const std::string origin = PageEventOrigin(source);
    const std::string service = ServiceOrigin();
    const bool fromService = !service.empty() && origin == service;
    const bool fromLocalPage = source == 0 && !mLocalPageURL.empty() && origin == mLocalPageURL;
    if (fromService || fromLocalPage) return true;
    LogLine("Ignoring BrowserClientCallback (origin " + origin + "): " + what);
    return false;
}

void FacebookWidget::RunPageScript(const std::string& script) {
    if (mMainView && mMainView->view) mMainView->view->ExecuteJavascript(script, L"");
}

bool FacebookWidget::ShowWebParamError() {
    GetOnlineHost().ShowDialog(kMessageDialog, L"WEB PARAM ERROR",
                               L"Not enough params specified in Web Client call.", L"OK",
                               Dialog::BUTTONS_FOOTER);
    LogLine("ERROR: Not enough params!");
    return false;
}

void FacebookWidget::SendCoinBalance() {
    Board* board = GetOnlineHost().GetBoard();
    if (board && board->game->gameOverTicks == 0) board->RefreshCoinBalance();
    RunPageScript(FormatString("UpdateCoinBalance(%d);", mCoins));
}

void FacebookWidget::BrowserClientCallback(const std::string& name, const std::vector<Webkin::JSArg>& args) {
    if (!AcceptsPageEvent(0, name)) return;
    if (!mRightPage) {
        LogLine("Ignoring BrowserClientCallback: " + name);
        return;
    }
    const PageCall* call = FindPageCall(name);
    if (!call || call->where != Where::Main) {
        HandleBrowserClientCallback(0, name, args);
        return;
    }
    if (Given(args) < call->minArgs) {
        ShowWebParamError();
        return;
    }
    const size_t given = Given(args);
    auto text = [&](size_t i) { return JSArgToString(args[i]); };

    if (name == "SetPageData") {
        const std::string data = text(0);
        if (Refused(name, "page data", data.size(), kMaxPageData)) return;
        mPageData = StringToWString(data);
        if (!mLoggedIn && IsSocialId(data)) {
            mSocialId = mPageData;
            mSocialIdNumber = ReadInt64(data);
            // A player already tied to another account keeps that tie: the menu then asks whether to
            // make a new player or switch to the account's own. Overwritten here, the tie would be lost
            // and the menu's question could never come.
            Profile* profile = CurrentProfile();
            if (profile && profile->socialId.empty()) profile->socialId = mPageData;
        }
    } else if (name == "StartVideoEncoding") {
        mStartVideo = true;
    } else if (name == "StopVideoEncoding") {
        mStopVideo = true;
    } else if (name == "SubmitVideoData") {
        const std::string form = text(0);
        if (Refused(name, "form data", form.size(), kMaxVideoFormData)) return;
        mVideoFormData = StringToWString(form);
    } else if (name == "ShowReplay") {
        const std::string replay = text(0);
        if (Refused(name, "replay", replay.size(), kMaxReplayText)) return;
        ShowReplay(StringToWString(replay));
    } else if (name == "CloseBrowser") {
        mPendingCommand = given > 0 ? text(0) : std::string();
        if (mPendingCommand.empty()) {
            mPendingCommand = ".";
            mPendingCommandDelay = 1;
        }
        mStopVideo = true;
    } else if (name == "RepostGameData") {
        mRepostReport = true;
    } else if (name == "PageLoaded") {
        mNeedsPageLoadedCallback = false;
        if (mPageLoadedWhileWaiting) BrowserFinishLoading();
    } else if (name == "SetName") {
        const std::wstring decoded = UTF8ToWString(text(0));
        if (!TrimWString(decoded).empty()) mPlayerName = decoded;
    } else if (name == "SetHighScore") {
        mHighScore = ReadInt(text(0));
        if (Profile* profile = CurrentProfile())
            profile->stats[Stat::BestScore] = std::max(profile->stats[Stat::BestScore], mHighScore);
    } else if (name == "SetTime") {
        if (Profile* profile = CurrentProfile()) {
            const int64_t server = ReadInt64(text(0));
            const int64_t now = GetOnlineHost().GetTimeStamp();
            // A time far out of range is ignored, so the difference cannot overflow.
            if (server > INT64_MIN / 2 && server < INT64_MAX / 2) profile->timeOffset = now - server;
        }
    } else if (name == "PostFailed") {
        mPostFailed = given == 0 || JSArgToBool(args[0]) ? "1" : "0";
    } else if (name == "FrameExecute") {
        const std::string script = text(1);
        const std::string service = ServiceOrigin();
        if (service.empty() || !mMainView || !mMainView->view) {
            LogLine("FrameExecute refused: no service page to run in");
            return;
        }
        LogLine("Execute: " + script);
        mMainView->view->ExecuteJavascriptInOrigin(script, UTF8ToWString(text(0)), service);
    } else if (name == "SetOpaqueRect") {
        if (mMainView)
            mMainView->SetOpaqueRect(
                Rect(ReadInt(text(0)), ReadInt(text(1)), ReadInt(text(2)), ReadInt(text(3))));
    } else if (name == "SetWantWaitWheel") {
        mWantWaitWheel = text(0) == "on";
    } else if (name == "SetOptimizedBackground") {
        const std::string url = text(0);
        const std::string file = GetFileName(url);
        if (mMainView) mMainView->SetBackgroundImage(file, url, false);
        if (!file.empty()) GetOnlineHost().PutBoostShopInfront(this, GetOnlineHost().GetWidgetManager());
    } else if (name == "NeedUpdate") {
        GetOnlineHost().ShowDialog(
            kVersionErrorDialog, L"Version Error",
            L"Your client is out of date and must be updated to play online.  You must "
            L"relaunch the game manually.  Quit and restart now?\n\nChoosing 'no' will log "
            L"you out.",
            L"", Dialog::BUTTONS_YES_NO);
    } else if (name == "SetExternalURLList" || name == "SetClearCacheURLList") {
        const std::string list = text(0);
        if (ListRefused(name, list)) return;
        ScopedLock lock(mLock);
        (name == "SetExternalURLList" ? mExternalUrls : mClearCacheUrls) = list;
    } else if (name == "SetLoadAlpha") {
        const double alpha = ReadFloat(text(0));
        if (mMainView) {
            mMainView->mWaitWheelCurve.SetFixed(1.0 - alpha);
            mMainView->mPageCurve.SetFixed(std::min(alpha + 0.0001, 1.0));
        }
    } else if (name == "SetBuyCoinsURL") {
        const std::string url = text(0);
        if (!IsWebAddress(url)) {
            LogLine("Refused SetBuyCoinsURL: not an http or https address");
            return;
        }
        GetOnlineHost().SetBuyCoinsURL(url);
    } else if (name == "RecordsFailed") {
        mRecordsFailed = true;
    } else if (name == "LoginComplete") {
        if (!mSocialId.empty()) {
            mLoginState = kLoginIdle;
            mLoggedIn = true;
            mGoldCoins = true;
            if (Profile* profile = CurrentProfile()) {
                profile->socialLinked = true;
                profile->lastSocialId = mSocialId;
            }
            GetOnlineHost().UpdateCoinImage();
        }
    }
    LogLine("BrowserClientCallback: " + name);
}

void FacebookWidget::HandleBrowserClientCallback(int source, const std::string& name,
                                                 const std::vector<Webkin::JSArg>& args) {
    if (!AcceptsPageEvent(source, name)) return;
    const PageCall* call = FindPageCall(name);
    const bool handled = call && call->where == Where::Both;
    if (handled && Given(args) < call->minArgs) {
        ShowWebParamError();
        return;
    }
    const size_t given = Given(args);
    auto text = [&](size_t i) { return JSArgToString(args[i]); };
    // The pages' own data (what they store for the player, the service's ids among it) is logged by its
    // size only: written out, it would stand in the clear in a log anyone may be sent.
    const bool privateValues = name == "SetLocalData" || name == "GetLocalData" || name == "SetPageData";
    std::string line = "HandleBrowserClientCallback: " + name;
    for (const Webkin::JSArg& arg : args) {
        if (line.size() > kMaxLogLine) break;
        const std::string value = JSArgToString(arg);
        line += privateValues ? " (" + std::to_string(value.size()) + " bytes)" : " " + value;
    }

    if (!handled) {
    } else if (name == "SetCoins") {
        mCoins = ReadInt(text(0));
        SendCoinBalance();
    } else if (name == "SetXP") {
        if (Profile* profile = CurrentProfile()) {
            profile->onlineLifetimePoints = ReadInt64(text(0));
            profile->onlineRank = GetRankFromXP(profile->onlineLifetimePoints);
        }
    } else if (name == "SetBoosts") {
        int counts[kBoostCount] = {};
        ForEachBoostItem(text(0), [&](int kind, int count) { counts[kind] = count; });
        std::copy(std::begin(counts), std::end(counts), mBoostCounts);
    } else if (name == "SetBoostPrices") {
        ForEachBoostItem(text(0),
                         [&](int kind, int price) { GetOnlineHost().SetServerBoostPrice(kind, price); });
    } else if (name == "Logout") {
        if (mLoggedIn || (mMainView && mMainView->mVisible)) mLogoutRequested = true;
    } else if (name == "GetLocalData") {
        const std::string callback = text(1);
        if (!IsCallbackName(callback)) {
            LogLine("Refused GetLocalData: the callback is not a script name");
            return;
        }
        Profile* profile = CurrentProfile();
        if (!profile) return;
        const auto entry = profile->localData.find(StringToWString(text(0)));
        if (entry == profile->localData.end()) return;
        const std::string script =
            callback + "(\"" + WStringToUTF8(EscapeJavaScriptString(entry->second)) + "\")";
        // Only a page of the service's origin (or the local page that asked) in the main frame gets it.
        const std::string origin = PageEventOrigin(source);
        if (mMainView && mMainView->view) mMainView->view->ExecuteJavascriptInOrigin(script, L"", origin);
        LogLine(callback + "(\"...\") (" + std::to_string(entry->second.size()) + " characters)");
    } else if (name == "SetLocalData") {
        const std::string key = text(0), value = text(1);
        if (Refused(name, "a key", key.size(), kMaxLocalKey) ||
            Refused(name, "a value", value.size(), kMaxLocalValue))
            return;
        Profile* profile = CurrentProfile();
        if (!profile) return;
        const std::wstring wideKey = UTF8ToWString(key);
        if (!profile->localData.count(wideKey) &&
            Refused(name, "keys", profile->localData.size() + 1, kMaxLocalKeys))
            return;
        profile->localData[wideKey] = UTF8ToWString(value);
    } else if (name == "ShowBoosts") {
        GetOnlineHost().PressMainMenuButton(5);
    } else if (name == "Alert") {
        const size_t texts = std::min<size_t>(given, 3);
        for (size_t i = 0; i < texts; ++i)
            if (Refused(name, "a text", text(i).size(), kMaxAlertText)) return;
        if (Refused(name, "alerts", mAlerts.size() / 3 + 1, kMaxAlerts)) return;
        const std::wstring message = StringToWString(text(0));
        const std::wstring header = StringToWString(given >= 2 ? text(1) : std::string("WEB ALERT"));
        const std::wstring button = StringToWString(given >= 3 ? text(2) : std::string("OK"));
        mAlerts.insert(mAlerts.end(), {header, message, button});
    } else if (name == "Log") {
        LogLine("Log: " + text(0));
    } else if (name == "QueueStatsCall") {
        GetOnlineHost().QueueStatsCall(text(0));
    }
    LogLine(line);
}

void FacebookWidget::BrowserReceiveTitle(const std::wstring& title, const std::wstring& frameName) {
    const std::string narrow = TextToString(title);
    if (!AcceptsPageEvent(0, "title " + narrow)) return;
    if (!frameName.empty()) {
        LogLine("Inner frame, ignoring title: " + narrow);
        return;
    }
    if (!mRightPage) {
        LogLine("Ignoring title: " + narrow);
        return;
    }
    mTitle = narrow;
    if (mMainView && mMainView->mBackButton) mMainView->mBackButton->SetDisabled(false);
    LogLine("BrowserReceiveTitle: " + narrow);

    std::string value;
    if (TitleValue(narrow, "Pos:", value)) {
        int rect[4] = {};
        ReadRect(value, rect);
        if (rect[2] > 0 && rect[3] > 0) std::copy(rect, rect + 4, mPosRect);
    }
    if (TitleValue(narrow, "OpaqueRect:", value)) {
        int rect[4] = {};
        ReadRect(value, rect);
        if (rect[2] > 0 && rect[3] > 0 && mMainView)
            mMainView->SetOpaqueRect(Rect(rect[0], rect[1], rect[2], rect[3]));
    }
    if (TitleValue(narrow, "Transparency:", value)) mTransparency = value;
    if (TitleValue(narrow, "LoadAlpha:", value) && mMainView) {
        mMainView->mWaitWheelCurve.SetFixed(1.0 - ReadFloat(value));
        mMainView->mPageCurve.SetFixed(0.0001);
    }
    if (TitleValue(narrow, "Zoom:", value)) mZoom = value;
    if (TitleValue(narrow, "WantWaitWheel:", value)) mWantWaitWheel = value == "on";
    mNeedsPageLoadedCallback = narrow.find("PageLoadedCallback") != std::string::npos;
    mModalPage = narrow.find("Modal") != std::string::npos && mLoginState != kLoginIdle;
}

bool FacebookWidget::BrowserAllowNavigation(const std::string& url, intptr_t engineData) {
    (void)engineData;
    ScopedLock lock(mLock);
    if (url.size() >= 6 && url.compare(0, 4, "http") == 0) {
        if (UrlListMatches(url, mClearCacheUrls)) {
            mPendingNavigation = "!clearcache";
            LogLine("BrowserAllowNavigation (denied: clearcache): " + url);
            return false;
        }
        if (UrlListMatches(url, mExternalUrls)) {
            // Only a well-formed web address is ever handed to the opener.
            if (IsWebAddress(url)) mPendingNavigation = url;
            LogLine("BrowserAllowNavigation (denied: external): " + url);
            return false;
        }
    }
    LogLine("BrowserAllowNavigation (accepted): " + url);
    return true;
}

} // namespace Sorvan
