// Applying a 50 MB change set against the least the same job needs: inflating
// the same zlib stream and writing the same bytes to files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "bench/Interleave.h"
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

void ApplyChangeSet(const Setup& data, const std::string& target) {
    DiffArchive::Archive archive;
    if (!archive.Load(SorvanCommon::Utf8ToUtf16(data.root + "/change.pca")) ||
        archive.Apply(SorvanCommon::Utf8ToUtf16(target)) != 0)
        std::fprintf(stderr, "apply failed\n");
}

// The least the same job needs: inflate the archive's zlib stream and write the file contents (which sit
// at known offsets of the body) to their files.
void InflateAndWrite(const Setup& data, const std::string& target, std::vector<uint8_t>& body) {
    uLongf size = uLongf(body.size());
    NA::Bytes archive;
    NA::ReadFile(data.root + "/change.pca", archive);
    if (uncompress(body.data(), &size, archive.data() + 12, uLong(archive.size() - 12)) != Z_OK)
        std::fprintf(stderr, "inflate failed\n");
    size_t offset = 0;
    for (size_t f = 0; f < kFiles; ++f) {
        std::string path = target + "/data/part" + std::to_string(f) + ".bin";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, body.data() + offset, kFileSize) != ssize_t(kFileSize))
            std::fprintf(stderr, "write failed\n");
        ::close(fd);
        offset += kFileSize;
    }
    benchmark::DoNotOptimize(body.data());
}

void BM_ApplyChangeSet(benchmark::State& state) {
    Setup& data = Data();
    std::string applied = data.root + "/target", plain = data.root + "/plain";
    std::vector<uint8_t> body(kFiles * kFileSize + 65536 * 4);
    BenchInterleave::Interleave(
        state,
        {{"apply", [&] { ApplyChangeSet(data, applied); }, [&] { FreshTarget(applied); }},
         {"inflate_and_write", [&] { InflateAndWrite(data, plain, body); }, [&] { FreshTarget(plain); }}});
}

INTERLEAVED_BENCHMARK(BM_ApplyChangeSet)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
