#include "webkin/FrameDecoder.h"
#include "webkin/DevToolsProtocol.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace Webkin {

namespace {

struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->at) png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->at, length);
    reader->at += length;
}

void Silent(png_structp, png_const_charp) {}

void FailHard(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

} // namespace

bool DecodePng(const std::string& bytes, DecodedFrame& frame) {
    frame = DecodedFrame();
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailHard, Silent);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    // Everything that must survive a long jump out of libpng lives in `frame` or outside this scope.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        frame = DecodedFrame();
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, kMaxFrameSide, kMaxFrameSide);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row size");
    frame.width = int(width);
    frame.height = int(height);
    frame.pixels.resize(size_t(width) * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(frame.pixels.data() + size_t(y) * width);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool DecodeFrame(const std::string& base64Png, DecodedFrame& frame) {
    std::string png;
    if (!Base64Decode(base64Png, png)) {
        frame = DecodedFrame();
        return false;
    }
    return DecodePng(png, frame);
}

} // namespace Webkin

namespace Webkin {

void Unpremultiply(DecodedFrame& frame) {
    for (uint32_t& pixel : frame.pixels) {
        uint32_t alpha = pixel >> 24;
        if (alpha == 255) continue;
        if (alpha == 0) {
            pixel = 0;
            continue;
        }
        uint32_t out = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t c = (pixel >> shift) & 0xFF;
            out |= std::min<uint32_t>(255, (c * 255 + alpha / 2) / alpha) << shift;
        }
        pixel = out;
    }
}

} // namespace Webkin
