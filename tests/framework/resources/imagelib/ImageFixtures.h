#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writers of small image files for the decoder tests, built on the reference
// libraries (libpng, libjpeg, the JPEG 2000 codec) or, for GIF and TGA, on
// the formats' own layouts.
namespace Sorvan::Testing {

struct PngSpec {
    int width = 0;
    int height = 0;
    int colorType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows; // packed as the file stores them
    std::vector<uint8_t> palette;           // RGB triples
    std::vector<uint8_t> paletteAlpha;      // tRNS for palettes
    int filters = 0;                        // PNG_FILTER_* the writer may choose from; 0: its own choice
};
std::string MakePNG(const PngSpec& spec);

// RGB bytes, row by row; restartRows: a restart marker every that many MCU rows.
std::string MakeJPEG(int width, int height, const std::vector<uint8_t>& rgb, int quality, bool gray = false,
                     bool progressive = false, int restartRows = 0);
// Decodes with libjpeg's own simple loop into 0xFFRRGGBB values.
std::vector<uint32_t> ReferenceDecodeJPEG(const std::string& bytes, int* width, int* height);

// Lossless JPEG 2000 (codestream or JP2 box file) of RGB bytes.
// tileSide: 0 for one tile, else square tiles of that side.
std::string MakeJPEG2000(int width, int height, const std::vector<uint8_t>& rgb, bool jp2Container,
                         int tileSide = 0);

struct GifSpec {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;                 // row by row, top to bottom
    std::vector<uint8_t> globalTable, localTable; // RGB triples; size a power of two
    int transparent = -1;
    bool interlaced = false;
    int minCodeSize = 0; // 0: from the table size
};
std::string MakeGIF(const GifSpec& spec);
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize);

std::string MakeTGA(int width, int height, int bitsPerPixel, int descriptor,
                    const std::vector<uint8_t>& pixels);

} // namespace Sorvan::Testing
