#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TextDrawHost.h"
#include "tests/support/FontFixture.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace Sorvan {
namespace {

using Testing::FontFolder;

struct ImageFontTest : ::testing::Test {
    FontFolder folder;

    std::unique_ptr<ImageFont> Load(const std::string& path) {
        return std::make_unique<ImageFont>(path, &folder.mHost);
    }
    // A descriptor of its own beside the fixture images.
    std::unique_ptr<ImageFont> LoadText(const std::string& text, const std::string& name = "extra.txt") {
        folder.mFolder.WriteFile("fonts/" + name, text);
        return Load("fonts\\" + name);
    }
    FontLayer* Layer(ImageFont& f, const std::string& name) { return f.mFontData->mFontLayerMap.at(name); }
};

TEST_F(ImageFontTest, FixtureLoadsWithEveryCommand) {
    auto font = Load("fonts\\font.txt");
    ASSERT_TRUE(folder.mHost.mErrors.empty())
        << std::string(folder.mHost.mErrors[0].begin(), folder.mHost.mErrors[0].end());
    FontData& d = *font->mFontData;
    ASSERT_TRUE(d.mInitialized);
    std::vector<std::string> names;
    for (const FontLayer& l : d.mFontLayerList)
        names.push_back(l.mLayerName);
    EXPECT_EQ(names, (std::vector<std::string>{"MAIN", "OUTLINE", "GLOW"}));
    EXPECT_EQ(font->GetPointSize(), 12);
    EXPECT_EQ(font->GetDefaultPointSize(), 12);
    EXPECT_EQ(font->MapChar('a'), 'A');
    EXPECT_EQ(font->MapChar('c'), 'c');
    EXPECT_EQ(font->GetDefine(L"chars"), L"(A, B, T, V)");
    EXPECT_EQ(font->GetDefine(L"MainRects"), L"((0, 0, 5, 7), (5, 0, 5, 7), (10, 0, 5, 7), (15, 0, 5, 7))");
    EXPECT_EQ(font->GetDefine(L"AlphaDef"), L"3");
    EXPECT_EQ(font->GetDefine(L"nothing"), L"");

    FontLayer* main = Layer(*font, "MAIN");
    FontLayer* outline = Layer(*font, "OUTLINE");
    FontLayer* glow = Layer(*font, "GLOW");
    // Kerning pairs sorted by first, then second character; each first character keeps its range.
    ASSERT_EQ(main->mKerningData.size(), 3u);
    EXPECT_EQ(main->mKerningData[0].mSecond, 'T');
    EXPECT_EQ(main->mKerningData[0].mOffset, -1);
    EXPECT_EQ(main->mKerningData[1].mSecond, 'V');
    EXPECT_EQ(main->mKerningData[1].mOffset, -2);
    EXPECT_EQ(main->mKerningData[2].mSecond, 'o');
    EXPECT_EQ(main->GetCharInfo('A')->mKerningFirst, 0);
    EXPECT_EQ(main->GetCharInfo('A')->mKerningCount, 2);
    EXPECT_EQ(main->GetCharInfo('T')->mKerningFirst, 2);
    EXPECT_EQ(main->GetCharInfo('T')->mKerningCount, 1);
    EXPECT_EQ(main->GetCharInfo('o')->mOffset, (Point{0, 2}));
    EXPECT_EQ(main->GetCharInfo('o')->mImageRect, Rect(20, 0, 5, 5));
    EXPECT_EQ(main->GetCharInfo('V')->mImageRect, Rect(15, 0, 5, 7));
    EXPECT_EQ(main->mExtendedInfo.at(L"Author"), L"tests");
    EXPECT_EQ(main->mDefaultHeight, 7);
    EXPECT_EQ(main->mPointSize, 12);
    EXPECT_EQ(main->mBaseOrder, 0);
    // The glyph image is white only: kept as 256 alpha levels of white.
    MemoryImage* mainImage = main->mImage.GetMemoryImage();
    ASSERT_NE(mainImage, nullptr);
    ASSERT_NE(mainImage->mColorTable, nullptr);
    EXPECT_EQ(mainImage->mColorTable[128], 0x80FFFFFFu);

    // The copied layer keeps what it was copied with and changes what its own commands set.
    EXPECT_EQ(outline->mKerningData.size(), 3u);
    EXPECT_EQ(outline->mSpacing, 1);
    EXPECT_EQ(outline->mBaseOrder, -1);
    EXPECT_EQ(outline->mOffset, (Point{-1, -1}));
    EXPECT_EQ(outline->mColorMult, Color(0, 0, 0, 255));
    EXPECT_EQ(outline->mHeight, 9);
    EXPECT_EQ(outline->mDefaultHeight, 9);
    EXPECT_EQ(outline->mExcludedTags, std::vector<std::string>{"FLAT"});
    EXPECT_NE(outline->mImage.GetMemoryImage(), mainImage);

    EXPECT_EQ(glow->mDrawMode, 1);
    EXPECT_EQ(glow->mColorAdd, Color(0x20, 0x30, 0x40, 0x10));
    EXPECT_EQ(glow->mRequiredTags, std::vector<std::string>{"GLOW"});
    EXPECT_EQ(glow->mMinPointSize, 10);
    EXPECT_EQ(glow->mMaxPointSize, 20);
    EXPECT_EQ(glow->mBaseOrder, 2);

    // Metrics come from the active layers (the glow needs its tag).
    font->Prepare();
    EXPECT_EQ(font->mActiveLayerList.size(), 2u);
    EXPECT_EQ(font->GetAscent(), 7);
    EXPECT_EQ(font->GetHeight(), 9);
    EXPECT_EQ(font->GetAscentPadding(), 1);
    EXPECT_EQ(font->GetLineSpacingOffset(), 2);
    EXPECT_EQ(font->GetLineSpacing(), 11);
    EXPECT_EQ(font->GetDescent(), 2);
}

TEST_F(ImageFontTest, WidthsWithSpacingKerningAndLayers) {
    auto font = Load("fonts\\font.txt");
    struct Case {
        const wchar_t* text;
        int width;
    } cases[] = {
        {L"A", 6},
        {L"AV", 6 + 6 + 1 - 2},
        {L"AT", 6 + 6 + 1 - 1},
        {L"To", 6 + 6 + 1 - 3},
        {L"ab", 13},
        {L"A V", 6 + 1 + 4 + 1 + 6},
        {L"x", 0},
        {L"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(font->StringWidth(c.text), c.width) << c.text;
    EXPECT_EQ(font->CharWidthKern('V', 'A'), 6 + 1 - 2);

    // The pen moves as measured; the glyphs land at the layer and character offsets.
    MemoryImage dest;
    dest.Create(64, 32);
    Graphics g(&dest);
    std::vector<Rect> rects;
    int width = 0;
    font->DrawStringEx(&g, 10, 20, L"AVo", Color::White, Rect(), &rects, &width);
    EXPECT_EQ(width, 6 + 1 - 2 + 6 + 1 + 6);
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(10, 13, 5, 7), Rect(9, 12, 7, 9), Rect(15, 13, 5, 7),
                                        Rect(14, 12, 7, 9), Rect(22, 15, 5, 5), Rect(21, 14, 7, 7)}));

