#pragma once
#include "framework/graphics/RenderDevice.h"

#include <cstdint>

namespace Sorvan {

class Graphics;
class RenderEffect;

// Runs a render effect around drawing: construct, then while mPass < mPassCount draw and NextPass; the
// destructor closes the open pass and the effect, so a loop that stops early still ends cleanly. Without
// an effect the loop draws exactly once.
class RenderEffectPass {
public:
    RenderEffectPass(RenderEffect* effect, Graphics* g);
    ~RenderEffectPass();
    RenderEffectPass(const RenderEffectPass&) = delete;
    RenderEffectPass& operator=(const RenderEffectPass&) = delete;

    void NextPass();
    // A named parameter of the effect, a vector of floats; nothing without an effect.
    static void SetVector(RenderEffect* effect, const char* name, const float* values, int count);

    RenderEffect* mEffect;
    DeviceContext mContext = 0;
    int32_t mPassCount = 1;
    int32_t mPass = 0;
};

} // namespace Sorvan
