#pragma once
#include "framework/display/D3DStateManager.h"
#include "platform/d3d/D3DDevice8.h"

namespace Sorvan {

// The state shadow of a Direct3D 8 device: samplers become texture-stage states, and what the older device
// lacks (stream offset and frequency, shaders and their constants, scissor, N-patches) stays in the shadow.
class D3DStateManager8 : public D3DStateManager {
public:
    explicit D3DStateManager8(D3DDevice8* device = nullptr) : mDevice(device) {}
    StateApplyCallback GetApplyCallback(const StateRecord& record) override;
    void SetDevice(D3DDevice8* device) { mDevice = device; }
    D3DDevice8* Device() { return mDevice; }

private:
    D3DDevice8* mDevice;
};

// The Direct3D 8 texture-stage state of a sampler state; -1 (with a debugger message) when there is none.
int MapSamplerStateToD3D8(uint32_t type);

} // namespace Sorvan
