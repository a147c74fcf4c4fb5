#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/resources/imagelib/JPEGErrors.h"

namespace Sorvan {
namespace ImageLib {

namespace {

struct PakSource {
    jpeg_source_mgr pub;
    PakFileHandle* file;
    bool startOfFile;
    JOCTET buffer[4096];
};

void InitSource(j_decompress_ptr cinfo) {
    reinterpret_cast<PakSource*>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<PakSource*>(cinfo->src);
    size_t n = PakFRead(src->buffer, 1, sizeof src->buffer, src->file);
    if (n == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A file cut short ends with a fake end-of-image marker; the library
        // fills the rest of the picture.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    auto* src = reinterpret_cast<PakSource*>(cinfo->src);
    if (count <= 0) return;
    while (size_t(count) > src->pub.bytes_in_buffer) {
        count -= long(src->pub.bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// libjpeg's errors long-jump back into this frame, so it holds only
// trivially destructible locals; the image is a plain pointer freed by hand.
Image* DecodeJPEG(PakFileHandle* handle) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JPEGErrorManager err;
    PakSource src;
    Image* volatile image = nullptr;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JPEGErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete image;
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    src.pub.init_source = InitSource;
    src.pub.fill_input_buffer = FillInputBuffer;
    src.pub.skip_input_data = SkipInputData;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = TermSource;
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    src.file = handle;
    src.startOfFile = true;
    cinfo.src = &src.pub;

    jpeg_read_header(&cinfo, TRUE);
    if (int64_t(cinfo.image_width) * int64_t(cinfo.image_height) > kMaxImagePixels) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
#if defined(JCS_ALPHA_EXTENSIONS) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The library writes B, G, R and an opaque alpha straight into the
    // image's rows: the same pixels as RGB output converted here.
    constexpr bool kDirect = true;
    cinfo.out_color_space = JCS_EXT_BGRA;
#else
    constexpr bool kDirect = false;
    cinfo.out_color_space = JCS_RGB;
#endif
    jpeg_start_decompress(&cinfo);
    int width = int(cinfo.output_width), height = int(cinfo.output_height);
    image = new Image;
    if (cinfo.output_components != (kDirect ? 4 : 3) || !image->Create(width, height)) {
        jpeg_destroy_decompress(&cinfo);
        delete image;
        return nullptr;
    }
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(width * 3), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        JDIMENSION y = cinfo.output_scanline;
        uint32_t* out = image->mBits + size_t(y) * size_t(width);
        if (kDirect) {
            JSAMPROW target = reinterpret_cast<JSAMPROW>(out);
            if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) break;
            continue;
        }
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
        const JSAMPLE* in = row[0];
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | uint32_t(in[2]);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

} // namespace

Image* GetJPEGImage(const std::string& fileName, int choice) {
    PakFileHandle* handle = PakFOpen(fileName.c_str(), "rb", choice);
    if (!handle) return nullptr;
    Image* image = DecodeJPEG(handle);
    PakFClose(handle);
    return image;
}

} // namespace ImageLib
} // namespace Sorvan
