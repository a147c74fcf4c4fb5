// Navigations against lists from outside: only an "http" address of six characters or more is ever
// held back, and what is left for the opener is "!clearcache" or a well-formed web address.
#include "fuzz/game/online/OnlineFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Fuzz::QuietDebugOutput();
    Fuzz::ByteReader in(data, size);
    Fuzz::FuzzSocialWidget widget;
    widget.mClearCacheUrls = in.Text();
    widget.mExternalUrls = in.Text();
    while (!in.Empty()) {
        const std::string url = in.Text();
        widget.mPendingNavigation.clear();
        const bool allowed = widget.BrowserAllowNavigation(url, 0);
        const bool checked = url.size() >= 6 && url.compare(0, 4, "http") == 0;
        if (!checked) Fuzz::Check(allowed && widget.mPendingNavigation.empty());
        if (allowed) Fuzz::Check(widget.mPendingNavigation.empty());
        if (widget.mPendingNavigation == "!clearcache")
            Fuzz::Check(UrlListMatches(url, widget.mClearCacheUrls));
        else if (!widget.mPendingNavigation.empty())
            Fuzz::Check(widget.mPendingNavigation == url);
        Fuzz::Check(widget.mPendingNavigation.empty() || widget.mPendingNavigation == "!clearcache" ||
                    FacebookWidget::IsWebAddress(widget.mPendingNavigation));
    }
    return 0;
}
