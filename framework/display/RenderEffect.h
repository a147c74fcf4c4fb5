#pragma once
#include "framework/graphics/RenderDevice.h"

#include <string>

namespace Sorvan {

class RenderDevice3D;
class EffectDefinition;

// A compiled shader effect as the game applies it around its own drawing: choose a technique, set named
// float parameters, then draw once per pass between Begin/BeginPass and EndPass/End. The 3-D device
// implements it; a display without one hands out none.
class RenderEffect {
public:
    virtual ~RenderEffect() = default;
    virtual RenderDevice3D* GetDevice() = 0;
    virtual EffectDefinition* GetDefinition() = 0;
    // The named vector becomes the values, padded with zeros to whole float4 registers.
    virtual void SetParameter(const std::string& name, const float* values, int count) = 0;
    virtual void GetSemanticValue(int semantic, float* out, int count) = 0;
    virtual void SelectTechnique(const std::string& name, bool validate) = 0;
    virtual std::string GetTechniqueName() = 0;
    // Makes `in` current when given, else takes the device's current context; writes it to `out`.
    // The number of passes to draw.
    virtual int Begin(DeviceContext* out, const DeviceContext* in) = 0;
    virtual void BeginPass(const DeviceContext* context, int pass) = 0;
    virtual void EndPass(const DeviceContext* context, int pass) = 0;
    virtual void End(const DeviceContext* context) = 0;
    virtual bool PassHasVertexShader(int pass) = 0;
    virtual bool PassHasPixelShader(int pass) = 0;
};

} // namespace Sorvan
