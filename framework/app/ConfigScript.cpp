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

class IdleHost : public ConfigScriptHost {
public:
    ConfigScriptCompiler* CreateCompiler() override { return new IdleCompiler(); }
};

IdleHost gIdleHost;
std::atomic<ConfigScriptHost*> gHost{&gIdleHost};

} // namespace

ConfigScriptHost* SetConfigScriptHost(ConfigScriptHost* host) {
    return gHost.exchange(host ? host : &gIdleHost);
}

ConfigScriptCompiler* CreateConfigScriptCompiler() {
    return gHost.load()->CreateCompiler();
}

} // namespace Sorvan
