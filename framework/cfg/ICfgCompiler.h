#pragma once

#include "framework/cfg/ICfgMachine.h"

#include <string>

namespace Sorvan {

class ICfgCompiler {
public:
    virtual ~ICfgCompiler() = default;
    // A new machine for the script file, or null: with an empty error text when the
    // file cannot be read, with the syntax or semantic error text otherwise.
    virtual ICfgMachine* CompilerCreateMachineFromFile(const std::string& fileName,
                                                       std::string& errorText) = 0;
};

} // namespace Sorvan
