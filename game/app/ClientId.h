#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

using AdapterAddress = std::array<uint8_t, 8>;

// Keeps, in order, the addresses that are not all zeros, at most `*count` of them (the room in `out`);
// `*count` becomes the number kept.
void CollectAdapterAddresses(const std::vector<AdapterAddress>& found, int* count, AdapterAddress* out);
// The machine's network adapters' hardware addresses, as CollectAdapterAddresses keeps them.
void ReadAdapterAddresses(int* count, AdapterAddress* out);

// The MD5 digest, as 32 lower-case hexadecimal digits, of the addresses (8 bytes each) followed by the
// four numbers, each 32 bits little-endian.
std::string MakeClientIdFrom(const AdapterAddress* addresses, int count, uint32_t volumeSerial,
                             uint32_t ticks, uint32_t seconds, uint32_t freeClusters);
// A new identifier for this installation: up to 16 adapter addresses, the volume serial and free
// clusters of the application-data folder's file system (0 when unreadable), the milliseconds since
// boot and the calendar time in seconds.
std::string MakeClientId();

} // namespace Sorvan
