#include "content/ContentGlyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace Sorvan::Content {

namespace {
FT_Face FaceOf(void* face) {
    return static_cast<FT_Face>(face);
}
} // namespace

GlyphFace::~GlyphFace() {
    Close();
}

void GlyphFace::Close() {
    if (mFace) FT_Done_Face(FaceOf(mFace));
    if (mLibrary) FT_Done_FreeType(static_cast<FT_Library>(mLibrary));
    mFace = mLibrary = nullptr;
}

std::string GlyphFace::FacePath(const std::string& stem) {
    return "/usr/share/fonts/truetype/dejavu/" + stem + ".ttf";
}

bool GlyphFace::Open(const std::string& stem, int pixels) {
    Close();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    mLibrary = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, FacePath(stem).c_str(), 0, &face) != 0) return false;
    mFace = face;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(pixels, 1))) != 0) return false;
    mAscent = int((face->size->metrics.ascender + 63) >> 6);
    mDescent = int((-face->size->metrics.descender + 63) >> 6);
    return true;
}

bool GlyphFace::HasGlyph(wchar_t c) const {
    return mFace && FT_Get_Char_Index(FaceOf(mFace), FT_ULong(c)) != 0;
}

Glyph GlyphFace::Render(wchar_t c) const {
    Glyph g;
    if (!mFace) return g;
    FT_Face face = FaceOf(mFace);
    if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    g.width = int(slot->bitmap.width);
    g.height = int(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = int((slot->advance.x + 32) >> 6);
    g.coverage.resize(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++)
            g.coverage[size_t(y) * size_t(g.width) + size_t(x)] =
                slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return g;
}

int GlyphFace::Kerning(wchar_t left, wchar_t right) const {
    if (!mFace || !FT_HAS_KERNING(FaceOf(mFace))) return 0;
    FT_Face face = FaceOf(mFace);
    FT_Vector k{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(left)),
                       FT_Get_Char_Index(face, FT_ULong(right)), FT_KERNING_DEFAULT, &k) != 0)
        return 0;
    return int(k.x >= 0 ? (k.x + 32) >> 6 : -((-k.x + 32) >> 6));
}

int GlyphFace::Measure(const std::wstring& text) const {
    int width = 0;
    for (size_t i = 0; i < text.size(); i++) {
        width += Render(text[i]).advance;
        if (i + 1 < text.size()) width += Kerning(text[i], text[i + 1]);
    }
    return width;
}

void GlyphFace::Render(const std::wstring& text, int x, int baseline, uint8_t* mask, int width,
                       int height) const {
    for (size_t i = 0; i < text.size(); i++) {
        Glyph g = Render(text[i]);
        for (int gy = 0; gy < g.height; gy++)
            for (int gx = 0; gx < g.width; gx++) {
                int px = x + g.left + gx, py = baseline - g.top + gy;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                uint8_t& m = mask[size_t(py) * size_t(width) + size_t(px)];
                m = uint8_t(std::min(255, m + g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)]));
            }
        x += g.advance;
        if (i + 1 < text.size()) x += Kerning(text[i], text[i + 1]);
    }
}

} // namespace Sorvan::Content
