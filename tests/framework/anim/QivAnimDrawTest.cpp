#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/TriangleRasterizer.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "tests/framework/anim/AnimTestSupport.h"
#include "tests/framework/anim/QanTestSupport.h"
#include "tests/support/RecordingRenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace Sorvan;
using namespace QanTest;
using Sorvan::Testing::Num;
using Sorvan::Testing::RecordingImage;

class CountingListener : public QivAnimListener {
public:
    bool OnBeforeObjectDraw(int, Graphics*, QASpriteInst*, QAObjectInst*, const Matrix3*,
                            const Color*) override {
        ++before;
        return answer;
    }
    bool OnAfterObjectDraw(int, Graphics*, QASpriteInst*, QAObjectInst*, const Matrix3*,
                           const Color*) override {
        ++after;
        return answer;
    }
    int before = 0, after = 0;
    bool answer = false;
};

// One 4 x 4 white image drawn as object 0 of a main sprite; each frame's move given.
struct DrawRig {
    explicit DrawRig(int version = 5) { mFile.version = version; }
    void Frames(const std::vector<QanMove>& moves, float rate = 30) {
        mFile.images = {{"white.png", -1, -1, Matrix3()}};
        mFile.width = 100 * 20;
        mFile.mainSprite = Timeline("main", rate, static_cast<int>(moves.size()));
        mFile.mainSprite.frames[0].additions.push_back(AddImage(0, 0));
        for (size_t i = 0; i < moves.size(); ++i)
            mFile.mainSprite.frames[i].moves.push_back(moves[i]);
    }
    QivAnim& Load() {
        mFiles.SolidPng("white.png", 4, 4, 0xFFFFFFFF);
        EXPECT_TRUE(mAnim.LoadQan(mFiles.Qan("a.qan", mFile))) << mAnim.mError;
        EXPECT_TRUE(mAnim.EnsureMainInstance());
        return mAnim;
    }
    std::vector<std::string> Draw(float frame = 0) {
        mAnim.mMainInst->mFrame = frame;
        mAnim.mTransformsDirty = true;
        RecordingImage image(800, 600);
        Graphics g(&image);
        mAnim.Draw(&g);
        std::vector<std::string> out;
        for (const std::string& call : image.mCalls)
            if (call.rfind("Blt", 0) == 0 || call.rfind("Stretch", 0) == 0) out.push_back(call);
        return out;
    }
    Files mFiles;
    QanFile mFile;
    CountingListener mListener;
    QivAnim mAnim{&mListener};
};

std::string Rotated(float x, float y, const Matrix3& m, float angle, bool mirrored, float width) {
    float a = std::atan2(m.m[0][1], m.m[0][0]);
    float c = std::cos(-a), s = std::sin(-a);
    float cx = x + (c * 4 - s * 4) / 2, cy = y + (s * 4 + c * 4) / 2;
    (void)angle;
    float left = mirrored ? width - cx - 2 : cx - 2;
    return "BltRotated(" + Num(left) + "," + Num(cy - 2) + ")";
}

TEST(QivAnimDrawTest, ThePrimitiveForEachPlacement) {
    float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
    struct {
        const char* what;
        int version;
        Matrix3 move;
        float dx, dy; // the animation's own translation
        const char* call;
    } cases[] = {
        {"whole pixels", 5, At(10, 20), 0.0004f, 0.0004f, "Blt(10,20)(0,0,4,4)[255,255,255,255]0"},
        {"half a pixel", 5, At(10.5f, 20), 0, 0, "BltF(10.5,20)(0,0,4,4)"},
        {"just below a pixel", 5, At(10, 21), 0, -0.0004f, "BltF(10,20.9996)(0,0,4,4)"},
        {"a turn", 5, Affine(c30, -s30, s30, c30, 10, 20), 0, 0, "BltRotated"},
        {"half size", 5, Affine(0.5f, 0, 0, 0.5f, 10, 20), 0, 0, "BltMatrix(0,0)m[0.5,11]"},
        {"half size in version 1", 1, Affine(0.5f, 0, 0, 0.5f, 10, 20), 0, 0, "BltRotated"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawRig rig(c.version);
        rig.Frames({MoveTo(0, c.move)});
        QivAnim& anim = rig.Load();
        anim.mTransform = At(c.dx, c.dy);
        std::vector<std::string> calls = rig.Draw();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].rfind(c.call, 0), 0u) << calls[0];
        if (std::string(c.call) == "BltRotated") {
            const Matrix3& m = anim.mDef->mMainSprite->mFrames[0].mObjects[0].mTransform;
            EXPECT_EQ(calls[0].rfind(Rotated(10, 20, m, 0, false, 0), 0), 0u) << calls[0];
            EXPECT_NE(calls[0].find("a" + Num(std::atan2(m.m[0][1], m.m[0][0]))), std::string::npos)
                << calls[0];
        }
    }
}

