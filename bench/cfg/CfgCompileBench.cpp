// Compiling the shipped compat.cfg: with a fresh compiler every time (the one-time
// grammar construction included) and with a compiler whose parser is already built;
// the difference is the grammar construction.
#include "framework/cfg/CfgCompiler.h"
#include "framework/cfg/CfgPropertyMap.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Sorvan;

namespace {

const std::string kCompatPath = std::string(SORVAN_SOURCE_ROOT) + "/content/compat.cfg";

void CompileFresh(benchmark::State& state) {
    CfgPropertyMap host;
    for (auto _ : state) {
        std::unique_ptr<CfgCompiler> compiler(CfgCompiler::Create(&host));
        std::string error;
        std::unique_ptr<ICfgMachine> machine(compiler->CompilerCreateMachineFromFile(kCompatPath, error));
        if (!machine) state.SkipWithError(("compile failed: " + error).c_str());
        benchmark::DoNotOptimize(machine.get());
    }
}
BENCHMARK(CompileFresh)->Unit(benchmark::kMicrosecond);

void CompileWithBuiltParser(benchmark::State& state) {
    CfgPropertyMap host;
    std::unique_ptr<CfgCompiler> compiler(CfgCompiler::Create(&host));
    std::string error;
    delete compiler->CompilerCreateMachineFromFile(kCompatPath, error); // builds the parser
    for (auto _ : state) {
        std::unique_ptr<ICfgMachine> machine(compiler->CompilerCreateMachineFromFile(kCompatPath, error));
        if (!machine) state.SkipWithError(("compile failed: " + error).c_str());
        benchmark::DoNotOptimize(machine.get());
    }
}
BENCHMARK(CompileWithBuiltParser)->Unit(benchmark::kMicrosecond);

void CallIs3DRecommended(benchmark::State& state) {
    CfgPropertyMap host;
    host.mInts["compat_D3DInterface"] = 9;
    host.mInts["compat_AppVidMemory"] = 512;
    host.mDoubles["compat_D3DPSVersion"] = 3.0;
    host.mDoubles["compat_D3DVSVersion"] = 3.0;
    std::unique_ptr<CfgCompiler> compiler(CfgCompiler::Create(&host));
    std::string error;
    std::unique_ptr<ICfgMachine> machine(compiler->CompilerCreateMachineFromFile(kCompatPath, error));
    if (!machine) {
        state.SkipWithError(("compile failed: " + error).c_str());
        return;
    }
    machine->MachineCallFunction(nullptr, nullptr);
    for (auto _ : state) {
        CfgValue result;
        machine->MachineCallFunction("Is3DRecommended", &result);
        benchmark::DoNotOptimize(result.mIntValue);
    }
}
BENCHMARK(CallIs3DRecommended);

} // namespace

BENCHMARK_MAIN();
