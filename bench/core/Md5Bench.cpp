// MD5 throughput of the framework's digest against OpenSSL's on the same 1 MiB buffer.
#include "bench/Interleave.h"
#include "framework/core/MD5.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <openssl/evp.h>
#include <vector>

namespace {

const std::vector<uint8_t>& Input() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(1 << 20);
        uint32_t x = 12345;
        for (uint8_t& b : v) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 24);
        }
        return v;
    }();
    return data;
}

void Ours(const std::vector<uint8_t>& in, uint8_t digest[16]) {
    Sorvan::MD5Context context;
    Sorvan::MD5Init(&context);
    Sorvan::MD5Update(&context, in.data(), in.size());
    Sorvan::MD5Final(digest, &context);
}

void OpenSsl(const std::vector<uint8_t>& in, uint8_t digest[16]) {
    unsigned int length = 0;
    EVP_Digest(in.data(), in.size(), digest, &length, EVP_md5(), nullptr);
}

void BM_Md5_Sorvan(benchmark::State& state) {
    uint8_t digest[16];
    for (auto _ : state) {
        Ours(Input(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Input().size()));
}

void BM_Md5_OpenSSL(benchmark::State& state) {
    uint8_t digest[16];
    for (auto _ : state) {
        OpenSsl(Input(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Input().size()));
}

// Both digests in one loop, turn about (bench/Interleave.h), so both see the same load and neither always
// runs first; medians of the repetitions and OpenSSL's time over ours (above 1: ours is faster).
void BM_Md5_Interleaved(benchmark::State& state) {
    uint8_t a[16] = {}, b[16] = {};
    Input(); // made before the timing
    BenchInterleave::Interleave(
        state, {{"sorvan", [&] { Ours(Input(), a); }}, {"openssl", [&] { OpenSsl(Input(), b); }}});
    if (std::memcmp(a, b, 16) != 0) state.SkipWithError("digests differ");
}

} // namespace

BENCHMARK(BM_Md5_Sorvan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_OpenSSL)->Unit(benchmark::kMillisecond);
INTERLEAVED_BENCHMARK(BM_Md5_Interleaved)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return BenchInterleave::RunAndSummarise(argc, argv);
}
