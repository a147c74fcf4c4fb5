#include "framework/display/RenderEffectPass.h"

#include "framework/display/RenderEffect.h"
#include "framework/graphics/Graphics.h"

namespace Sorvan {

RenderEffectPass::RenderEffectPass(RenderEffect* effect, Graphics* g) : mEffect(effect) {
    if (!mEffect) return;
    mPassCount = mEffect->Begin(&mContext, g ? &g->mContext : nullptr);
    if (mPass < mPassCount) mEffect->BeginPass(&mContext, mPass);
}

RenderEffectPass::~RenderEffectPass() {
    if (!mEffect) return;
    if (mPass < mPassCount) mEffect->EndPass(&mContext, mPass);
    mEffect->End(&mContext);
}

void RenderEffectPass::NextPass() {
    if (mEffect && mPass < mPassCount) mEffect->EndPass(&mContext, mPass);
    ++mPass;
    if (mEffect && mPass < mPassCount) mEffect->BeginPass(&mContext, mPass);
}

void RenderEffectPass::SetVector(RenderEffect* effect, const char* name, const float* values, int count) {
    if (effect && name) effect->SetParameter(name, values, count);
}

} // namespace Sorvan
