// A compiled render-effect definition of outside bytes: reading it must stay inside the bytes, with work in
// proportion to their length, and a refused blob leaves no techniques.
#include "framework/display/EffectDefinition.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Sorvan::EffectDefinition definition;
    bool ok = Sorvan::ReadEffectDefinition("fuzz.fx", definition, static_cast<int>(size), data);
    if (!ok && !definition.mTechniques.empty()) std::abort();
    for (const auto& t : definition.mTechniques)
        for (const auto& p : t.mPasses)
            for (const auto* s : {&p.mVertexShader, &p.mPixelShader})
                for (const auto& c : s->mConstants)
                    if (c.mRegisterSet == Sorvan::ShaderConstant::FLOAT4 &&
                        (c.mRegisterIndex < 0 ||
                         c.mRegisterIndex + c.mRegisterCount > Sorvan::kVertexShaderRegisters))
                        std::abort();
    return 0;
}
