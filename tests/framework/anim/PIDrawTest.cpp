#include "tests/framework/anim/AnimTestSupport.h"

#include "framework/graphics/Graphics.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnimTest;
using Sorvan::Testing::RecordingImage;
using Sorvan::Testing::ScratchFolder;

namespace {

// The golden effect made visible: zoom, size and visibility set, one new particle per update.
PIEffectDef Visible() {
    PIEffectDef def = GoldenDef();
    PIParticleType& pt = def.emitterTypes[0].particleTypes[0];
    pt.values[PT_NUMBER] = Const(100);
    pt.values[PT_SIZE] = Const(4);
    pt.values[PT_SIZE_Y] = Const(4);
    pt.values[PT_SIZE_OVER_LIFE] = Const(1);
    pt.values[PT_SIZE_Y_OVER_LIFE] = Const(1);
    pt.values[PT_VISIBILITY] = Const(1);
    pt.colorPoints = {{0xFFFF0000, 0}, {0xFF0000FF, 1}};
    pt.alphaPoints = {{255, 0}};
    PIEmitterDef& e = def.layers[0].emitters[0];
    for (int v : {EM_ZOOM, EM_SIZE_SCALE, EM_SIZE_Y_SCALE, EM_VISIBILITY})
        e.values[v] = Const(1);
    e.path.SetPoint(100, 100);
    return def;
}

struct PIDrawTest : ::testing::Test {
    SimpleAnimHost host;
    ScratchFolder dir;
    // The blits (matrix draws) of one Draw, as recorded.
    std::vector<std::string> Blits(PIEffect& e) {
        RecordingImage image(400, 300);
        Graphics g(&image);
        e.Draw(&g);
        std::vector<std::string> out;
        for (const std::string& call : image.mCalls)
            if (call.rfind("BltMatrix", 0) == 0) out.push_back(call);
        return out;
    }
    std::vector<std::string> Calls(PIEffect& e) {
        RecordingImage image(400, 300);
        Graphics g(&image);
        e.Draw(&g);
        return image.mCalls;
    }
    // Colour and mode of a recorded blit: "[r,g,b,a]m".
    static std::string ColourOf(const std::string& call) {
        size_t close = call.find(')', call.find("]"));
        size_t at = call.find('[', close);
        size_t end = call.find(']', at);
        return call.substr(at, end - at + 2);
    }
    std::unique_ptr<PIEffect> Run(const PIEffectDef& def, int updates, const char* name = "draw.ip3") {
        auto e = WriteAndLoad(dir, name, def, GoldenSettings());
        EXPECT_TRUE(e->IsLoaded()) << e->GetError();
        for (int u = 0; u < updates; ++u)
            e->Update();
        return e;
    }
};

TEST_F(PIDrawTest, InvisibleLayersAndEmittersDrawNothing) {
    auto e = Run(Visible(), 3);
    ASSERT_EQ(e->CountParticles(), 3);
    EXPECT_EQ(Blits(*e).size(), 3u);
    e->GetLayer(0)->SetVisible(false);
    EXPECT_TRUE(Calls(*e).empty());
    e->GetLayer(0)->SetVisible(true);
    e->GetLayer(0)->GetEmitter(0)->visible = false;
    EXPECT_TRUE(Blits(*e).empty()) << "an invisible emitter's living particles are not drawn";
}

TEST_F(PIDrawTest, AlphaZeroIsNeitherDrawnNorMarkedDrawn) {
    PIEffectDef def = Visible();
    def.emitterTypes[0].particleTypes[0].alphaPoints = {{0, 0}};
    auto e = Run(def, 2);
    EXPECT_TRUE(Blits(*e).empty());
    EXPECT_FALSE(FirstParticle(*e)->drawn);
    auto shown = Run(Visible(), 2, "shown.ip3");
    Blits(*shown);
    EXPECT_TRUE(FirstParticle(*shown)->drawn);
}

TEST_F(PIDrawTest, DarkPassDrawsBlackThenAdditive) {
    PIEffectDef def = Visible();
    def.emitterTypes[0].particleTypes[0].colorPoints = {{0xFFFF0000, 0}};
    def.emitterTypes[0].particleTypes[0].additive = true;
    def.emitterTypes[0].particleTypes[0].darkPass = true;
    auto e = Run(def, 1);
    ASSERT_EQ(e->CountParticles(), 1);
    std::vector<std::string> blits = Blits(*e);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(ColourOf(blits[0]), "[0,0,0,255]0");
    EXPECT_EQ(ColourOf(blits[1]), "[255,0,0,255]1");
    def.emitterTypes[0].particleTypes[0].darkPass = false;
    auto plain = Run(def, 1, "plain.ip3");
    std::vector<std::string> once = Blits(*plain);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(ColourOf(once[0]), "[255,0,0,255]1");
}

TEST_F(PIDrawTest, ColourRepeatRunsTheGradientAgain) {
    PIEffectDef def = Visible();
    def.emitterTypes[0].particleTypes[0].colorRepeat = 2; // the gradient runs 2 + 1 times over the life
    auto e = Run(def, 1);
    PIParticle* p = FirstParticle(*e);
    p->lifeFraction = 0.5f / 3;
    std::string first = ColourOf(Blits(*e).at(0));
    p->lifeFraction = 0.5f / 3 + 1.0f / 3;
    std::string second = ColourOf(Blits(*e).at(0));
    p->lifeFraction = 0.5f / 3 + 2.0f / 3;
    std::string third = ColourOf(Blits(*e).at(0));
    EXPECT_EQ(first, "[127,0,127,255]0");
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
}

TEST_F(PIDrawTest, RandomColourPointTakesAWholePoint) {
    PIEffectDef def = Visible();
    PIParticleType& pt = def.emitterTypes[0].particleTypes[0];
    pt.randomColor = true;
    pt.randomColorPoint = true;
    pt.colorPoints = {{0xFF100000, 0}, {0xFF200000, 0.3f}, {0xFF300000, 0.6f}, {0xFF400000, 1}};
    auto e = Run(def, 1);
    FirstParticle(*e)->colorPosition = 0.99f;
    EXPECT_EQ(ColourOf(Blits(*e).at(0)), "[64,0,0,255]0");
    FirstParticle(*e)->colorPosition = 0.3f;
    EXPECT_EQ(ColourOf(Blits(*e).at(0)), "[32,0,0,255]0");
}

TEST_F(PIDrawTest, EmptyListsAndColourByIndexNeverDivideByZero) {
    PIEffectDef def = Visible();
    PIParticleType& pt = def.emitterTypes[0].particleTypes[0];
    pt.colorPoints.clear();
    pt.alphaPoints.clear();
    pt.colorByIndex = true;
    pt.particlesPerColor = 0;
    auto e = Run(def, 2);
    std::vector<std::string> blits = Blits(*e);
    ASSERT_EQ(blits.size(), 2u);
    EXPECT_EQ(ColourOf(blits[0]), "[255,255,255,255]0") << "one white point, alpha 255";
}

TEST_F(PIDrawTest, TintsMultiplyOnlyWhenNotWhite) {
    PIEffectDef def = Visible();
    def.emitterTypes[0].particleTypes[0].colorPoints = {{0xFFFF0000, 0}};
    auto e = Run(def, 1);
    EXPECT_EQ(ColourOf(Blits(*e).at(0)), "[255,0,0,255]0");
    e->SetTint(Color::White);
    e->GetLayer(0)->SetTint(Color::White);
    EXPECT_EQ(ColourOf(Blits(*e).at(0)), "[255,0,0,255]0");
    e->SetTint(Color(128, 255, 255, 255));
    e->GetLayer(0)->SetTint(Color(255, 255, 255, 128));
    EXPECT_EQ(ColourOf(Blits(*e).at(0)), "[128,0,0,128]0");
}

TEST_F(PIDrawTest, BlockersAreFilledUnlessTooLarge) {
    auto make = [](int points) {
        PIEffectDef def = Visible();
        PIBlocker b;
        b.onOff = Const(1);
        for (int i = 0; i < points; ++i) {
            PIPath p;
            p.SetPoint(200 + 50 * std::cos(i * 2 * M_PI / points),
                       150 + 50 * std::sin(i * 2 * M_PI / points));
            b.points.push_back(p);
        }
        def.layers[0].blockers.push_back(b);
        return def;
    };
    auto count = [](const std::vector<std::string>& calls) {
        int n = 0;
        for (const std::string& c : calls)
            n += c.rfind("FillScanLines", 0) == 0;
        return n;
    };
    auto small = Run(make(6), 1, "small.ip3");
    EXPECT_GT(count(Calls(*small)), 0);
    auto large = Run(make(101), 1, "large.ip3");
    EXPECT_EQ(count(Calls(*large)), 0) << "a blocker of 101 points is not filled";
}

TEST_F(PIDrawTest, VisibleDeflectorsAndForcesAreOutlined) {
    PIEffectDef def = Visible();
    PIDeflector d;
    d.visibleInGame = true;
    d.onOff = Const(1);
    PIPath a, b;
    a.SetPoint(10, 10);
    b.SetPoint(60, 10);
    d.points = {a, b};
    d.transformedPoints = {{}, {}};
    def.layers[0].deflectors.push_back(d);
    d.thickness = 4;
    def.layers[0].deflectors.push_back(d);
    PIForce f;
    f.visibleInGame = true;
    f.onOff = Const(1);
    f.width = Const(40);
    f.height = Const(20);
    f.path.SetPoint(200, 200);
    def.layers[0].forces.push_back(f);
    auto e = Run(def, 1);
    int red = 0, magenta = 0;
    for (const std::string& c : Calls(*e)) {
        if (c.rfind("DrawLine", 0) != 0) continue;
        red += c.find("[255,0,0,255]") != std::string::npos;
        magenta += c.find("[255,0,255,255]") != std::string::npos;
    }
    EXPECT_EQ(red, 1 + 4) << "a line, then a band of four sides";
    EXPECT_EQ(magenta, 4 + 3) << "the box and the arrow";
}

} // namespace