// Content may name a cel or an image the record does not have: that object is not drawn.
TEST(QivAnimDrawTest, AFrameNumberPastTheImagesOrCelsDrawsNothing) {
    struct {
        const char* image;
        int frameNum;
        const char* call; // "" when nothing is drawn
    } cases[] = {{"white.png", 1, ""},
                 {"white.png", -1, ""},
                 {"white.png [2,1]", 1, "Blt(0,0)(2,0,2,4)"},
                 {"white.png [2,1]", 2, ""},
                 {"white.png,white.png", 1, "Blt(0,0)(0,0,4,4)"},
                 {"white.png,white.png", 2, ""}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + std::to_string(c.frameNum));
        DrawRig rig;
        QanMove move = MoveTo(0, At(0, 0));
        move.frameNum = c.frameNum;
        rig.Frames({move});
        rig.mFile.images[0].name = c.image;
        rig.Load();
        std::vector<std::string> calls = rig.Draw();
        if (*c.call) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].rfind(c.call, 0), 0u) << calls[0];
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST(QivAnimDrawTest, InterpolationAndJumps) {
    DrawRig rig;
    std::vector<QanMove> moves;
    for (float x : {0.f, 10.f, 20.f, 220.f, 230.f, 240.f, 250.f, 260.f})
        moves.push_back(MoveTo(0, At(x, 0)));
    moves[4].transform = At(100, 0);
    moves[5].transform = At(140, 0);
    moves[5].color = Color(255, 255, 255, 0);
    moves[6].transform = At(180, 0);
    moves[6].color = Color(255, 255, 255, 255);
    moves[3].transform = At(60, 0);
    moves[2].transform = At(20, 0);
    rig.Frames(moves);
    rig.Load();
    EXPECT_EQ(rig.Draw(4.25f), std::vector<std::string>{"Blt(110,0)(0,0,4,4)[255,255,255,191]0"});
    EXPECT_EQ(rig.Draw(1.5f)[0].rfind("Blt(15,0)", 0), 0u);

    DrawRig jump;
    moves.clear();
    for (float x : {0.f, 10.f, 20.f, 220.f, 230.f, 240.f})
        moves.push_back(MoveTo(0, At(x, 0)));
    jump.Frames(moves);
    jump.Load();
    EXPECT_EQ(jump.Draw(2.4f)[0].rfind("Blt(20,0)", 0), 0u);
    EXPECT_EQ(jump.Draw(2.5f)[0].rfind("Blt(220,0)", 0), 0u);
    EXPECT_EQ(jump.Draw(1.5f)[0].rfind("Blt(15,0)", 0), 0u);
    // A frame held by a delay, or a stop frame, is drawn where it stands.
    jump.mAnim.mMainInst->mDelay = 1;
    EXPECT_EQ(jump.Draw(1.5f)[0].rfind("Blt(10,0)", 0), 0u);
    jump.mAnim.mMainInst->mDelay = 0;
    jump.mAnim.mDef->mMainSprite->mFrames[1].mStop = true;
    EXPECT_EQ(jump.Draw(1.5f)[0].rfind("Blt(10,0)", 0), 0u);
    jump.mAnim.mInterpolate = false;
    jump.mAnim.mDef->mMainSprite->mFrames[1].mStop = false;
    EXPECT_EQ(jump.Draw(1.5f)[0].rfind("Blt(10,0)", 0), 0u);
}

