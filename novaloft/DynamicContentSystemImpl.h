#pragma once
// The root object the launcher obtains from the library's export.
#include "novaloft/ComObject.h"

namespace DynamicContent {

class DynamicContentSystemImpl : public ComObject<IDynamicContentSystem, &IID_IDynamicContentSystem> {
public:
    DynamicContentSystemImpl() = default;
    ~DynamicContentSystemImpl() override;
    bool CreateContentUpdateManager(IContentUpdateManager** out) override;
    void SetTransferFactory(IContentTransferFactory* factory) override;
    IContentTransferFactory* GetTransferFactory() override { return mFactory; }

private:
    IContentTransferFactory* mFactory = nullptr;
};

} // namespace DynamicContent
