#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>

#include "novaloft/common/BigInt.h"
#include "novaloft/common/Sha256.h"
#include "tests/novaloft/NovaloftTestSupport.h"

namespace {

using namespace SorvanCommon;
using NovaloftTest::N;

std::string Digest(const std::string& data, size_t piece = std::string::npos) {
    Sha256Context context;
    Sha256Init(context);
    for (size_t i = 0; i < data.size(); i += piece == std::string::npos ? data.size() : piece)
        Sha256Update(context, data.data() + i, std::min(data.size() - i, piece));
    uint8_t digest[32];
    Sha256Final(context, digest);
    return N(DigestText(digest));
}

TEST(Sha256, FipsVectors) {
    EXPECT_EQ(Digest(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    EXPECT_EQ(Digest("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(Digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
    EXPECT_EQ(Digest(std::string(1000000, 'a'), 4096),
              "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
}

TEST(Sha256, AgreesWithOpenSslAtEveryLengthAndSplit) {
    std::mt19937 random(7);
    std::string data(300, '\0');
    for (auto& c : data)
        c = char(random());
    for (size_t length = 0; length <= data.size(); length += 1) {
        std::string part = data.substr(0, length);
        uint8_t reference[32];
        unsigned int size = 0;
        EVP_Digest(part.data(), part.size(), reference, &size, EVP_sha256(), nullptr);
        std::string expected = N(DigestText(reference));
        ASSERT_EQ(Digest(part), expected) << length;
        ASSERT_EQ(Digest(part, 63), expected) << length;
        ASSERT_EQ(Digest(part, 1), expected) << length;
    }
}

TEST(BigInt, ReadsHexLeftToRight) {
    EXPECT_EQ(BigInt("0").ToBytes(), std::vector<uint8_t>{});
    EXPECT_EQ(BigInt("1F").ToBytes(), std::vector<uint8_t>{0x1F});
    EXPECT_EQ(BigInt("010001").ToBytes(), (std::vector<uint8_t>{0x01, 0x00, 0x01}));
    EXPECT_EQ(BigInt("1g").ToBytes(), std::vector<uint8_t>{0x10}); // other characters count as 0
    EXPECT_EQ(BigInt("123456789abcdef01").ToBytes(),
              (std::vector<uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01}));
    EXPECT_EQ(BigInt(std::string(512, 'F')).BitLength(), 2048u);
}

} // namespace