    // A second active layer with a wider glyph decides the advance.
    EXPECT_TRUE(font->AddTag("glow"));
    EXPECT_FALSE(font->HasTag("glow"));
    EXPECT_TRUE(font->HasTag("GLOW"));
    EXPECT_FALSE(font->AddTag("GLOW"));
    EXPECT_EQ(font->CharWidth('A'), 9);
    EXPECT_EQ(font->StringWidth(L"AV"), 9 + 5);
    EXPECT_EQ(font->mActiveLayerList.size(), 3u);
    // Out of the glow's point range it drops out again; the tag alone does not bring it back.
    font->SetPointSize(9);
    font->Prepare();
    EXPECT_EQ(font->mActiveLayerList.size(), 2u);
    font->SetPointSize(12);
    EXPECT_TRUE(font->AddTag("flat"));
    font->Prepare();
    EXPECT_EQ(font->mActiveLayerList.size(), 2u); // outline excluded, glow admitted
    EXPECT_TRUE(font->RemoveTag("Glow"));
    EXPECT_FALSE(font->RemoveTag("glow"));
    font->mActivateAllLayers = true;
    font->mActiveListValid = false;
    font->Prepare();
    EXPECT_EQ(font->mActiveLayerList.size(), 3u);
}

TEST_F(ImageFontTest, DrawOrderColoursAndModes) {
    auto font = Load("fonts\\font.txt");
    font->AddTag("glow");
    Testing::RecordingImage dest(100, 50);
    Graphics g(&dest);
    font->DrawString(&g, 10, 20, L"AV", Color(100, 100, 100, 128), Rect());
    // The glow's wider A moves V to 10 + 9.
    // Outline (order -1) first, then the main layer, then the additive glow; within a layer in string order.
    EXPECT_EQ(dest.mCalls, (std::vector<std::string>{
                               "Blt(9,12)(0,0,7,9)[0,0,0,128]0",
                               "Blt(18,12)(21,0,7,9)[0,0,0,128]0",
                               "Blt(10,13)(0,0,5,7)[100,100,100,128]0",
                               "Blt(19,13)(15,0,5,7)[100,100,100,128]0",
                               "Blt(10,13)(0,0,5,7)[132,148,164,144]1",
                               "Blt(19,13)(15,0,5,7)[132,148,164,144]1",
                           }));
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_FALSE(g.GetColorizeImages());

    // A pushed multiplier tints one layer for as long as it stays pushed.
    dest.mCalls.clear();
    font->PushLayerColorMult("main", Color(255, 128, 0, 255));
    font->DrawString(&g, 0, 10, L"A", Color(200, 200, 200, 255), Rect());
    EXPECT_EQ(dest.mCalls[1], "Blt(0,3)(0,0,5,7)[200,100,0,255]0");
    font->DropLayerColorMult("MAIN");
    dest.mCalls.clear();
    font->DrawString(&g, 0, 10, L"A", Color(200, 200, 200, 255), Rect());
    EXPECT_EQ(dest.mCalls[1], "Blt(0,3)(0,0,5,7)[200,200,200,255]0");
}

