#include "platform/os/MachineIdentity.h"

#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <sys/statvfs.h>

namespace Sorvan::Platform {

std::vector<std::array<uint8_t, 8>> ListHardwareAddresses() {
    std::vector<std::array<uint8_t, 8>> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET) continue;
        sockaddr_ll link;
        std::memcpy(&link, a->ifa_addr, sizeof link);
        std::array<uint8_t, 8> address{};
        size_t length = link.sll_halen < 6 ? link.sll_halen : 6;
        std::memcpy(address.data(), link.sll_addr, length);
        out.push_back(address);
    }
    ::freeifaddrs(list);
    return out;
}

bool ReadVolumeNumbers(const std::string& path, uint32_t* serial, uint32_t* freeBlocks) {
    *serial = *freeBlocks = 0;
    struct statvfs s;
    if (path.empty() || ::statvfs(path.c_str(), &s) != 0) return false;
    *serial = static_cast<uint32_t>(s.f_fsid);
    *freeBlocks = static_cast<uint32_t>(s.f_bavail);
    return true;
}

} // namespace Sorvan::Platform
