#include "framework/app/ConfigScript.h"

#include <atomic>

namespace Sorvan {

namespace {

class IdleMachine : public ICfgMachine {
public:
    void Run(int, int) override {}
};

class IdleCompiler : public ICfgCompiler {
public:
    ICfgMachine* CompileFile(const std::string&, std::string& errorText) override {
        errorText.clear();
        return new IdleMachine();
    }
};

ICfgCompiler* CreateIdleCompiler() {
    return new IdleCompiler();
}

std::atomic<CfgCompilerFactory> gFactory{&CreateIdleCompiler};

} // namespace

CfgCompilerFactory SetConfigScriptCompilerFactory(CfgCompilerFactory factory) {
    return gFactory.exchange(factory ? factory : &CreateIdleCompiler);
}

ICfgCompiler* CreateCfgCompiler() {
    return gFactory.load()();
}

} // namespace Sorvan
