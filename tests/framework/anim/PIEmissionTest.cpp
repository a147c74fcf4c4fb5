#include "tests/framework/anim/AnimTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnimTest;
using Sorvan::Testing::ScratchFolder;

namespace {

struct PIEmissionTest : ::testing::Test {
    SimpleAnimHost host;
    ScratchFolder dir;
    std::unique_ptr<PIEffect> Effect(const std::function<void(PIEmitterDef&)>& shape) {
        PIEffectDef def = GoldenDef();
        shape(def.layers[0].emitters[0]);
        auto e = WriteAndLoad(dir, "shape.ip3", def, GoldenSettings());
        EXPECT_TRUE(e->IsLoaded()) << e->GetError();
        return e;
    }
    PointD At(PIEffect& e, int index, float* angle = nullptr, bool* rejected = nullptr) {
        PIParticle p;
        p.index = index;
        return e.GetEmissionPoint(*e.GetLayer(0)->GetEmitter(0), &p, angle, rejected);
    }
};

PIPath Point(double x, double y) {
    PIPath p;
    p.SetPoint(x, y);
    return p;
}

TEST_F(PIEmissionTest, LinePointsAreSpacedBySquaredLengths) {
    auto e = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_LINE;
        d.pointCount = 3;
        d.points = {Point(0, 0), Point(3, 4), Point(3, 10)};
    });
    PointD a = At(*e, 0), b = At(*e, 1), c = At(*e, 2);
    EXPECT_NEAR(a.x, 0, 1e-9);
    EXPECT_NEAR(a.y, 0, 1e-9);
    EXPECT_NEAR(b.x, 3, 1e-5);
    EXPECT_NEAR(b.y, 4.916667, 1e-5);
    EXPECT_NEAR(c.x, 3, 1e-5);
    EXPECT_NEAR(c.y, 10, 1e-5);
    float angle = 0;
    At(*e, 1, &angle);
    EXPECT_NEAR(angle, std::atan2(6.0, 0.0) + 3.14159f, 1e-5) << "direction + pi/2 + pi/2 on side 1";
    auto single = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_LINE;
        d.pointCount = 1;
        d.points = {Point(5, 5), Point(9, 5)};
    });
    PointD s = At(*single, 3);
    EXPECT_EQ(s, (PointD{5, 5})) << "one point has no spacing: the start of the line";
}

TEST_F(PIEmissionTest, EllipseAnglesArePulledTowardsTheLongAxis) {
    auto e = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_ELLIPSE;
        d.pointCount = 8;
        d.values[EM_WIDTH] = Const(2);
        d.values[EM_HEIGHT] = Const(1);
    });
    PointD p = At(*e, 1);
    EXPECT_NEAR(p.x, 1.60665, 1e-4);
    EXPECT_NEAR(p.y, 0.59554, 1e-4);
    auto round = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_ELLIPSE;
        d.pointCount = 8;
        d.values[EM_WIDTH] = Const(2);
        d.values[EM_HEIGHT] = Const(2);
    });
    PointD q = At(*round, 1);
    EXPECT_NEAR(q.x, 2 * std::cos(3.14159 / 4), 1e-5) << "w = h keeps the plain angle";
}

// A flat ellipse pulls with an infinite power: every point but the quarter marks goes to an end of the line.
TEST_F(PIEmissionTest, FlatEllipsesPutTheirPointsAtTheEnds) {
    const double halfPi = 3.14159f / 2.0f;
    struct Row {
        const char* name;
        double w, h;
        int index;
        double x, y, angle; // the angle: side 1's pi/2 plus the pulled angle
    } rows[] = {
        {"h 0, first eighth", 2, 0, 1, 2, 0, halfPi},
        {"h 0, third eighth", 2, 0, 3, -2, 0, 3 * halfPi},
        {"h 0, last eighth", 2, 0, 7, 2, 0, halfPi},
        {"h 0, the quarter mark stays", 2, 0, 2, 0, 0, 2 * halfPi},
        {"w 0, first eighth", 0, 2, 1, 0, 2, 2 * halfPi},
        {"w 0, fifth eighth", 0, 2, 5, 0, -2, 0},
        {"w 0, at 0 stays", 0, 2, 0, 0, 0, halfPi},
        {"a negative side leaves no NaN", 10, -1, 0, 10, 0, halfPi},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto e = Effect([&](PIEmitterDef& d) {
            d.shape = SHAPE_ELLIPSE;
            d.pointCount = 8;
            d.values[EM_WIDTH] = Const(static_cast<float>(r.w));
            d.values[EM_HEIGHT] = Const(static_cast<float>(r.h));
        });
        float angle = 0;
        PointD p = At(*e, r.index, &angle);
        EXPECT_NEAR(p.x, r.x, 1e-4);
        EXPECT_NEAR(p.y, r.y, 1e-4);
        EXPECT_NEAR(angle, r.angle, 1e-5);
    }
}

