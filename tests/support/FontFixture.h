#pragma once
// A layered test font made on the spot: glyph images drawn from small bitmaps and a descriptor that
// uses every command, in a folder of its own; and a font host over a shared-image store.
#include "framework/core/PathUtils.h"
#include "framework/graphics/FontHost.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/ScratchFolder.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace Sorvan::Testing {

class TestFontHost : public FontHost {
public:
    SharedImageStore mStore;
    std::vector<std::wstring> mErrors;
    int mReads = 0;

    SharedImageRef GetSharedImage(const std::string& name, const std::string& variant, bool* isNew,
                                  bool commitBits) override {
        return mStore.GetSharedImage(name, variant, isNew, commitBits);
    }
    void ShowFatalErrorW(const std::wstring& text) override { mErrors.push_back(text); }
    bool ReadBufferFromFile(const std::string& path, std::vector<uint8_t>* out, bool liveOnly) override {
        ++mReads;
        return FontHost::ReadBufferFromFile(path, out, liveOnly);
    }
};

struct GlyphBitmap {
    char c;
    std::vector<const char*> rows;
};

inline const std::vector<GlyphBitmap>& TestGlyphs() {
    static const std::vector<GlyphBitmap> glyphs = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'B', {"####.", "#...#", "####.", "#...#", "#...#", "#...#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
        {'o', {".###.", "#...#", "#...#", "#...#", ".###."}},
    };
    return glyphs;
}

inline void WriteTestPng(const std::string& path, int w, int h, const std::vector<uint32_t>& pixels) {
    ImageLib::Image image;
    image.Create(w, h);
    std::memcpy(image.mBits, pixels.data(), pixels.size() * 4);
    ImageLib::WritePNGImage(path, &image);
}

// Writes main.png (5-pixel cells, white), outline.png (7 x 9 cells, the glyphs grown by one pixel),
// glow.png (orange, half transparent) and font.txt into dir.
inline void MakeFontFixture(const std::string& dir) {
    const auto& glyphs = TestGlyphs();
    std::vector<uint32_t> mainPx(25 * 7, 0), glowPx(25 * 7, 0), outlinePx(35 * 9, 0);
    for (size_t g = 0; g < glyphs.size(); ++g) {
        const auto& rows = glyphs[g].rows;
        for (size_t y = 0; y < rows.size(); ++y)
            for (int x = 0; x < 5; ++x) {
                if (rows[y][x] != '#') continue;
                mainPx[y * 25 + g * 5 + x] = 0xFFFFFFFF;
                glowPx[y * 25 + g * 5 + x] = 0x80FF8000;
                for (int dy = 0; dy <= 2; ++dy)
                    for (int dx = 0; dx <= 2; ++dx)
                        outlinePx[(y + dy) * 35 + g * 7 + x + dx] = 0xFFFFFFFF;
            }
    }
    WriteTestPng(dir + "/main.png", 25, 7, mainPx);
    WriteTestPng(dir + "/glow.png", 25, 7, glowPx);
    WriteTestPng(dir + "/outline.png", 35, 9, outlinePx);
    std::ofstream(dir + "/font.txt") << R"(# Test font: a main layer, its outline and a coloured glow.
Define Chars ('A' 'B' 'T' 'V');
Define AlphaDef 3;
CreateHorzSpanRectList MainRects (0 0 99 7) (5 5 5 5);
CreateHorzSpanRectList OutlineRects (0 0 0 9) (7 7 7 7);
SetDefaultPointSize 0x0C;
SetCharMap ('a' 'b') ('A' 'B');
CreateLayer Main;
LayerSetImage Main 'main.png';
LayerSetImageMap Main Chars MainRects;
LayerSetImageMap Main ('o' ' ')
    ((20 0 5 5) (0 0 0 0));
LayerSetCharOffsets Main ('o') ((0 2));
LayerSetCharWidths Main ('A' 'B' 'T' 'V' 'o' ' ') (6 6 6 6 6 4);
LayerSetAscent Main 7;
LayerSetAscentPadding Main 1;
LayerSetLineSpacingOffset Main 2;
LayerSetSpacing Main 1;
LayerSetKerningPairs Main ('AV' 'AT' 'To') (-2 -1 -3);
LayerSetCharOrders Main ('T') (0);
LayerSetExInfo Main ('Author') ('tests');
LayerSetAlphaCorrection Main AlphaDef;
LayerSetPointSize Main 12;
CreateLayerFrom Outline Main;
layersetimage outline 'outline.png';
LayerSetImageMap Outline Chars OutlineRects;
LayerSetImageMap Outline ('o') ((28 0 7 7));
LayerSetOffset Outline (-1 -1);
LayerSetColorMult Outline (0 0 0 1);
LayerSetBaseOrder Outline -1;
LayerSetHeight Outline 9;
LayerExcludeTags Outline ('flat');
CreateLayer Glow;
LayerSetImage Glow "glow.png";
LayerSetImageMap Glow Chars MainRects;
LayerSetAscent Glow 7;
LayerSetCharWidths Glow ('A') (9);
LayerSetDrawMode Glow 1;
LayerSetColorAdd Glow 0x10203040;
LayerRequireTags Glow ('glow');
LayerPointRange Glow 10 20;
)";
}

// Runs a test inside a scratch folder holding the fixture font, with the host published and the
// application-data folder inside the scratch folder.
class FontFolder {
public:
    ScratchFolder mFolder;
    TestFontHost mHost;
    std::string mOldDir;

    FontFolder() {
        char cwd[4096];
        mOldDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
        mFolder.MakeFolder("fonts");
        mFolder.MakeFolder("appdata");
        MakeFontFixture(mFolder / "fonts");
        if (chdir(mFolder.Path().c_str()) != 0) mOldDir.clear();
        SetAppDataFolder(mFolder / "appdata");
        SetFontHost(&mHost);
    }
    ~FontFolder() {
        SetFontHost(nullptr);
        if (!mOldDir.empty() && chdir(mOldDir.c_str()) != 0) mOldDir.clear();
    }
};

} // namespace Sorvan::Testing