// Each glyph is one image draw of its own, set up as any other: the device is made current before each
// blit, glyphs of one layer, colour and mode included.
TEST_F(ImageFontTest, EachGlyphIsOneBlitOfItsOwn) {
    auto font = Load("fonts\\font.txt");
    Testing::RecordingImage dest(100, 50);
    Graphics g(&dest);
    dest.mRecordContext = true;
    font->DrawString(&g, 10, 20, L"AVA", Color(100, 100, 100, 255), Rect());
    EXPECT_EQ(dest.mCalls, (std::vector<std::string>{
                               "SetCurrentContext",
                               "Blt(9,12)(0,0,7,9)[0,0,0,255]0",
                               "SetCurrentContext",
                               "Blt(14,12)(21,0,7,9)[0,0,0,255]0",
                               "SetCurrentContext",
                               "Blt(21,12)(0,0,7,9)[0,0,0,255]0",
                               "SetCurrentContext",
                               "Blt(10,13)(0,0,5,7)[100,100,100,255]0",
                               "SetCurrentContext",
                               "Blt(15,13)(15,0,5,7)[100,100,100,255]0",
                               "SetCurrentContext",
                               "Blt(22,13)(0,0,5,7)[100,100,100,255]0",
                           }));
}

// A listener learns of each text before it is drawn, with every layer's glyph boxes in the Graphics' own
// coordinates (those of the drawing above), and may leave the text out: then nothing reaches the device.
TEST_F(ImageFontTest, AListenerSeesTheGlyphBoxesAndMayLeaveTheTextOut) {
    struct Listener : TextDrawHost {
        bool TextDrawn(Graphics*, const std::wstring& text, const Color& color,
                       const std::vector<Rect>& glyphs) override {
            seen.push_back(text);
            colors.push_back(color);
            boxes = glyphs;
            return draw;
        }
        std::vector<std::wstring> seen;
        std::vector<Color> colors;
        std::vector<Rect> boxes;
        bool draw = true;
    } listener;
    SetTextDrawHost(&listener);
    auto font = Load("fonts\\font.txt");
    font->AddTag("glow");
    Testing::RecordingImage dest(100, 50);
    Graphics g(&dest);
    g.Translate(30, 5);
    font->DrawString(&g, 10, 20, L"AV", Color(100, 100, 100, 128), Rect());
    EXPECT_EQ(listener.seen, std::vector<std::wstring>{L"AV"});
    EXPECT_EQ(listener.colors[0], Color(100, 100, 100, 128));
    // Per character, each layer in the font's layer order: the main layer, the outline, the glow.
    const std::vector<Rect> expected = {Rect(10, 13, 5, 7), Rect(9, 12, 7, 9),  Rect(10, 13, 5, 7),
                                        Rect(19, 13, 5, 7), Rect(18, 12, 7, 9), Rect(19, 13, 5, 7)};
    EXPECT_EQ(listener.boxes, expected);
    EXPECT_EQ(dest.mCalls.size(), 6u);

    listener.draw = false;
    dest.mCalls.clear();
    font->DrawString(&g, 10, 20, L"VA", Color(100, 100, 100, 128), Rect());
    EXPECT_EQ(listener.seen.size(), 2u);
    EXPECT_TRUE(dest.mCalls.empty());
    EXPECT_FALSE(g.GetColorizeImages());
    SetTextDrawHost(nullptr);
}

