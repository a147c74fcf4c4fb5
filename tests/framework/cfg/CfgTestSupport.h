#pragma once

#include "framework/cfg/CfgCompiler.h"
#include "framework/cfg/CfgMachine.h"
#include "framework/cfg/CfgPropertyMap.h"

#include "framework/app/DebugOutput.h"

#include <memory>
#include <string>

namespace CfgTest {

// Collects what is written to the debugger output while it lives.
struct DebugCapture {
    std::string text;
    Sorvan::DebugOutputSink previous =
        Sorvan::SetDebugOutputSink([this](const std::string& line) { text += line; });
    ~DebugCapture() { Sorvan::SetDebugOutputSink(previous); }
};

// One compiler and a plain property map for a test; scripts are compiled from text.
struct Engine {
    DebugCapture debug;
    Sorvan::CfgPropertyMap host;
    std::unique_ptr<Sorvan::CfgCompiler> compiler{Sorvan::CfgCompiler::Create(&host)};
    std::string error;

    std::unique_ptr<Sorvan::CfgMachine> Compile(const std::string& text,
                                                const std::string& name = "test.cfg") {
        Sorvan::ICfgMachine* m = compiler->CompilerCreateMachineFromText(name, text, error);
        return std::unique_ptr<Sorvan::CfgMachine>(static_cast<Sorvan::CfgMachine*>(m));
    }

    // Compiles, runs the top level and returns the debug output ("CFGLOG: ..." lines),
    // or "error: " and the compile error.
    std::string Run(const std::string& text) {
        auto m = Compile(text);
        if (!m) return "error: " + error;
        debug.text.clear();
        m->MachineCallFunction(nullptr, nullptr);
        return debug.text;
    }
};

} // namespace CfgTest
