#pragma once
// The process's crash handler. A fault, an abort or an uncaught exception on any thread ends in a signal
// handler that does only async-signal-safe work: it writes a provisional crash.txt, a raw dump and the
// demo being recorded, then starts the program again as a separate report process
// ("-crashreport <dump>"), which unwinds the saved stack with symbols, writes the final crash.txt and shows
// the crash windows. Everything the handler needs is prepared beforehand through the calls below.

#include "platform/crash/CrashDump.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Sorvan::Platform {

// The demo being recorded, as the handler writes it: header, length, the stream's whole bytes, then a
// closing tail built in the handler's own buffer.
struct CrashDemoView {
    uint32_t length = 0;             // updates of the run
    const uint8_t* stream = nullptr; // the record stream's complete bytes
    size_t streamBytes = 0;
    uint8_t* tail = nullptr; // the handler's buffer for the last partial byte and the closing records
    size_t tailCapacity = 0;
    size_t tailBytes = 0;
};

// What the crash handler asks of the application while it runs. Called inside the signal handler: an
// implementation only reads memory and copies bytes (no allocation, no locks, no library calls).
class CrashHost {
public:
    virtual ~CrashHost() = default;
    // Fills the view when a demo is being recorded; false otherwise or when the tail does not fit.
    virtual bool DescribeCrashDemo(CrashDemoView& view) = 0;
};

class CrashHandler {
public:
    // Installs the signal handlers, the terminate handler and the main thread's alternate signal stack.
    // Runs at static start-up and again from the application; a second call does nothing.
    static void Install();
    // Puts the previous signal actions back.
    static void Uninstall();
    // "-minidump" and "-ultradump" set their flag and answer true; a crash is reported the same with
    // them as without. Anything else answers false.
    static bool HandleSwitch(const std::string& name);
    // Gives the calling thread an alternate signal stack, so that its stack overflowing still reaches
    // the handler. Every thread the framework starts calls it first; the stack goes with the thread.
    static void PrepareThread();

    // crash.txt, the dump and the saved demo go to this folder; without one the provisional text goes to
    // standard error and no report process is started.
    static void SetOutputFolder(const std::string& folder);
    // The application's report information; re-formatted by the application once a second and whenever
    // it changes. Double-buffered, so the handler always reads a whole copy.
    static void SetApplicationInfo(const CrashReportInfo& info);
    // The application is gone: no application lines, no demo, "Send Report" disabled.
    static void ClearApplication();
    static void SetHost(CrashHost* host);

    // Called first by every program's main (through RunReporterWithWindowsIfAsked, which installs the
    // report windows first): with "-crashreport <dump>" runs the report process and ends the program;
    // otherwise returns at once and allows the handler to start the report process.
    static void RunReporterIfAsked(int argc, char** argv);
    // The version of the layer the display and sound sit on, named in a crash text's system lines.
    static void SetMediaLayerVersion(const std::string& version);
};

} // namespace Sorvan::Platform
