#pragma once
// Numbers stored low byte first, as the updater's archives, binary XML and interface ids keep them;
// read byte by byte, so neither alignment nor the machine's own byte order matters.
#include <cstdint>

namespace SorvanCommon {

inline uint16_t LoadLE16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

inline uint32_t LoadLE32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace SorvanCommon
