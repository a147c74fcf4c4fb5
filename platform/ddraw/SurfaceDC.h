#pragma once
#include "platform/ddraw/DDrawTypes.h"

#include <string>

namespace Sorvan {

namespace Platform {
class FontFace;
}
class DDSurface;

// A locked block of 16- or 32-bit pixels.
struct SurfaceBlock {
    uint8_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    DDPixelFormat format;
};

// A drawing context for system-font text over a locked block of pixels: a DirectDraw surface
// (DDSurface::GetDC) or a 3-D device surface. The block stays locked from GetDC to ReleaseDC, so no other
// lock or blit can interleave with the text drawing. Colours are 0x00RRGGBB.
class SurfaceDC {
public:
    explicit SurfaceDC(const SurfaceBlock& block) : mBlock(block) {}

    enum BackgroundMode { BK_TRANSPARENT = 1, BK_OPAQUE = 2 };

    // Returns the font selected before; text is drawn with no font selected does nothing.
    Platform::FontFace* SelectFont(Platform::FontFace* font);
    uint32_t SetTextColor(uint32_t rgb);
    uint32_t SetBkColor(uint32_t rgb);
    int SetBkMode(int mode);

    // Draws the text with its line's top at y, blending the glyphs' coverage over the surface; in opaque
    // mode the text's box is filled with the background colour first. Parts off the surface are cut.
    bool TextOut(int x, int y, const std::wstring& text);
    // Width of the text in the selected font, 0 without one.
    int TextWidth(const std::wstring& text);
    void FillRect(const DDRect& rect, uint32_t rgb);

    // The DirectDraw surface the context draws on; null over other blocks.
    DDSurface* Surface() const { return mSurface; }

private:
    friend class DDSurface;
    explicit SurfaceDC(DDSurface* surface);

    SurfaceBlock mBlock;
    DDSurface* mSurface = nullptr;
    Platform::FontFace* mFont = nullptr;
    uint32_t mTextColor = 0;
    uint32_t mBkColor = 0xFFFFFF;
    int mBkMode = BK_OPAQUE;
};

} // namespace Sorvan
