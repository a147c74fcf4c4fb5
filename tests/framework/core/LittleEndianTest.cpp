#include "framework/core/LittleEndian.h"

#include <gtest/gtest.h>

namespace {

using namespace Sorvan;

TEST(LittleEndian, Table) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x80, 0x00};
    EXPECT_EQ(LoadLE16(bytes), 0x0201u);
    EXPECT_EQ(LoadLE16(bytes + 4), 0xFEFFu);
    EXPECT_EQ(LoadLE16(bytes + 5), 0x80FEu);
    EXPECT_EQ(LoadLE32(bytes), 0x04030201u);
    EXPECT_EQ(LoadLE32(bytes + 1), 0xFF040302u); // no alignment needed
    EXPECT_EQ(LoadLE32(bytes + 4), 0x0080FEFFu);
    EXPECT_EQ(static_cast<int16_t>(LoadLE16(bytes + 4)), -257);
    EXPECT_EQ(static_cast<int32_t>(LoadLE32(bytes + 1)), -16514302);
}

} // namespace
