#pragma once
// Numbers stored low byte first, as the program's files, its registry values and the Windows
// structures it reads keep them; read byte by byte, so neither alignment nor the machine's own
// byte order matters.

#include <cstdint>

namespace Sorvan {

inline uint16_t LoadLE16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t LoadLE32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

} // namespace Sorvan
