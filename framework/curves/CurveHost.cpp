#include "framework/curves/CurveHost.h"

#include <atomic>

namespace Sorvan {

namespace {
std::atomic<CurveHost*> gCurveHost{nullptr};
} // namespace

void SetCurveHost(CurveHost* host) {
    gCurveHost = host;
}

CurveHost* GetCurveHost() {
    return gCurveHost;
}

int GetCurveUpdateCount() {
    CurveHost* host = gCurveHost;
    return host ? host->GetUpdateCount() : 0;
}

} // namespace Sorvan
