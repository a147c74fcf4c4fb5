#pragma once
#include "framework/graphics/Font.h"

#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

namespace Platform {
class FontFace;
}
class FontHost;

// A font of the system, rasterised by the platform text layer. Used for debug displays and the
// default labels of stock widgets, not for the game's own text.
class SysFont : public Font {
public:
    static constexpr int kAnsiCharset = 0;
    static constexpr int kNominalDpi = 96;

    std::unique_ptr<Platform::FontFace> mFace;
    FontHost* mApp = nullptr;
    bool mDrawShadow = false;
    bool mSimulateBold = false;

    SysFont(const std::string& faceName, int pointSize, bool bold = false, bool italic = false,
            bool underline = false);
    // At the screen's vertical dots per inch; dpi 0 asks the platform (96 here).
    SysFont(FontHost* app, const std::string& faceName, int pointSize, int charset, int dpi = 0);
    SysFont(const SysFont& other);
    ~SysFont() override;

    int StringWidth(const std::wstring& text) override;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const Rect& clip) override;
    Font* Duplicate() override;

    // The character height asked of the face: point size x dpi / 72, rounded as MulDiv rounds.
    int GetEmPixels() const { return mEmPixels; }

    // The coloured pixels of a text as the white-over and black-over renders give them, with the
    // text's top-left at (0, 0): w x h 0xAARRGGBB values, not premultiplied.
    std::vector<uint32_t> RenderPixels(const std::wstring& text, const Color& color, int* width, int* height);

    // Combines one pixel rendered over white (p) and over black (q) into colour and coverage.
    static uint32_t CombineWhiteBlack(uint32_t p, uint32_t q);

private:
    void Init(FontHost* app, bool bold, const std::string& face, int pointSize, int charset, bool italic,
              bool underline, int dpi);

    std::string mFaceName;
    int mEmPixels = 0;
    bool mBold = false, mItalic = false, mUnderline = false;
};

} // namespace Sorvan
