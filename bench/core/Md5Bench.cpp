// MD5 throughput of the framework's digest against OpenSSL's on the same 1 MiB buffer.
#include "framework/core/MD5.h"

#include <benchmark/benchmark.h>
#include <chrono>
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

// Both digests alternately in one loop, so both see the same machine load;
// the counter is our throughput divided by OpenSSL's (above 1 means faster).
void BM_Md5_Ratio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    uint8_t a[16], b[16];
    for (auto _ : state) {
        auto t0 = Clock::now();
        Ours(Input(), a);
        auto t1 = Clock::now();
        OpenSsl(Input(), b);
        auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    if (std::memcmp(a, b, 16) != 0) state.SkipWithError("digests differ");
    state.counters["sorvan_over_openssl"] =
        std::chrono::duration<double>(theirs).count() / std::chrono::duration<double>(ours).count();
}

} // namespace

BENCHMARK(BM_Md5_Sorvan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5_Ratio)->Unit(benchmark::kMillisecond);
