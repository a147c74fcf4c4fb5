#include "platform/text/Base64.h"

#include <gtest/gtest.h>

namespace {

using namespace Sorvan::Platform;

TEST(Base64, EncodeTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Encode(bytes), text);
        std::string back = "junk";
        EXPECT_TRUE(Base64Decode(text, back)) << text;
        EXPECT_EQ(back, bytes) << text;
    }
}

TEST(Base64, DecodeRefusesAndLeavesNothing) {
    for (const char* text :
         {"Zg", "Zm9", "Zm9vY", "Zm=v", "Z===", "====", "Zg==Zg==", "Zm9v\n", "Zm-v", " Zm9"}) {
        std::string out = "junk";
        EXPECT_FALSE(Base64Decode(text, out)) << text;
        EXPECT_EQ(out, "") << text;
    }
    std::string out;
    EXPECT_TRUE(Base64Decode("Zh==", out)); // bits beyond the last byte are not checked
    EXPECT_EQ(out, "f");
}

} // namespace
