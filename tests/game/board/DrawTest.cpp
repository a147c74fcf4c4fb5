#include "framework/anim/AnimHost.h"
#include "framework/anim/QivAnim.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Graphics3D.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/SysFont.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/swtri/graphics/GraphicsTriangleRasterizer.h"
#include "game/app/CrystalBall.h"
#include "game/board/Board.h"
#include "game/board/Effects.h"
#include "game/board/Hyperspace.h"
#include "game/board/LightningZap.h"
#include "game/board/Points.h"
#include "game/common/GameDrawUtils.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/BoardPicture.h"
#include "tests/support/game/TestGameApp.h"
#include "tools/board-bot/BoardBot.h"
#include "tools/qan/QanWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Sorvan::Test {

using Testing::FakeGraphicsHost;
using Testing::RecordingDevice3D;
using Testing::RecordingImage;

namespace {

const std::vector<std::string>& kCalm = NoMovePicture();

// A sprite sheet of cols x rows cels, filled with one colour (a soft dot when round is set).
std::unique_ptr<MemoryImage> Sprite(int w, int h, int cols, int rows, uint32_t argb, bool round = false) {
    auto image = std::make_unique<MemoryImage>();
    image->Create(w, h);
    image->mNumCols = cols;
    image->mNumRows = rows;
    uint32_t* bits = image->GetBits();
    int cw = w / cols, ch = h / rows;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = (static_cast<float>(x % cw) + 0.5f) / static_cast<float>(cw) * 2 - 1;
            float dy = (static_cast<float>(y % ch) + 0.5f) / static_cast<float>(ch) * 2 - 1;
            float a = round ? std::max(0.0f, 1 - (dx * dx + dy * dy)) : 1.0f;
            bits[y * w + x] =
                (static_cast<uint32_t>(a * static_cast<float>(argb >> 24)) << 24) | (argb & 0xFFFFFF);
        }
    image->BitsChanged();
    return image;
}

// The effect and lightning pictures, made up, installed for the lifetime of the object.
struct TestArt {
    TestArt() {
        IMAGE_SPARKLE = sparkle.get();
        IMAGE_FIREPARTICLE = fire.get();
        IMAGE_GEM_FRUIT_SPARK = spark.get();
        IMAGE_SM_SHARDS = shards.get();
        IMAGE_SM_SHARDS_OUTLINE = shards.get();
        IMAGE_FX_STEAM = steam.get();
        IMAGE_HYPERFLARELINE = line.get();
        IMAGE_HYPERFLARERING = ring.get();
        IMAGE_LIGHTNING = lightning.get();
        IMAGE_GRITTYBLURRY = blurry.get();
        IMAGE_LIGHTNING_TEX = blurry.get();
        IMAGE_LIGHTNING_CENTER = blurry.get();
        IMAGE_HEATWAVE = blurry.get();
        IMAGE_BOOM_NOVA = ring.get();
        IMAGE_BOOM_NUKE = ring.get();
    }
    ~TestArt() {
        for (MemoryImage** g :
             {&IMAGE_SPARKLE, &IMAGE_FIREPARTICLE, &IMAGE_GEM_FRUIT_SPARK, &IMAGE_SM_SHARDS,
              &IMAGE_SM_SHARDS_OUTLINE, &IMAGE_FX_STEAM, &IMAGE_HYPERFLARELINE, &IMAGE_HYPERFLARERING,
              &IMAGE_LIGHTNING, &IMAGE_GRITTYBLURRY, &IMAGE_LIGHTNING_TEX, &IMAGE_LIGHTNING_CENTER,
              &IMAGE_HEATWAVE, &IMAGE_BOOM_NOVA, &IMAGE_BOOM_NUKE})
            *g = nullptr;
    }
    std::unique_ptr<MemoryImage> sparkle = Sprite(160, 16, 10, 1, 0xFFFFFFFF, true);
    std::unique_ptr<MemoryImage> fire = Sprite(64 * 8, 64 * 8, 8, 8, 0xFFFFA040, true);
    std::unique_ptr<MemoryImage> spark = Sprite(32, 32, 1, 1, 0xFFFFFF80, true);
    std::unique_ptr<MemoryImage> shards = Sprite(8 * 24, 24, 8, 1, 0xFFFFFFFF, true);
    std::unique_ptr<MemoryImage> steam = Sprite(64, 64, 1, 1, 0xC0FFFFFF, true);
    std::unique_ptr<MemoryImage> line = Sprite(256, 16, 1, 1, 0xFFFFFFFF, true);
    std::unique_ptr<MemoryImage> ring = Sprite(128, 128, 1, 1, 0xFFFFFFFF, true);
    std::unique_ptr<MemoryImage> lightning = Sprite(128, 64, 4, 1, 0xFFFFFFFF, true);
    std::unique_ptr<MemoryImage> blurry = Sprite(64, 64, 1, 1, 0xFFFFFFFF, true);
};

int CountPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    }));
}

class Drawing : public ::testing::Test {
protected:
    Drawing() {
        board.game->tipsSeenMask = ~0u;
        SetBoardPicture(*board.game, kCalm);
    }
    Effect* Add(EffectsManager* m, uint32_t type, float x, float y) {
        auto* e = new Effect(type);
        e->x = x;
        e->y = y;
        m->AddEffect(e);
        return e;
    }
    TestArt art;
    BotBoard board;
};

TEST_F(Drawing, PlainEffectsDrawTheirCelsCentredOnTheirPlace) {
    EffectsManager m(&board);
    Effect* sparkle = Add(&m, FX_SPARKLE, 300, 200);
    sparkle->frame = 2;
    Effect* image = Add(&m, FX_IMAGE, 100, 100);
    image->image = art.spark.get();
    Add(&m, FX_LIGHT, 50, 50);
    RecordingImage dest(1920, 1200);
    Graphics g(&dest);
    m.DrawEffects(&g, 0);
    EXPECT_EQ(dest.mCalls, (std::vector<std::string>{
                               "Blt(84,84)(0,0,32,32)[255,255,255,255]0",
                               "StretchBlt(292,192,16,16)(32,0,16,16)(0,0,1920,1200)[255,255,255,255]1",
                           }));
}

TEST_F(Drawing, EffectsFadeWithTheBoardsPauseAndSkipGemsThatHaveGone) {
    EffectsManager m(&board);
    Effect* attached = Add(&m, FX_SPARKLE, 10, 10);
    attached->pieceId = board.game->GetPieceAt(1, 1)->id;
    Effect* orphan = Add(&m, FX_SPARKLE, 10, 10);
    orphan->pieceId = 99999;
    board.game->pauseFade = 0.5f;
    RecordingImage dest(1920, 1200);
    Graphics g(&dest);
    m.DrawEffects(&g, 0);
    ASSERT_EQ(dest.mCalls.size(), 1u);
    // The offset from the gem's corner, and half the alpha.
    EXPECT_EQ(dest.mCalls[0], "StretchBlt(654,205,16,16)(0,0,16,16)(0,0,1920,1200)[255,255,255,127]1");
}

TEST_F(Drawing, EveryKindOfEffectDrawsOnBothDevices) {
    for (bool threeD : {false, true}) {
        FakeGraphicsHost host;
        RecordingDevice3D device;
        if (threeD) {
            host.m3D = &device;
            host.mIs3D = true;
        }
        EffectsManager m(&board);
        Effect* flame = Add(&m, FX_FLAME, 400, 400);
        flame->alpha = 0.5f;
        Add(&m, FX_SPARKLET, 420, 400)->image = art.fire.get();
        Add(&m, FX_SPARK, 440, 400);
        Effect* shard = Add(&m, FX_SHARD, 460, 400);
        shard->param0 = 1;
        shard->param1 = 2;
        Add(&m, FX_STEAM, 480, 400)->angle = 0.5f;
        Effect* flare = Add(&m, FX_HYPER_FLARE, 500, 400);
        flare->layer = 1;
        flare->curveA.SetFixed(200);
        flare->curveB.SetFixed(2);
        RecordingImage dest(1920, 1200);
        Graphics g(&dest);
        m.DrawEffects(&g, 0);
        m.DrawEffects(&g, 1);
        const std::vector<std::string>& calls = threeD ? device.mCalls : dest.mCalls;
        int draws = CountPrefix(calls, "Blt") + CountPrefix(calls, "StretchBlt");
        // A flame, a sparklet, a spark, three shard layers, the steam and four flare passes.
        EXPECT_EQ(draws, 11) << (threeD ? "3-D" : "2-D");
    }
}

