// hiscores.dat from outside: read without passing its end; what is read writes back byte for byte after
// a second read.
#include "framework/resources/Buffer.h"
#include "game/app/HighScores.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    HighScores table;
    table.Read(data, size);
    Buffer first;
    table.Write(first);
    HighScores again;
    again.Read(first.GetDataPtr(), static_cast<size_t>(first.GetDataLen()));
    Buffer second;
    again.Write(second);
    if (first.GetDataLen() != second.GetDataLen() ||
        std::memcmp(first.GetDataPtr(), second.GetDataPtr(), static_cast<size_t>(first.GetDataLen())) != 0)
        std::abort();
    return 0;
}
