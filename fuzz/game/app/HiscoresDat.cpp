// hiscores.dat from outside: read without passing its end; what is read writes back as a whole file
// that reads back byte for byte.
#include "framework/resources/Buffer.h"
#include "game/player/HighScores.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    HighScores table;
    table.Read(data, size);
    Buffer first;
    table.Write(first);
    HighScores again;
    if (!again.Read(first.GetDataPtr(), static_cast<size_t>(first.GetDataLen()))) std::abort();
    Buffer second;
    again.Write(second);
    if (first.GetDataLen() != second.GetDataLen() ||
        std::memcmp(first.GetDataPtr(), second.GetDataPtr(), static_cast<size_t>(first.GetDataLen())) != 0)
        std::abort();
    return 0;
}
