#pragma once
// Walks a demo record stream header by header, reading the fixed-size payloads as the input player
// does; aborts when a read passes the end of the stream.
#include "framework/resources/Buffer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace SorvanFuzz {

inline void WalkDemoStream(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    Sorvan::Buffer stream;
    stream.SetData(bytes.data(), static_cast<int>(bytes.size()));
    // Headers and the fixed-size payloads, as the input player reads them.
    for (int guard = 0; !stream.AtEnd() && guard < 100000; ++guard) {
        stream.ReadNumBits(4, false);
        bool shortForm = stream.ReadNumBits(1, false) == 1;
        int type = stream.ReadNumBits(shortForm ? 1 : 5, false);
        if (shortForm) {
            stream.ReadNumBits(type == 0 ? 12 : 4, true);
            continue;
        }
        switch (type) {
        case 0:
            stream.ReadNumBits(24, false);
            break;
        case 1:
            stream.ReadNumBits(1, false);
            break;
        case 2:
        case 3:
        case 4:
        case 21:
            stream.ReadNumBits(8, false);
            break;
        case 5:
            stream.ReadNumBits(stream.ReadNumBits(1, false) ? 16 : 8, false);
            break;
        case 17:
            stream.ReadNumBits(40, false);
            stream.ReadString();
            break;
        case 23:
            stream.ReadNumBits(16, false);
            break;
        default:
            break;
        }
        if (stream.GetReadBitPos() > stream.GetDataBitSize()) std::abort();
    }
}

} // namespace SorvanFuzz
