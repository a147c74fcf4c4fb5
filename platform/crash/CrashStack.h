#pragma once
// The report process's side of the stack: the saved registers and stack bytes of the crashed thread
// unwound with the modules' call-frame information, each frame named from their symbols and line tables.

#include "platform/crash/CrashDump.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan::Platform {

struct CrashFrame {
    uint64_t frame = 0; // the frame's stack pointer
    uint64_t pc = 0;    // the address looked up: every frame after the first at its return address - 1
    std::string modulePath;
    uint32_t section = 0;
    uint64_t offset = 0;
    bool haveSymbol = false;
    std::string symbol; // demangled
    uint64_t symbolOffset = 0;
    std::string file; // "(Unknown File Name)" without line information
    int line = 0;
    uint64_t lineOffset = 0;
};

// The frames of the crashed thread, innermost first; empty when nothing could be unwound.
std::vector<CrashFrame> WalkCrashStack(const CrashDump& dump);
// Without call-frame information: the chain of saved frame pointers in the stack bytes.
std::vector<CrashFrame> WalkCrashFramePointers(const CrashDump& dump);

// The trace as the crash text lists it.
std::string FormatCrashFrames(const std::vector<CrashFrame>& frames, bool withSymbols);

// A C++ symbol or type name made readable; the name itself when it is not a mangled one.
std::string Demangle(const std::string& name);

} // namespace Sorvan::Platform
