#include "platform/os/SystemInfo.h"

#include "platform/os/FileSystem.h"

#include <sys/utsname.h>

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

} // namespace Sorvan::Platform