TEST(QivAnimDrawTest, ColoursAndListener) {
    DrawRig rig;
    QanMove move = MoveTo(0, At(0, 0));
    move.color = Color(255, 128, 0, 255);
    QanMove hidden = MoveTo(0, At(0, 0));
    hidden.color = Color(255, 255, 255, 0);
    rig.Frames({move, hidden});
    QivAnim& anim = rig.Load();
    anim.mColor = Color(255, 255, 255, 128);
    anim.mInterpolate = false;
    EXPECT_EQ(rig.Draw(0), std::vector<std::string>{"Blt(0,0)(0,0,4,4)[255,128,0,128]0"});
    EXPECT_EQ(rig.mListener.before, 1);
    EXPECT_EQ(rig.mListener.after, 1);
    // Answered false: not asked again for that object.
    rig.Draw(0);
    EXPECT_EQ(rig.mListener.before, 1);
    // An alpha of 0 draws nothing and skips the after-call.
    anim.mMainInst->mObjects[0].mAskBefore = anim.mMainInst->mObjects[0].mAskAfter = true;
    rig.mListener.answer = true;
    EXPECT_TRUE(rig.Draw(1).empty());
    EXPECT_EQ(rig.mListener.before, 2);
    EXPECT_EQ(rig.mListener.after, 1);
    // The debug tint names the path: green for whole pixels, with a colour not white.
    anim.mDebugTint = true;
    anim.mColor = Color::White;
    EXPECT_EQ(rig.Draw(0), std::vector<std::string>{"Blt(0,0)(0,0,4,4)[128,255,0,255]0"});
}

TEST(QivAnimDrawTest, DebugTints) {
    float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
    struct {
        Matrix3 move;
        const char* colour;
    } cases[] = {{At(1, 2), "[0,255,0,255]"},
                 {At(1.5f, 2), "[0,0,255,255]"},
                 {Affine(c30, -s30, s30, c30, 1, 2), "[0,0,255,255]"},
                 {Affine(2, 0, 0, 1, 1, 2), "[255,0,0,255]"}};
    for (auto& c : cases) {
        DrawRig rig;
        rig.Frames({MoveTo(0, c.move)});
        rig.Load().mDebugTint = true;
        std::string call = rig.Draw()[0];
        EXPECT_NE(call.find(c.colour), std::string::npos) << call;
    }
}

TEST(QivAnimDrawTest, MirroredPlacements) {
    float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
    struct {
        Matrix3 move;
        std::string call;
    } cases[] = {{At(10, 20), "BltF(86,20)"},
                 {Affine(c30, -s30, s30, c30, 10, 20), ""},
                 {Affine(0.5f, 0, 0, 0.5f, 10, 20), "BltMatrix(0,0)m[0.5,89]"}};
    for (auto& c : cases) {
        DrawRig rig;
        rig.Frames({MoveTo(0, c.move)});
        rig.mAnim.mMirrored = true;
        QivAnim& anim = rig.Load();
        std::string call = rig.Draw()[0];
        std::string expected = c.call;
        if (expected.empty()) {
            const Matrix3& m = anim.mDef->mMainSprite->mFrames[0].mObjects[0].mTransform;
            expected = Rotated(10, 20, m, 0, true, 100);
            EXPECT_NE(call.find("a" + Num(-std::atan2(m.m[0][1], m.m[0][0]))), std::string::npos) << call;
        }
        EXPECT_EQ(call.rfind(expected, 0), 0u) << call;
        EXPECT_EQ(rig.mListener.before + rig.mListener.after, 0);
    }
}

TEST(QivAnimDrawTest, DrawScaleDoublesTheAnimationAndItsEffects) {
    DrawRig rig;
    rig.Frames({MoveTo(0, At(10, 20))});
    rig.mFile.mainSprite.frames[0].commands.emplace_back("addparticleeffect", "fx,x=5,y=6");
    rig.mFiles.mDir.WriteFile("fx/fx.ip3");
    WriteEffectFile(rig.mFiles.Path("fx/fx.ip3"), AnimTest::GoldenDef(), AnimTest::GoldenSettings());
    QivAnim& anim = rig.Load();
    anim.mDrawScale = 2;
    ASSERT_TRUE(anim.PlayFromFrame(0));
    anim.Update();
    std::vector<std::string> calls = rig.Draw();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().rfind("BltMatrix(0,0)m[2,24]", 0), 0u) << calls.back();
    ASSERT_EQ(anim.mMainInst->mParticleEffects.size(), 1u);
    const Matrix3& m = anim.mMainInst->mParticleEffects[0].mEffect->mDrawTransform;
    EXPECT_EQ(m.m[0][0], 2);
    EXPECT_EQ(m.m[0][2], 10);
    EXPECT_EQ(m.m[1][2], 12);
}

// --- The committed picture ---

uint32_t Checker(int x, int y) {
    bool dark = ((x / 8) + (y / 8)) % 2;
    return dark ? 0xFF2050C0u : 0xFFE0E8F0u;
}

