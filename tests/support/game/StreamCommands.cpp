#include "tests/support/game/StreamCommands.h"

#include "framework/resources/Buffer.h"

namespace Sorvan::Test {

std::vector<uint8_t> StreamBytes(const Buffer& stream) {
    const uint8_t* p = stream.GetDataPtr();
    return p ? std::vector<uint8_t>(p, p + stream.GetDataLen()) : std::vector<uint8_t>();
}

std::vector<StreamCommand> SplitCommandStream(const Buffer& stream) {
    static const int kWidths[22] = {5, 3, -1, 15, 1, 3, 1, 2, 2, 0, 4, 1, 3, 1, 1, 2, 1, 1, 1, 2, 1, -1};
    std::vector<uint8_t> b = StreamBytes(stream);
    std::vector<StreamCommand> out;
    size_t at = 0;
    int tick = 0;
    while (at < b.size()) {
        uint8_t head = b[at++];
        if (head & 0x40) {
            if (at + 2 > b.size()) break;
            tick += static_cast<int16_t>(b[at] | (b[at + 1] << 8));
            at += 2;
        } else if (head & 0x80) {
            if (at + 1 > b.size()) break;
            tick += b[at++];
        }
        StreamCommand c;
        c.code = head & 0x3F;
        c.tick = tick;
        size_t width = 0;
        if (c.code > 21) {
            width = 0;
        } else if (c.code == 2) {
            if (at >= b.size()) break;
            uint8_t flags = b[at];
            size_t countAt = at + ((flags & 2) ? 1 : 2);
            if (countAt >= b.size()) break;
            width = countAt - at + 1 + 2 * static_cast<size_t>(b[countAt]);
        } else if (c.code == 21) {
            if (at + 1 >= b.size()) break;
            width = 2 + 2 * static_cast<size_t>(b[at + 1]);
        } else {
            width = static_cast<size_t>(kWidths[c.code]);
        }
        if (at + width > b.size()) break;
        c.args.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + width));
        at += width;
        out.push_back(c);
    }
    return out;
}

std::vector<StreamCommand> CommandsOf(const std::vector<StreamCommand>& all, int code) {
    std::vector<StreamCommand> out;
    for (const StreamCommand& c : all)
        if (c.code == code) out.push_back(c);
    return out;
}

Buffer BufferOf(const std::vector<uint8_t>& bytes) {
    Buffer b;
    b.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

} // namespace Sorvan::Test
