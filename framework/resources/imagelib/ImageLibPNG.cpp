#include <csetjmp>
#include <cstdio>

#include <png.h>

#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"

namespace Sorvan {
namespace ImageLib {

namespace {

void ReadFromPak(png_structp png, png_bytep data, png_size_t length) {
    auto* handle = static_cast<PakFileHandle*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF || PakFRead(data, 1, int(length), handle) != length) png_error(png, "Read Error");
}

// libpng's errors long-jump back into this frame, so it holds only trivially
// destructible locals; the image is a plain pointer freed by hand.
Image* DecodePNG(PakFileHandle* handle) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    Image* volatile image = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete image;
        return nullptr;
    }
    png_set_read_fn(png, handle, ReadFromPak);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || int64_t(width) * int64_t(height) > kMaxImagePixels)
        png_error(png, "Too Large");

    // Everything becomes 8-bit B, G, R, A; 16-bit channels are cut to 8 bits
    // and interlaced files are read pass by pass into the same rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "Unexpected Row Size");

    image = new Image;
    // Every row is written unless the file is interlaced.
    if (!image->Create(int(width), int(height), passes > 1)) png_error(png, "Too Large");
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(image->mBits + size_t(y) * width), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

} // namespace

Image* GetPNGImage(const std::string& fileName, int choice) {
    PakFileHandle* handle = PakFOpen(fileName.c_str(), "rb", choice);
    if (!handle) return nullptr;
    Image* image = DecodePNG(handle);
    PakFClose(handle);
    return image;
}

} // namespace ImageLib
} // namespace Sorvan