TEST_F(ImageFontTest, OrderBucketsClampAndTheStackMultiplies) {
    auto font =
        LoadText("CreateLayer L1; LayerSetImage L1 'main.png'; LayerSetImageMap L1 ('A') ((0 0 5 7));\n"
                 "LayerSetColorMult L1 0xFF0000; LayerSetBaseOrder L1 500;\n"
                 "CreateLayerFrom L2 L1; LayerSetColorMult L2 0x00FF00; LayerSetBaseOrder L2 127;\n"
                 "CreateLayerFrom L3 L1; LayerSetColorMult L3 0x0000FF; LayerSetBaseOrder L3 -200;\n"
                 "CreateLayerFrom L4 L1; LayerSetColorMult L4 0x010101; LayerSetBaseOrder L4 5;\n"
                 "CreateLayer L4__Mod;\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    Testing::RecordingImage dest(50, 50);
    Graphics g(&dest);
    font->DrawString(&g, 0, 0, L"A", Color::White, Rect());
    EXPECT_EQ(dest.mCalls, (std::vector<std::string>{
                               "Blt(0,0)(0,0,5,7)[0,0,255,255]0", "Blt(0,0)(0,0,5,7)[1,1,1,255]0",
                               "Blt(0,0)(0,0,5,7)[255,0,0,255]0", "Blt(0,0)(0,0,5,7)[0,255,0,255]0"}));

    font->PushLayerColorMult("l4", Color(255, 128, 0, 255));
    font->PushLayerColorMult("L4", Color(128, 255, 255, 255));
    std::vector<size_t> sizes;
    for (const ActiveFontLayer& a : font->mActiveLayerList)
        sizes.push_back(a.mColorStack.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{0, 0, 0, 2, 2})); // the "__MOD" companion too
    EXPECT_EQ(font->mActiveLayerList.back().mColorStack.back(), Color(128, 128, 0, 255));
    font->SetScale(1.0); // rebuilding the active list empties the stacks
    font->Prepare();
    EXPECT_TRUE(font->mActiveLayerList.back().mColorStack.empty());
}

TEST_F(ImageFontTest, LongStringsStopAtTheRecordPoolAndScaledWidths) {
    auto font = LoadText("CreateLayer M; LayerSetImage M 'main.png'; LayerSetImageMap M ('A') ((0 0 5 7));\n"
                         "LayerSetCharWidths M ('A') (7);\n");
    Testing::RecordingImage dest(40000, 10);
    Graphics g(&dest);
    std::wstring text(5000, L'A');
    std::vector<Rect> rects;
    int width = 0;
    font->DrawStringEx(&g, 0, 0, text, Color::White, Rect(), &rects, &width);
    EXPECT_EQ(rects.size(), 4096u);
    EXPECT_EQ(dest.mCalls.size(), 4096u);
    EXPECT_EQ(width, 4096 * 7);
    EXPECT_EQ(font->StringWidth(text), 5000 * 7); // measuring has no pool
    // The pool is free again for the next call.
    font->DrawStringEx(&g, 0, 0, L"AA", Color::White, Rect(), &rects, &width);
    EXPECT_EQ(width, 14);

    // At scale 1.5 a glyph of width 7 advances 10 when drawn but measures 11.
    font->SetScale(1.5);
    EXPECT_EQ(font->StringWidth(L"A"), 11);
    font->DrawStringEx(&g, 0, 0, L"A", Color::White, Rect(), &rects, &width);
    EXPECT_EQ(width, 10);
}

