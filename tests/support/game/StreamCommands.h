#pragma once
#include <cstdint>
#include <cstring>
#include <string>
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
Buffer BufferOf(const std::vector<uint8_t>& bytes);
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
    Bytes& F32(float f) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        v.insert(v.end(), b, b + 4);
        return *this;
    }
    Bytes& F64(double d) {
        uint8_t b[8];
        std::memcpy(b, &d, 8);
        v.insert(v.end(), b, b + 8);
        return *this;
    }
    // An int16 length and the bytes.
    Bytes& Str(const std::string& s) {
        I16(static_cast<int>(s.size()));
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Zeros(int n) {
        v.insert(v.end(), static_cast<size_t>(n), 0);
        return *this;
    }
};

} // namespace Sorvan::Test
