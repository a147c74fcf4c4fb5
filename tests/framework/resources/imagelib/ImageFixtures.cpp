#include "tests/framework/resources/imagelib/ImageFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

namespace Sorvan::Testing {

namespace {

void AppendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void NoFlush(png_structp) {}

} // namespace

std::string MakePNG(const PngSpec& spec) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(png, &out, AppendToString, NoFlush);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back(png_color{spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
    if (spec.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, spec.filters);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (auto& r : spec.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string MakeJPEG(int width, int height, const std::vector<uint8_t>& rgb, int quality, bool gray,
                     bool progressive, int restartRows) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = restartRows;
    jpeg_start_compress(&cinfo, TRUE);
    int stride = width * (gray ? 1 : 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(cinfo.next_scanline) * size_t(stride));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(mem), size);
    jpeg_destroy_compress(&cinfo);
    free(mem);
    return out;
}

std::vector<uint32_t> ReferenceDecodeJPEG(const std::string& bytes, int* width, int* height) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *width = int(cinfo.output_width);
    *height = int(cinfo.output_height);
    std::vector<uint32_t> out;
    std::vector<uint8_t> row(size_t(*width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < *width; ++x)
            out.push_back(0xFF000000u | uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 |
                          row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

namespace {

struct MemoryStream {
    std::string data;
    size_t pos = 0;
};

OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    if (s->data.size() < s->pos + n) s->data.resize(s->pos + n);
    std::memcpy(&s->data[s->pos], buffer, n);
    s->pos += n;
    return n;
}
OPJ_OFF_T StreamSkip(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    s->pos += size_t(n);
    if (s->data.size() < s->pos) s->data.resize(s->pos);
    return n;
}
OPJ_BOOL StreamSeek(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<MemoryStream*>(user);
    s->pos = size_t(n);
    if (s->data.size() < s->pos) s->data.resize(s->pos);
    return OPJ_TRUE;
}

} // namespace

std::string MakeJPEG2000(int width, int height, const std::vector<uint8_t>& rgb, bool jp2Container,
                         int tileSide) {
    opj_image_cmptparm_t params[3];
    std::memset(params, 0, sizeof params);
    for (auto& p : params) {
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(3, params, OPJ_CLRSPC_SRGB);
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < width * height; ++i)
            image->comps[c].data[i] = rgb[size_t(i) * 3 + size_t(c)];
    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    cp.tcp_rates[0] = 0; // lossless
    cp.cp_disto_alloc = 1;
    cp.numresolution = 2;
    cp.irreversible = 0;
    if (tileSide > 0) {
        cp.tile_size_on = OPJ_TRUE;
        cp.cp_tdx = cp.cp_tdy = tileSide;
    }
    opj_codec_t* codec = opj_create_compress(jp2Container ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &cp, image);
    MemoryStream ms;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &ms, nullptr);
    opj_stream_set_write_function(stream, StreamWrite);
    opj_stream_set_skip_function(stream, StreamSkip);
    opj_stream_set_seek_function(stream, StreamSeek);
    bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
              opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? ms.data : "";
}

std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize) {
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int bitCount = 0;
    auto put = [&](int code, int width) {
        bits |= uint32_t(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    const int clear = 1 << minCodeSize, end = clear + 1;
    int next = clear + 2, width = minCodeSize + 1;
    std::map<std::pair<int, int>, int> dict;
    put(clear, width);
    if (!indices.empty()) {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            int c = indices[i];
            auto it = dict.find({prefix, c});
            if (it != dict.end()) {
                prefix = it->second;
                continue;
            }
            put(prefix, width);
            if (next < 4096) {
                dict[{prefix, c}] = next++;
                // The decoder adds its entry one code later, so it widens
                // when this side has gone one past the power of two.
                if (next == (1 << width) + 1 && width < 12) ++width;
            } else {
                put(clear, width);
                dict.clear();
                next = clear + 2;
                width = minCodeSize + 1;
            }
            prefix = c;
        }
        put(prefix, width);
    }
    put(end, width);
    if (bitCount > 0) out.push_back(uint8_t(bits));
    return out;
}

namespace {

void PutU16(std::string& s, int v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}

int TableBits(size_t entries) {
    int bits = 1;
    while ((size_t(1) << bits) < entries)
        ++bits;
    return bits;
}

} // namespace

std::string MakeGIF(const GifSpec& spec) {
    std::string s = "GIF89a";
    PutU16(s, spec.width);
    PutU16(s, spec.height);
    size_t globalEntries = spec.globalTable.size() / 3;
    s.push_back(char(globalEntries ? 0x80 | (TableBits(globalEntries) - 1) : 0));
    s.push_back(0);
    s.push_back(0);
    s.append(spec.globalTable.begin(), spec.globalTable.end());
    if (spec.transparent >= 0) {
        s += "\x21\xF9\x04";
        s.push_back(1);
        PutU16(s, 0);
        s.push_back(char(spec.transparent));
        s.push_back(0);
    }
    s += "\x21\xFE"; // a comment extension, read and ignored
    s.push_back(3);
    s += "hey";
    s.push_back(0);
    s.push_back(0x2C);
    PutU16(s, 0);
    PutU16(s, 0);
    PutU16(s, spec.width);
    PutU16(s, spec.height);
    size_t localEntries = spec.localTable.size() / 3;
    s.push_back(
        char((localEntries ? 0x80 | (TableBits(localEntries) - 1) : 0) | (spec.interlaced ? 0x40 : 0)));
    s.append(spec.localTable.begin(), spec.localTable.end());

    std::vector<uint8_t> order;
    if (spec.interlaced) {
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < spec.height; y += step[pass])
                order.insert(order.end(), spec.indices.begin() + y * spec.width,
                             spec.indices.begin() + (y + 1) * spec.width);
    } else {
        order = spec.indices;
    }
    int tableBits = TableBits(std::max(globalEntries, localEntries));
    int minCodeSize = spec.minCodeSize ? spec.minCodeSize : std::max(2, tableBits);
    s.push_back(char(minCodeSize));
    std::vector<uint8_t> data = LzwEncode(order, minCodeSize);
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        s.push_back(char(n));
        s.append(data.begin() + long(i), data.begin() + long(i + n));
    }
    s.push_back(0);
    s.push_back(0x3B);
    return s;
}

std::string MakeTGA(int width, int height, int bitsPerPixel, int descriptor,
                    const std::vector<uint8_t>& pixels) {
    std::string s;
    s.push_back(0); // no image id
    s.push_back(0); // no colour map
    s.push_back(2); // true colour
    PutU16(s, 0);
    PutU16(s, 0);
    s.push_back(0);
    PutU16(s, 0);
    PutU16(s, 0);
    PutU16(s, width);
    PutU16(s, height);
    s.push_back(char(bitsPerPixel));
    s.push_back(char(descriptor));
    s.append(pixels.begin(), pixels.end());
    return s;
}

} // namespace Sorvan::Testing