TEST_F(ImageFontTest, CommandDetails) {
    auto font = LoadText("CreateHorzSpanRectList Strip (10 20 0 30) (5 7);\n"
                         "Define Size 5;\n"
                         "CreateLayer M;\n"
                         "LayerSetAlphaCorrection M Size;\n"
                         "LayerSetColorMult M (1 0.5 0 1);\n"
                         "LayerSetColorAdd M 0xFF0000;\n"
                         "LayerSetKerningPairs M ('AV' 'AT') (-2 -1);\n"
                         "LayerSetKerningPairs M ('BV') (-4);\n"
                         "LayerSetImage M 'main.png';\n"
                         "LayerSetImageMap M ('A' 'B' 'T') ((20 0 5 7) (100 100 0 3) (0 0 25 7));\n"
                         "LayerSetCharWidths M (\"'\" '\"' 'B') (3 4 5);\n"
                         "SetCharMap ('x' 'x' 'yy') ('A' 'B' 'C');\n");
    // The last command fails on its bad pair after entering the good one.
    ASSERT_EQ(folder.mHost.mErrors.size(), 1u);
    EXPECT_NE(folder.mHost.mErrors[0].find(L"Invalid Paramater Type on Line 12"), std::wstring::npos);
    EXPECT_EQ(font->MapChar('x'), 'A'); // the first mapping stays
    EXPECT_EQ(font->GetDefine(L"strip"), L"((10, 20, 5, 30), (15, 20, 7, 30))");
    FontLayer* m = Layer(*font, "M");
    EXPECT_EQ(m->mColorMult, Color(255, 127, 0, 255));
    EXPECT_EQ(m->mColorAdd, Color(255, 0, 0, 255));
    // A second kerning command replaces the table and every range of the first.
    ASSERT_EQ(m->mKerningData.size(), 1u);
    EXPECT_EQ(m->GetCharInfo('A')->mKerningCount, 0);
    EXPECT_EQ(m->GetCharInfo('B')->mKerningFirst, 0);
    EXPECT_EQ(m->GetCharInfo('B')->mKerningCount, 1);
    EXPECT_EQ(m->GetCharInfo('B')->mImageRect, Rect(100, 100, 0, 3)); // zero width is never bounds-checked
    EXPECT_EQ(m->GetCharInfo('\'')->mWidth, 3);                       // quote characters as characters
    EXPECT_EQ(m->GetCharInfo('"')->mWidth, 4);
}

