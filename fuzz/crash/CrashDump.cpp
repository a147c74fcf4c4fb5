// Reads arbitrary bytes as the crash handler's dump: refused with a reason or accepted, never read past
// its end; an accepted dump composes into a crash text.
#include "platform/crash/CrashDump.h"
#include "platform/crash/CrashReporter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sorvan::Platform::CrashDump dump;
    std::string error;
    if (!Sorvan::Platform::ReadCrashDump(data, size, dump, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (dump.stack.size() > size || dump.maps.size() > size) std::abort();
    std::string text = Sorvan::Platform::ComposeCrashText(dump, "", "");
    if (text.compare(0, dump.exceptionLine.size(), dump.exceptionLine) != 0) std::abort();
    return 0;
}
