#include "novaloft/common/Sha256.h"

#include <openssl/evp.h>

namespace SorvanCommon {

Sha256Context::Sha256Context() : digest(EVP_MD_CTX_new()) {}

Sha256Context::~Sha256Context() {
    EVP_MD_CTX_free(digest);
}

void Sha256Init(Sha256Context& context) {
    EVP_DigestInit_ex(context.digest, EVP_sha256(), nullptr);
}

void Sha256Update(Sha256Context& context, const void* bytes, size_t length) {
    EVP_DigestUpdate(context.digest, bytes, length);
}

void Sha256Final(Sha256Context& context, uint8_t digest[32]) {
    unsigned int size = 0;
    EVP_DigestFinal_ex(context.digest, digest, &size);
}

std::u16string DigestText(const uint8_t digest[32]) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (int i = 0; i < 32; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

} // namespace SorvanCommon