TEST_F(Drawing, ScreenDistortionRunsItsTwoPassesOnACapableDevice) {
    FakeGraphicsHost host;
    RecordingDevice3D device;
    host.m3D = &device;
    host.mIs3D = true;
    EffectsManager m(&board);
    m.mWidth = 1920;
    m.mHeight = 1200;
    m.AddDistortion(700, 500, 1.0f);
    m.AddDistortion(900, 500, 2.0f);
    RecordingImage dest(1920, 1200), height(960, 600);
    Graphics g(&dest);
    RenderEffectDefinition wave, distort;
    wave.mName = "wave";
    distort.mName = "distort";
    RenderEffectDefinition* saved[2] = {EFFECT_WAVE, EFFECT_SCREEN_DISTORT};
    EFFECT_WAVE = &wave;
    EFFECT_SCREEN_DISTORT = &distort;
    m.DrawDistortionPasses(&g, &height);
    EXPECT_EQ(CountPrefix(device.mCalls, "DrawPrimitive"), 0); // no 4-4-4-4 textures: no effect passes
    device.mFormatFlags = 2;
    device.mCalls.clear();
    m.DrawDistortionPasses(&g, &height);
    EFFECT_WAVE = saved[0];
    EFFECT_SCREEN_DISTORT = saved[1];
    EXPECT_EQ(CountPrefix(device.mCalls, "GetEffect wave"), 1);
    EXPECT_EQ(CountPrefix(device.mCalls, "GetEffect distort"), 1);
    // One heat-wave quad per ring into the height image; the screen copy is not to be had here.
    EXPECT_EQ(CountPrefix(device.mCalls, "DrawPrimitive fmt=708 type=5 n=2"), 2);
    EXPECT_EQ(CountPrefix(device.mCalls, "SetTexture 1 img"), 1);
    EXPECT_EQ(CountPrefix(device.mCalls, "SetTexture 1 null"), 1);
    // Without a pooled height image the pass does nothing at all.
    device.mCalls.clear();
    m.DrawDistortion(&g);
    EXPECT_EQ(CountPrefix(device.mCalls, "DrawPrimitive"), 0);
}

TEST_F(Drawing, BoltsDrawTwoAdditiveQuadsPerSegment) {
    LightningZap zap(&board, board.game->GetPieceAt(3, 3), 2);
    for (int i = 0; i < 4; ++i)
        zap.Update();
    ASSERT_EQ(zap.strands.size(), 2u);
    size_t segments = 0;
    for (LightningStrand* s : zap.strands) {
        ASSERT_GE(s->left.size(), 2u);
        EXPECT_EQ(s->left.front()[0] + s->right.front()[0], 2 * s->x1); // the ends never jitter
        EXPECT_EQ(s->left.back()[1] + s->right.back()[1], 2 * s->y2);
        segments += s->left.size() - 1;
    }
    {
        RecordingImage dest(1920, 1200);
        Graphics g(&dest);
        zap.Draw(&g);
        EXPECT_EQ(CountPrefix(dest.mCalls, "BltTrianglesTex2"), static_cast<int>(2 * segments));
        EXPECT_EQ(CountPrefix(dest.mCalls, "BltTrianglesTex2[255,32,32,255]1"), static_cast<int>(segments));
    }
    FakeGraphicsHost host;
    RecordingDevice3D device;
    host.m3D = &device;
    RecordingImage dest(1920, 1200);
    Graphics g(&dest);
    zap.Draw(&g);
    EXPECT_EQ(CountPrefix(device.mCalls, "BltTrianglesTex2"), static_cast<int>(2 * segments));
    EXPECT_EQ(CountPrefix(device.mCalls, "SetTextureWrap 0 1"), static_cast<int>(2 * segments));
}

