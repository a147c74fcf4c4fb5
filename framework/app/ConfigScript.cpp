#include "framework/app/ConfigScript.h"

#include <atomic>

namespace Sorvan {

namespace {

class IdleMachine : public ConfigScriptMachine {
public:
    void Run(int, int) override {}
};

class IdleCompiler : public ConfigScriptCompiler {
public:
    ConfigScriptMachine* CompileFile(const std::string&, std::string& errorText) override {
        errorText.clear();
        return new IdleMachine();
    }
};

ConfigScriptCompiler* CreateIdleCompiler() { return new IdleCompiler(); }

std::atomic<CfgCompilerFactory> gFactory{&CreateIdleCompiler};

} // namespace

CfgCompilerFactory SetConfigScriptCompilerFactory(CfgCompilerFactory factory) {
    return gFactory.exchange(factory ? factory : &CreateIdleCompiler);
}

ConfigScriptCompiler* CreateCfgCompiler() { return gFactory.load()(); }

} // namespace Sorvan
