#pragma once
// Definitions built in code for the particle tests, and the round trip through tools/ppf and the loader.
#include "framework/anim/AnimHost.h"
#include "framework/anim/PIEffect.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "tests/support/ScratchFolder.h"
#include "tools/ppf/PPFWriter.h"
#include "tools/ppf/SampleEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace AnimTest {

using namespace Sorvan;

inline PIValue Const(float v) {
    PIValue x;
    x.SetConstant(v);
    return x;
}

inline PIValue Keys(std::vector<PIValueKey> keys) {
    PIValue x;
    x.SetLinear(keys);
    return x;
}

// A texture frame image kept in the shared images under a name of its own.
inline SharedImageRef MakeFrame(const std::string& name, int w, int h,
                                const std::function<uint32_t(int, int)>& pixel) {
    return MakeSampleTexture("test-" + name, w, h, pixel).frames[0];
}

// A round soft dot: white, alpha falling from the centre.
inline uint32_t SoftDot(int x, int y, int size) {
    double c = (size - 1) / 2.0;
    double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / (size / 2.0);
    int a = d >= 1 ? 0 : static_cast<int>(255 * (1 - d));
    return static_cast<uint32_t>(a) << 24 | 0xFFFFFF;
}

inline PITexture DotTexture(const std::string& name, int size = 8) {
    PITexture t =
        MakeSampleTexture("test-" + name, size, size, [size](int x, int y) { return SoftDot(x, y, size); });
    t.name = name;
    t.imageFile.clear();
    return t;
}

// One point emitter, one particle type (number 30, life 1, velocity 100, velocityOverLife 1, emission
// angle 0 and range 90, every other value without keys), scales 1, on from frame 0.
inline PIEffectDef GoldenDef() {
    PIEffectDef def;
    def.textures.push_back(DotTexture("golden"));
    PIEmitterType type;
    type.name = "type";
    PIParticleType pt;
    pt.name = "dot";
    pt.values[PT_NUMBER] = Const(30);
    pt.values[PT_LIFE] = Const(1);
    pt.values[PT_VELOCITY] = Const(100);
    pt.values[PT_VELOCITY_OVER_LIFE] = Const(1);
    pt.values[PT_EMISSION_ANGLE] = Const(0);
    pt.values[PT_EMISSION_RANGE] = Const(90);
    type.particleTypes.push_back(pt);
    def.emitterTypes.push_back(type);
    PILayerDef layer;
    layer.name = "layer";
    PIEmitterDef e;
    e.name = "emitter";
    e.values[EM_NUMBER_SCALE] = Const(1);
    e.values[EM_LIFE_SCALE] = Const(1);
    e.values[EM_VELOCITY_SCALE] = Const(1);
    e.values[EM_ON_OFF] = Const(1);
    layer.emitters.push_back(e);
    def.layers.push_back(layer);
    return def;
}

inline PPFSettings GoldenSettings() {
    PPFSettings s;
    s.framesPerSecond = 30;
    s.lastFrame = 100;
    s.notes = "Rand: 1";
    return s;
}

// Writes the definition in the form its name asks for and loads it into a new effect.
inline std::unique_ptr<PIEffect> WriteAndLoad(const Testing::ScratchFolder& dir, const std::string& name,
                                              const PIEffectDef& def, const PPFSettings& settings) {
    std::string path = dir / name;
    WriteEffectFile(path, def, settings);
    auto effect = std::make_unique<PIEffect>();
    effect->LoadIP3(path);
    return effect;
}

inline std::string SourceDir() {
    const char* dir = std::getenv("SORVAN_SOURCE_DIR");
    return dir ? dir : ".";
}

// SORVAN_REGENERATE_GOLDEN=1 rewrites committed pictures and digests instead of checking them.
inline bool Regenerate() {
    const char* v = std::getenv("SORVAN_REGENERATE_GOLDEN");
    return v && std::string(v) == "1";
}

// Compares an 800 x 600 canvas with the committed picture tests/fixtures/anim/NAME, pixel for pixel; a
// differing picture is left beside the scratch folder for a look.
inline void ExpectMatchesPicture(MemoryImage& canvas, const std::string& name, const std::string& scratch) {
    ImageLib::Image out;
    ASSERT_TRUE(out.Create(800, 600));
    std::memcpy(out.mBits, canvas.GetBits(), 800 * 600 * 4);
    std::string golden = SourceDir() + "/tests/fixtures/anim/" + name;
    if (Regenerate()) {
        ASSERT_TRUE(ImageLib::WritePNGImage(golden, &out));
        GTEST_SKIP() << "wrote " << golden;
    }
    std::unique_ptr<ImageLib::Image> expected(ImageLib::GetImage(golden, false));
    ASSERT_NE(expected, nullptr) << golden;
    ASSERT_EQ(expected->mWidth, 800);
    ASSERT_EQ(expected->mHeight, 600);
    int differ = 0;
    for (int i = 0; i < 800 * 600; ++i)
        differ += expected->mBits[i] != out.mBits[i];
    if (differ) ImageLib::WritePNGImage(scratch + "/../actual-" + name, &out);
    EXPECT_EQ(differ, 0) << "pixels differ from the committed picture " << name;
}

inline PIParticle* FirstParticle(PIEffect& e) {
    return e.GetLayer(0)->GetEmitter(0)->particles.head;
}

} // namespace AnimTest