TEST_F(Drawing, AnEdgeDivurAdazStruckByLightningGetsNoBoltOffTheBoard) {
    std::vector<std::string> picture = kCalm;
    picture[0] = "r* w g r w g r w";
    SetBoardPicture(*board.game, picture);
    LightningZap zap(&board, board.game->GetPieceAt(0, 0), 2);
    EXPECT_EQ(zap.kind, 6);
    EXPECT_EQ(zap.strands.size(), 4u); // two rows and two columns of the three each way
    EXPECT_TRUE(zap.flashA.IsSet());
}

TEST_F(Drawing, ArcsOfAnAllColourStrikeAreWhite) {
    LightningZap zap(&board, board.game->GetPieceAt(3, 3), 7);
    zap.targetColor = -1;
    zap.AddArc(600, 300, 900, 700);
    {
        RecordingImage dest(1920, 1200);
        Graphics g(&dest);
        zap.Draw(&g);
        EXPECT_EQ(CountPrefix(dest.mCalls, "FillScanLines"), 7 * 2 * 2);
        auto first = std::find_if(dest.mCalls.begin(), dest.mCalls.end(), [](const std::string& c) {
            return c.compare(0, 13, "FillScanLines") == 0;
        });
        ASSERT_NE(first, dest.mCalls.end());
        EXPECT_NE(first->find("[255,255,255,255]1"), std::string::npos) << *first;
    }
    FakeGraphicsHost host;
    RecordingDevice3D device;
    host.m3D = &device;
    RecordingImage dest(1920, 1200);
    Graphics g(&dest);
    zap.targetColor = 2;
    zap.Draw(&g);
    EXPECT_EQ(CountPrefix(device.mCalls, "BltTrianglesTex2[0,255,0,255]1"), 7);
    EXPECT_EQ(CountPrefix(device.mCalls, "BltTrianglesTex2[255,255,255,255]1"), 7);
}

// A font that records where texts are drawn.
class RecordingFont : public Font {
public:
    RecordingFont() { mAscent = 20; }
    int StringWidth(const std::wstring& text) override { return 10 * static_cast<int>(text.size()); }
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const Rect&) override {
        (void)g;
        drawn.push_back({x, y, text, color});
    }
    Font* Duplicate() override { return new RecordingFont(*this); }
    struct Drawn {
        int x, y;
        std::wstring text;
        Color color;
    };
    std::vector<Drawn> drawn;
};

TEST_F(Drawing, PointsTextsAreCentredOnTheirAnchorAndFadeWithTheBoard) {
    RecordingFont font;
    PointsManager manager(&board);
    auto* text = new Points(&font, "250", 700, 400, 1.0f, Color::White);
    text->scale = 1;
    manager.Add(text);
    auto* waiting = new Points(&font, "99", 700, 500, 1.0f, Color::White);
    waiting->delay = 5;
    manager.Add(waiting);
    board.game->pauseFade = 0.5f;
    RecordingImage dest(1920, 1200);
    Graphics g(&dest);
    manager.DrawOverlay(&g, 1);
    ASSERT_EQ(font.drawn.size(), 1u);
    EXPECT_EQ(font.drawn[0].x, 700 - 15);
    EXPECT_EQ(font.drawn[0].y, 400 + 4);
    EXPECT_EQ(font.drawn[0].text, L"250");
    EXPECT_EQ(font.drawn[0].color.mAlpha, 127);
    EXPECT_TRUE(text->drawn);
}

class RecordingBall : public CrystalBall {
public:
    RecordingBall() : CrystalBall(0, L"", nullptr) {}
    void Draw(Graphics* g) override { at = {g->mTransX + mSubPixelX, g->mTransY + mSubPixelY}; }
    std::pair<float, float> at;
};