TEST_F(ImageFontTest, ErrorTextsWithLineNumbers) {
    const std::wstring header = L"Font Descriptor Error in fonts\\bad.txt\r\n";
    struct Case {
        std::string text;
        const wchar_t* message;
        int line;
        const wchar_t* command;
    } cases[] = {
        {"CreateLayer A B;", L"Invalid Number of Parameters", 1, L"CreateLayer A B"},
        {"\nCreateLayer M;\nLayerSetDrawMode M 2;", L"Invalid Paramater Type", 3, L"LayerSetDrawMode M 2"},
        {"# comment\nFrobnicate 1;", L"Unknown Command", 2, L"Frobnicate 1"},
        {"LayerSetAscent Nope 3;", L"Undefined Layer", 1, L"LayerSetAscent Nope 3"},
        {"CreateLayer M;\nLayerSetCharWidths M ('A' 'B') (1);", L"List Size Mismatch", 2,
         L"LayerSetCharWidths M ('A' 'B') (1)"},
        {"CreateLayer M;\nLayerSetImage M 'missing.png';", L"Failed to Load Image", 2,
         L"LayerSetImage M 'missing.png'"},
        {"CreateLayer M;\nLayerSetImageMap M ('A') ((0 0 1 1));", L"Layer image not set", 2,
         L"LayerSetImageMap M ('A') ((0 0 1 1))"},
        {"CreateLayer M; LayerSetImage M 'main.png';\nLayerSetImageMap M ('A' 'B') ((20 0 5 7) (21 0 5 7));",
         L"Image rectangle out of bounds", 2, L"LayerSetImageMap M ('A' 'B') ((20 0 5 7) (21 0 5 7))"},
        {"Define Size 5;\nSetDefaultPointSize Size;", L"Invalid Paramater Type", 2,
         L"SetDefaultPointSize Size"},
        {"CreateLayer M;\nLayerSetColorMult M (1 0.5 0);", L"Invalid Paramater Type", 2,
         L"LayerSetColorMult M (1 0.5 0)"},
        {"CreateLayer M;\nLayerSetOffset M\n  (1 2 3);", L"Invalid Paramater Type", 2,
         L"LayerSetOffset M\n(1 2 3)"},
        {"Define 5x 1;", L"Invalid Paramater Type", 1, L"Define 5x 1"},
        {"CreateLayer M;\nLayerPointRange M 1 2 3;", L"Invalid Number of Parameters", 2,
         L"LayerPointRange M 1 2 3"},
        {"CreateLayer M;\n\nLayerSetOffset M " + std::string(DescParser::kMaxListDepth + 1, '(') + "1;",
         L"List Nesting Too Deep", 3, nullptr},
    };
    for (const Case& c : cases) {
        folder.mHost.mErrors.clear();
        auto font = LoadText(c.text, "bad.txt");
        EXPECT_FALSE(font->mFontData->mInitialized) << c.text;
        ASSERT_FALSE(folder.mHost.mErrors.empty()) << c.text;
        std::wstring expected = header + c.message + L" on Line " + std::to_wstring(c.line) + L":\r\n\r\n";
        if (c.command)
            EXPECT_EQ(folder.mHost.mErrors[0], expected + c.command) << c.text;
        else
            EXPECT_EQ(folder.mHost.mErrors[0].substr(0, expected.size()), expected) << c.text;
        // Nothing draws or measures.
        EXPECT_EQ(font->StringWidth(L"A"), 0);
    }
    // An unknown layer as a copy source is reported twice.
    folder.mHost.mErrors.clear();
    LoadText("CreateLayerFrom A Nope;", "bad.txt");
    ASSERT_EQ(folder.mHost.mErrors.size(), 2u);
    EXPECT_NE(folder.mHost.mErrors[1].find(L"Invalid Paramater Type on Line 1"), std::wstring::npos);
    // A missing file: the parser's message, no line.
    folder.mHost.mErrors.clear();
    Load("fonts\\nothere.txt");
    ASSERT_EQ(folder.mHost.mErrors.size(), 1u);
    EXPECT_EQ(folder.mHost.mErrors[0],
              L"Font Descriptor Error in fonts\\nothere.txt\r\nUnable to open file: fonts\\nothere.txt");
    // A taken layer name is reported and the load goes on.
    folder.mHost.mErrors.clear();
    auto font = LoadText("CreateLayer Main;\nCreateLayer main;\nCreateLayer Other;", "bad.txt");
    EXPECT_TRUE(font->mFontData->mInitialized);
    EXPECT_EQ(font->mFontData->mFontLayerList.size(), 3u);
    ASSERT_EQ(folder.mHost.mErrors.size(), 1u);
    EXPECT_EQ(folder.mHost.mErrors[0], header + L"Layer Already Exists on Line 2:\r\n\r\nCreateLayer main");
}

