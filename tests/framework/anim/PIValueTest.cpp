#include "framework/anim/PIMath.h"
#include "framework/anim/PIParticle.h"
#include "framework/anim/PIValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace Sorvan;

namespace {

TEST(PIValueTest, LinearKeysExtendBelowAndCapAbove) {
    PIValue v;
    v.SetLinear({{0, 10}, {10, 20}});
    EXPECT_EQ(v.GetValue(5), 15);
    EXPECT_EQ(v.GetValue(15), 20);
    EXPECT_EQ(v.GetValue(-10), 0);
    PIValue three;
    three.SetLinear({{0, 1}, {5, 2}, {10, 4}});
    EXPECT_EQ(three.GetValue(-5), -2) << "no segment holds -5: the last one is extended";
}

TEST(PIValueTest, DefaultsOneKeyAndTheCache) {
    PIValue none;
    EXPECT_EQ(none.GetValue(3, 7), 7);
    EXPECT_EQ(none.GetValue(3, 9), 7) << "a cached time ignores a new default";
    EXPECT_EQ(none.GetValue(4, 9), 9);
    PIValue one;
    one.SetLinear({{5, 42}});
    EXPECT_EQ(one.GetValue(-100), 42);
    EXPECT_EQ(one.GetValue(100), 42);
}

TEST(PIValueTest, CurvedNormalisedValueReadsTheTable) {
    PIValue v;
    v.SetCurved({{0, 0}, {1, 1}}, {{0, 0, 0.3f, 0.6f}, {-0.3f, -0.2f, 0, 0}});
    float half = v.GetValue(0.5f);
    ASSERT_EQ(v.mTable.size(), 256u);
    EXPECT_EQ(half, v.mTable[128]) << "i = 128.0: entries 128 and 129 with f = 0";
    EXPECT_EQ(v.mTable[0], 0);
    EXPECT_EQ(v.mTable[255], 1);
    EXPECT_EQ(v.GetValue(-1), 0);
    EXPECT_EQ(v.GetValue(2), 1);
    EXPECT_TRUE(std::isfinite(v.GetValue(NAN)));
}

TEST(PIValueTest, CurvedFrameValueFindsItsParameter) {
    PIValue v;
    // Control points on the chord: the curve is the straight line from (0, 0) to (30, 60).
    v.SetCurved({{0, 0}, {30, 60}}, {{0, 0, 10, 20}, {-10, -20, 0, 0}});
    for (float t : {1.0f, 7.5f, 15.0f, 29.0f, 3.0f})
        EXPECT_NEAR(v.GetValue(t), 2 * t, 0.25) << t;
    EXPECT_EQ(v.GetValue(-3), 0);
    EXPECT_EQ(v.GetValue(31), 60);
}

TEST(PIValueTest, EqualKeyTimesNeverDivideByZero) {
    PIValue linear;
    linear.SetLinear({{2, 1}, {2, 5}});
    EXPECT_TRUE(std::isfinite(linear.GetValue(2)));
    EXPECT_TRUE(std::isfinite(linear.GetValue(1)));
    PIValue curved;
    curved.SetCurved({{0.5f, 1}, {0.5f, 3}}, {{}, {}});
    EXPECT_TRUE(std::isfinite(curved.GetValue(0.5f)));
    EXPECT_TRUE(std::isfinite(curved.GetValue(0.2f)));
    PIValue wild;
    wild.SetCurved({{0, 0}, {0.5f, 1}, {1, 0}}, {{0, 0, -50, 9}, {40, 3, -60, 1}, {80, 8, 0, 0}});
    for (float t = 0; t <= 1; t += 0.05f)
        EXPECT_TRUE(std::isfinite(wild.GetValue(t)));
    EXPECT_EQ(wild.mTable.size(), 256u);
}

TEST(PIValueTest, StepLookups) {
    std::vector<PIValueKey> keys{{0, 0}, {10, 1}, {20, 0}};
    EXPECT_EQ(GetStepValue(keys, 15), 1);
    EXPECT_EQ(GetStepTime(keys, 15), 10);
    EXPECT_EQ(GetStepValue(keys, -1), 0);
    EXPECT_EQ(GetNextKeyTime(keys, 11), 20);
    EXPECT_EQ(GetNextKeyIndex(keys, 11), 2);
    EXPECT_EQ(GetNextKeyTime(keys, 21), 0);
    EXPECT_EQ(GetNextKeyIndex(keys, 21), -1);
}

TEST(PIValueTest, GradientsAndColours) {
    EXPECT_EQ(BlendColor(0xFF000000, 0xFFFFFFFF, 0.5f), 0xFF7F7F7Fu);
    EXPECT_EQ(BlendColor(0x12345678, 0xFFFFFFFF, 0), 0x12345678u);
    EXPECT_EQ(BlendColor(0x12345678, 0xFFFFFFFF, -2), 0x12345678u);
    EXPECT_EQ(BlendColor(0x12345678, 0xFFFFFFFF, NAN), 0x12345678u);
    EXPECT_EQ(BlendColor(0x00000000, 0xFFFFFFFF, 5), 0xFFFFFFFFu);
    EXPECT_EQ(RepeatFraction(0.75f, 2), 0.5f);
    EXPECT_EQ(RepeatFraction(0.3f, 1), 0.3f);
    std::vector<PIColorPoint> points{{0xFFFF0000, 0}, {0xFF00FF00, 0.5f}, {0xFF0000FF, 1}};
    EXPECT_EQ(GetGradientEntry(points, 7), 0xFF00FF00u);
    EXPECT_EQ(GetGradientEntry({}, 7), 0u);
    EXPECT_EQ(GetGradientColor(points, 0.5f), 0xFF00FF00u);
    EXPECT_EQ(GetGradientColor(points, 0), 0xFFFF0000u);
    std::vector<PIColorPoint> same{{0xFFFF0000, 0.5f}, {0xFF0000FF, 0.5f}};
    EXPECT_EQ(GetGradientColor(same, 0.3f), 0xFF0000FFu) << "equal positions take the later point";
    std::vector<PIAlphaPoint> alphas{{0, 0}, {200, 1}};
    EXPECT_EQ(GetGradientColor(alphas, 0.5f), 100u);
}

TEST(PIValueTest, PathsAndNumericRoutines) {
    PIPath p;
    p.SetLinear({{0, 0, 0}, {10, 10, 20}});
    EXPECT_EQ(p.GetPosition(5), (PointD{5, 10}));
    EXPECT_EQ(p.GetDirection(5), (PointD{10, 20}));
    PIPath none;
    EXPECT_EQ(none.GetPosition(3), (PointD{0, 0}));
    EXPECT_EQ(none.GetDirection(3), (PointD{0, 0}));
    EXPECT_FLOAT_EQ(DegreesToRadians(180), 3.14159f);
    float x = 3, y = 4;
    NormalizeVector(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.6f);
    float zx = 0, zy = 0;
    NormalizeVector(&zx, &zy);
    EXPECT_EQ(zx, 0);
    Matrix3 m;
    EXPECT_TRUE(Matrix3IsIdentity(m));
    m.Scale(2, 3);
    EXPECT_FALSE(Matrix3IsIdentity(m));
    EXPECT_FLOAT_EQ(Matrix3ScaleFactor(m), 6);
    m.Translate(1, 1);
    EXPECT_EQ(TransformPointD({1, 1}, m), (PointD{3, 4}));
    PointD hit;
    EXPECT_TRUE(SegmentIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}, &hit));
    EXPECT_NEAR(hit.x, 5, 1e-12);
    EXPECT_FALSE(SegmentIntersect({0, 0}, {10, 0}, {0, 1}, {10, 1}, nullptr)) << "parallel";
    EXPECT_FALSE(SegmentIntersect({0, 0}, {1, 1}, {3, 0}, {3, 5}, nullptr));
}

