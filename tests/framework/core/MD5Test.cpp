#include "framework/core/MD5.h"

#include <gtest/gtest.h>

namespace Sorvan {
namespace {

std::string Digest(const std::string& message) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, message.data(), message.size());
    uint8_t digest[16];
    MD5Final(digest, &context);
    return MD5ToHex(digest);
}

struct Vector {
    std::string message;
    const char* hex;
};

// RFC 1321 appendix A.5, then lengths around the padding boundary
// (values from an independent implementation).
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
    {[] {
         std::string s;
         for (int i = 0; i < 28; ++i)
             s += "56";
         return s;
     }(),
     "7a0228ae4501a408f05e1dd5445c093c"}, // 56 bytes: the padding needs a second block
    {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    {std::string(119, 'x'), "ab347a5f68c8a443cfcddc633f12c24f"},
};

TEST(MD5, MatchesKnownDigests) {
    for (const Vector& v : kVectors)
        EXPECT_EQ(Digest(v.message), v.hex) << "length " << v.message.size();
}

TEST(MD5, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    std::string message;
    for (int i = 0; i < 10240; ++i)
        message += static_cast<char>(i & 0xFF);
    const std::string whole = Digest(message);
    EXPECT_EQ(whole, "c3cd26e07e555c0116db237fbc06d99c");

    for (size_t piece : {1u, 3u, 7u, 55u, 56u, 63u, 64u, 65u, 127u, 1000u, 4099u}) {
        MD5Context context;
        MD5Init(&context);
        for (size_t at = 0; at < message.size(); at += piece)
            MD5Update(&context, message.data() + at, std::min(piece, message.size() - at));
        uint8_t digest[16];
        MD5Final(digest, &context);
        EXPECT_EQ(MD5ToHex(digest), whole) << "pieces of " << piece;
    }

    // Irregular pieces, empty updates among them.
    MD5Context context;
    MD5Init(&context);
    size_t at = 0, step = 0;
    while (at < message.size()) {
        size_t n = std::min<size_t>((step * 37) % 150, message.size() - at);
        MD5Update(&context, message.data() + at, n);
        at += n;
        ++step;
    }
    uint8_t digest[16];
    MD5Final(digest, &context);
    EXPECT_EQ(MD5ToHex(digest), whole);
}

TEST(MD5, DigestBytesAreTheStateWordsLittleEndian) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, "abc", 3);
    uint8_t digest[16];
    MD5Final(digest, &context);
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
    EXPECT_EQ(context.state[0], 0u); // cleared: the context is spent
}

} // namespace
} // namespace Sorvan
