#include "framework/display/D3DStateManager9.h"

#include "framework/display/D3DStateApply.h"

#include <cmath>

namespace Sorvan {

namespace {

using Apply = D3DStateApply<D3DStateManager9>;

bool ApplySampler(StateRecord& r) {
    D3DStateManager9& m = Apply::Owner(r);
    uint32_t v = Apply::Take(m, r).AsInt();
    return !CheckD3DResult("SetSamplerState", m.Device()->SetSamplerState(r.mIndex, r.mType, v));
}

bool ApplyStream(StateRecord& r) {
    D3DStateManager9& m = Apply::Owner(r);
    const uint32_t stream = r.mIndex;
    if (r.mType == STREAM_FREQ) {
        uint32_t v = Apply::Take(m, r).AsInt();
        return !CheckD3DResult("SetStreamSourceFreq", m.Device()->SetStreamSourceFreq(stream, v));
    }
    auto* buffer = static_cast<D3DVertexBuffer*>(
        const_cast<void*>(Apply::Take(m, m.StreamRecord(STREAM_DATA, stream)).AsPointer()));
    uint32_t offset = Apply::Take(m, m.StreamRecord(STREAM_OFFSET, stream)).AsInt();
    uint32_t stride = Apply::Take(m, m.StreamRecord(STREAM_STRIDE, stream)).AsInt();
    return !CheckD3DResult("SetStreamSource", m.Device()->SetStreamSource(stream, buffer, offset, stride));
}

template <class T> T* PointerOf(const StateValue& v) {
    return static_cast<T*>(const_cast<void*>(v.AsPointer()));
}

bool ApplyMisc(StateRecord& r) {
    D3DStateManager9& m = Apply::Owner(r);
    bool handled;
    bool ok = Apply::CommonMisc(m, r, &handled);
    if (handled) return ok;
    D3DDevice9* d = m.Device();
    const StateValue& v = Apply::Take(m, r);
    switch (r.mType) {
    case MISC_FVF:
        return !CheckD3DResult("SetFVF", d->SetFVF(v.AsInt()));
    case MISC_INDICES:
        return !CheckD3DResult("SetIndices", d->SetIndices(PointerOf<D3DIndexBuffer>(v)));
    case MISC_PIXELSHADER:
        return !CheckD3DResult("SetPixelShader", d->SetPixelShader(PointerOf<D3DPixelShader>(v)));
    case MISC_VERTEXSHADER:
        return !CheckD3DResult("SetVertexShader", d->SetVertexShader(PointerOf<D3DVertexShader>(v)));
    case MISC_SCISSORRECT: {
        WinRect rect{
            static_cast<int>(std::trunc(v.Component(0))), static_cast<int>(std::trunc(v.Component(1))),
            static_cast<int>(std::trunc(v.Component(2))), static_cast<int>(std::trunc(v.Component(3)))};
        return !CheckD3DResult("SetScissorRect", d->SetScissorRect(&rect));
    }
    case MISC_NPATCHMODE:
        return !CheckD3DResult("SetNPatchMode", d->SetNPatchMode(v.AsFloat()));
    case MISC_PIXELSHADERCONST: {
        float f[4] = {v.Component(0), v.Component(1), v.Component(2), v.Component(3)};
        return !CheckD3DResult("SetPixelShaderConstantF", d->SetPixelShaderConstantF(r.mIndex, f, 1));
    }
    case MISC_VERTEXSHADERCONST: {
        float f[4] = {v.Component(0), v.Component(1), v.Component(2), v.Component(3)};
        return !CheckD3DResult("SetVertexShaderConstantF", d->SetVertexShaderConstantF(r.mIndex, f, 1));
    }
    default:
        return true;
    }
}

} // namespace

StateApplyCallback D3DStateManager9::GetApplyCallback(const StateRecord& record) {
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