TEST_F(Drawing, TheTransitionsBallsFlyToTheMiddleAndTheBoardRestartsHalfWay) {
    // The game's transition drives the flights; the balls drawn are those of this test's own widget.
    board.game->BeginLevelTransition();
    Hyperspace hyperspace(&board);
    auto update = [&] {
        board.game->StepLevelTransition();
        hyperspace.Update();
    };
    hyperspace.Resize(0, 0, 1920, 1200);
    delete hyperspace.ball1;
    delete hyperspace.ball2;
    auto* one = new RecordingBall;
    auto* two = new RecordingBall;
    hyperspace.ball1 = one;
    hyperspace.ball2 = two;
    RecordingImage dest(1920, 1200);
    Graphics g(&dest);
    // Each ball sits between its start and the middle as far as its curve says.
    auto expectOnTheirPaths = [&] {
        hyperspace.Draw(&g);
        float t1 = static_cast<float>(hyperspace.main.GetValue());
        float t2 = static_cast<float>(hyperspace.second.GetValue());
        EXPECT_FLOAT_EQ(one->at.first, (1 - t1) * 250 + t1 * 960);
        EXPECT_FLOAT_EQ(one->at.second, (1 - t1) * 600 + t1 * 600);
        EXPECT_FLOAT_EQ(two->at.first, (1 - t2) * 1100 + t2 * 960);
        EXPECT_FLOAT_EQ(two->at.second, (1 - t2) * 800 + t2 * 600);
    };
    expectOnTheirPaths();
    EXPECT_EQ(two->at, (std::pair<float, float>{1100, 800}));
    for (int i = 0; i < 199; ++i)
        update();
    EXPECT_EQ(board.game->level, 0);
    update();
    EXPECT_EQ(board.game->level, 1); // the next game starts at update 200, while the balls still fly
    float t2 = static_cast<float>(hyperspace.second.GetValue());
    EXPECT_GT(t2, 0.0f);
    EXPECT_LT(t2, 1.0f);
    expectOnTheirPaths();
    for (int i = 0; i < 100; ++i)
        update();
    expectOnTheirPaths();
    // The game ends its transition when the flights' curve has run, and the screen closes it.
    while (board.game->InLevelTransition())
        update();
    EXPECT_EQ(board.transition, nullptr);
}

TEST_F(Drawing, CentredScaledImagesStretchOrTransform) {
    MemoryImage* image = art.spark.get();
    RecordingImage dest(1920, 1200);
    Graphics g(&dest);
    DrawImageCenteredScaled(image, &g, 100, 100, 2, 1);
    DrawImageCenteredScaled(image, &g, 100, 100, 1, 1);
    DrawImageCenteredScaled(image, &g, 100, 100, 2, 2);
    ASSERT_EQ(dest.mCalls.size(), 3u);
    EXPECT_EQ(dest.mCalls[0], "StretchBlt(68,84,64,32)(0,0,32,32)(0,0,1920,1200)[255,255,255,255]0");
    EXPECT_EQ(dest.mCalls[1], "Blt(84,84)(0,0,32,32)[255,255,255,255]0");
    // Scaled on both axes it goes through a transform, which the 2-D device turns into a stretch.
    EXPECT_EQ(dest.mCalls[2], "StretchBlt(68,68,64,64)(0,0,32,32)(0,0,1920,1200)[255,255,255,255]0");
}

TEST_F(Drawing, FontLayersAreColouredByNameAndByIndex) {
    ImageFont font;
    // A name shorter than six characters ("__MOD" itself) and one that ends in another case are base layers.
    for (const char* name : {"Main", "Main__MOD", "glow", "GLOW__MOD", "Outline", "__MOD", "Edge__mod"}) {
        font.mFontData->mFontLayerList.emplace_back(font.mFontData);
        font.mFontData->mFontLayerList.back().mLayerName = name;
    }
    font.mFontData->mInitialized = true;
    font.mActivateAllLayers = true;
    SetFontLayerColor(&font, "GLOW", Color(1, 2, 3));
    std::vector<Color> colours;
    for (const FontLayer& l : font.mFontData->mFontLayerList)
        colours.push_back(l.mColorMult);
    EXPECT_EQ(colours[2], Color(1, 2, 3));
    EXPECT_EQ(colours[3], Color(1, 2, 3));
    EXPECT_EQ(colours[0], Color::White);
    EXPECT_EQ(CountFontBaseLayers(&font), 5);
    SetFontLayerColorByIndex(&font, 1, Color(9, 9, 9));
    SetFontLayerColorByIndex(&font, 0, Color(7, 7, 7));
    SetFontLayerColorByIndex(&font, 3, Color(3, 3, 3));
    SetFontLayerColorByIndex(&font, 4, Color(4, 4, 4));
    SetFontLayerColorByIndex(&font, 5, Color(5, 5, 5));
    colours.clear();
    for (const FontLayer& l : font.mFontData->mFontLayerList)
        colours.push_back(l.mColorMult);
    EXPECT_EQ(colours, (std::vector<Color>{Color(7, 7, 7), Color(7, 7, 7), Color(9, 9, 9), Color(1, 2, 3),
                                           Color::White, Color(3, 3, 3), Color(4, 4, 4)}));
}

