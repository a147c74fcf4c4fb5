#include "framework/cfg/CfgAppBinding.h"

#include "framework/app/ConfigScript.h"
#include "framework/app/SorvanAppBase.h"
#include "framework/cfg/CfgCompiler.h"

#include <memory>

namespace Sorvan {

namespace {

// The script's properties and files are the running application's.
class AppCfgHost final : public ICfgHost {
public:
    bool GetBoolean(const std::string& name, bool defaultValue) override {
        return gSorvanAppBase ? gSorvanAppBase->GetBoolean(name, defaultValue) : defaultValue;
    }
    int GetInteger(const std::string& name) override {
        return gSorvanAppBase ? gSorvanAppBase->GetInteger(name) : 0;
    }
    double GetDouble(const std::string& name, double defaultValue) override {
        return gSorvanAppBase ? gSorvanAppBase->GetDouble(name, defaultValue) : defaultValue;
    }
    std::wstring GetString(const std::string& name, const std::wstring& defaultValue) override {
        return gSorvanAppBase ? gSorvanAppBase->GetString(name, defaultValue) : defaultValue;
    }
    void SetBoolean(const std::string& name, bool value) override {
        if (gSorvanAppBase) gSorvanAppBase->SetBoolean(name, value);
    }
    void SetInteger(const std::string& name, int value) override {
        if (gSorvanAppBase) gSorvanAppBase->SetInteger(name, value);
    }
    void SetDouble(const std::string& name, double value) override {
        if (gSorvanAppBase) gSorvanAppBase->SetDouble(name, value);
    }
    void SetString(const std::string& name, const std::wstring& value) override {
        if (gSorvanAppBase) gSorvanAppBase->SetString(name, value);
    }
    bool ReadFile(const std::string& fileName, std::string& bytes) override {
        bytes.clear();
        Buffer buffer;
        if (!gSorvanAppBase || !gSorvanAppBase->ReadBufferFromFile(fileName, &buffer, true)) return false;
        if (buffer.GetDataLen() > 0)
            bytes.assign(reinterpret_cast<const char*>(buffer.GetDataPtr()),
                         static_cast<size_t>(buffer.GetDataLen()));
        return true;
    }
    bool WriteFile(const std::string& fileName, const std::string& bytes) override {
        Buffer buffer;
        buffer.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
        return gSorvanAppBase && gSorvanAppBase->WriteBufferToFile(fileName, &buffer);
    }
};

class EngineMachine final : public ConfigScript {
public:
    explicit EngineMachine(ICfgMachine* machine) : mMachine(machine) {}
    void Run() override { mMachine->MachineCallFunction(nullptr, nullptr); }
    ICfgMachine* Machine() override { return mMachine.get(); }
    bool CallFunction(const char* name) override { return mMachine->MachineCallFunction(name, nullptr); }
    bool CallBoolFunction(const char* name, bool* value) override {
        CfgValue result;
        if (!mMachine->MachineCallFunction(name, &result)) return false;
        *value = result.ToBool();
        return true;
    }

private:
    std::unique_ptr<ICfgMachine> mMachine;
};

class EngineCompiler final : public ConfigScriptCompiler {
public:
    EngineCompiler() : mCompiler(CfgCompiler::Create(&mHost)) {}
    ConfigScript* CompileFile(const std::string& fileName, std::string& errorText) override {
        ICfgMachine* machine = mCompiler->CompilerCreateMachineFromFile(fileName, errorText);
        return machine ? new EngineMachine(machine) : nullptr;
    }

private:
    AppCfgHost mHost; // outlives the compiler and every machine made from it
    std::unique_ptr<CfgCompiler> mCompiler;
};

class EngineHost : public ConfigScriptHost {
public:
    ConfigScriptCompiler* CreateCompiler() override { return new EngineCompiler(); }
};

} // namespace

void InstallConfigScriptEngine() {
    static EngineHost engine;
    SetConfigScriptHost(&engine);
}

} // namespace Sorvan
