#pragma once
// The raw dump the crash handler leaves for the report process: the magic "SVCRASH1", then records of a
// 32-bit tag, a 32-bit length and that many bytes (little-endian), ended by tag 0. The report process
// reads it with bounds and refuses anything malformed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Sorvan::Platform {

inline constexpr char kCrashDumpMagic[8] = {'S', 'V', 'C', 'R', 'A', 'S', 'H', '1'};
inline constexpr size_t kCrashRegisterCount = 23; // the x86-64 general registers of a signal context
inline constexpr size_t kMaxCrashDumpBytes = 64u << 20;

enum CrashDumpTag : uint32_t {
    kDumpEnd = 0,
    kDumpRegisters = 1,     // kCrashRegisterCount x u64, in the signal context's order
    kDumpSignal = 2,        // i32 signal, i32 si_code, u64 fault address, u32 code, u32 thread, i32 pid
    kDumpStack = 3,         // u64 address of the first byte, then the bytes
    kDumpMaps = 4,          // the process's memory map as the kernel lists it
    kDumpExceptionLine = 5, // the crash text's first line
    kDumpUncaughtType = 6,  // the type of an uncaught C++ exception, as the compiler names it
    kDumpModuleLines = 7,   // "Module:", "Logical Address:" and the blank line
    kDumpTail = 8,          // registers, system and application lines
    kDumpReportInfo = 9,    // the application's report information (below)
    kDumpCrashTextPath = 10,
    kDumpNotifyFd = 11, // i32: written to once the final crash text is in place
    kDumpProgramPath = 12,
    kDumpDemoPath = 13, // the demo saved beside the crash text; absent when none was
    kDumpErrorTitle = 14,
};

// Records of the application's report information.
enum CrashInfoTag : uint32_t {
    kInfoProduct = 1,
    kInfoVersion = 2,
    kInfoField = 3, // name, NUL, value
    kInfoCrashDemoFile = 4,
    kInfoWindowText = 5,
    kInfoPromptText = 6,
    kInfoFailedText = 7,
    kInfoReportURL = 8,
    kInfoAppLines = 9,
    kInfoDemoHeader = 10,
    kInfoDemoPath = 11,
};

struct CrashReportInfo {
    bool hasApplication = false;
    std::string productName, productVersion;
    std::map<std::string, std::string> fields;
    std::string appLines;      // the application's crash lines
    std::string demoPath;      // where a recorded demo is saved at a crash; empty when none is recorded
    std::string demoHeader;    // the bytes of that demo before its length field
    std::string crashDemoFile; // a demo the application names for the report itself
    std::string windowText, promptText, failedText;
    std::string reportURL;
};

struct CrashDump {
    uint64_t registers[kCrashRegisterCount] = {};
    int32_t signal = 0, signalCode = 0;
    uint64_t faultAddress = 0;
    uint32_t exceptionCode = 0, threadId = 0;
    int32_t pid = 0;
    uint64_t stackAddress = 0;
    std::string stack;
    std::string maps;
    std::string exceptionLine, uncaughtType, moduleLines, tail, errorTitle;
    std::string crashTextPath, programPath, demoPath;
    int32_t notifyFd = -1;
    CrashReportInfo info;
};

// Serialises the report information into its records.
std::string EncodeCrashReportInfo(const CrashReportInfo& info);
bool DecodeCrashReportInfo(const std::string& bytes, CrashReportInfo& out, std::string& error);

// False with the reason when the bytes are not a whole, well-formed dump.
bool ReadCrashDump(const uint8_t* data, size_t size, CrashDump& out, std::string& error);

// Index of the x86-64 registers in the dump's register record.
enum CrashRegister {
    kRegR8 = 0,
    kRegR9,
    kRegR10,
    kRegR11,
    kRegR12,
    kRegR13,
    kRegR14,
    kRegR15,
    kRegRdi,
    kRegRsi,
    kRegRbp,
    kRegRbx,
    kRegRdx,
    kRegRax,
    kRegRcx,
    kRegRsp,
    kRegRip,
    kRegEflags,
    kRegCsGsFs,
    kRegErr,
    kRegTrapNo,
    kRegOldMask,
    kRegCr2,
};

} // namespace Sorvan::Platform
