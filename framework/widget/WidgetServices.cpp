#include "framework/widget/WidgetServices.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/widget/WidgetManager.h"

namespace Sorvan {

WidgetServices& GetWidgetServices() {
    static WidgetServices services;
    return services;
}

void SetAppCursorKind(WidgetManager* manager, int kind) {
    if (manager && manager->mApp) manager->mApp->SetCursorKind(kind);
}

bool AppWindowHasFocus(WidgetManager* manager) {
    return manager && manager->mApp ? manager->mApp->mHasFocus : true;
}

std::wstring GetAppString(const std::string& name, const std::wstring& fallback) {
    const WidgetServices& s = GetWidgetServices();
    return s.mGetString ? s.mGetString(name, fallback) : fallback;
}

} // namespace Sorvan
