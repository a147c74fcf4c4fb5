#include "platform/ddraw/DDFaults.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace Sorvan {

namespace {
struct Fault {
    HRESULT result;
    int skip;
};
std::mutex gFaultMutex;
std::map<std::string, Fault>& Faults() {
    static std::map<std::string, Fault> m;
    return m;
}
} // namespace

void DDFaults::Set(const std::string& call, HRESULT result, int skip) {
    std::lock_guard<std::mutex> l(gFaultMutex);
    Faults()[call] = Fault{result, skip};
}

void DDFaults::Clear() {
    std::lock_guard<std::mutex> l(gFaultMutex);
    Faults().clear();
}

HRESULT DDFaults::Check(const char* call) {
    std::lock_guard<std::mutex> l(gFaultMutex);
    auto& m = Faults();
    if (m.empty()) return DD_OK;
    auto it = m.find(call);
    if (it == m.end()) return DD_OK;
    if (it->second.skip > 0) {
        --it->second.skip;
        return DD_OK;
    }
    HRESULT r = it->second.result;
    m.erase(it);
    return r;
}

std::string DDErrorName(HRESULT hr) {
    switch (hr) {
    case DD_OK:
        return "DD_OK";
    case DDERR_GENERIC:
        return "DDERR_GENERIC";
    case DDERR_UNSUPPORTED:
        return "DDERR_UNSUPPORTED";
    case DDERR_INVALIDPARAMS:
        return "DDERR_INVALIDPARAMS";
    case DDERR_OUTOFMEMORY:
        return "DDERR_OUTOFMEMORY";
    case DDERR_INVALIDMODE:
        return "DDERR_INVALIDMODE";
    case DDERR_INVALIDCAPS:
        return "DDERR_INVALIDCAPS";
    case DDERR_INVALIDPIXELFORMAT:
        return "DDERR_INVALIDPIXELFORMAT";
    case DDERR_INVALIDRECT:
        return "DDERR_INVALIDRECT";
    case DDERR_NOEXCLUSIVEMODE:
        return "DDERR_NOEXCLUSIVEMODE";
    case DDERR_NOTFOUND:
        return "DDERR_NOTFOUND";
    case DDERR_SURFACEBUSY:
        return "DDERR_SURFACEBUSY";
    case DDERR_SURFACELOST:
        return "DDERR_SURFACELOST";
    case DDERR_VERTICALBLANKINPROGRESS:
        return "DDERR_VERTICALBLANKINPROGRESS";
    case DDERR_CANTCREATEDC:
        return "DDERR_CANTCREATEDC";
    case DDERR_PRIMARYSURFACEALREADYEXISTS:
        return "DDERR_PRIMARYSURFACEALREADYEXISTS";
    case DDERR_NOTFLIPPABLE:
        return "DDERR_NOTFLIPPABLE";
    case DDERR_NOTLOCKED:
        return "DDERR_NOTLOCKED";
    case DDERR_NODC:
        return "DDERR_NODC";
    case DDERR_DCALREADYCREATED:
        return "DDERR_DCALREADYCREATED";
    default:
        break;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

} // namespace Sorvan
