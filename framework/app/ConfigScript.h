#pragma once
#include <string>

namespace Sorvan {

class ICfgMachine;

// How the application reaches the configuration script engine, which sits
// above it: at construction it compiles "compat.cfg" and runs the script's top
// level once. The engine installs its compiler with
// SetConfigScriptHost; until then a compiler that accepts every
// file and runs nothing stands in.
class ConfigScript {
public:
    virtual ~ConfigScript() = default;
    // Runs the top level of the script once.
    virtual void Run() = 0;
    // The engine's own machine, for callers that ask the script questions; null without the engine.
    virtual ICfgMachine* Machine() { return nullptr; }
    // Calls a function of the script by name, its result unused; false when there is none to call.
    virtual bool CallFunction(const char* name) {
        (void)name;
        return false;
    }
    // Calls a function of the script by name into *value, read as a truth value; false when there is none.
    virtual bool CallBoolFunction(const char* name, bool* value) {
        (void)name, (void)value;
        return false;
    }
};

class ConfigScriptCompiler {
public:
    virtual ~ConfigScriptCompiler() = default;
    // Null and a non-empty error text on a syntax error.
    virtual ConfigScript* CompileFile(const std::string& fileName, std::string& errorText) = 0;
};

// The engine as the application reaches it: a source of compilers.
class ConfigScriptHost {
public:
    virtual ~ConfigScriptHost() = default;
    // A new compiler; the caller owns it.
    virtual ConfigScriptCompiler* CreateCompiler() = 0;
};

// Installs the engine (null restores the stand-in); returns the previous one.
ConfigScriptHost* SetConfigScriptHost(ConfigScriptHost* host);

// A compiler from the installed host; the caller owns it.
ConfigScriptCompiler* CreateConfigScriptCompiler();

} // namespace Sorvan
