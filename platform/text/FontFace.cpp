#include "platform/text/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Sorvan::Platform {

namespace {

std::mutex gFontconfigLock;

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The faces the program names for its debug and widget text; all are plain sans-serif faces.
std::string MapFaceName(const std::string& name) {
    std::string lower = Lower(name);
    if (lower.empty() || lower == "tahoma" || lower == "arial" || lower == "arial unicode ms")
        return "DejaVu Sans";
    return name;
}

} // namespace

// A character as the face renders it: its coverage rows, where they sit against the pen and the
// baseline, and how far the pen moves.
struct FontFace::Glyph {
    std::vector<uint8_t> coverage; // rows of `width` bytes
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    bool gray = false;
};

struct FontFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Most recently used first; the map finds a character's entry.
    std::list<std::pair<uint16_t, Glyph>> glyphs;
    std::unordered_map<uint16_t, std::list<std::pair<uint16_t, Glyph>>::iterator> byCharacter;
    std::unordered_map<uint16_t, int> measured; // advances as measuring loads them; 0 when missing
    std::unordered_map<uint16_t, bool> missing; // characters the face cannot render
};

std::string FontFace::ResolveFaceFile(const std::string& faceName, const Options& options, int* index) {
    std::lock_guard<std::mutex> lock(gFontconfigLock);
    *index = 0;
    if (!FcInit()) return "";
    FcPattern* pattern = FcPatternCreate();
    std::string family = MapFaceName(faceName);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, options.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, options.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string path;
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

std::unique_ptr<FontFace> FontFace::Open(const std::string& faceName, int emPixels, const Options& options) {
    int index = 0;
    std::string path = ResolveFaceFile(faceName, options, &index);
    if (path.empty()) return nullptr;
    std::unique_ptr<FontFace> font(new FontFace());
    font->mImpl = new Impl();
    font->mOptions = options;
    font->mFilePath = path;
    font->mEmPixels = std::max(emPixels, 1);
    if (FT_Init_FreeType(&font->mImpl->library) != 0) return nullptr;
    if (FT_New_Face(font->mImpl->library, path.c_str(), index, &font->mImpl->face) != 0) return nullptr;
    FT_Face face = font->mImpl->face;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font->mEmPixels)) != 0) return nullptr;
    // Whole pixels, rounded outward, as the text metrics of the original platform report them.
    font->mAscent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    font->mDescent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    return font;
}

FontFace::~FontFace() {
    if (!mImpl) return;
    if (mImpl->face) FT_Done_Face(mImpl->face);
    if (mImpl->library) FT_Done_FreeType(mImpl->library);
    delete mImpl;
}

int FontFace::MeasureText(const std::wstring& text) {
    int width = 0;
    for (wchar_t c : text) {
        uint16_t character = static_cast<uint16_t>(c & 0xFFFF);
        auto known = mImpl->measured.find(character);
        if (known == mImpl->measured.end()) {
            int advance = 0;
            if (FT_Load_Char(mImpl->face, character, FT_LOAD_DEFAULT) == 0)
                advance = static_cast<int>((mImpl->face->glyph->advance.x + 32) >> 6);
            if (mImpl->measured.size() >= kCachedGlyphs) mImpl->measured.clear();
            known = mImpl->measured.emplace(character, advance).first;
        }
        width += known->second;
    }
    return width;
}

const FontFace::Glyph* FontFace::RenderedGlyph(uint16_t character) {
    auto found = mImpl->byCharacter.find(character);
    if (found != mImpl->byCharacter.end()) {
        mImpl->glyphs.splice(mImpl->glyphs.begin(), mImpl->glyphs, found->second);
        return &found->second->second;
    }
    if (mImpl->missing.count(character)) return nullptr;
    FT_Face face = mImpl->face;
    if (FT_Load_Char(face, character, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
        if (mImpl->missing.size() >= kCachedGlyphs) mImpl->missing.clear();
        mImpl->missing.emplace(character, true);
        return nullptr;
    }
    ++mRasterised;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    Glyph glyph;
    glyph.gray = bm.pixel_mode == FT_PIXEL_MODE_GRAY;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (glyph.gray) {
        glyph.width = static_cast<int>(bm.width);
        glyph.rows = static_cast<int>(bm.rows);
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
        for (int row = 0; row < glyph.rows; ++row)
            std::copy_n(bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch, glyph.width,
                        glyph.coverage.begin() + static_cast<ptrdiff_t>(row) * glyph.width);
    }
    if (mImpl->glyphs.size() >= kCachedGlyphs) {
        mImpl->byCharacter.erase(mImpl->glyphs.back().first);
        mImpl->glyphs.pop_back();
    }
    mImpl->glyphs.emplace_front(character, std::move(glyph));
    mImpl->byCharacter[character] = mImpl->glyphs.begin();
    return &mImpl->glyphs.front().second;
}

void FontFace::RenderText(const std::wstring& text, int x, int y, uint8_t* mask, int width, int height) {
    FT_Face face = mImpl->face;
    int pen = x;
    const int baseline = y + mAscent;
    for (wchar_t c : text) {
        const Glyph* glyph = RenderedGlyph(static_cast<uint16_t>(c & 0xFFFF));
        if (!glyph) continue;
        if (glyph->gray) {
            for (int row = 0; row < glyph->rows; ++row) {
                int dy = baseline - glyph->top + row;
                if (dy < 0 || dy >= height) continue;
                const uint8_t* src = glyph->coverage.data() + static_cast<ptrdiff_t>(row) * glyph->width;
                for (int col = 0; col < glyph->width; ++col) {
                    int dx = pen + glyph->left + col;
                    if (dx < 0 || dx >= width) continue;
                    uint8_t& d = mask[static_cast<size_t>(dy) * width + dx];
                    d = static_cast<uint8_t>(std::min(255, d + src[col]));
                }
            }
        }
        pen += glyph->advance;
    }
    if (mOptions.underline && pen > x) {
        int thickness = std::max(
            1,
            static_cast<int>((FT_MulFix(face->underline_thickness, face->size->metrics.y_scale) + 32) >> 6));
        int top =
            baseline -
            static_cast<int>((FT_MulFix(face->underline_position, face->size->metrics.y_scale) + 32) >> 6);
        for (int dy = top; dy < top + thickness; ++dy) {
            if (dy < 0 || dy >= height) continue;
            for (int dx = std::max(x, 0); dx < std::min(pen, width); ++dx)
                mask[static_cast<size_t>(dy) * width + dx] = 255;
        }
    }
}

} // namespace Sorvan::Platform
