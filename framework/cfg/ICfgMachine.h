#pragma once

#include "framework/cfg/CfgValue.h"

#include <string>

namespace Sorvan {

// A compiled configuration script. The program runs its top level once (null name)
// and later calls its functions by name.
class ICfgMachine {
public:
    virtual ~ICfgMachine() = default;
    // False when the script defines no function of that name (result untouched), or
    // when the run was cut off (calls nested too deep).
    virtual bool MachineCallFunction(const char* name, CfgValue* result) = 0;
    // Writes a listing of the code; false when there is no code or the write fails.
    virtual bool MachineDumpCode(const std::string& fileName) = 0;
};

} // namespace Sorvan
