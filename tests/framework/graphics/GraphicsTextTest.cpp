#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sorvan {
namespace {

// Every character 10 pixels wide; remembers what it was asked to draw.
class MonoFont : public Font {
public:
    struct Draw {
        std::wstring text;
        int x, y;
        Color color;
    };
    std::vector<Draw> mDraws;

    MonoFont() {
        mAscent = 8;
        mAscentPadding = 1;
        mHeight = 12;
        mLineSpacingOffset = 2;
    }
    int StringWidth(const std::wstring& text) override { return 10 * static_cast<int>(text.size()); }
    void DrawString(Graphics*, int x, int y, const std::wstring& text, const Color& color,
                    const Rect&) override {
        if (!text.empty()) mDraws.push_back({text, x, y, color});
    }
    Font* Duplicate() override { return new MonoFont(*this); }
};

struct TextFixture : ::testing::Test {
    MemoryImage dest;
    MonoFont font;
    Graphics* g = nullptr;
    void SetUp() override {
        dest.Create(200, 200);
        g = new Graphics(&dest);
        g->SetFont(&font);
    }
    void TearDown() override { delete g; }
    std::vector<std::wstring> Texts() const {
        std::vector<std::wstring> out;
        for (const auto& d : font.mDraws)
            out.push_back(d.text);
        return out;
    }
};

TEST_F(TextFixture, ColourCodesSwitchTheColourAndKeepTheAlpha) {
    g->SetColor(Color(0, 255, 0, 128));
    EXPECT_EQ(g->WriteString(L"A^FF0000^B", 5, 9, -1, -1), 20);
    ASSERT_EQ(font.mDraws.size(), 2u);
    EXPECT_EQ(font.mDraws[0].text, L"A");
    EXPECT_EQ(font.mDraws[0].x, 5);
    EXPECT_EQ(font.mDraws[0].color, Color(0, 255, 0, 128));
    EXPECT_EQ(font.mDraws[1].text, L"B");
    EXPECT_EQ(font.mDraws[1].x, 15);
    EXPECT_EQ(font.mDraws[1].y, 9);
    EXPECT_EQ(font.mDraws[1].color, Color(255, 0, 0, 128));
    EXPECT_EQ(g->GetColor(), Color(255, 0, 0, 128)); // left at the last code's colour
}

TEST_F(TextFixture, WriteStringTable) {
    struct Case {
        const wchar_t* text;
        bool coloured;
        int width;
        std::vector<std::wstring> drawn;
    };
    const Case cases[] = {
        {L"a^^b", true, 30, {L"a^b"}},      {L"A^FF0000^B", false, 100, {L"A^FF0000^B"}},
        {L"AB^12", true, 20, {L"AB"}},      // a code cut short ends the text
        {L"AB^1234567", true, 20, {L"AB"}}, // seven characters from the caret: still short
        {L"^abcdef^", true, 0, {}},         {L"", true, 0, {}},
    };
    for (const Case& c : cases) {
        font.mDraws.clear();
        g->SetWriteColoredString(c.coloured);
        EXPECT_EQ(g->WriteString(c.text, 0, 0, -1, -1), c.width) << c.text;
        EXPECT_EQ(Texts(), c.drawn) << c.text;
    }
}

TEST_F(TextFixture, OldColourCodeAndMisspelledCode) {
    g->SetColor(Color(1, 2, 3, 200));
    g->WriteString(L"A^00FF00^B^oldclr^C^oXXXXX^D", 0, 0, -1, -1, true, 0, -1, 0x123456);
    ASSERT_EQ(font.mDraws.size(), 4u);
    EXPECT_EQ(font.mDraws[1].color, Color(0, 255, 0, 200));
    EXPECT_EQ(font.mDraws[2].color, Color(0x12, 0x34, 0x56, 200));
    EXPECT_EQ(font.mDraws[3].color, Color(0, 0, 0, 200));
    EXPECT_EQ(font.mDraws[3].x, 30);
}

TEST_F(TextFixture, JustificationAndRanges) {
    struct Case {
        int justification;
        int expectedX;
    } cases[] = {{-1, 7}, {0, 7 + 25}, {1, 7 + 51}, {5, 7}};
    for (const auto& c : cases) {
        font.mDraws.clear();
        EXPECT_EQ(g->WriteString(L"ABCDE", 7, 0, 101, c.justification), 50);
        ASSERT_EQ(font.mDraws.size(), 1u);
        EXPECT_EQ(font.mDraws[0].x, c.expectedX) << c.justification;
    }
    font.mDraws.clear();
    EXPECT_EQ(g->WriteString(L"ABCDE", 0, 0, -1, -1, true, 1, 2), 20);
    EXPECT_EQ(Texts(), std::vector<std::wstring>{L"BC"});
    EXPECT_EQ(g->DrawStringRange(L"ABCDE", 0, 0, 100, -1, 3, 9, -1, 5), 20); // cut to the end
    EXPECT_EQ(g->DrawStringRange(L"ABCDE", 0, 0, 100, -1, 5, 2, -1, 5), -1); // nothing left
}

TEST_F(TextFixture, WordWrapTable) {
    // Ascent 8 - padding 1 = 7 for the first baseline; line spacing 14; descent 4.
    struct Case {
        const wchar_t* text;
        int width;
        std::vector<std::wstring> lines;
        std::vector<int> ys;
        int height;
    };
    const Case cases[] = {
        {L"abc def", 40, {L"abc", L"def"}, {7, 21}, 25},
        {L"abcdefghij", 40, {L"abcd", L"efgh", L"ij"}, {7, 21, 35}, 39},
        {L"ab", 5, {L"a", L"b"}, {7, 21}, 25},               // at least one character per line
        {L"ab cd   ef", 50, {L"ab cd", L"ef"}, {7, 21}, 25}, // spaces after a break are skipped
        {L"ab\ncd", 100, {L"ab", L"cd"}, {7, 21}, 25},
        {L"ab\n", 100, {L"ab"}, {7}, 25},
        {L"ab", 100, {L"ab"}, {7}, 11},
        {L"", 100, {}, {}, 8 - 1 + 4 - 14},
    };
    for (const Case& c : cases) {
        font.mDraws.clear();
        int h = g->WriteWordWrapped(c.text, Rect(0, 0, c.width, 100), -1, -1);
        EXPECT_EQ(h, c.height) << c.text;
        EXPECT_EQ(Texts(), c.lines) << c.text;
        std::vector<int> ys;
        for (const auto& d : font.mDraws)
            ys.push_back(d.y);
        EXPECT_EQ(ys, c.ys) << c.text;
        EXPECT_EQ(Graphics::GetWordWrappedHeight(c.text, g, c.width, -1), c.height) << c.text;
    }
}

TEST_F(TextFixture, WordWrapRestoresTheColourAndPassesItAsOldColour) {
    g->SetColor(Color(10, 20, 30, 255));
    g->WriteWordWrapped(L"a^FF0000^b^oldclr^c", Rect(0, 0, 100, 50), -1, 1);
    ASSERT_EQ(font.mDraws.size(), 3u);
    EXPECT_EQ(font.mDraws[0].x, 100 - 30); // right-justified by the width without codes
    EXPECT_EQ(font.mDraws[1].color, Color(255, 0, 0, 255));
    EXPECT_EQ(font.mDraws[2].color, Color(10, 20, 30, 255));
    EXPECT_EQ(g->GetColor(), Color(10, 20, 30, 255));
}

TEST(GraphicsText, NoFontDrawsNothing) {
    Graphics g;
    g.DrawString(L"abc", 0, 0);
    EXPECT_TRUE(g.DrawsIntoEmptyImage());
}

} // namespace
} // namespace Sorvan
