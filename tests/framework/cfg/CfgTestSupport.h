#pragma once

#include "framework/cfg/CfgCompiler.h"
#include "framework/cfg/CfgMachine.h"
#include "framework/cfg/CfgPropertyMap.h"
#include "framework/cfg/CfgValue.h"

#include "framework/core/DebugOutput.h"

#include <memory>
#include <string>

namespace CfgTest {

// Values of each type, as a script would hold them.
inline Sorvan::CfgValue Bool(bool b) {
    Sorvan::CfgValue v(Sorvan::CfgType_Bool);
    v.mIntValue = b ? 1 : 0;
    return v;
}
inline Sorvan::CfgValue Int(int32_t i) {
    Sorvan::CfgValue v(Sorvan::CfgType_Int);
    v.mIntValue = i;
    return v;
}
inline Sorvan::CfgValue Float(double d) {
    Sorvan::CfgValue v(Sorvan::CfgType_Float);
    v.mFloatValue = d;
    return v;
}
inline Sorvan::CfgValue String(const std::wstring& s) {
    Sorvan::CfgValue v(Sorvan::CfgType_String);
    v.mStringValue = s;
    return v;
}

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
