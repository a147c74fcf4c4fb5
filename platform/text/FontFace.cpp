#include "platform/text/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <mutex>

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

struct FontFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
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
        if (FT_Load_Char(mImpl->face, static_cast<FT_ULong>(c & 0xFFFF), FT_LOAD_DEFAULT) != 0) continue;
        width += static_cast<int>((mImpl->face->glyph->advance.x + 32) >> 6);
    }
    return width;
}

void FontFace::RenderText(const std::wstring& text, int x, int y, uint8_t* mask, int width, int height) {
    FT_Face face = mImpl->face;
    int pen = x;
    const int baseline = y + mAscent;
    for (wchar_t c : text) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c & 0xFFFF), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) !=
            0)
            continue;
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned row = 0; row < bm.rows; ++row) {
                int dy = baseline - slot->bitmap_top + static_cast<int>(row);
                if (dy < 0 || dy >= height) continue;
                const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
                for (unsigned col = 0; col < bm.width; ++col) {
                    int dx = pen + slot->bitmap_left + static_cast<int>(col);
                    if (dx < 0 || dx >= width) continue;
                    uint8_t& d = mask[static_cast<size_t>(dy) * width + dx];
                    d = static_cast<uint8_t>(std::min(255, d + src[col]));
                }
            }
        }
        pen += static_cast<int>((slot->advance.x + 32) >> 6);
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
