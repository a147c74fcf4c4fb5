#include "framework/app/ThreeDSwitches.h"

#include <cstdlib>
#include <string_view>

namespace Sorvan {

ThreeDSwitches ThreeDSwitches::FromEnvironment() {
    auto value = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string_view(v ? v : "");
    };
    ThreeDSwitches s;
    s.mForceOn = value("SORVAN_3D") == "on";
    s.mForceOff = value("SORVAN_3D") == "off";
    s.mAllowSoftware = value("SORVAN_SOFTWARE_3D") == "1";
    return s;
}

} // namespace Sorvan