TEST_F(PIEmissionTest, RectangleGridWrapsRowByRow) {
    auto e = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_RECTANGLE;
        d.pointCount = 3;
        d.rowCount = 2;
        d.values[EM_WIDTH] = Const(20);
        d.values[EM_HEIGHT] = Const(10);
    });
    PointD expected[6] = {{-10, -5}, {0, -5}, {10, -5}, {-10, 5}, {0, 5}, {10, 5}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(At(*e, i), expected[i]) << i;
    EXPECT_EQ(At(*e, 6), expected[0]);
    auto noRows = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_RECTANGLE;
        d.pointCount = 3;
        d.rowCount = 0;
        d.values[EM_WIDTH] = Const(20);
    });
    EXPECT_EQ(At(*noRows, 4).x, 0) << "rowCount 0: one row";
}

TEST_F(PIEmissionTest, MaskAcceptsOpaqueHalfAlpha) {
    auto e = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_RECTANGLE;
        d.values[EM_WIDTH] = Const(20);
        d.values[EM_HEIGHT] = Const(10);
    });
    e->mRandom.Seed(3);
    PIEmitter* em = e->GetLayer(0)->GetEmitter(0);
    em->SetMask(MakeFrame("mask80", 4, 4, [](int, int) { return 0x80FFFFFFu; }));
    for (int i = 0; i < 20; ++i) {
        bool rejected = false;
        At(*e, i, nullptr, &rejected);
        EXPECT_FALSE(rejected);
    }
    em->SetMask(MakeFrame("mask7f", 4, 4, [](int, int) { return 0x7FFFFFFFu; }));
    bool rejected = false;
    At(*e, 0, nullptr, &rejected);
    EXPECT_TRUE(rejected);
    auto flat = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_RECTANGLE;
        d.values[EM_WIDTH] = Const(0);
        d.values[EM_HEIGHT] = Const(0);
        d.maskInverted = true;
    });
    flat->GetLayer(0)->GetEmitter(0)->SetMask(MakeFrame("maskflat", 4, 4, [](int, int) { return 0u; }));
    bool flatRejected = false;
    PointD p = At(*flat, 0, nullptr, &flatRejected);
    EXPECT_EQ(p, (PointD{0, 0}));
    EXPECT_FALSE(flatRejected) << "a rectangle of width 0 reads the mask's middle without dividing by 0";
}

TEST_F(PIEmissionTest, CircleAndTransforms) {
    auto e = Effect([](PIEmitterDef& d) {
        d.shape = SHAPE_CIRCLE;
        d.pointCount = 4;
        d.values[EM_WIDTH] = Const(10);
        d.path.SetPoint(100, 200);
    });
    PointD p = At(*e, 1);
    EXPECT_NEAR(p.x, 100 + 10 * std::cos(3.14159 / 2), 1e-4);
    EXPECT_NEAR(p.y, 210, 1e-4);
    Matrix3 shift;
    shift.Translate(5, 7);
    e->SetEmitterTransform(shift);
    e->GetLayer(0)->GetEmitter(0)->SetOffset(1, 1);
    PointD q = At(*e, 1);
    EXPECT_NEAR(q.x, 106, 1e-3);
    EXPECT_NEAR(q.y, 218, 1e-3);
}

TEST_F(PIEmissionTest, ParticleRecords) {
    auto e = Effect([](PIEmitterDef&) {});
    PIParticle p;
    p.particleType = &e->GetDef()->emitterTypes[0].particleTypes[0];
    p.age = 0.5f;
    p.position = {3, 4};
    Buffer b;
    WriteParticle(p, b, *e->GetLayer(0));
    EXPECT_EQ(b.GetDataLen(), 78);
    EXPECT_EQ(b.GetDataPtr()[68], 0) << "zero variations: mask 0";
    EXPECT_EQ(b.GetDataPtr()[69], 0);
    p.spinVariation = 0.5f;
    p.lifeVariation = -0.00002f;
    Buffer c;
    WriteParticle(p, c, *e->GetLayer(0));
    EXPECT_EQ(c.GetDataLen(), 86);
    PIParticle back;
    back.particleType = p.particleType;
    ReadParticle(back, c, *e, *e->GetLayer(0));
    EXPECT_EQ(back.spinVariation, 0.5f);
    EXPECT_EQ(back.lifeVariation, -0.00002f);
    EXPECT_EQ(back.position, p.position);
    PIEmissionState s{1.5f, -0.25f, 7, 9}, r;
    Buffer d;
    WriteEmissionState(s, d);
    EXPECT_EQ(d.GetDataLen(), 16);
    ReadEmissionState(r, d);
    EXPECT_EQ(r.accumulator, 1.5f);
    EXPECT_EQ(r.updates, 9);
}

} // namespace
