#pragma once
#include <cstdint>

namespace Sorvan::Platform {

// How one Direct3D colour format lives in GL. Textures filled from locks keep Direct3D's bytes as they
// are and read them through texture swizzles, so a lock hands out exactly what Direct3D would. Render
// targets are drawn by GL in its own channel order; read-backs repack them into Direct3D's bytes.
struct GLFormat {
    uint32_t d3dFormat;
    int bytesPerPixel;
    uint32_t internalFormat; // GLES's sized format; `InternalFormatFor` adapts it to GL core
    uint32_t uploadFormat, uploadType;
    // Where each of R, G, B, A is read from in a texture holding Direct3D's bytes.
    int32_t swizzle[4];
};

// Null for a format the backend does not offer (P8 among them: there is no palette alpha).
const GLFormat* FindGLFormat(uint32_t d3dFormat);
uint32_t InternalFormatFor(const GLFormat& format, bool gles);

// Converts `width` pixels between Direct3D's bytes of `d3dFormat` and GL's R, G, B, A bytes. Formats
// without alpha read back alpha 255; 16-bit channels widen with rounding, so a round trip is exact.
void RowToRGBA(uint32_t d3dFormat, const uint8_t* source, uint8_t* rgba, int width);
void RowFromRGBA(uint32_t d3dFormat, const uint8_t* rgba, uint8_t* destination, int width);

// The GL blend factor of a Direct3D blend value (the same numbers in Direct3D 7, 8 and 9); GL_ONE for
// values GL has no factor for.
uint32_t BlendFactor(uint32_t d3dBlend);

} // namespace Sorvan::Platform
