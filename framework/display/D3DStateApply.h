#pragma once
// The apply callbacks both device kinds share: each turns a dirty record, or the sibling records it belongs
// to, into one device call, cleans what it sent and reports the result. Manager is D3DStateManager9 or
// D3DStateManager8; what differs between the two devices is passed in by the manager.
#include "framework/display/D3DInterface.h"
#include "framework/display/D3DStateManager.h"
#include "platform/d3d/D3DTypes.h"

namespace Sorvan {

template <class Manager> struct D3DStateApply {
    static Manager& Owner(StateRecord& r) { return *static_cast<Manager*>(r.mOwner); }

    // Cleans a record that is sent as part of a call and records what the device now holds.
    static const StateValue& Take(Manager& m, StateRecord& r) {
        m.MarkClean(r);
        r.mApplied = r.mCurrent;
        return r.mCurrent;
    }

    static bool Render(StateRecord& r) {
        Manager& m = Owner(r);
        uint32_t v = Take(m, r).AsInt();
        return !CheckD3DResult("SetRenderState", m.Device()->SetRenderState(r.mType, v));
    }

    static bool TextureStage(StateRecord& r) {
        Manager& m = Owner(r);
        uint32_t v = Take(m, r).AsInt();
        return !CheckD3DResult("SetTextureStageState",
                               m.Device()->SetTextureStageState(r.mIndex, r.mType, v));
    }

    static bool Light(StateRecord& r) {
        Manager& m = Owner(r);
        const uint32_t index = r.mIndex;
        if (r.mType == LIGHT_ENABLED) {
            bool enable = Take(m, r).AsInt() != 0;
            return !CheckD3DResult("LightEnable", m.Device()->LightEnable(index, enable));
        }
        auto prop = [&](uint32_t p) -> const StateValue& { return Take(m, m.LightRecord(p, index)); };
        auto color = [](const StateValue& v) {
            return D3DColorValue{v.Component(0), v.Component(1), v.Component(2), v.Component(3)};
        };
        auto vec = [](const StateValue& v) {
            return D3DVector{v.Component(0), v.Component(1), v.Component(2)};
        };
        D3DLight light;
        light.Type = prop(LIGHT_TYPE).AsInt();
        light.Diffuse = color(prop(LIGHT_DIFFUSE));
        light.Specular = color(prop(LIGHT_SPECULAR));
        light.Ambient = color(prop(LIGHT_AMBIENT));
        light.Position = vec(prop(LIGHT_POSITION));
        light.Direction = vec(prop(LIGHT_DIRECTION));
        light.Range = prop(LIGHT_RANGE).AsFloat();
        light.Falloff = prop(LIGHT_FALLOFF).AsFloat();
        const StateValue& att = prop(LIGHT_ATTENUATION);
        light.Attenuation0 = att.Component(0);
        light.Attenuation1 = att.Component(1);
        light.Attenuation2 = att.Component(2);
        const StateValue& angles = prop(LIGHT_ANGLES);
        light.Theta = angles.Component(0);
        light.Phi = angles.Component(1);
        return !CheckD3DResult("SetLight", m.Device()->SetLight(index, &light));
    }

    static bool Material(StateRecord& r) {
        Manager& m = Owner(r);
        auto color = [&](uint32_t p) {
            const StateValue& v = Take(m, m.MaterialRecord(p));
            return D3DColorValue{v.Component(0), v.Component(1), v.Component(2), v.Component(3)};
        };
        D3DMaterial material;
        material.Diffuse = color(MAT_DIFFUSE);
        material.Ambient = color(MAT_AMBIENT);
        material.Specular = color(MAT_SPECULAR);
        material.Emissive = color(MAT_EMISSIVE);
        material.Power = Take(m, m.MaterialRecord(MAT_POWER)).AsFloat();
        return !CheckD3DResult("SetMaterial", m.Device()->SetMaterial(&material));
    }

    static bool Transform(StateRecord& r) {
        Manager& m = Owner(r);
        D3DMatrix matrix;
        for (uint32_t row = 0; row < 4; ++row) {
            const StateValue& v = Take(m, m.TransformRecord(r.mType, row));
            for (int c = 0; c < 4; ++c)
                matrix.m[row][c] = v.Component(c);
        }
        return !CheckD3DResult("SetTransform", m.Device()->SetTransform(r.mType, &matrix));
    }

    static bool Viewport(StateRecord& r) {
        Manager& m = Owner(r);
        D3DViewport vp;
        vp.X = Take(m, m.ViewportRecord(VIEWPORT_X)).AsInt();
        vp.Y = Take(m, m.ViewportRecord(VIEWPORT_Y)).AsInt();
        vp.Width = Take(m, m.ViewportRecord(VIEWPORT_WIDTH)).AsInt();
        vp.Height = Take(m, m.ViewportRecord(VIEWPORT_HEIGHT)).AsInt();
        vp.MinZ = Take(m, m.ViewportRecord(VIEWPORT_MINZ)).AsFloat();
        vp.MaxZ = Take(m, m.ViewportRecord(VIEWPORT_MAXZ)).AsFloat();
        return !CheckD3DResult("SetViewport", m.Device()->SetViewport(&vp));
    }

    // The misc slots both devices send alike; false in *handled leaves the slot to the device's own code.
    static bool CommonMisc(Manager& m, StateRecord& r, bool* handled) {
        *handled = true;
        switch (r.mType) {
        case MISC_TEXTUREPALETTE: {
            uint32_t v = Take(m, r).AsInt();
            return !CheckD3DResult("SetCurrentTexturePalette", m.Device()->SetCurrentTexturePalette(v));
        }
        case MISC_TEXTURE: {
            auto* texture = static_cast<D3DBaseTexture*>(const_cast<void*>(Take(m, r).AsPointer()));
            uint32_t stage = m.MiscRecord(MISC_TEXTUREREMAP, r.mIndex).mCurrent.AsInt();
            return !CheckD3DResult("SetTexture", m.Device()->SetTexture(stage, texture));
        }
        case MISC_CLIPPLANE: {
            const StateValue& v = Take(m, r);
            float plane[4] = {v.Component(0), v.Component(1), v.Component(2), v.Component(3)};
            return !CheckD3DResult("SetClipPlane", m.Device()->SetClipPlane(r.mIndex, plane));
        }
        case MISC_FVFSIZE:
        case MISC_SRCBLENDOVERRIDE:
        case MISC_DESTBLENDOVERRIDE:
        case MISC_BLTDEPTH:
        case MISC_TEXTUREREMAP:
            Take(m, r);
            return true;
        default:
            *handled = false;
            return true;
        }
    }
};

} // namespace Sorvan
