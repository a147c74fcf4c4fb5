#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan::Content {

// One glyph's coverage and metrics, in pixels.
struct Glyph {
    int width = 0, height = 0;
    int left = 0, top = 0; // bitmap origin from the pen position and the baseline (top is up)
    int advance = 0;
    std::vector<uint8_t> coverage;
};

// A DejaVu face file opened with FreeType at one pixel size. The file is named by its stem
// ("DejaVuSerif-Bold") under the folder Debian installs the faces in, so the glyphs depend only on the
// installed package, never on the font configuration.
class GlyphFace {
public:
    GlyphFace() = default;
    ~GlyphFace();
    GlyphFace(const GlyphFace&) = delete;
    GlyphFace& operator=(const GlyphFace&) = delete;

    bool Open(const std::string& stem, int pixels);
    int Ascent() const { return mAscent; }
    int Descent() const { return mDescent; }
    bool HasGlyph(wchar_t c) const;
    Glyph Render(wchar_t c) const;
    // Kerning of a pair in whole pixels (0 when the face has none).
    int Kerning(wchar_t left, wchar_t right) const;
    // Advances and kerning of a line.
    int Measure(const std::wstring& text) const;
    // Adds a line's coverage into the mask (saturating), the pen starting at x on the baseline.
    void Render(const std::wstring& text, int x, int baseline, uint8_t* mask, int width, int height) const;

    static std::string FacePath(const std::string& stem);

private:
    void Close();
    void* mLibrary = nullptr;
    void* mFace = nullptr;
    int mAscent = 0, mDescent = 0;
};

} // namespace Sorvan::Content
