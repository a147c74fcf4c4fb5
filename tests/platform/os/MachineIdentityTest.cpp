#include "platform/os/MachineIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/statvfs.h>

namespace Sorvan::Platform {
namespace {

TEST(MachineIdentity, AddressesAreSixBytesPaddedWithZeros) {
    // The machine decides which interfaces exist; loopback at least is listed on Linux.
    std::vector<std::array<uint8_t, 8>> addresses = ListHardwareAddresses();
    EXPECT_FALSE(addresses.empty());
    for (const auto& a : addresses) {
        EXPECT_EQ(a[6], 0);
        EXPECT_EQ(a[7], 0);
    }
}

TEST(MachineIdentity, VolumeNumbersOfAFolderAndOfNothing) {
    std::string folder = std::filesystem::temp_directory_path().string();
    struct statvfs s;
    ASSERT_EQ(statvfs(folder.c_str(), &s), 0);
    uint32_t serial = 1, blocks = 1;
    ASSERT_TRUE(ReadVolumeNumbers(folder, &serial, &blocks));
    EXPECT_EQ(serial, static_cast<uint32_t>(s.f_fsid));
    for (const std::string& missing : {std::string(), folder + "/no/such/folder"}) {
        serial = blocks = 7;
        EXPECT_FALSE(ReadVolumeNumbers(missing, &serial, &blocks));
        EXPECT_EQ(serial, 0u);
        EXPECT_EQ(blocks, 0u);
    }
}

} // namespace
} // namespace Sorvan::Platform