TEST_F(Drawing, SmallUtilities) {
    EXPECT_EQ(ColorLerp(Color(0, 100, 200, 255), Color(100, 0, 0, 55), 0.25f), Color(25, 75, 150, 205));
    RecordingFont font;
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.SetFont(&font);
    EXPECT_EQ(TruncateWithEllipsis(&g, L"abcdef", 60), L"abcdef");
    EXPECT_EQ(TruncateWithEllipsis(&g, L"abcdef", 59), L"ab...");
    EXPECT_EQ(TruncateWithEllipsis(&g, L"abcdef", 20), L"...");
    for (int i = 0; i < 1000; ++i) {
        float r = RandSigned();
        ASSERT_GE(r, -1.0f);
        ASSERT_LT(r, 1.0f);
    }
}

// Draws a scene of the board's effects, bolts, arcs and points texts in software; with
// BOARD_DRAW_DUMP set it is written there as a PNG to look at.
// The smear of a Divur Adaz: a copy of the loaded animation plays its label at twice its speed,
// centred on the gem it follows, and the effect ends with the label; the loaded one never plays.
TEST_F(Drawing, AnimationEffectsPlayTheirLabelAtDoubleSpeedOnTheirGem) {
    SimpleAnimHost host;
    Testing::ScratchFolder dir;
    QanFile f;
    f.width = 64 * 20; // twentieths of a pixel
    f.height = 32 * 20;
    f.images.push_back({"", -1, -1, Matrix3()}); // a white pixel
    f.mainSprite.name = "main";
    f.mainSprite.frameRate = 100; // a frame per update
    f.mainSprite.frames.resize(9);
    QanAddition pixel;
    f.mainSprite.frames[0].additions.push_back(pixel);
    f.mainSprite.frames[0].label = "smear horizontal";
    f.mainSprite.frames[3].stop = true;
    f.mainSprite.frames[4].label = "smear vertical";
    f.mainSprite.frames[8].stop = true;
    dir.WriteFile("smear.qan", WriteQan(f));
    QivAnim loaded;
    ASSERT_TRUE(loaded.LoadQan(dir / "smear.qan"));

    EffectsManager m(&board);
    Piece* gem = board.game->GetPieceAt(3, 2);
    auto* smear = new QivAnimEffect(&loaded);
    smear->pieceId = gem->id;
    ASSERT_NE(smear->anim, nullptr);
    EXPECT_NE(smear->anim, &loaded);
    ASSERT_TRUE(smear->PlayLabel("smear vertical"));
    EXPECT_FALSE(smear->PlayLabel("no such label"));
    ASSERT_TRUE(smear->PlayLabel("smear vertical"));
    m.AddEffect(smear);
    m.Update();
    ASSERT_EQ(m.CountEffects(FX_ANIM), 1);
    EXPECT_EQ(smear->anim->mMainInst->mFrame, 6.0f);
    EXPECT_EQ(smear->x, gem->x + 64);
    EXPECT_EQ(smear->y, gem->y + 64);
    EXPECT_EQ(smear->anim->mTransform.m[0][2], gem->x + 64 - 32);
    EXPECT_EQ(smear->anim->mTransform.m[1][2], gem->y + 64 - 16);
    auto drawCalls = [&m] {
        RecordingImage dest(1920, 1200);
        Graphics g(&dest);
        m.DrawEffects(&g, 0);
        return dest.mCalls.size();
    };
    EXPECT_GT(drawCalls(), 0u);
    m.Update();
    EXPECT_EQ(m.CountEffects(FX_ANIM), 0);
    EXPECT_FALSE(loaded.mPlaying);

    // Without a loaded animation the effect ends at its first update and draws nothing.
    auto* absent = new QivAnimEffect(nullptr);
    EXPECT_FALSE(absent->PlayLabel("smear vertical"));
    m.AddEffect(absent);
    EXPECT_EQ(drawCalls(), 0u);
    m.Update();
    EXPECT_EQ(m.CountEffects(FX_ANIM), 0);
}

