#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Facts about the machine for diagnostics (debug overlay, crash text).
namespace Sorvan::Platform {

// Kernel name, release and version, e.g. "Linux 6.1.0-18-amd64 #1 SMP ...".
std::string OperatingSystemText();

struct ProcessorDescription {
    std::string name;       // model name as the processor reports it
    std::string identifier; // vendor, family, model and stepping
};

// One entry per logical processor, in the kernel's order; empty when unknown.
std::vector<ProcessorDescription> Processors();

// Memory figures in bytes: physical memory, swap, and the process's address space.
struct MemoryStatus {
    int load = 0; // percent of physical memory in use
    uint64_t totalPhys = 0, availPhys = 0;
    uint64_t totalPage = 0, availPage = 0;
    uint64_t totalVirtual = 0, availVirtual = 0;
};
MemoryStatus GetMemoryStatus();

} // namespace Sorvan::Platform
