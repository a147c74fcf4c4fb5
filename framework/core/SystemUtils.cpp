#include "framework/core/SystemUtils.h"

#include "platform/os/SystemInfo.h"

#include <mutex>

namespace Sorvan {

bool IsWin9x() {
    return false;
}

bool IsVistaOrLater() {
    return true;
}

std::string GetWindowsVersionString() {
    static std::once_flag once;
    static std::string text;
    std::call_once(once, [] { text = Platform::OperatingSystemText(); });
    return text;
}

std::vector<std::string> GetCPUInfo() {
    static std::mutex lock;
    static std::vector<std::string> lines;
    std::lock_guard<std::mutex> guard(lock);
    if (lines.empty()) {
        std::vector<Platform::ProcessorDescription> cpus = Platform::Processors();
        for (size_t n = 0; n < cpus.size(); ++n)
            lines.push_back("CPU " + std::to_string(n) + ": \"" + cpus[n].name + "\" \"" +
                            cpus[n].identifier + "\"");
    }
    return lines;
}

} // namespace Sorvan
