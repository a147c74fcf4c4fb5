#include "tests/framework/anim/AnimTestSupport.h"

#include "framework/core/MD5.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/TriangleRasterizer.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "tools/ppf/SampleEffects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace AnimTest;
using Sorvan::Testing::ScratchFolder;

namespace {

// Committed digest of the SaveState bytes after 500 updates of MixedDef. Regenerate it only when a
// change of draw order or float results is meant, and say why in the commit.
const char kMixedDigest[] = "d4a44cd91146566485fbc84a04dcd63b";

// Emitter particles, deflectors, forces, random start frames and motion randomness; values over
// frames are linear (curves only over normalised time), so a shared definition's search caches
// cannot make two runs differ.
PIEffectDef MixedDef(bool randomStartFrames) {
    PIEffectDef def = GoldenDef();
    def.textures[0].frames.push_back(def.textures[0].frames[0]);
    PIParticleType& pt = def.emitterTypes[0].particleTypes[0];
    pt.randomStartFrame = randomStartFrames;
    pt.frameSkip = 1;
    pt.values[PT_NUMBER] = Const(80);
    pt.values[PT_NUMBER_VARIATION] = Const(20);
    pt.values[PT_LIFE] = Const(1.5f);
    pt.values[PT_LIFE_VARIATION] = Const(0.5f);
    pt.values[PT_SIZE] = Const(6);
    pt.values[PT_SIZE_Y] = Const(6);
    pt.values[PT_SIZE_VARIATION] = Const(2);
    pt.values[PT_SIZE_OVER_LIFE].SetCurved({{0, 0.2f}, {1, 1}}, {{0, 0, 0.3f, 0.9f}, {-0.2f, 0, 0, 0}});
    pt.values[PT_SIZE_Y_OVER_LIFE] = Const(1);
    pt.values[PT_WEIGHT] = Const(1.5f);
    pt.values[PT_WEIGHT_OVER_LIFE] = Const(2);
    pt.values[PT_MOTION_RAND] = Const(8);
    pt.values[PT_MOTION_RAND_OVER_LIFE] = Const(1);
    pt.values[PT_SPIN] = Const(90);
    pt.values[PT_SPIN_VARIATION] = Const(30);
    pt.values[PT_SPIN_OVER_LIFE] = Const(2);
    pt.values[PT_BOUNCE] = Const(0.7f);
    pt.values[PT_BOUNCE_OVER_LIFE] = Const(1);
    pt.values[PT_VELOCITY] = Keys({{0, 120}, {200, 60}});
    pt.values[PT_VELOCITY_VARIATION] = Const(30);
    pt.values[PT_EMISSION_RANGE] = Const(180);
    pt.values[PT_VISIBILITY] = Const(1);
    pt.randomColor = true;
    pt.colorPoints = {{0xFFFFFFFF, 0}, {0xFF40A0FF, 1}};
    pt.alphaPoints = {{255, 0}, {0, 1}};
    PIEmitterType spawner;
    spawner.name = "spawner";
    spawner.values[ET_EMITTER_PARTICLE_NUMBER] = Const(0.05f);
    spawner.values[ET_EMITTER_PARTICLE_LIFE] = Const(0.3f);
    spawner.values[ET_EMITTER_PARTICLE_LIFE_VARIATION] = Const(0.1f);
    spawner.values[ET_EMITTER_PARTICLE_VELOCITY] = Const(0.6f);
    spawner.values[ET_EMITTER_PARTICLE_VELOCITY_OVER_LIFE] = Const(1);
    spawner.values[ET_EMITTER_PARTICLE_WEIGHT] = Const(0.5f);
    spawner.values[ET_EMITTER_PARTICLE_SPIN] = Const(20);
    spawner.values[ET_EMITTER_PARTICLE_MOTION_RAND] = Const(1);
    for (int v : {ET_SUB_LIFE_SCALE, ET_SUB_NUMBER_SCALE, ET_SUB_SIZE_SCALE, ET_SUB_SIZE_Y_SCALE,
                  ET_SUB_VELOCITY_SCALE, ET_SUB_WEIGHT_SCALE, ET_SUB_SPIN_SCALE, ET_SUB_MOTION_RAND_SCALE,
                  ET_SUB_BOUNCE_SCALE, ET_ZOOM})
        spawner.values[v] = Const(1);
    spawner.values[ET_SUB_EMISSION_RANGE] = Const(360);
    spawner.particleTypes.push_back(pt);
    spawner.particleTypes.back().values[PT_NUMBER] = Const(25);
    def.emitterTypes.push_back(spawner);
    PILayerDef& l = def.layers[0];
    PIEmitterDef& e = l.emitters[0];
    e.path.SetLinear({{0, 300, 200}, {300, 500, 260}});
    e.shape = SHAPE_CIRCLE;
    e.values[EM_WIDTH] = Const(30);
    for (int v : {EM_ZOOM, EM_SIZE_SCALE, EM_SIZE_Y_SCALE, EM_WEIGHT_SCALE, EM_SPIN_SCALE,
                  EM_MOTION_RAND_SCALE, EM_BOUNCE_SCALE, EM_VISIBILITY})
        e.values[v] = Const(1);
    e.values[EM_ANGLE] = Keys({{0, 0}, {400, 90}});
    PIEmitterDef s = e;
    s.name = "spawn";
    s.emitsEmitters = true;
    s.extraEmitterTypes = {1};
    s.emitterTypeIndex = 1;
    s.shape = SHAPE_POINT;
    s.values[EM_EMISSION_RANGE] = Const(360);
    s.path.SetPoint(200, 150);
    l.emitters.push_back(s);
    PIDeflector floor;
    floor.name = "floor";
    floor.onOff = Const(1);
    floor.chance = 0.8f;
    floor.thickness = 2;
    PIPath a, b;
    a.SetPoint(0, 320);
    b.SetPoint(800, 330);
    floor.points = {a, b};
    floor.transformedPoints = {{}, {}};
    l.deflectors.push_back(floor);
    PIForce wind;
    wind.onOff = Const(1);
    wind.path.SetPoint(400, 200);
    wind.width = Const(400);
    wind.height = Const(300);
    wind.strength = Const(1.2f);
    wind.angle = Keys({{0, 0}, {500, 180}});
    l.forces.push_back(wind);
    return def;
}

PPFSettings MixedSettings() {
    PPFSettings s = GoldenSettings();
    s.notes = "Rand: 12345";
    s.lastFrame = 400;
    return s;
}

std::string Digest(const Buffer& b) {
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, b.GetDataPtr(), static_cast<size_t>(b.GetDataLen()));
    uint8_t d[16];
    MD5Final(d, &c);
    return MD5ToHex(d);
}

