#include "platform/os/SystemInfo.h"

#include "platform/os/FileSystem.h"

#include <cstdio>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Sorvan::Platform {

std::string OperatingSystemText() {
    utsname u;
    if (::uname(&u) != 0) return std::string();
    return std::string(u.sysname) + " " + u.release + " " + u.version;
}

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

struct CpuFields {
    std::string name, vendor, family, model, stepping;
    bool any = false;
};

ProcessorDescription Describe(const CpuFields& f) {
    ProcessorDescription d;
    d.name = f.name;
    d.identifier = f.vendor;
    auto add = [&d](const char* label, const std::string& value) {
        if (value.empty()) return;
        if (!d.identifier.empty()) d.identifier.append(" ");
        d.identifier.append(label).append(" ").append(value);
    };
    add("Family", f.family);
    add("Model", f.model);
    add("Stepping", f.stepping);
    return d;
}

} // namespace

std::vector<ProcessorDescription> Processors() {
    std::vector<ProcessorDescription> out;
    std::string text;
    if (!ReadWholeFile("/proc/cpuinfo", text)) return out;
    CpuFields cur;
    size_t at = 0;
    while (at <= text.size()) {
        size_t eol = text.find('\n', at);
        std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? text.size() + 1 : eol + 1;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (cur.any) out.push_back(Describe(cur));
            cur = CpuFields();
            continue;
        }
        std::string key = Trim(line.substr(0, colon));
        std::string value = Trim(line.substr(colon + 1));
        cur.any = true;
        if (key == "model name")
            cur.name = value;
        else if (key == "vendor_id")
            cur.vendor = value;
        else if (key == "cpu family")
            cur.family = value;
        else if (key == "model")
            cur.model = value;
        else if (key == "stepping")
            cur.stepping = value;
    }
    if (cur.any) out.push_back(Describe(cur));
    return out;
}

MemoryStatus GetMemoryStatus() {
    MemoryStatus m;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return m;
    uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    m.totalPhys = info.totalram * unit;
    m.availPhys = (info.freeram + info.bufferram) * unit;
    m.totalPage = info.totalswap * unit;
    m.availPage = info.freeswap * unit;
    if (m.totalPhys > 0) m.load = static_cast<int>((m.totalPhys - m.availPhys) * 100 / m.totalPhys);
    // The user half of the 48-bit address space, less what the process has mapped.
    m.totalVirtual = uint64_t(1) << 47;
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    uint64_t used = static_cast<uint64_t>(pages) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    m.availVirtual = used < m.totalVirtual ? m.totalVirtual - used : 0;
    return m;
}

} // namespace Sorvan::Platform
