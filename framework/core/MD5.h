#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Sorvan {

// MD5 message digest, three-call interface. The context is a plain record the
// caller owns; it is not reused after MD5Final.
struct MD5Context {
    uint32_t state[4];
    uint32_t count[2]; // message length in bits, low word first
    uint8_t block[64]; // bytes waiting for a whole block
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const void* data, size_t length);
void MD5Final(uint8_t digest[16], MD5Context* context);

// The digest as 32 lower-case hexadecimal digits, in digest order.
std::string MD5ToHex(const uint8_t digest[16]);

} // namespace Sorvan
