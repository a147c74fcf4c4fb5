#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Numbers that tell this machine from others, for an installation's identifier.
namespace Sorvan::Platform {

// The hardware address of every network interface that has one, in the system's order: 6 bytes padded
// with 2 zeros (an interface without an address, such as loopback, gives all zeros). Empty when the
// interfaces cannot be listed.
std::vector<std::array<uint8_t, 8>> ListHardwareAddresses();

// The file system holding `path`: the low 32 bits of its id and its blocks free to users. False (and
// both 0) when it cannot be read.
bool ReadVolumeNumbers(const std::string& path, uint32_t* serial, uint32_t* freeBlocks);

} // namespace Sorvan::Platform
