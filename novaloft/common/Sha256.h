#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct evp_md_ctx_st;

namespace SorvanCommon {

// SHA-256 through the crypto library the updater already links for its signatures.
struct Sha256Context {
    Sha256Context();
    ~Sha256Context();
    Sha256Context(const Sha256Context&) = delete;
    Sha256Context& operator=(const Sha256Context&) = delete;

    evp_md_ctx_st* digest;
};

void Sha256Init(Sha256Context& context);
void Sha256Update(Sha256Context& context, const void* bytes, size_t length);
void Sha256Final(Sha256Context& context, uint8_t digest[32]);

// The 32 digest bytes as 64 upper-case hexadecimal digits.
std::u16string DigestText(const uint8_t digest[32]);

} // namespace SorvanCommon
