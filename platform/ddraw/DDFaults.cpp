#include "platform/ddraw/DDFaults.h"

#include "platform/ddraw/DirectXErrors.h"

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
    return GetDirectXErrorString(hr);
}

} // namespace Sorvan
