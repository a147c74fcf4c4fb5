#include "tests/framework/anim/AnimTestSupport.h"

#include "framework/core/MersenneTwister.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnimTest;
using Sorvan::Testing::ScratchFolder;

namespace {

struct PIUpdateTest : ::testing::Test {
    SimpleAnimHost host;
    ScratchFolder dir;
    PIEmitterDef& Emitter(PIEffectDef& def) { return def.layers[0].emitters[0]; }
    PIParticleType& Type(PIEffectDef& def) { return def.emitterTypes[0].particleTypes[0]; }
};

TEST_F(PIUpdateTest, ClockStartsAtATenThousandthThenMovesByFramesPerUpdate) {
    auto e = WriteAndLoad(dir, "clock.ip3", GoldenDef(), GoldenSettings());
    ASSERT_TRUE(e->IsLoaded()) << e->GetError();
    e->Update();
    EXPECT_FLOAT_EQ(e->GetTime(), 0.0001f);
    e->Update();
    EXPECT_FLOAT_EQ(e->GetTime(), 0.3001f);
    e->Update();
    EXPECT_FLOAT_EQ(e->GetTime(), 0.6001f);
}

TEST_F(PIUpdateTest, StartFramePlaysAheadInTheFirstUpdate) {
    PPFSettings s = GoldenSettings();
    s.startFrame = 20;
    auto e = WriteAndLoad(dir, "start.ip3", GoldenDef(), s);
    e->Update();
    float expected = 0.0001f;
    int steps = 1;
    while (expected < 20) {
        expected += 0.3f;
        ++steps;
    }
    EXPECT_EQ(steps, 68);
    EXPECT_FLOAT_EQ(e->GetTime(), expected);
    EXPECT_EQ(e->GetLayer(0)->GetEmitter(0)->particleStates[0].updates, 68) << "1 + 67 steps";
}

TEST_F(PIUpdateTest, PreRollAndWarmUpAreBounded) {
    PIEffectDef def = GoldenDef();
    Emitter(def).warmUpFrames = 1000000000;
    PPFSettings s = GoldenSettings();
    s.startFrame = 2000000000;
    s.framesPerSecond = 0;
    auto e = WriteAndLoad(dir, "bounded.ip3", def, s);
    e->Update(); // frame rate 0: no warm-up pass; the second step finds the clock standing and ends the
                 // pre-roll
    EXPECT_EQ(e->GetLayer(0)->GetEmitter(0)->particleStates[0].updates, 2);
    auto slow = WriteAndLoad(dir, "bounded.ip3", def, s);
    slow->SetSpeed(0);
    slow->Update();
    EXPECT_EQ(slow->GetLayer(0)->GetEmitter(0)->particleStates[0].updates, 1) << "speed 0: no pre-roll";
    s.framesPerSecond = 1;
    auto big = WriteAndLoad(dir, "bounded2.ip3", def, s);
    big->Update();
    EXPECT_LE(big->GetLayer(0)->GetEmitter(0)->particleStates[0].updates, 20000 * 10000);
}

// However many particles a type asks for, one effect never holds more than 50,000 at once.
TEST_F(PIUpdateTest, LiveParticlesAreCappedPerEffect) {
    PIEffectDef def = GoldenDef();
    Type(def).values[PT_NUMBER] = Const(1e7f);
    Type(def).values[PT_LIFE] = Const(1000);
    auto e = WriteAndLoad(dir, "crowd.ip3", def, GoldenSettings());
    ASSERT_TRUE(e->IsLoaded()) << e->GetError();
    for (int u = 0; u < 12; ++u)
        e->Update();
    EXPECT_EQ(e->CountParticles(), 50000);
}

// A restored state may hold any emission count; counting on from the top wraps round.
TEST_F(PIUpdateTest, TheEmissionCountWrapsAtTheTop) {
    PIEffectDef def = GoldenDef();
    Type(def).values[PT_NUMBER] = Const(1e6f);
    auto e = WriteAndLoad(dir, "count.ip3", def, GoldenSettings());
    ASSERT_TRUE(e->IsLoaded()) << e->GetError();
    e->Update();
    auto& state = e->GetLayer(0)->GetEmitter(0)->particleStates[0];
    state.emitted = INT32_MAX;
    for (int u = 0; u < 3; ++u)
        e->Update();
    EXPECT_LT(state.emitted, 0);
}

TEST_F(PIUpdateTest, WarmUpRunsExtraPassesWhenTheEmitterSwitchesOn) {
    PIEffectDef def = GoldenDef();
    Emitter(def).warmUpFrames = 10;
    auto e = WriteAndLoad(dir, "warm.ip3", def, GoldenSettings());
    e->Update();
    EXPECT_EQ(e->GetLayer(0)->GetEmitter(0)->particleStates[0].updates, 34) << "1 + 33 passes";
    e->Update();
    EXPECT_EQ(e->GetLayer(0)->GetEmitter(0)->particleStates[0].updates, 35);
}

TEST_F(PIUpdateTest, ThirtyPerSecondGivesTheFirstParticleOnUpdateFour) {
    auto e = WriteAndLoad(dir, "rate.ip3", GoldenDef(), GoldenSettings());
    PIEmitter* em = e->GetLayer(0)->GetEmitter(0);
    for (int u = 1; u <= 3; ++u) {
        e->Update();
        EXPECT_EQ(em->particles.count, 0) << u;
    }
    e->Update();
    EXPECT_EQ(em->particles.count, 1);
    EXPECT_NEAR(em->particleStates[0].accumulator, 0.2, 1e-5);
}

TEST_F(PIUpdateTest, GoldenRun) {
    auto e = WriteAndLoad(dir, "golden.ip3", GoldenDef(), GoldenSettings());
    ASSERT_TRUE(e->IsLoaded()) << e->GetError();
    ASSERT_EQ(e->mRandSeeds, std::vector<int32_t>{1});
    MersenneTwister m;
    m.Seed(1);
    m.Next(); // update 1: the rate variation
    double a = ((m.Next() % 20000000) / 10000000.0 - 1) * 90 * 0.5;
    EXPECT_NEAR(a, 24.2662, 1e-4);
    int n = static_cast<int>(e->mFileName.size());
    Buffer before;
    ASSERT_TRUE(e->SaveState(before));
    EXPECT_EQ(before.GetDataLen(), 2591 + n);
    for (int u = 1; u <= 4; ++u)
        e->Update();
    PIParticle* p = FirstParticle(*e);
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(std::atan2(p->velocity.y, p->velocity.x), -0.423525, 1e-5);
    Buffer one;
    ASSERT_TRUE(e->SaveState(one));
    EXPECT_EQ(one.GetDataLen(), 2698 + n);
    const uint8_t* d = one.GetDataPtr();
    EXPECT_EQ(d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24, 2694 + n);
    for (int u = 5; u <= 7; ++u)
        e->Update();
    EXPECT_EQ(e->GetLayer(0)->GetEmitter(0)->particles.count, 2);
    Buffer two;
    e->SaveState(two);
    EXPECT_EQ(two.GetDataLen(), 2698 + 80 + n);
    for (int u = 8; u <= 10; ++u)
        e->Update();
    EXPECT_NEAR(p->position.x, 6.38152, 1e-4);
    EXPECT_NEAR(p->position.y, -2.87683, 1e-4);
}

TEST_F(PIUpdateTest, AttachedParticlesKeepOnePerPointAndGoWithTheEmitter) {
    PIEffectDef def = GoldenDef();
    PIEmitterDef& em = Emitter(def);
    em.shape = SHAPE_CIRCLE;
    em.pointCount = 8;
    em.values[EM_WIDTH] = Const(40);
    em.values[EM_ON_OFF] = Keys({{0, 1}, {3, 0}});
    Type(def).attachedToEmitter = true;
    auto e = WriteAndLoad(dir, "attached.ip3", def, GoldenSettings());
    PIEmitter* running = e->GetLayer(0)->GetEmitter(0);
    for (int u = 0; u < 5; ++u) {
        e->Update();
        EXPECT_EQ(running->particles.count, 8) << u;
    }
    int updates = 0;
    while (e->GetTime() < 3 && updates++ < 100)
        e->Update();
    EXPECT_EQ(running->particles.count, 0) << "none after the update in which it is switched off";
    e->Update();
    EXPECT_EQ(running->particles.count, 0);
}

TEST_F(PIUpdateTest, LifeZeroDiesAtOnceAndFrameSkipMinusOneKeepsFrameZero) {
    PIEffectDef def = GoldenDef();
    Type(def).values[PT_LIFE] = Const(0);
    Type(def).values[PT_NUMBER] = Const(300);
    auto e = WriteAndLoad(dir, "life0.ip3", def, GoldenSettings());
    for (int u = 0; u < 5; ++u) {
        e->Update();
        EXPECT_EQ(FirstParticle(*e), nullptr);
    }
    PIEffectDef anim = GoldenDef();
    anim.textures[0].frames.push_back(anim.textures[0].frames[0]);
    anim.textures[0].frames.push_back(anim.textures[0].frames[0]);
    Type(anim).frameSkip = -1;
    auto f = WriteAndLoad(dir, "frames.ip3", anim, GoldenSettings());
    ASSERT_EQ(f->GetDef()->textures[0].frameCount, 3);
    for (int u = 0; u < 60; ++u) {
        f->Update();
        for (PIParticle* p = FirstParticle(*f); p; p = p->next)
            EXPECT_EQ(p->frame, 0);
    }
    Type(anim).frameSkip = 0;
    auto g = WriteAndLoad(dir, "frames2.ip3", anim, GoldenSettings());
    bool moved = false;
    for (int u = 0; u < 60; ++u) {
        g->Update();
        for (PIParticle* p = FirstParticle(*g); p; p = p->next)
            moved = moved || p->frame != 0;
    }
    EXPECT_TRUE(moved);
}

// A particle falling 1 pixel per update from the emitter towards a horizontal deflector at height y.
PIEffectDef FallingOntoDeflector(float y, float chance) {
    PIEffectDef def = GoldenDef();
    PIParticleType& pt = def.emitterTypes[0].particleTypes[0];
    pt.values[PT_EMISSION_ANGLE] = Const(-90);
    pt.values[PT_EMISSION_RANGE] = Const(0);
    pt.values[PT_BOUNCE] = Const(1);
    pt.values[PT_BOUNCE_OVER_LIFE] = Const(1);
    pt.values[PT_NUMBER] = Const(100);
    PIEmitterDef& em = def.layers[0].emitters[0];
    em.values[EM_ZOOM] = Const(1);
    em.values[EM_BOUNCE_SCALE] = Const(1);
    PIDeflector d;
    d.name = "floor";
    d.chance = chance;
    d.bounceFactor = 1;
    d.onOff = Const(1);
    PIPath a, b;
    a.SetPoint(-50, y);
    b.SetPoint(50, y);
    d.points = {a, b};
    d.transformedPoints = {{0, 0}, {0, 0}};
    def.layers[0].deflectors.push_back(d);
    return def;
}

TEST_F(PIUpdateTest, ANewParticleIsNotDeflected) {
    PPFSettings s = GoldenSettings();
    auto e = WriteAndLoad(dir, "deflect.ip3", FallingOntoDeflector(0.5f, 1), s);
    e->Update();
    PIParticle* p = FirstParticle(*e);
    ASSERT_NE(p, nullptr);
    e->Update();
    e->Update();
    EXPECT_GT(p->velocity.y, 0) << "its first step crossed the line while it was new";
    auto later = WriteAndLoad(dir, "deflect2.ip3", FallingOntoDeflector(1.5f, 1), s);
    later->Update();
    PIParticle* q = FirstParticle(*later);
    ASSERT_NE(q, nullptr);
    later->Update();
    EXPECT_LT(q->velocity.y, 0) << "the second step crosses the line and bounces";
    EXPECT_NEAR(q->position.y, 1, 1e-9) << "a bounce above 0.001 goes back to the old position";
    auto never = WriteAndLoad(dir, "deflect3.ip3", FallingOntoDeflector(1.5f, 0), s);
    never->Update();
    PIParticle* r = FirstParticle(*never);
    never->Update();
    EXPECT_GT(r->velocity.y, 0) << "chance 0 deflects only on a draw of exactly 0";
}

TEST_F(PIUpdateTest, IsActiveForKeysAheadAndLingeringParticles) {
    PIEffectDef ahead = GoldenDef();
    Emitter(ahead).values[EM_ON_OFF] = Keys({{50, 1}, {60, 0}});
    auto e = WriteAndLoad(dir, "ahead.ip3", ahead, GoldenSettings());
    e->Update();
    EXPECT_TRUE(e->IsActive());
    EXPECT_FALSE(e->GetLayer(0)->GetEmitter(0)->emitting);
    PIEffectDef linger = GoldenDef();
    Type(linger).values[PT_LIFE] = Const(3);
    PPFSettings s = GoldenSettings();
    s.lastFrame = 3;
    auto l = WriteAndLoad(dir, "linger.ip3", linger, s);
    while (l->GetTime() < 3.5f)
        l->Update();
    EXPECT_FALSE(l->GetLayer(0)->GetEmitter(0)->emitting);
    EXPECT_GT(l->CountParticles(), 0);
    EXPECT_TRUE(l->IsActive());
    EXPECT_TRUE(l->HasEnded());
    for (int u = 0; u < 400; ++u)
        l->Update();
    EXPECT_EQ(l->CountParticles(), 0);
    EXPECT_FALSE(l->IsActive());
}

TEST_F(PIUpdateTest, AFailedLoadIgnoresUpdates) {
    PIEffect e;
    EXPECT_FALSE(e.LoadIP3(dir / "missing.ppf"));
    e.Update();
    EXPECT_EQ(e.GetTime(), 0);
}

} // namespace
