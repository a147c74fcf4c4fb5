#include "novaloft/DynamicContentSystemImpl.h"

#include <new>

#include "novaloft/ContentUpdateManager.h"

namespace DynamicContent {

DynamicContentSystemImpl::~DynamicContentSystemImpl() {
    if (mFactory) mFactory->Release();
}

bool DynamicContentSystemImpl::CreateContentUpdateManager(IContentUpdateManager** out) {
    if (!out || !mFactory) return false;
    auto* manager = new (std::nothrow) ContentUpdateManager(this);
    if (!manager) return false;
    manager->AddRef();
    *out = manager;
    return true;
}

void DynamicContentSystemImpl::SetTransferFactory(IContentTransferFactory* factory) {
    if (factory) factory->AddRef();
    if (mFactory) mFactory->Release();
    mFactory = factory;
}

} // namespace DynamicContent

extern "C" __attribute__((visibility("default"))) bool
CreateDynamicContentSystem(DynamicContent::IDynamicContentSystem** out) {
    if (!out) return false;
    auto* system = new (std::nothrow) DynamicContent::DynamicContentSystemImpl();
    if (!system) return false;
    system->AddRef();
    *out = system;
    return true;
}
