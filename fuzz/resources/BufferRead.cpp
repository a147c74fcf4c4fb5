// Reads a Buffer built from outside bytes with a script of reads taken from
// the front of the input: no read may crash, allocate beyond the data, or
// leave the read position outside the bytes.
#include "framework/resources/Buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckPosition(const Sorvan::Buffer& b) {
    Check(b.GetReadBitPos() >= 0);
    Check(b.GetReadBitPos() <= 8 * b.GetDataLen());
}

void RunOps(Sorvan::Buffer& b, const uint8_t* ops, size_t count, int depth) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t op = ops[i];
        switch (op & 15) {
        case 0:
            b.ReadByte();
            break;
        case 1:
            b.ReadNumBits(op >> 3, (op & 16) != 0);
            break;
        case 2:
            b.ReadBoolean();
            break;
        case 3:
            b.ReadShort();
            break;
        case 4:
            b.ReadLong();
            break;
        case 5:
            Check(static_cast<int>(b.ReadString().size()) <= b.GetDataLen());
            break;
        case 6:
            Check(static_cast<int>(b.ReadUTF8String().size()) <= b.GetDataLen());
            break;
        case 7:
            Check(static_cast<int>(b.ReadLine().size()) <= b.GetDataLen());
            break;
        case 8: {
            uint8_t out[40];
            b.ReadBytes(out, op >> 3);
            break;
        }
        case 9: {
            Sorvan::Buffer inner;
            b.ReadBuffer(inner);
            Check(inner.GetDataLen() <= b.GetDataLen());
            if (depth < 3) RunOps(inner, ops + i + 1, count - i - 1, depth + 1);
            break;
        }
        case 10:
            Check(static_cast<int>(b.UTF8ToWideString().size()) <= b.GetDataLen());
            break;
        case 11:
            b.GetCheckSum();
            break;
        case 12:
            b.SeekFront();
            break;
        case 13:
            b.AtEnd();
            break;
        default:
            b.ReadNumBits(op >> 4, false);
            break;
        }
        CheckPosition(b);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t opCount = data[0] % 32;
    if (opCount + 1 > size) opCount = size - 1;
    const uint8_t* ops = data + 1;
    Sorvan::Buffer b;
    b.SetData(data + 1 + opCount, static_cast<int>(size - 1 - opCount));
    RunOps(b, ops, opCount, 0);
    return 0;
}
