// A player file from outside: refused or read; what is read writes back byte for byte after a second read.
#include "framework/resources/Buffer.h"
#include "game/player/Profile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Buffer in;
    in.SetData(data, static_cast<int>(size));
    Profile profile;
    if (!profile.ReadProfile(in, L"Fuzz")) return 0;
    Buffer first;
    profile.WriteProfile(first);
    Profile again;
    if (!again.ReadProfile(first, L"Fuzz")) std::abort();
    Buffer second;
    again.WriteProfile(second);
    if (first.GetDataLen() != second.GetDataLen() ||
        std::memcmp(first.GetDataPtr(), second.GetDataPtr(), static_cast<size_t>(first.GetDataLen())) != 0)
        std::abort();
    return 0;
}
