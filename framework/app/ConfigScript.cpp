#include "framework/app/ConfigScript.h"

#include <atomic>

namespace Sorvan {

namespace {

class IdleScript : public ConfigScript {
public:
    void Run() override {}
};

class IdleCompiler : public ConfigScriptCompiler {
public:
    ConfigScript* CompileFile(const std::string&, std::string& errorText) override {
        errorText.clear();
        return new IdleScript();
    }
};

ConfigScriptCompiler* CreateIdleCompiler() {
    return new IdleCompiler();
}

std::atomic<ConfigScriptCompilerFactory> gFactory{&CreateIdleCompiler};

} // namespace

ConfigScriptCompilerFactory SetConfigScriptCompilerFactory(ConfigScriptCompilerFactory factory) {
    return gFactory.exchange(factory ? factory : &CreateIdleCompiler);
}

ConfigScriptCompiler* CreateConfigScriptCompiler() {
    return gFactory.load()();
}

} // namespace Sorvan
