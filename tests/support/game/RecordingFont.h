#pragma once
#include "framework/core/StringUtil.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Sorvan::Test {

// A font that draws nothing and writes "name:text@x,y[r,g,b,a]" into a shared log for every string;
// each character is 10 pixels wide and the ascent is 20.
class RecordingFont : public Font {
public:
    RecordingFont(std::vector<std::string>& log, std::string name) : mLog(log), mName(std::move(name)) {
        mAscent = 20;
        mHeight = 24;
    }
    int StringWidth(const std::wstring& text) override { return 10 * static_cast<int>(text.size()); }
    int CharWidth(wchar_t) override { return 10; }
    int CharWidthKern(wchar_t, wchar_t) override { return 10; }
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const Rect&) override {
        char b[160];
        std::snprintf(b, sizeof b, "%s:%s@%d,%d[%d,%d,%d,%d]", mName.c_str(), WStringToString(text).c_str(),
                      x + static_cast<int>(g->mTransX), y + static_cast<int>(g->mTransY), color.mRed,
                      color.mGreen, color.mBlue, color.mAlpha);
        mLog.push_back(b);
    }
    Font* Duplicate() override { return new RecordingFont(*this); }

    std::vector<std::string>& mLog;
    std::string mName;
};

} // namespace Sorvan::Test
