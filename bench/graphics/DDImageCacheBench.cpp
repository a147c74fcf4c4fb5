// A display image taken from a resource-cache entry against decoding its PNG file and committing it,
// which is what the cache saves a restarted program.
#include "framework/graphics/DDImage.h"
#include "framework/resources/SorvanCache.h"
#include "framework/resources/imagelib/ImageLib.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

using namespace Sorvan;

namespace {

// A service that keeps the last stored entry of each key and answers fetches from it.
class BenchService : public SorvanCacheTransport {
public:
    bool OpenInfo(uint8_t* info) override {
        std::memset(info, 0, kSorvanCacheInfoSize);
        return true;
    }
    int32_t Send(int request, uint8_t* block, size_t size) override {
        std::string key(reinterpret_cast<char*>(block)), kind(reinterpret_cast<char*>(block + 256));
        if (request == SORVANCACHE_STORE) mEntries[key + "|" + kind].assign(block + 772, block + size);
        if (request != SORVANCACHE_QUERY) return 1;
        auto it = mEntries.find(key + "|" + kind);
        if (it == mEntries.end()) return 0;
        uint32_t length = static_cast<uint32_t>(it->second.size());
        std::memcpy(block + 768, &length, 4);
        mReply = &it->second;
        return 1;
    }
    bool OpenReply(int32_t, size_t length, std::vector<uint8_t>& out) override {
        out.assign(mReply->begin(), mReply->begin() + static_cast<ptrdiff_t>(length));
        return true;
    }
    std::map<std::string, std::vector<uint8_t>> mEntries;
    const std::vector<uint8_t>* mReply = nullptr;
};

// A 512 x 512 sprite of 4 x 4 cels: a soft disc per cel on a transparent ground, saved as PNG.
struct Fixture {
    BenchService mService;
    std::string mPath;
    std::unique_ptr<DDImage> mImage;
    Fixture() {
        mPath = (std::filesystem::temp_directory_path() /
                 ("sorvan-cache-bench-" + std::to_string(getpid()) + ".png"))
                    .string();
        ImageLib::Image file;
        file.Create(512, 512);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 512; ++x) {
                int dx = x % 128 - 64, dy = y % 128 - 64, d = dx * dx + dy * dy;
                uint32_t a = d < 1600   ? 255
                             : d < 2500 ? static_cast<uint32_t>(255 - (d - 1600) * 255 / 900)
                                        : 0;
                file.mBits[y * 512 + x] =
                    a << 24 | static_cast<uint32_t>(x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
            }
        ImageLib::WritePNGImage(mPath, &file);
        mImage = std::make_unique<DDImage>(nullptr);
        mImage->mNumCols = mImage->mNumRows = 4;
        mImage->SetBits(file.mBits, 512, 512, true);
        SorvanCacheSetTransport(&mService);
        SorvanCacheInit();
    }
    ~Fixture() {
        SorvanCacheShutdown();
        SorvanCacheSetTransport(nullptr);
        std::filesystem::remove(mPath);
    }
};

Fixture& Get() {
    static Fixture fixture;
    return fixture;
}

void BM_DecodePNGAndCommit(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state) {
        std::unique_ptr<ImageLib::Image> decoded(ImageLib::GetImage(f.mPath, true));
        DDImage image(nullptr);
        image.mNumCols = image.mNumRows = 4;
        image.SetBits(decoded->mBits, decoded->mWidth, decoded->mHeight, true);
        benchmark::DoNotOptimize(image.mAdditiveTriRep.data());
    }
}
BENCHMARK(BM_DecodePNGAndCommit)->Unit(benchmark::kMillisecond);

void BM_StoreInCache(benchmark::State& state) {
    Fixture& f = Get();
    for (auto _ : state)
        f.mImage->StoreInCache(f.mPath, "GetImage");
}
BENCHMARK(BM_StoreInCache)->Unit(benchmark::kMillisecond);

void BM_LoadFromCache(benchmark::State& state) {
    Fixture& f = Get();
    f.mImage->StoreInCache(f.mPath, "GetImage");
    for (auto _ : state) {
        std::unique_ptr<DDImage> image(DDImage::LoadFromCache(f.mPath, "GetImage"));
        if (!image) state.SkipWithError("entry not found");
        benchmark::DoNotOptimize(image.get());
    }
}
BENCHMARK(BM_LoadFromCache)->Unit(benchmark::kMillisecond);

} // namespace
