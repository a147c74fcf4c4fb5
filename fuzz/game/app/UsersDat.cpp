// A player list from outside: refused or read; what is read writes back and reads the same again.
#include "framework/resources/Buffer.h"
#include "game/player/Profile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Sorvan;
    Buffer in;
    in.SetData(data, static_cast<int>(size));
    Profile profile;
    std::wstring last;
    std::vector<std::wstring> names;
    if (!profile.ReadUsers(in, last, names)) return 0;
    for (const std::wstring& name : names)
        profile.AddUserName(name);
    profile.currentUser = last;
    Buffer written;
    profile.WriteUsers(written);
    Profile again;
    std::wstring lastAgain;
    std::vector<std::wstring> namesAgain;
    if (!again.ReadUsers(written, lastAgain, namesAgain) || lastAgain != last ||
        again.lastSocialId != profile.lastSocialId || namesAgain != profile.userNames)
        std::abort();
    profile.currentUser.clear();
    again.currentUser.clear();
    return 0;
}
