// Applying a 50 MB change set against the least the same job needs: inflating
// the same zlib stream and writing the same bytes to files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>

#include "novaloft/Archive.h"
#include "novaloft/common/Helpers.h"
#include "tools/novaloft-archive/ArchiveWriter.h"

namespace {

namespace fs = std::filesystem;
namespace NA = NovaloftArchive;

constexpr size_t kFiles = 10;
constexpr size_t kFileSize = 5 << 20;

struct Setup {
    std::string root;
    std::vector<NA::Bytes> contents;
    NA::Bytes archive;
    Setup() {
        char name[] = "/tmp/novaloft-bench-XXXXXX";
        root = ::mkdtemp(name);
        std::mt19937 random(1);
        std::vector<NA::Entry> entries;
        std::vector<NA::Instruction> instructions;
        for (size_t f = 0; f < kFiles; ++f) {
            NA::Bytes data(kFileSize);
            for (auto& b : data)
                b = uint8_t(32 + random() % 64); // text-like: compresses to about three quarters
            NA::Entry entry;
            entry.name = u"data\\part" + std::u16string(1, char16_t(u'0' + f)) + u".bin";
            entry.id = uint32_t(f + 1);
            NA::Bytes digest = NA::Sha256(data);
            std::copy(digest.begin(), digest.end(), entry.digest);
            entries.push_back(entry);
            NA::Instruction add;
            add.tag = NA::kAdd;
            add.newId = entry.id;
            add.data = data;
            instructions.push_back(std::move(add));
            contents.push_back(std::move(data));
        }
        archive = NA::WrapBody(NA::BuildBody({}, entries, instructions));
        NA::WriteFile(root + "/change.pca", archive);
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Setup& Data() {
    static Setup setup;
    return setup;
}

void FreshTarget(const std::string& target) {
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directories(target + "/data");
    NA::WriteFile(target + "/readme.txt", NA::Bytes(100, 'r'));
}

void BM_ApplyChangeSet(benchmark::State& state) {
    Setup& data = Data();
    std::string target = data.root + "/target";
    for (auto _ : state) {
        state.PauseTiming();
        FreshTarget(target);
        state.ResumeTiming();
        DiffArchive::Archive archive;
        if (!archive.Load(SorvanCommon::Utf8ToUtf16(data.root + "/change.pca")) ||
            archive.Apply(SorvanCommon::Utf8ToUtf16(target)) != 0)
            state.SkipWithError("apply failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFiles * kFileSize));
}

void BM_InflateAndWrite(benchmark::State& state) {
    Setup& data = Data();
    std::string target = data.root + "/plain";
    std::vector<uint8_t> body(kFiles * kFileSize + 65536 * 4);
    for (auto _ : state) {
        state.PauseTiming();
        FreshTarget(target);
        state.ResumeTiming();
        uLongf size = uLongf(body.size());
        NA::Bytes archive;
        NA::ReadFile(data.root + "/change.pca", archive);
        if (uncompress(body.data(), &size, archive.data() + 12, uLong(archive.size() - 12)) != Z_OK)
            state.SkipWithError("inflate failed");
        // the file contents sit at known offsets of the body; write the same bytes
        size_t offset = 0;
        for (size_t f = 0; f < kFiles; ++f) {
            std::string path = target + "/data/part" + std::to_string(f) + ".bin";
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (::write(fd, body.data() + offset, kFileSize) != ssize_t(kFileSize))
                state.SkipWithError("write failed");
            ::close(fd);
            offset += kFileSize;
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFiles * kFileSize));
}

BENCHMARK(BM_ApplyChangeSet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InflateAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

// Remembers the time per iteration of each benchmark to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double apply = 0, plain = 0;
    for (auto& [name, time] : reporter.mTimes) {
        if (name.rfind("BM_ApplyChangeSet", 0) == 0) apply = time;
        if (name.rfind("BM_InflateAndWrite", 0) == 0) plain = time;
    }
    if (apply > 0 && plain > 0)
        std::printf("apply 50 MB change set / (zlib inflate + file writes of the same bytes): %.2f\n",
                    apply / plain);
    benchmark::Shutdown();
    return 0;
}