TEST_F(Drawing, ASceneOfEffectsRendersInSoftware) {
    InstallTriangleRasterizer();
    MemoryImage screen;
    screen.Create(1920, 1200);
    {
        Graphics g(&screen);
        g.SetColor(Color(20, 24, 40));
        g.FillRect(0, 0, 1920, 1200);
        g.SetColor(Color(40, 44, 70));
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r)
                if ((c + r) % 2 == 0) g.FillRect(524 + 128 * c, 75 + 128 * r, 128, 128);
        LightningZap bolt(&board, board.game->GetPieceAt(2, 3), 2);
        for (int i = 0; i < 9; ++i)
            bolt.Update();
        bolt.Draw(&g);
        LightningZap chain(&board, board.game->GetPieceAt(6, 6), 7);
        chain.targetColor = 6;
        chain.AddArc(588 + 128 * 6, 139 + 128 * 6, 588 + 128 * 2, 139 + 128 * 5);
        chain.AddArc(588 + 128 * 6, 139 + 128 * 6, 588 + 128 * 7, 139 + 128 * 1);
        for (int i = 0; i < 8; ++i)
            chain.Update();
        chain.Draw(&g);
        EffectsManager m(&board);
        for (int i = 0; i < 40; ++i) {
            Effect* e =
                Add(&m, i % 2 ? FX_SPARKLE : FX_SHARD, 1300 + RandSigned() * 100, 900 + RandSigned() * 100);
            e->scale = 1.5f;
            e->param0 = RandSigned() * 3;
            e->param1 = RandSigned() * 3;
            e->frame = i % 10;
        }
        Effect* flare = Add(&m, FX_HYPER_FLARE, 1100, 300);
        flare->curveA.SetFixed(230);
        flare->curveB.SetFixed(1.5);
        flare->angle = 30;
        for (int i = 0; i < 30; ++i) {
            Effect* e = Add(&m, FX_FLAME, 700 + RandSigned() * 50, 800 + RandSigned() * 50);
            e->alpha = 0.3f + 0.02f * static_cast<float>(i);
        }
        m.DrawEffects(&g, 0);
        m.DrawEffects(&g, 1);
        SysFont font("Arial", 48, true);
        PointsManager points(&board);
        const char* texts[] = {"50", "350", "1200"};
        for (int i = 0; i < 3; ++i) {
            auto* p = new Points(&font, texts[i], 800 + 300 * i, 200 + 150 * i, 1.0f, Color::White);
            p->scale = 0.6f + 0.2f * static_cast<float>(i);
            points.Add(p);
        }
        points.DrawOverlay(&g, 1);
    }
    uint32_t* bits = screen.GetBits();
    int lit = 0;
    for (int i = 0; i < 1920 * 1200; ++i)
        lit += (bits[i] & 0xFF) > 120;
    EXPECT_GT(lit, 20000);
    if (const char* path = std::getenv("BOARD_DRAW_DUMP")) {
        ImageLib::Image out;
        ASSERT_TRUE(out.Create(1920, 1200));
        std::copy(bits, bits + 1920 * 1200, out.mBits);
        EXPECT_TRUE(ImageLib::WritePNGImage(path, &out));
    }
}

} // namespace

} // namespace Sorvan::Test