struct PIDeterminismTest : ::testing::Test {
    SimpleAnimHost host;
    ScratchFolder dir;
};

TEST_F(PIDeterminismTest, OneSeedGivesTheSameBytes) {
    PIEffectDef def = MixedDef(true);
    Buffer runs[2];
    int particles = 0;
    for (Buffer& out : runs) {
        auto e = WriteAndLoad(dir, "mixed.ip3", def, MixedSettings()); // loaded afresh each run
        ASSERT_TRUE(e->IsLoaded()) << e->GetError();
        for (int u = 0; u < 500; ++u)
            e->Update();
        particles = e->CountParticles();
        ASSERT_TRUE(e->SaveState(out));
    }
    EXPECT_GT(particles, 20);
    ASSERT_EQ(runs[0].GetDataLen(), runs[1].GetDataLen());
    EXPECT_EQ(std::memcmp(runs[0].GetDataPtr(), runs[1].GetDataPtr(), runs[0].GetDataLen()), 0);
    // The file name is part of the state: digest a copy saved under a fixed name.
    auto e = std::make_unique<PIEffect>();
    std::string bytes = WriteIP3(def, MixedSettings());
    dir.WriteFile("mixed.ip3", bytes);
    ASSERT_TRUE(e->LoadIP3(dir / "mixed.ip3"));
    e->mFileName = "mixed.ip3";
    for (int u = 0; u < 500; ++u)
        e->Update();
    Buffer fixed;
    e->SaveState(fixed);
    std::string digest = Digest(fixed);
    if (Regenerate()) {
        std::printf("mixed-effect digest: %s\n", digest.c_str());
        GTEST_SKIP() << "digest printed for committing: " << digest;
    }
    EXPECT_EQ(digest, kMixedDigest) << "a change of draw order or float results";
}

TEST_F(PIDeterminismTest, RestoredDuplicateContinuesByteForByte) {
    auto original = WriteAndLoad(dir, "restore.ip3", MixedDef(false), MixedSettings());
    ASSERT_TRUE(original->IsLoaded()) << original->GetError();
    for (int u = 0; u < 100; ++u)
        original->Update();
    Buffer saved;
    ASSERT_TRUE(original->SaveState(saved));
    std::unique_ptr<PIEffect> copy(original->Duplicate());
    ASSERT_TRUE(copy->LoadState(saved));
    EXPECT_EQ(copy->CountParticles(), original->CountParticles());
    for (int u = 0; u < 200; ++u) {
        original->Update();
        copy->Update();
    }
    Buffer a, b;
    original->SaveState(a);
    copy->SaveState(b);
    ASSERT_EQ(a.GetDataLen(), b.GetDataLen());
    EXPECT_EQ(std::memcmp(a.GetDataPtr(), b.GetDataPtr(), a.GetDataLen()), 0);
}

struct FireAndSparkleTest : ::testing::Test {
    SimpleAnimHost host;
    ScratchFolder dir;
    TriangleRasterizerHost* previous = GetTriangleRasterizerHost();
    void SetUp() override { InstallTriangleRasterizer(); }
    void TearDown() override { SetTriangleRasterizerHost(previous); }
};

TEST_F(FireAndSparkleTest, DrawnFrameMatchesTheCommittedPicture) {
    auto e = WriteAndLoad(dir, "fire.ip3", MakeFireAndSparkle(), FireAndSparkleSettings());
    ASSERT_TRUE(e->IsLoaded()) << e->GetError();
    MemoryImage bark;
    FillImage(bark, 800, 600, FireAndSparkleBark);
    e->GetLayer(0)->SetColorImage(&bark);
    for (int u = 0; u < 150; ++u)
        e->Update();
    MemoryImage canvas;
    FillImage(canvas, 800, 600, [](int, int) { return 0xFF100C18u; });
    {
        Graphics g(&canvas);
        e->Draw(&g);
    }
    ExpectMatchesPicture(canvas, "fire-and-sparkle.png", dir.Path());
}

} // namespace
