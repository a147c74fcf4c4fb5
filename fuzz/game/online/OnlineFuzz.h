#pragma once
// What the online widget's fuzz targets share: reading the input, and a widget whose view events come
// from an origin the input chooses.
#include "framework/core/DebugOutput.h"
#include "game/online/FacebookWidget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace Sorvan::Fuzz {

inline void Check(bool ok) {
    if (!ok) std::abort();
}

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool Empty() const { return mSize == 0; }
    uint8_t Byte() {
        if (mSize == 0) return 0;
        --mSize;
        return *mData++;
    }
    // A length byte (two when the first is 255), then that many bytes.
    std::string Text() {
        size_t length = Byte();
        if (length == 255) length = 255 + Byte() * 64u;
        length = length < mSize ? length : mSize;
        std::string text(reinterpret_cast<const char*>(mData), length);
        mData += length;
        mSize -= length;
        return text;
    }

private:
    const uint8_t* mData;
    size_t mSize;
};

// No application, so no service: the main view's local page is the one origin it accepts.
class FuzzSocialWidget : public FacebookWidget {
public:
    FuzzSocialWidget() {
        mLocalPageURL = "file:///fuzz/_endstats.html";
        mRightPage = true;
    }
    std::string PageEventOrigin(int source) override {
        (void)source;
        return origin;
    }
    std::string origin;
};

// Debug lines are dropped: the targets check state, not logs.
inline void QuietDebugOutput() {
    static const bool once = [] {
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)once;
}

// One widget for the whole input; step (reader, widget, head byte) runs once per event of it.
template <class Step> int ForEachEvent(const uint8_t* data, size_t size, Step step) {
    QuietDebugOutput();
    ByteReader in(data, size);
    FuzzSocialWidget widget;
    while (!in.Empty()) {
        const uint8_t head = in.Byte();
        step(in, widget, head);
    }
    return 0;
}

// The bounds a page can never take the widget past.
inline void CheckBounds(const FacebookWidget& w) {
    Check(w.mAlerts.size() % 3 == 0 && w.mAlerts.size() <= 48);
    for (const std::wstring& text : w.mAlerts)
        Check(text.size() <= 4096);
    Check(w.mPageData.size() <= 65536 && w.mVideoFormData.size() <= 65536);
    Check(w.mSocialId.size() <= 64);
    for (wchar_t c : w.mSocialId)
        Check(c >= 0x20 && c != 0x7F);
    for (const std::string* list : {&w.mClearCacheUrls, &w.mExternalUrls}) {
        size_t lines = 0, start = 0;
        while (start <= list->size()) {
            size_t end = list->find('\n', start);
            if (end == std::string::npos) end = list->size();
            Check(end - start <= 512);
            ++lines;
            start = end + 1;
        }
        Check(lines <= 64);
    }
    Check(w.mPendingNavigation.empty() || w.mPendingNavigation == "!clearcache" ||
          FacebookWidget::IsWebAddress(w.mPendingNavigation));
}

} // namespace Sorvan::Fuzz
