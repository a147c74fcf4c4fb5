#pragma once
#include "framework/display/D3DStateManager.h"
#include "platform/d3d/D3DDevice9.h"

namespace Sorvan {

// The state shadow of a Direct3D 9 device. The device is set by its creator before Init; no reference is
// taken.
class D3DStateManager9 : public D3DStateManager {
public:
    explicit D3DStateManager9(D3DDevice9* device = nullptr) : mDevice(device) {}
    StateApplyCallback GetApplyCallback(const StateRecord& record) override;
    void SetDevice(D3DDevice9* device) { mDevice = device; }
    D3DDevice9* Device() { return mDevice; }

private:
    D3DDevice9* mDevice;
};

} // namespace Sorvan
