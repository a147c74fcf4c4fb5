// Decoding a 1024x1024 PNG and JPEG through ImageLib (pak layer, our source
// and conversion to 0xAARRGGBB) against libpng's and libjpeg's own simple
// read loops over the same files.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "framework/resources/imagelib/ImageLib.h"

namespace {

using Sorvan::ImageLib::Image;

struct Files {
    std::string png, jpeg;
    Files() {
        std::string dir = (std::filesystem::temp_directory_path() / "sorvan-bench-images").string();
        std::filesystem::create_directories(dir);
        png = dir + "/big.png";
        jpeg = dir + "/big.jpg";
        Image image;
        image.Create(1024, 1024);
        uint32_t seed = 12345;
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1024; ++x) {
                seed = seed * 1664525u + 1013904223u;
                uint32_t noise = (seed >> 24) & 0x0F;
                uint32_t r = uint32_t(x / 4) + noise, g = uint32_t(y / 4), b = uint32_t((x ^ y) & 0xFF);
                image.mBits[y * 1024 + x] = 0xFF000000u | (r & 0xFF) << 16 | g << 8 | b;
            }
        Sorvan::ImageLib::WritePNGImage(png, &image);
        Sorvan::ImageLib::WriteJPEGImage(jpeg, &image, 90);
    }
    ~Files() { std::filesystem::remove_all(std::filesystem::path(png).parent_path()); }
};

const Files& TheFiles() {
    static Files files;
    return files;
}

size_t OursPNG() {
    std::unique_ptr<Image> image(Sorvan::ImageLib::GetPNGImage(TheFiles().png, 3));
    return image ? size_t(image->mWidth) : 0;
}

size_t OursJPEG() {
    std::unique_ptr<Image> image(Sorvan::ImageLib::GetJPEGImage(TheFiles().jpeg, 3));
    return image ? size_t(image->mWidth) : 0;
}

// libpng's plain loop: stdio source, the same transforms, rows into memory.
size_t LibpngPNG() {
    FILE* f = std::fopen(TheFiles().png.c_str(), "rb");
    if (!f) return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    std::vector<png_byte> pixels(size_t(w) * h * 4);
    for (png_uint_32 y = 0; y < h; ++y)
        png_read_row(png, pixels.data() + size_t(y) * w * 4, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return w;
}

// libjpeg's plain loop: stdio source, RGB scanlines into memory.
size_t LibjpegJPEG() {
    FILE* f = std::fopen(TheFiles().jpeg.c_str(), "rb");
    if (!f) return 0;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    size_t w = cinfo.output_width;
    std::vector<JSAMPLE> pixels(w * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return w;
}

template <size_t (*Fn)()> void BM_Decode(benchmark::State& state) {
    TheFiles(); // made once, outside the timing
    for (auto _ : state) {
        size_t w = Fn();
        if (w != 1024) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(w);
    }
}

// Both decoders alternately in one loop, so both see the same machine load;
// the counter is our time divided by the library loop's (1 means no overhead).
template <size_t (*Ours)(), size_t (*Theirs)()> void BM_Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    TheFiles();
    for (auto _ : state) {
        auto t0 = Clock::now();
        size_t a = Ours();
        auto t1 = Clock::now();
        size_t b = Theirs();
        auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
        if (a != 1024 || b != 1024) state.SkipWithError("decode failed");
    }
    state.counters["imagelib_over_library"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
}

} // namespace

BENCHMARK(BM_Decode<OursPNG>)->Name("PNG_ImageLib")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode<LibpngPNG>)->Name("PNG_libpng")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio<OursPNG, LibpngPNG>)->Name("PNG_Ratio")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode<OursJPEG>)->Name("JPEG_ImageLib")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode<LibjpegJPEG>)->Name("JPEG_libjpeg")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio<OursJPEG, LibjpegJPEG>)->Name("JPEG_Ratio")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