TEST(PIParticlePoolTest, SlotsComeFromTheTopOfEachBlock) {
    PIParticlePool pool(false);
    int perBlock = pool.PerBlock();
    EXPECT_EQ(perBlock, 32768 / static_cast<int>(sizeof(PIParticle)));
    PIParticle* a = pool.Alloc();
    EXPECT_EQ(pool.SlotIndexOf(a), perBlock - 1);
    PIParticle* b = pool.Alloc();
    EXPECT_EQ(pool.SlotIndexOf(b), perBlock - 2);
    pool.Free(a);
    PIParticle* c = pool.Alloc();
    EXPECT_EQ(c, a) << "a freed slot is the next one handed out";
    EXPECT_EQ(c->sizeX, 1);
    EXPECT_EQ(c->imageColor, 0xFFFFFFFFu);
    std::vector<PIParticle*> all{b, c};
    while (static_cast<int>(all.size()) < perBlock)
        all.push_back(pool.Alloc());
    EXPECT_EQ(pool.BlockCount(), 1);
    PIParticle* next = pool.Alloc(); // live particle perBlock + 1
    EXPECT_EQ(pool.BlockCount(), 2);
    EXPECT_EQ(pool.SlotIndexOf(next), 2 * perBlock - 1);
    all.push_back(next);
    for (PIParticle* p : all)
        pool.Free(p);
    std::set<PIParticle*> again;
    for (size_t i = 0; i < all.size(); ++i)
        again.insert(pool.Alloc());
    EXPECT_EQ(pool.BlockCount(), 2) << "no growth after freeing everything";
    EXPECT_EQ(again.size(), all.size());
    int dummy;
    pool.Free(reinterpret_cast<PIParticle*>(&dummy)); // not from a block: ignored
}

TEST(PIParticlePoolTest, EmitterParticlesCarryTheirGroup) {
    PIParticlePool pool(true);
    EXPECT_EQ(pool.PerBlock(), 32768 / static_cast<int>(sizeof(PIEmitterParticle)));
    auto* p = static_cast<PIEmitterParticle*>(pool.Alloc());
    EXPECT_TRUE(p->particles.belongsToParticle);
    p->states.resize(3);
    pool.Free(p);
    EXPECT_EQ(pool.FreeCount(), pool.PerBlock());
}

} // namespace
