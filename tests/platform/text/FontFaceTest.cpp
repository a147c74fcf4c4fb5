#include "platform/text/FontFace.h"

#include <gtest/gtest.h>

#include <vector>

namespace Sorvan::Platform {
namespace {

TEST(FontFace, ProgramFaceNamesMapToTheDefaultFace) {
    for (const char* name : {"Tahoma", "Arial", "Arial Unicode MS", "tahoma"}) {
        int index = -1;
        std::string file = FontFace::ResolveFaceFile(name, {}, &index);
        EXPECT_NE(file.find("DejaVuSans.ttf"), std::string::npos) << name << " -> " << file;
    }
    int index = 0;
    EXPECT_NE(FontFace::ResolveFaceFile("Arial", {true, false, false}, &index).find("DejaVuSans-Bold"),
              std::string::npos);
    // Any other name still finds an installed face.
    EXPECT_FALSE(FontFace::ResolveFaceFile("No Such Face 123", {}, &index).empty());
}

TEST(FontFace, MetricsMeasureAndCoverage) {
    auto face = FontFace::Open("Tahoma", 16, {});
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetEmPixels(), 16);
    // DejaVu Sans: ascender 0.928 em, descender 0.236 em, rounded outward.
    EXPECT_EQ(face->GetAscent(), 15);
    EXPECT_EQ(face->GetDescent(), 4);
    EXPECT_EQ(face->GetHeight(), 19);
    EXPECT_EQ(face->MeasureText(L""), 0);
    int one = face->MeasureText(L"i"), two = face->MeasureText(L"ii");
    EXPECT_GT(one, 0);
    EXPECT_EQ(two, 2 * one);
    EXPECT_GT(face->MeasureText(L"W"), one);

    // A capital I covers the rows between the cap height and the baseline, and nothing below it.
    const int w = face->MeasureText(L"I"), h = face->GetHeight();
    std::vector<uint8_t> mask(static_cast<size_t>(w * h), 0);
    face->RenderText(L"I", 0, 0, mask.data(), w, h);
    auto rowCovered = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (mask[static_cast<size_t>(y * w + x)] > 128) return true;
        return false;
    };
    EXPECT_TRUE(rowCovered(face->GetAscent() - 1));
    EXPECT_TRUE(rowCovered(face->GetAscent() - 10));
    EXPECT_FALSE(rowCovered(face->GetAscent() + 1));
    EXPECT_FALSE(rowCovered(0));
    // Rendering outside the mask is clipped, not written.
    face->RenderText(L"WWWW", -20, -8, mask.data(), w, h);
}

// Drawing the same text again takes its characters from the cache; a text of more characters than the
// cache holds draws as a face that has cached nothing would.
TEST(FontFace, RenderedCharactersAreKeptAndDrawnTheSame) {
    auto face = FontFace::Open("Tahoma", 16, {});
    auto fresh = FontFace::Open("Tahoma", 16, {});
    ASSERT_NE(face, nullptr);
    ASSERT_NE(fresh, nullptr);
    auto render = [](FontFace& f, const std::wstring& text) {
        const int w = f.MeasureText(text), h = f.GetHeight();
        std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 0);
        f.RenderText(text, 0, 0, mask.data(), w, h);
        return mask;
    };
    const std::wstring line = L"Sorvan sample: 1234 updates, windowed";
    std::vector<uint8_t> first = render(*face, line);
    size_t rasterised = face->RasterisedGlyphs();
    EXPECT_LT(rasterised, line.size()); // repeated characters are rasterised once
    EXPECT_EQ(render(*face, line), first);
    EXPECT_EQ(face->RasterisedGlyphs(), rasterised);

    std::wstring many;
    for (wchar_t c = 0x20; c < 0x20 + 2 * static_cast<wchar_t>(FontFace::kCachedGlyphs); ++c)
        many += c;
    EXPECT_EQ(render(*face, many), render(*fresh, many));
    EXPECT_EQ(render(*face, line), first);
}

} // namespace
} // namespace Sorvan::Platform