TEST(CharInfoTable, CollisionsChainIntoOverflowBuckets) {
    CharInfoTable table;
    uint16_t first = 'A', second = 0;
    for (uint32_t c = 'B'; c < 0x10000 && !second; ++c)
        if (CharInfoTable::HomeBucket(static_cast<uint16_t>(c)) == CharInfoTable::HomeBucket(first))
            second = static_cast<uint16_t>(c);
    ASSERT_NE(second, 0);
    table.GetCharInfo(first)->mWidth = 3;
    table.GetCharInfo(second)->mWidth = 5;
    EXPECT_EQ(table.GetCharInfo(first)->mWidth, 3);
    EXPECT_EQ(table.GetCharInfo(second)->mWidth, 5);
    EXPECT_EQ(table.GetCharInfo(first)->mBucketIndex, static_cast<int>(CharInfoTable::HomeBucket(first)));
    EXPECT_GE(table.GetCharInfo(second)->mBucketIndex, 1024);
    EXPECT_EQ(table.CharOf(*table.GetCharInfo(second)), second);
    EXPECT_EQ(table.mEntries.size(), 2u);
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

TEST_F(ImageFontTest, LegacyImageAndWidthsFile) {
    folder.mFolder.WriteFile("fonts/legacy.txt", "4 6\nA 5\nB 5\nc 4\n");
    MemoryImage strip;
    strip.Create(14, 7);
    {
        ImageFont font(&strip, "fonts/legacy.txt");
        ASSERT_TRUE(font.mFontData->mInitialized);
        FontLayer* main = font.mFontData->mFontLayerMap.at("MAIN");
        EXPECT_EQ(main->mAscent, 6);
        EXPECT_EQ(main->mDefaultHeight, 7);
        EXPECT_EQ(main->GetCharInfo('B')->mImageRect, Rect(5, 0, 5, 7));
        EXPECT_EQ(main->GetCharInfo('c')->mImageRect, Rect(10, 0, 4, 7));
        EXPECT_EQ(font.MapChar('a'), 'A'); // only upper case has a width
        EXPECT_EQ(font.MapChar('C'), 'c'); // only lower case has a width
        EXPECT_EQ(font.StringWidth(L"ab C"), 5 + 5 + 4 + 4);
        EXPECT_EQ(font.GetHeight(), 7);
        Testing::RecordingImage dest(40, 20);
        Graphics g(&dest);
        font.DrawString(&g, 0, 10, L"B", Color::White, Rect());
        EXPECT_EQ(dest.mCalls, std::vector<std::string>{"Blt(0,4)(5,0,5,7)[255,255,255,255]0"});
        // A copy rebuilds its own active layers and never holds the original's images.
        std::unique_ptr<Font> copy(font.Duplicate());
        EXPECT_EQ(copy->StringWidth(L"AB"), 10);
    }
    ImageFont missing(&strip, "fonts/none.txt");
    EXPECT_FALSE(missing.mFontData->mInitialized);
    EXPECT_EQ(missing.StringWidth(L"A"), 0);
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

TEST_F(ImageFontTest, AbsurdNumbersNeitherOverflowNorReachTheBlitter) {
    auto font = LoadText("CreateLayer M; LayerSetImage M 'main.png';\n"
                         "LayerSetImageMap M ('A' 'B') ((0 0 5 7) (-2147483648 0 0 5));\n"
                         "LayerSetCharWidths M ('A' 'B') (2147483647 7);\n"
                         "LayerSetOffset M (2000000000 -2000000000);\n"
                         "LayerSetCharOffsets M ('A') ((2000000000 2000000000));\n"
                         "LayerSetKerningPairs M ('AA') (-32768);\n"
                         "LayerSetCharOrders M ('A') (2147483647);\n"
                         "LayerSetBaseOrder M 2147483647;\n"
                         "LayerSetAscent M -2147483648;\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    Testing::RecordingImage dest(50, 50);
    Graphics g(&dest);
    for (double scale : {1.0, 1.5}) {
        font->SetScale(scale);
        font->DrawString(&g, 0, 10, L"AAB", Color::White, Rect());
        EXPECT_GT(font->StringWidth(L"AAB"), 0);
    }
    for (const std::string& call : dest.mCalls)
        EXPECT_EQ(call.find("(-2147483648"), std::string::npos) << call;
}

} // namespace
} // namespace Sorvan

namespace Sorvan {
namespace {

// Character 0 marks an empty bucket: a descriptor naming it gets the parameter-type error, and no
// other glyph's record is touched, whether the table is empty or not.
TEST_F(ImageFontTest, CharacterZeroIsRefusedAndNeverOverwritesAGlyph) {
    const std::string nul(1, '\0');
    struct Case {
        std::string command;
        bool withOtherGlyph;
    } cases[] = {
        {"LayerSetCharWidths M ('" + nul + "') (5);", false},
        {"LayerSetCharWidths M ('" + nul + "') (5);", true},
        {"LayerSetCharOffsets M ('" + nul + "') ((3 4));", true},
        {"LayerSetCharOrders M ('" + nul + "') (9);", true},
        {"LayerSetImageMap M ('" + nul + "') ((10 0 5 7));", false},
        {"LayerSetImageMap M ('" + nul + "') ((10 0 5 7));", true},
        {"LayerSetKerningPairs M ('" + nul + "A') (-3);", true},
    };
    for (const Case& c : cases) {
        folder.mHost.mErrors.clear();
        std::string text = "CreateLayer M; LayerSetImage M 'main.png';\n";
        if (c.withOtherGlyph)
            text += "LayerSetImageMap M ('A') ((0 0 5 7)); LayerSetCharWidths M ('A') (6);\n";
        text += c.command + "\n";
        auto font = LoadText(text, "nul.txt");
        ASSERT_FALSE(folder.mHost.mErrors.empty()) << c.command;
        EXPECT_NE(folder.mHost.mErrors[0].find(L"Invalid Paramater Type on Line"), std::wstring::npos)
            << c.command;
        FontLayer* m = Layer(*font, "M");
        EXPECT_EQ(m->mCharTable.mEntries.size(), c.withOtherGlyph ? 1u : 0u) << c.command;
        if (c.withOtherGlyph) {
            EXPECT_EQ(m->GetCharInfo('A')->mImageRect, Rect(0, 0, 5, 7)) << c.command;
            EXPECT_EQ(m->GetCharInfo('A')->mWidth, 6) << c.command;
            EXPECT_EQ(m->GetCharInfo('A')->mOffset, (Point{0, 0})) << c.command;
        }
    }
}

TEST(CharInfoTable, CodeZeroIsABlankRecordThatIsNeverStored) {
    CharInfoTable table;
    table.GetCharInfo(0)->mWidth = 9; // an empty table: nothing to bind to
    EXPECT_TRUE(table.mEntries.empty());
    table.GetCharInfo('A')->mWidth = 3;
    CharInfo* zero = table.GetCharInfo(0);
    EXPECT_EQ(zero->mWidth, 0);
    zero->mWidth = 7;
    EXPECT_EQ(table.GetCharInfo('A')->mWidth, 3);
    EXPECT_EQ(table.mEntries.size(), 1u);
}

TEST_F(ImageFontTest, TextHoldingCharacterZeroMeasuresAndDraws) {
    auto font = Load("fonts\\font.txt");
    const std::wstring text(L"A\0V", 3);
    EXPECT_EQ(font->StringWidth(text), 6 + 1 + 6); // the spacing after A, no glyph of its own
    Testing::RecordingImage dest(50, 20);
    Graphics g(&dest);
    font->DrawString(&g, 0, 10, text, Color::White, Rect());
    EXPECT_EQ(font->mFontData->mFontLayerMap.at("MAIN")->mCharTable.mEntries.size(), 6u);
}

// Negative glyph sides would pass the size checks of the scaled layer and end in an allocation that
// cannot succeed; the descriptor refuses them, and hand-made font data with them still draws.
TEST_F(ImageFontTest, NegativeGlyphSidesAreRefused) {
    const char* rects[] = {"(0 0 -5 7)", "(0 0 5 -7)", "(0 0 0 -7)", "(0 0 -2147483648 7)"};
    for (const char* r : rects) {
        folder.mHost.mErrors.clear();
        auto font = LoadText(std::string("CreateLayer M; LayerSetImage M 'main.png';\n"
                                         "LayerSetImageMap M ('A') (") +
                                 r + ");\n",
                             "neg.txt");
        EXPECT_FALSE(font->mFontData->mInitialized) << r;
        ASSERT_FALSE(folder.mHost.mErrors.empty()) << r;
        EXPECT_NE(folder.mHost.mErrors[0].find(L"Image rectangle out of bounds on Line 2"),
                  std::wstring::npos)
            << r;
    }
    auto font = LoadText("CreateLayer M; LayerSetImage M 'main.png';\n"
                         "LayerSetImageMap M ('A' 'B') ((0 0 5 7) (5 0 5 6));\n"
                         "LayerSetCharOffsets M ('B') ((0 1));\n");
    ASSERT_TRUE(font->mFontData->mInitialized);
    for (CharInfo& info : Layer(*font, "M")->mCharTable.mEntries)
        info.mImageRect.mWidth = -2000000000;
    font->SetScale(1.5);
    Testing::RecordingImage dest(50, 20);
    Graphics g(&dest);
    EXPECT_NO_THROW(font->DrawString(&g, 0, 10, L"AB", Color::White, Rect()));
}

} // namespace
} // namespace Sorvan
