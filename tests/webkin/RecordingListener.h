#pragma once
// The game's side of a view in tests: records each event as a line, with
// the origin the view reports during it, and the page calls' records.

#include "webkin/WebkinApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace WebkinTest {

inline std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

struct PageCall {
    std::string name;
    int count = 0;
    bool nullArgs = false;
    std::vector<Webkin::JSArg> args;
    std::string origin;
};

// The records of Clicked(true, 5, 2.5, "x", null): types 1, 2, 3, 4 and 0.
inline void ExpectClickedRecords(const PageCall& call) {
    EXPECT_EQ(call.name, "Clicked");
    ASSERT_EQ(call.count, 5);
    const int types[] = {1, 2, 3, 4, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(call.args[size_t(i)].type, types[i]) << i;
    EXPECT_EQ(call.args[0].intValue, 1);
    EXPECT_EQ(call.args[1].intValue, 5);
    EXPECT_EQ(call.args[2].doubleValue, 2.5);
    EXPECT_EQ(call.args[3].text, "x");
}

class RecordingListener : public Webkin::IWebViewListener {
public:
    Webkin::IWebView* view = nullptr; // asked for the event's origin
    std::vector<std::string> events;  // "allow URL", "navigate URL frame", "loading URL frame STATUS",
                                      // "finish", "title T frame", "call NAME", "cursor ID"
    std::vector<std::string> origins; // one per event
    std::vector<PageCall> calls;
    bool allow = true;
    std::function<bool(const std::string&)> allowRule;   // overrides `allow` when set
    std::function<void(const std::string& event)> after; // runs after each event is recorded

    bool BrowserAllowNavigation(const std::string& url, intptr_t) override {
        bool answer = allowRule ? allowRule(url) : allow;
        Record("allow " + url);
        return answer;
    }
    void BrowserBeginNavigation(const std::string& url, const std::wstring& frameName) override {
        Record("navigate " + url + " " + Narrow(frameName));
    }
    void BrowserBeginLoading(const std::string& url, const std::wstring& frameName, int statusCode,
                             intptr_t) override {
        Record("loading " + url + " " + Narrow(frameName) + " " + std::to_string(statusCode));
    }
    void BrowserFinishLoading() override { Record("finish"); }
    void BrowserClientCallback(const std::string& name, int count, const Webkin::JSArg* args) override {
        PageCall call{name, count, args == nullptr, {}, view ? view->GetEventOrigin() : std::string()};
        for (int i = 0; i < count; ++i)
            call.args.push_back(args[i]);
        calls.push_back(call);
        Record("call " + name);
    }
    void BrowserReceiveTitle(const std::wstring& title, const std::wstring& frameName) override {
        Record("title " + Narrow(title) + " " + Narrow(frameName));
    }
    void BrowserEvent6(intptr_t) override { Record("event6"); }
    void BrowserChangeCursor(Webkin::HCURSOR cursor) override {
        Record("cursor " + std::to_string(reinterpret_cast<intptr_t>(cursor)));
    }
    void BrowserEvent8(intptr_t) override { Record("event8"); }
    void BrowserEvent9(intptr_t) override { Record("event9"); }

    bool Has(const std::string& event) const {
        for (const std::string& e : events)
            if (e == event) return true;
        return false;
    }
    int IndexOf(const std::string& prefix) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].compare(0, prefix.size(), prefix) == 0) return int(i);
        return -1;
    }

private:
    void Record(const std::string& event) {
        events.push_back(event);
        origins.push_back(view ? view->GetEventOrigin() : std::string());
        if (after) after(event);
    }
};

} // namespace WebkinTest
