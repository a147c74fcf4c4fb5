#include "platform/d3d/gl/GLFormats.h"

#include "platform/d3d/D3DTypes.h"

#include <epoxy/gl.h>

#include <cstring>

namespace Sorvan::Platform {

namespace {

const GLFormat kFormats[] = {
    // B, G, R, A bytes uploaded as R, G, B, A: red and blue trade places when sampled.
    {D3DFMT_A8R8G8B8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}},
    {D3DFMT_X8R8G8B8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE}},
    // GL's 5-6-5 word puts red in the top bits, as Direct3D does.
    {D3DFMT_R5G6B5, 2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    // GL's 4-4-4-4 word reads from the top nibble: A, R, G, B arrive as GL's R, G, B, A.
    {D3DFMT_A4R4G4B4, 2, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, {GL_GREEN, GL_BLUE, GL_ALPHA, GL_RED}},
};

uint8_t Widen(uint32_t value, int bits) {
    return static_cast<uint8_t>((value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}
uint32_t Narrow(uint8_t value, int bits) {
    return (value * ((1u << bits) - 1) + 127) / 255;
}

} // namespace

const GLFormat* FindGLFormat(uint32_t d3dFormat) {
    for (const GLFormat& f : kFormats)
        if (f.d3dFormat == d3dFormat) return &f;
    return nullptr;
}

uint32_t InternalFormatFor(const GLFormat& format, bool gles) {
    // GL 3.3 core has no sized 5-6-5 format of its own; the driver widens the words into RGB8.
    if (!gles && format.internalFormat == GL_RGB565) return GL_RGB8;
    return format.internalFormat;
}

void RowToRGBA(uint32_t d3dFormat, const uint8_t* s, uint8_t* d, int width) {
    for (int x = 0; x < width; ++x, d += 4) {
        switch (d3dFormat) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = d3dFormat == D3DFMT_A8R8G8B8 ? s[3] : 255;
            s += 4;
            break;
        case D3DFMT_R5G6B5: {
            uint32_t w = s[0] | s[1] << 8;
            d[0] = Widen(w >> 11, 5), d[1] = Widen((w >> 5) & 63, 6), d[2] = Widen(w & 31, 5), d[3] = 255;
            s += 2;
            break;
        }
        case D3DFMT_A4R4G4B4: {
            uint32_t w = s[0] | s[1] << 8;
            d[0] = Widen((w >> 8) & 15, 4), d[1] = Widen((w >> 4) & 15, 4), d[2] = Widen(w & 15, 4);
            d[3] = Widen(w >> 12, 4);
            s += 2;
            break;
        }
        default:
            std::memset(d, 0, 4);
            break;
        }
    }
}

void RowFromRGBA(uint32_t d3dFormat, const uint8_t* s, uint8_t* d, int width) {
    for (int x = 0; x < width; ++x, s += 4) {
        switch (d3dFormat) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = d3dFormat == D3DFMT_A8R8G8B8 ? s[3] : 255;
            d += 4;
            break;
        case D3DFMT_R5G6B5: {
            uint32_t w = Narrow(s[0], 5) << 11 | Narrow(s[1], 6) << 5 | Narrow(s[2], 5);
            d[0] = static_cast<uint8_t>(w), d[1] = static_cast<uint8_t>(w >> 8);
            d += 2;
            break;
        }
        case D3DFMT_A4R4G4B4: {
            uint32_t w =
                Narrow(s[3], 4) << 12 | Narrow(s[0], 4) << 8 | Narrow(s[1], 4) << 4 | Narrow(s[2], 4);
            d[0] = static_cast<uint8_t>(w), d[1] = static_cast<uint8_t>(w >> 8);
            d += 2;
            break;
        }
        default:
            break;
        }
    }
}

uint32_t BlendFactor(uint32_t b) {
    switch (b) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case 14:
        return GL_CONSTANT_COLOR; // BLENDFACTOR
    case 15:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

} // namespace Sorvan::Platform
