// Compiles arbitrary text as a configuration script; code without calls is also run,
// since without calls every run is short.
#include "framework/cfg/CfgCompiler.h"
#include "framework/cfg/CfgMachine.h"
#include "framework/cfg/CfgPropertyMap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace Sorvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CfgPropertyMap host;
    static CfgCompiler* compiler = CfgCompiler::Create(&host);
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto* machine =
        static_cast<CfgMachine*>(compiler->CompilerCreateMachineFromText("fuzz.cfg", text, error));
    if (machine == nullptr) return 0;
    machine->DumpCode();
    if (std::find(machine->mCode.begin(), machine->mCode.end(), int32_t(CfgOp_Call)) ==
        machine->mCode.end()) {
        CfgValue result;
        machine->MachineCallFunction(nullptr, &result);
    }
    delete machine;
    return 0;
}
