#include "framework/widget/WidgetHost.h"

#include <atomic>

namespace Sorvan {

namespace {
std::atomic<WidgetHost*> gWidgetHost{nullptr};
}

void SetWidgetHost(WidgetHost* host) {
    gWidgetHost = host;
}

WidgetHost* GetWidgetHost() {
    return gWidgetHost;
}

std::wstring GetAppString(const std::string& name, const std::wstring& fallback) {
    WidgetHost* host = GetWidgetHost();
    return host ? host->GetString(name, fallback) : fallback;
}

Image* GetAppStockImage(StockImage which) {
    WidgetHost* host = GetWidgetHost();
    return host ? host->GetStockImage(which) : nullptr;
}

} // namespace Sorvan
