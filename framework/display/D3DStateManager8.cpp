#include "framework/display/D3DStateManager8.h"

#include "framework/core/DebugOutput.h"
#include "framework/display/D3DStateApply.h"

namespace Sorvan {

namespace {

using Apply = D3DStateApply<D3DStateManager8>;

// Indexed by the sampler-state type; 0 means the older device has no such state.
const int kSamplerToStage[20] = {0, 13, 14, 0, 15, 16, 17, 18, 19, 20, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0};

bool ApplySampler(StateRecord& r) {
    D3DStateManager8& m = Apply::Owner(r);
    uint32_t v = Apply::Take(m, r).AsInt();
    int type = MapSamplerStateToD3D8(r.mType);
    return !CheckD3DResult("SetTextureStageState",
                           m.Device()->SetTextureStageState(r.mIndex, static_cast<uint32_t>(type), v));
}

bool ApplyStream(StateRecord& r) {
    D3DStateManager8& m = Apply::Owner(r);
    const uint32_t stream = r.mIndex;
    if (r.mType == STREAM_FREQ) {
        Apply::Take(m, r);
        return true;
    }
    auto* buffer = static_cast<D3DVertexBuffer*>(
        const_cast<void*>(Apply::Take(m, m.StreamRecord(STREAM_DATA, stream)).AsPointer()));
    Apply::Take(m, m.StreamRecord(STREAM_OFFSET, stream));
    uint32_t stride = Apply::Take(m, m.StreamRecord(STREAM_STRIDE, stream)).AsInt();
    return !CheckD3DResult("SetStreamSource", m.Device()->SetStreamSource(stream, buffer, stride));
}

bool ApplyMisc(StateRecord& r) {
    D3DStateManager8& m = Apply::Owner(r);
    bool handled;
    bool ok = Apply::CommonMisc(m, r, &handled);
    if (handled) return ok;
    D3DDevice8* d = m.Device();
    const StateValue& v = Apply::Take(m, r);
    switch (r.mType) {
    case MISC_FVF:
        return !CheckD3DResult("SetFVF", d->SetVertexShader(v.AsInt()));
    case MISC_INDICES:
        return !CheckD3DResult(
            "SetIndices", d->SetIndices(static_cast<D3DIndexBuffer*>(const_cast<void*>(v.AsPointer())), 0));
    default:
        return true;
    }
}

} // namespace

int MapSamplerStateToD3D8(uint32_t type) {
    if (type >= 20 || kSamplerToStage[type] == 0) {
        OutputDebugText("Invalid D3D8 SamplerStateType passed in.\r\n");
        return -1;
    }
    return kSamplerToStage[type];
}

StateApplyCallback D3DStateManager8::GetApplyCallback(const StateRecord& record) {
    switch (record.mGroup) {
    case STATEGROUP_RENDER:
        return &Apply::Render;
    case STATEGROUP_TEXTURESTAGE:
        return &Apply::TextureStage;
    case STATEGROUP_SAMPLER:
        return &ApplySampler;
    case STATEGROUP_LIGHT:
        return &Apply::Light;
    case STATEGROUP_MATERIAL:
        return &Apply::Material;
    case STATEGROUP_STREAM:
        return &ApplyStream;
    case STATEGROUP_TRANSFORM:
        return &Apply::Transform;
    case STATEGROUP_VIEWPORT:
        return &Apply::Viewport;
    case STATEGROUP_MISC:
        return &ApplyMisc;
    default:
        return nullptr;
    }
}

} // namespace Sorvan
