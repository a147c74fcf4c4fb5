#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include <openjpeg.h>

#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"

namespace Sorvan {
namespace ImageLib {

namespace {

// The codec is linked in; these calls keep the program's rule that JPEG 2000
// files decode only between InitJPEG2000 and CloseJPEG2000.
std::atomic<bool> gJPEG2000Ready{false};

struct StreamSource {
    PakFileHandle* file;
    OPJ_UINT64 size;
};

OPJ_SIZE_T ReadStream(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* src = static_cast<StreamSource*>(user);
    int want = int(std::min<OPJ_SIZE_T>(count, 0x7FFFFFFF));
    size_t n = PakFRead(buffer, 1, want, src->file);
    return n == 0 ? OPJ_SIZE_T(-1) : n;
}

OPJ_OFF_T SkipStream(OPJ_OFF_T count, void* user) {
    auto* src = static_cast<StreamSource*>(user);
    int64_t before = PakFTell(src->file);
    OPJ_OFF_T target = std::clamp<OPJ_OFF_T>(before + count, 0, OPJ_OFF_T(src->size));
    if (PakFSeek(src->file, long(target), SEEK_SET) != 0) return -1;
    return target - before;
}

OPJ_BOOL SeekStream(OPJ_OFF_T position, void* user) {
    auto* src = static_cast<StreamSource*>(user);
    if (position < 0 || OPJ_UINT64(position) > src->size) return OPJ_FALSE;
    return PakFSeek(src->file, long(position), SEEK_SET) == 0 ? OPJ_TRUE : OPJ_FALSE;
}

void Quiet(const char*, void*) {}

uint64_t BigEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// Where the codestream starts: at 0 for a bare codestream, inside the "jp2c" box of a JP2 file;
// -1 when it cannot be found.
long CodestreamStart(PakFileHandle* file, OPJ_CODEC_FORMAT format, long size) {
    if (format == OPJ_CODEC_J2K) return 0;
    long at = 0;
    for (int boxes = 0; boxes < 256 && at + 8 <= size; ++boxes) {
        uint8_t head[16];
        if (PakFSeek(file, at, SEEK_SET) != 0 || PakFRead(head, 1, 8, file) != 8) return -1;
        uint64_t length = BigEndian(head, 4), headerLength = 8;
        if (length == 1) {
            if (PakFRead(head + 8, 1, 8, file) != 8) return -1;
            length = BigEndian(head + 8, 8);
            headerLength = 16;
        }
        if (std::memcmp(head + 4, "jp2c", 4) == 0) return at + long(headerLength);
        if (length < headerLength || length > uint64_t(size - at)) return -1;
        at += long(length);
    }
    return -1;
}

// The number of tiles the codestream's size segment announces, read before the decoder sees the
// file: the decoder sets every tile up while it reads the header, so a few hundred bytes asking
// for tens of thousands of tiles would hold the loader for seconds. 0 when it cannot be read (the
// decoder then refuses the file itself).
uint64_t AnnouncedTiles(PakFileHandle* file, OPJ_CODEC_FORMAT format, long size) {
    long start = CodestreamStart(file, format, size);
    uint8_t siz[40]; // SOC, then the SIZ marker segment up to the tile origin
    if (start < 0 || PakFSeek(file, start, SEEK_SET) != 0 || PakFRead(siz, 1, sizeof siz, file) != sizeof siz)
        return 0;
    if (BigEndian(siz, 2) != 0xFF4F || BigEndian(siz + 2, 2) != 0xFF51) return 0;
    uint64_t right = BigEndian(siz + 8, 4), bottom = BigEndian(siz + 12, 4);
    uint64_t tileWidth = BigEndian(siz + 24, 4), tileHeight = BigEndian(siz + 28, 4);
    uint64_t tileLeft = BigEndian(siz + 32, 4), tileTop = BigEndian(siz + 36, 4);
    if (tileWidth == 0 || tileHeight == 0 || right <= tileLeft || bottom <= tileTop) return 0;
    uint64_t columns = (right - tileLeft + tileWidth - 1) / tileWidth;
    uint64_t rows = (bottom - tileTop + tileHeight - 1) / tileHeight;
    return rows > UINT64_MAX / columns ? UINT64_MAX : columns * rows;
}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// One component's value at an image pixel, scaled to 8 bits.
uint32_t Sample(const opj_image_comp_t& comp, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    uint32_t cx = comp.w == width ? x : uint32_t(uint64_t(x) * comp.w / width);
    uint32_t cy = comp.h == height ? y : uint32_t(uint64_t(y) * comp.h / height);
    int64_t v = comp.data[size_t(cy) * comp.w + cx];
    if (comp.sgnd && comp.prec > 0) v += int64_t(1) << (comp.prec - 1);
    if (comp.prec > 8)
        v >>= (comp.prec - 8);
    else if (comp.prec < 8 && comp.prec > 0)
        v = v * 255 / ((int64_t(1) << comp.prec) - 1);
    return uint32_t(std::clamp<int64_t>(v, 0, 255));
}

} // namespace

void InitJPEG2000() {
    gJPEG2000Ready = true;
}

void CloseJPEG2000() {
    gJPEG2000Ready = false;
}

Image* GetJPEG2000Image(const std::string& fileName, int choice) {
    if (!gJPEG2000Ready) return nullptr;
    PakFileHandle* handle = PakFOpen(fileName.c_str(), "rb", choice);
    if (!handle) return nullptr;
    std::unique_ptr<PakFileHandle, int (*)(PakFileHandle*)> closer(handle, PakFClose);

    PakFSeek(handle, 0, SEEK_END);
    int64_t size = PakFTell(handle);
    PakFSeek(handle, 0, SEEK_SET);
    uint8_t magic[12] = {};
    if (size < 12 || PakFRead(magic, 1, 12, handle) != 12) return nullptr;
    PakFSeek(handle, 0, SEEK_SET);
    static const uint8_t kJP2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    OPJ_CODEC_FORMAT format;
    if (std::memcmp(magic, kJP2Signature, 12) == 0)
        format = OPJ_CODEC_JP2;
    else if (magic[0] == 0xFF && magic[1] == 0x4F && magic[2] == 0xFF && magic[3] == 0x51)
        format = OPJ_CODEC_J2K;
    else
        return nullptr;
    if (AnnouncedTiles(handle, format, size) > kMaxJPEG2000Tiles) return nullptr;
    PakFSeek(handle, 0, SEEK_SET);

    StreamSource source{handle, OPJ_UINT64(size)};
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(
        opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream) return nullptr;
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), source.size);
    opj_stream_set_read_function(stream.get(), ReadStream);
    opj_stream_set_skip_function(stream.get(), SkipStream);
    opj_stream_set_seek_function(stream.get(), SeekStream);

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    if (!codec) return nullptr;
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) return nullptr;

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw)) {
        if (raw) opj_image_destroy(raw);
        return nullptr;
    }
    std::unique_ptr<opj_image_t, ImageDeleter> decoded(raw);
    if (decoded->x1 <= decoded->x0 || decoded->y1 <= decoded->y0) return nullptr;
    uint32_t width = decoded->x1 - decoded->x0, height = decoded->y1 - decoded->y0;
    if (int64_t(width) * int64_t(height) > kMaxImagePixels || decoded->numcomps == 0) return nullptr;
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return nullptr;

    uint32_t used = decoded->numcomps >= 3 ? 3 : 1;
    for (uint32_t c = 0; c < used; ++c) {
        const opj_image_comp_t& comp = decoded->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0 || comp.w > width || comp.h > height || comp.prec > 31)
            return nullptr;
    }
    auto image = std::make_unique<Image>();
    if (!image->Create(int(width), int(height))) return nullptr;
    const opj_image_comp_t* comps = decoded->comps;
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t* out = image->mBits + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t r = Sample(comps[0], x, y, width, height);
            uint32_t g = used == 3 ? Sample(comps[1], x, y, width, height) : r;
            uint32_t b = used == 3 ? Sample(comps[2], x, y, width, height) : r;
            // Alpha is always opaque.
            out[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return image.release();
}

} // namespace ImageLib
} // namespace Sorvan
