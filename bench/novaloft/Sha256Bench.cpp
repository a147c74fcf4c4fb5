// The content updater's SHA-256 against OpenSSL's on the same 1 MiB buffer, interleaved.
#include "bench/Interleave.h"
#include "novaloft/common/Sha256.h"

#include <openssl/evp.h>

#include <cstring>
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

void BM_Sha256(benchmark::State& state) {
    uint8_t ours[32], theirs[32];
    BenchInterleave::Interleave(
        state, {{"ours",
                 [&] {
                     SorvanCommon::Sha256Context context;
                     SorvanCommon::Sha256Init(context);
                     SorvanCommon::Sha256Update(context, Input().data(), Input().size());
                     SorvanCommon::Sha256Final(context, ours);
                 }},
                {"openssl", [&] {
                     unsigned int length = 0;
                     EVP_Digest(Input().data(), Input().size(), theirs, &length, EVP_sha256(), nullptr);
                 }}});
    if (std::memcmp(ours, theirs, 32) != 0) state.SkipWithError("digests differ");
}

INTERLEAVED_BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

} // namespace
