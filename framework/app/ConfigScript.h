#pragma once
#include <string>

namespace Sorvan {

// How the application reaches the configuration script engine: it compiles
// "compat.cfg" at construction and runs the script's top level once. The
// engine registers its compiler through SetConfigScriptCompilerFactory; until
// then a compiler that accepts every file and runs nothing stands in.
class ConfigScriptMachine {
public:
    virtual ~ConfigScriptMachine() = default;
    virtual void Run(int entry, int argument) = 0;
};

class ConfigScriptCompiler {
public:
    virtual ~ConfigScriptCompiler() = default;
    // Null and a non-empty error text on a syntax error.
    virtual ConfigScriptMachine* CompileFile(const std::string& fileName, std::string& errorText) = 0;
};

using CfgCompilerFactory = ConfigScriptCompiler* (*)();

// Installs the engine's factory (null restores the stand-in); returns the previous one.
CfgCompilerFactory SetConfigScriptCompilerFactory(CfgCompilerFactory factory);

// A compiler from the installed factory; the caller owns it.
ConfigScriptCompiler* CreateCfgCompiler();

} // namespace Sorvan
