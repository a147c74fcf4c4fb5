#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Sorvan::Platform {

// A system font at one pixel size, rasterised into 8-bit coverage. The face names the program uses
// for its system fonts map to DejaVu Sans; other names go to the installed face that matches best.
class FontFace {
public:
    struct Options {
        bool bold = false;
        bool italic = false;
        bool underline = false;
    };

    // emPixels is the character (em) height in pixels. Null when no face can be opened at all.
    static std::unique_ptr<FontFace> Open(const std::string& faceName, int emPixels, const Options& options);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int GetAscent() const { return mAscent; }
    int GetDescent() const { return mDescent; }
    int GetHeight() const { return mAscent + mDescent; }
    int GetEmPixels() const { return mEmPixels; }
    const std::string& GetFilePath() const { return mFilePath; }

    // Sum of the advances of the 16-bit characters of the text.
    int MeasureText(const std::wstring& text);
    // Adds the text's coverage into a mask of width x height bytes (saturating), with the pen starting
    // at (x, y) where y is the top of the line; the baseline lies at y + ascent.
    void RenderText(const std::wstring& text, int x, int y, uint8_t* mask, int width, int height);

    // The file the given face name resolves to, as fontconfig reports it.
    static std::string ResolveFaceFile(const std::string& faceName, const Options& options, int* index);

    // Rendered characters kept per face, the least recently used dropped first.
    static constexpr size_t kCachedGlyphs = 256;
    // Characters rasterised since the face was opened (each at most once while it stays cached).
    size_t RasterisedGlyphs() const { return mRasterised; }

private:
    FontFace() = default;
    struct Glyph;
    // The character rendered (coverage, placement and advance), from the cache or rasterised into it;
    // null when the face has no such character.
    const Glyph* RenderedGlyph(uint16_t character);
    size_t mRasterised = 0;
    struct Impl;
    Impl* mImpl = nullptr;
    int mEmPixels = 0;
    int mAscent = 0;
    int mDescent = 0;
    std::string mFilePath;
    Options mOptions;
};

} // namespace Sorvan::Platform
