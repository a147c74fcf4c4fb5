#pragma once
#include <cstdint>
#include <vector>

namespace Sorvan {
class Buffer;
}

namespace Sorvan::Test {

// One command of a board's command stream: its code, its tick (the running sum of the deltas) and
// its argument bytes.
struct StreamCommand {
    int code = 0;
    int tick = 0;
    std::vector<uint8_t> args;
};

// Splits a stream into commands by the widths of their arguments; stops at the first command it
// cannot read whole.
std::vector<StreamCommand> SplitCommandStream(const Buffer& stream);
std::vector<uint8_t> StreamBytes(const Buffer& stream);
// The commands of one code.
std::vector<StreamCommand> CommandsOf(const std::vector<StreamCommand>& all, int code);

// Little-endian bytes for expectations.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& U8(int b) {
        v.push_back(static_cast<uint8_t>(b));
        return *this;
    }
    Bytes& I16(int x) { return U8(x & 0xFF).U8((x >> 8) & 0xFF); }
    Bytes& I32(int64_t x) {
        return I16(static_cast<int>(x & 0xFFFF)).I16(static_cast<int>((x >> 16) & 0xFFFF));
    }
};

} // namespace Sorvan::Test
