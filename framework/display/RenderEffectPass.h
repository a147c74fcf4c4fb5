#pragma once
#include <cstdint>

namespace Sorvan {

class Graphics;
class RenderEffect;

// Runs a render effect around drawing: construct, then while mPass < mPassCount draw and NextPass.
// Until the display runs render effects, an effect draws exactly once, as a missing effect does.
class RenderEffectPass {
public:
    RenderEffectPass(RenderEffect* effect, Graphics* g) : mEffect(effect) { (void)g; }
    void NextPass() { ++mPass; }
    // A named parameter of the effect, a vector of floats.
    static void SetVector(RenderEffect* effect, const char* name, const float* values, int count) {
        (void)effect, (void)name, (void)values, (void)count;
    }

    RenderEffect* mEffect;
    int32_t mPassCount = 1;
    int32_t mPass = 0;
};

} // namespace Sorvan
