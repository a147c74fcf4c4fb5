#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "framework/resources/imagelib/ImageLib.h"
#include "framework/resources/imagelib/JPEGErrors.h"

namespace Sorvan {
namespace ImageLib {

const uint8_t kQuantTablesY[12][64] = {
    {20, 16, 25, 39, 50, 46, 62, 68, 16, 18, 23, 38, 38, 53, 65, 68, 25, 23, 31, 38, 53, 65,
     68, 68, 39, 38, 38, 53, 65, 68, 68, 68, 50, 38, 53, 65, 68, 68, 68, 68, 46, 53, 65, 68,
     68, 68, 68, 68, 62, 65, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68},
    {20, 16, 25, 39, 50, 46, 62, 68, 16, 18, 23, 38, 38, 53, 65, 68, 25, 23, 31, 38, 53, 65,
     68, 68, 39, 38, 38, 53, 65, 68, 68, 68, 50, 38, 53, 65, 68, 68, 68, 68, 46, 53, 65, 68,
     68, 68, 68, 68, 62, 65, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68},
    {18, 14, 14, 21, 30, 35, 34, 39, 14, 16, 16, 19, 26, 24, 30, 39, 14, 16, 17, 21, 24, 34,
     46, 62, 21, 19, 21, 26, 33, 48, 62, 65, 30, 26, 24, 33, 51, 65, 65, 65, 35, 24, 34, 48,
     65, 65, 65, 65, 34, 30, 46, 62, 65, 65, 65, 65, 39, 39, 62, 65, 65, 65, 65, 65},
    {16, 11, 11, 16, 23, 27, 31, 30, 11, 12, 12, 15, 20, 23, 23, 30, 11, 12, 13, 16, 23, 26,
     35, 47, 16, 15, 16, 23, 26, 37, 47, 64, 23, 20, 23, 26, 39, 51, 64, 64, 27, 23, 26, 37,
     51, 64, 64, 64, 31, 23, 35, 47, 64, 64, 64, 64, 30, 30, 47, 64, 64, 64, 64, 64},
    {12, 8,  8,  12, 17, 21, 24, 23, 8,  9,  9,  11, 15, 19, 18, 23, 8,  9,  10, 12, 19, 20,
     27, 36, 12, 11, 12, 21, 20, 28, 36, 53, 17, 15, 19, 20, 30, 39, 51, 59, 21, 19, 20, 28,
     39, 51, 59, 59, 24, 18, 27, 36, 51, 59, 59, 59, 23, 23, 36, 53, 59, 59, 59, 59},
    {8,  6,  6,  8,  12, 14, 16, 17, 6,  6,  6,  8,  10, 13, 12, 15, 6,  6,  7,  8,  13, 14,
     18, 24, 8,  8,  8,  14, 13, 19, 24, 35, 12, 10, 13, 13, 20, 26, 34, 14, 13, 14, 19, 26,
     34, 39, 39, 16, 12, 18, 24, 34, 39, 39, 39, 17, 15, 24, 35, 39, 39, 39, 39, 0},
    {8,  6,  6,  8,  12, 14, 16, 17, 6,  6,  6,  8,  10, 13, 12, 15, 6,  6,  7,  8,  13, 14,
     18, 24, 8,  8,  8,  14, 13, 19, 24, 35, 12, 10, 13, 13, 20, 26, 34, 14, 13, 14, 19, 26,
     34, 39, 39, 16, 12, 18, 24, 34, 39, 39, 39, 17, 15, 24, 35, 39, 39, 39, 39, 0},
    {6,  4,  4,  6,  9,  11, 12, 16, 4,  5,  5,  6,  8,  10, 12, 12, 4,  5,  5,  6,  10, 12,
     14, 19, 6,  6,  6,  11, 12, 15, 19, 28, 9,  8,  10, 12, 16, 20, 27, 31, 11, 10, 12, 15,
     20, 27, 31, 31, 12, 12, 14, 19, 27, 31, 31, 31, 16, 12, 19, 28, 31, 31, 31, 31},
    {4,  3,  3,  4,  6, 7, 8,  10, 3,  3,  3,  4,  5,  6,  8,  10, 3,  3,  3,  4, 6, 9,
     12, 12, 4,  4,  4, 7, 9,  12, 12, 17, 6,  5,  6,  9,  12, 13, 17, 20, 7,  6, 9, 12,
     13, 17, 20, 20, 8, 8, 12, 12, 17, 20, 20, 20, 10, 10, 12, 17, 20, 20, 20, 20},
    {2,  2,  2,  2,  3, 4, 5, 6, 2,  2,  2,  2,  3, 4, 5, 6,  2,  2,  2,  2, 4, 5,
     7,  9,  2,  2,  2, 4, 5, 7, 9,  12, 3,  3,  4, 5, 8, 10, 12, 1,  4,  4, 5, 7,
     10, 12, 12, 12, 5, 5, 7, 9, 12, 12, 12, 12, 6, 6, 9, 12, 12, 12, 12, 12},
    {1, 1, 1, 1, 2, 2, 2, 3, 1, 1, 1, 1, 2, 2, 2, 3, 1, 1, 1, 1, 2, 3, 4, 5, 1, 1, 1, 2, 3, 4, 5, 7,
     2, 2, 2, 3, 4, 5, 7, 8, 2, 2, 3, 4, 5, 7, 8, 8, 2, 2, 4, 5, 7, 8, 8, 8, 3, 3, 5, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
     1, 1, 1, 1, 1, 2, 2, 3, 1, 1, 1, 1, 2, 2, 3, 3, 1, 1, 1, 2, 2, 3, 3, 3, 1, 1, 2, 2, 3, 3, 3, 3},
};
const uint8_t kQuantTablesC[12][64] = {
    {21, 25, 32, 38, 54, 68, 68, 68, 25, 28, 24, 38, 54, 68, 68, 68, 32, 24, 32, 43, 66, 68,
     68, 68, 38, 38, 43, 53, 68, 68, 68, 68, 54, 54, 66, 68, 68, 68, 68, 68, 68, 68, 68, 68,
     68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68},
    {21, 25, 32, 38, 54, 68, 68, 68, 25, 28, 24, 38, 54, 68, 68, 68, 32, 24, 32, 43, 66, 68,
     68, 68, 38, 38, 43, 53, 68, 68, 68, 68, 54, 54, 66, 68, 68, 68, 68, 68, 68, 68, 68, 68,
     68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68, 68},
    {20, 19, 22, 27, 26, 33, 49, 62, 19, 25, 23, 22, 26, 33, 45, 56, 22, 23, 26, 29, 33, 39,
     59, 65, 27, 22, 29, 36, 39, 51, 65, 65, 26, 26, 33, 39, 51, 62, 65, 65, 33, 33, 39, 51,
     62, 65, 65, 65, 49, 45, 59, 65, 65, 65, 65, 65, 62, 56, 65, 65, 65, 65, 65, 65},
    {17, 15, 17, 21, 20, 26, 38, 48, 15, 19, 18, 17, 20, 26, 35, 43, 17, 18, 20, 22, 26, 30,
     46, 53, 21, 17, 22, 28, 30, 39, 53, 64, 20, 20, 26, 30, 39, 48, 64, 64, 26, 26, 30, 39,
     48, 63, 64, 64, 38, 35, 46, 53, 64, 64, 64, 64, 48, 43, 53, 64, 64, 64, 64, 64},
    {13, 11, 13, 16, 20, 20, 29, 37, 11, 14, 14, 14, 16, 20, 26, 32, 13, 14, 15, 17, 20, 23,
     35, 40, 16, 14, 17, 21, 23, 30, 40, 50, 20, 16, 20, 23, 30, 37, 50, 59, 20, 20, 23, 30,
     37, 48, 59, 59, 29, 26, 35, 40, 50, 59, 59, 59, 37, 32, 40, 50, 59, 59, 59, 59},
    {9,  8,  9,  11, 14, 17, 19, 24, 8,  10, 9,  11, 14, 13, 17, 22, 9,  9,  13, 14, 13, 15,
     23, 26, 11, 11, 14, 14, 15, 20, 26, 33, 14, 14, 13, 15, 20, 24, 33, 39, 17, 13, 15, 20,
     24, 32, 39, 39, 19, 17, 23, 26, 33, 39, 39, 39, 24, 22, 26, 33, 39, 39, 39, 39},
    {8,  9,  16, 29, 32, 38, 38, 38, 9,  14, 20, 26, 38, 38, 38, 38, 16, 20, 21, 38, 38, 38,
     38, 38, 29, 26, 38, 38, 38, 38, 38, 38, 32, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38,
     38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38},
    {7,  7,  13, 24, 26, 31, 31, 31, 7,  12, 16, 21, 31, 31, 31, 31, 13, 16, 17, 31, 31, 31,
     31, 31, 24, 21, 31, 31, 31, 31, 31, 31, 26, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31,
     31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31},
    {4,  5,  8,  15, 20, 20, 20, 20, 5,  7,  10, 14, 20, 20, 20, 20, 8,  10, 14, 20, 20, 20,
     20, 20, 15, 14, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20,
     20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20},
    {3,  3,  5,  9,  13, 15, 15, 15, 3,  4,  6,  11, 14, 12, 12, 12, 5,  6,  9,  14, 12, 12,
     12, 12, 9,  11, 14, 12, 12, 12, 12, 12, 13, 14, 12, 12, 12, 12, 12, 12, 15, 12, 12, 12,
     12, 12, 12, 12, 15, 12, 12, 12, 12, 12, 12, 12, 15, 12, 12, 12, 12, 12, 12, 12},
    {1, 1, 2, 5, 7, 8, 8, 8, 1, 2, 3, 5, 8, 8, 8, 8, 2, 3, 4, 8, 8, 8, 8, 8, 5, 5, 8, 8, 8, 8, 8, 8,
     7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8},
    {1, 1, 1, 2, 2, 3, 3, 3, 1, 1, 1, 2, 3, 3, 3, 3, 1, 1, 1, 3, 3, 3, 3, 3, 2, 2, 3, 3, 3, 3, 3, 3,
     2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
};

void ComputeQuantTable(int quality, const uint8_t (*tableSet)[64], unsigned int out[64]) {
    quality = std::clamp(quality, 0, 100);
    int weight = (quality % 10) * 10;
    int lower, upper;
    if (quality <= 50) {
        lower = quality / 10;
        upper = quality / 10 + 1;
    } else {
        lower = std::min(quality / 10 + 1, 11);
        upper = std::min(quality / 10 + 2, 11);
    }
    for (int i = 0; i < 64; ++i) {
        int v = (tableSet[upper][i] * weight + tableSet[lower][i] * (100 - weight)) / 100;
        out[i] = unsigned(std::clamp(v, 1, 255));
    }
}

void SetQuantTable(int quality, const uint8_t (*tableSet)[64], jpeg_compress_struct* cinfo, int slot) {
    // The compressor's start state (libjpeg keeps the value to itself).
    constexpr int kCompressStartState = 100;
    if (cinfo->global_state != kCompressStartState) ERREXIT1(cinfo, JERR_BAD_STATE, cinfo->global_state);
    JQUANT_TBL*& table = cinfo->quant_tbl_ptrs[slot];
    if (!table) table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(cinfo));
    unsigned int values[64];
    ComputeQuantTable(quality, tableSet, values);
    for (int i = 0; i < 64; ++i)
        table->quantval[i] = UINT16(values[i]);
    table->sent_table = FALSE;
}

namespace {

// libjpeg's errors long-jump back into this frame: only trivially
// destructible locals here.
bool EncodeJPEG(FILE* file, const Image* image, int quality) {
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JPEGErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JPEGErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.image_width = JDIMENSION(image->mWidth);
    cinfo.image_height = JDIMENSION(image->mHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.optimize_coding = TRUE;
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    SetQuantTable(quality, kQuantTablesY, &cinfo, 0);
    SetQuantTable(quality, kQuantTablesC, &cinfo, 1);
    if (quality > 50) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_stdio_dest(&cinfo, file);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(image->mWidth * 3), 1);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* in = image->mBits + size_t(cinfo.next_scanline) * size_t(image->mWidth);
        JSAMPLE* out = row[0];
        for (int x = 0; x < image->mWidth; ++x) {
            *out++ = JSAMPLE(in[x] >> 16);
            *out++ = JSAMPLE(in[x] >> 8);
            *out++ = JSAMPLE(in[x]);
        }
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// libpng's errors long-jump back into this frame: only trivially
// destructible locals here.
bool EncodePNG(FILE* file, const Image* image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_color_8 bits;
    bits.red = bits.green = bits.blue = bits.alpha = 8;
    bits.gray = 0;
    png_set_sBIT(png, info, &bits);
    png_set_bgr(png);
    png_set_IHDR(png, info, png_uint_32(image->mWidth), png_uint_32(image->mHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image->mHeight; ++y)
        png_write_row(png,
                      reinterpret_cast<png_const_bytep>(image->mBits + size_t(y) * size_t(image->mWidth)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool Writable(const Image* image) {
    return image && image->mBits && image->mWidth > 0 && image->mHeight > 0;
}

} // namespace

bool WriteJPEGImage(const std::string& fileName, const Image* image, int quality) {
    if (!Writable(image)) return false;
    FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    bool ok = EncodeJPEG(file, image, quality);
    return std::fclose(file) == 0 && ok;
}

bool EncodePNGImage(const Image* image, std::string* out) {
    if (!Writable(image)) return false;
    char* data = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&data, &size);
    if (!file) return false;
    bool ok = EncodePNG(file, image);
    ok = std::fclose(file) == 0 && ok;
    if (ok) out->assign(data, size);
    std::free(data);
    return ok;
}

bool WritePNGImage(const std::string& fileName, const Image* image) {
    if (!Writable(image)) return false;
    FILE* file = std::fopen(fileName.c_str(), "wb");
    if (!file) return false;
    bool ok = EncodePNG(file, image);
    return std::fclose(file) == 0 && ok;
}

} // namespace ImageLib
} // namespace Sorvan