uint32_t Glow(int x, int y) {
    double d = std::hypot(x - 31.5, y - 31.5) / 32;
    int v = d >= 1 ? 0 : static_cast<int>(255 * (1 - d) * (1 - d));
    return 0xFF000000u | static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(v * 3 / 4) << 8 |
           static_cast<uint32_t>(v / 4);
}

uint32_t Bar(int x, int y) {
    (void)y;
    return 0xFF000000u | static_cast<uint32_t>(40 + x * 2) << 16 | 0x6000u | 0x30u;
}

// A child sprite with its own timeline, an additive glow, a turned and a sheared image and an
// attached particle effect whose emitter is moved up and left.
QanFile GoldenAnimation() {
    QanFile f;
    f.width = 800 * 20, f.height = 600 * 20;
    f.images = {{"checker.png", -1, -1, Matrix3()},
                {"(add) glow.png", -1, -1, At(-32, -32)},
                {"bar.png", -1, -1, At(-48, -12)}};
    QanSprite orbit = Timeline("orbit", 20, 20);
    orbit.frames[0].additions.push_back(AddImage(0, 0));
    for (int i = 0; i < 20; ++i) {
        float a = static_cast<float>(i) / 20 * 6.2831853f;
        orbit.frames[static_cast<size_t>(i)].moves.push_back(
            MoveTo(0, At(60 * std::cos(a), 60 * std::sin(a))));
    }
    f.sprites.push_back(orbit);
    QanSprite& main = f.mainSprite = Timeline("main", 30, 60);
    QanAddition glow = AddImage(1, 1);
    main.frames[0].additions = {AddSprite(0, 0), glow, AddImage(2, 2), AddImage(3, 2)};
    main.frames[0].commands.emplace_back("addparticleeffect", "fx,attachemitter,x=-200,y=-250");
    for (int i = 0; i < 60; ++i) {
        float t = static_cast<float>(i) / 60;
        QanFrame& frame = main.frames[static_cast<size_t>(i)];
        frame.moves.push_back(MoveTo(0, At(200 + 200 * t, 300)));
        // Whole-pixel placements: the software matrix path draws no additive pixels.
        QanMove g = MoveTo(1, At(static_cast<float>(560 + i), 150));
        g.color = Color(255, 255, 255, 200);
        frame.moves.push_back(g);
        float a = t * 3.1415927f;
        frame.moves.push_back(
            MoveTo(2, Affine(std::cos(a), -std::sin(a), std::sin(a), std::cos(a), 400, 450)));
        frame.moves.push_back(MoveTo(3, Affine(1.5f - t, 0.3f, 0, 0.75f, 620, 480)));
    }
    return f;
}

TEST(QivAnimDrawTest, DrawnFrameMatchesTheCommittedPicture) {
    TriangleRasterizerHost* previous = GetTriangleRasterizerHost();
    InstallTriangleRasterizer();
    Files files;
    files.Png("checker.png", 48, 48, Checker);
    files.Png("glow.png", 64, 64, Glow);
    files.Png("bar.png", 96, 24, Bar);
    files.mDir.WriteFile("fx/fx.ip3");
    WriteEffectFile(files.Path("fx/fx.ip3"), MakeFireAndSparkle(), FireAndSparkleSettings());
    std::string path = files.Qan("golden.qan", GoldenAnimation());
    SeedRand(2024);
    QivAnim anim, mirrored;
    mirrored.mMirrored = true;
    ASSERT_TRUE(anim.LoadQan(path)) << anim.mError;
    ASSERT_TRUE(mirrored.LoadQan(path)) << mirrored.mError;
    mirrored.mColor = Color(160, 200, 255, 160);
    mirrored.mTransform = At(0, -150);
    ASSERT_TRUE(anim.PlayFromFrame(0));
    ASSERT_TRUE(mirrored.PlayFromFrame(0));
    for (int u = 0; u < 120; ++u) {
        files.mHost.mUpdateCount++;
        anim.Update();
        mirrored.Update();
    }
    MemoryImage canvas;
    FillImage(canvas, 800, 600, [](int, int) { return 0xFF101820u; });
    {
        Graphics g(&canvas);
        mirrored.Draw(&g);
        anim.Draw(&g);
    }
    SetTriangleRasterizerHost(previous);
    AnimTest::ExpectMatchesPicture(canvas, "qan-golden.png", files.mDir.Path());
}

} // namespace
