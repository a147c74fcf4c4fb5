#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "tests/framework/anim/AnimTestSupport.h"
#include "tests/framework/anim/QanTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Sorvan;
using namespace QanTest;

int32_t LengthField(const Buffer& b) {
    const uint8_t* p = b.GetDataPtr();
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

TEST(QivAnimStateTest, SizesOfUnloadedAndLoadedStates) {
    Files files;
    Buffer b;
    b.WriteNumBits(1, 3); // the state starts at the next byte
    QivAnim empty;
    EXPECT_TRUE(empty.SaveState(b));
    EXPECT_EQ(b.GetDataLen(), 1 + 7);
    Buffer unloaded;
    empty.SaveState(unloaded);
    EXPECT_EQ(LengthField(unloaded), 3);
    QivAnim other;
    EXPECT_TRUE(other.LoadState(unloaded));
    EXPECT_FALSE(other.mLoaded);

    QanFile f = OneImageFile("", 30, 3);
    f.mainSprite.name = "timeline";
    std::string path = files.Qan("a.qan", f);
    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(path));
    Buffer state;
    anim.SaveState(state);
    // Length 4, version 2, loaded 1, name 2 + n, checksum 4, three flags, sprite name 2 + m, the
    // main instance 14 (frame, delay, last frame, no effects), seeded 1.
    int n = static_cast<int>(path.size()), m = 8;
    EXPECT_EQ(state.GetDataLen(), 33 + n + m);
    EXPECT_EQ(LengthField(state), 29 + n + m);

    anim.mRandomSeeded = true;
    Buffer seeded;
    anim.SaveState(seeded);
    EXPECT_EQ(seeded.GetDataLen(), 33 + n + m + 2502);
}

TEST(QivAnimStateTest, AStateOfAnotherAnimationIsSkipped) {
    Files files;
    QanFile one = OneImageFile("", 30, 3), two = OneImageFile("", 30, 4);
    QivAnim a, b;
    ASSERT_TRUE(a.LoadQan(files.Qan("one.qan", one)));
    ASSERT_TRUE(b.LoadQan(files.Qan("two.qan", two)));
    Buffer buffer;
    a.SaveState(buffer);
    buffer.WriteLong(0x5EED);
    ASSERT_TRUE(b.PlayFromFrame(2));
    EXPECT_FALSE(b.LoadState(buffer));
    EXPECT_EQ(buffer.ReadLong(), 0x5EED);
    EXPECT_TRUE(b.mLoaded);
    EXPECT_EQ(b.mMainInst->mFrame, 0);
    EXPECT_EQ(b.mFileName, files.Path("two.qan"));
}

TEST(QivAnimStateTest, APlayingAnimationComesBackWhereItStood) {
    Files files;
    files.mDir.WriteFile("fx/fx.ip3");
    WriteEffectFile(files.Path("fx/fx.ip3"), AnimTest::GoldenDef(), AnimTest::GoldenSettings());
    QanFile f;
    f.images.push_back({"", -1, -1, Matrix3()});
    f.sprites.push_back(Timeline("child", 30, 8));
    f.sprites[0].frames[0].additions.push_back(AddImage(0, 0));
    f.sprites[0].frames[0].commands.emplace_back("addparticleeffect", "fx,x=7.5,y=-2,behind");
    f.mainSprite = Timeline("main", 30, 10);
    f.mainSprite.frames[0].additions.push_back(AddSprite(0, 0));
    f.mainSprite.frames[0].commands.emplace_back("addparticleeffect", "fx,attachemitter,transform");
    f.mainSprite.frames[1].commands.emplace_back("delay", "2");
    std::string path = files.Qan("a.qan", f);

    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(path));
    ASSERT_TRUE(anim.PlayFromFrame(0));
    for (int i = 0; i < 4; ++i)
        anim.Update(); // frame 1.2: entered frame 1, delay 2
    ASSERT_EQ(anim.mMainInst->mDelay, 2);
    anim.mMainInst->mFrame = 1.2345f;
    anim.mMainInst->mLoopCount = 3;
    anim.mPaused = true;
    QASpriteInst* child = anim.mMainInst->mObjects[0].mChild.get();
    ASSERT_EQ(anim.mMainInst->mParticleEffects.size() + child->mParticleEffects.size(), 2u);
    Buffer saved;
    anim.SaveState(saved);

    for (QivAnim* target : {&anim, new QivAnim()}) {
        SCOPED_TRACE(target == &anim ? "the same player" : "a new player");
        saved.SeekFront();
        ASSERT_TRUE(target->LoadState(saved)) << target->mError;
        QASpriteInst* main = target->mMainInst.get();
        EXPECT_NEAR(main->mFrame, 1.2345f, 1.0 / 65536);
        EXPECT_EQ(main->mDelay, 2);
        EXPECT_EQ(main->mLoopCount, 0);
        EXPECT_TRUE(target->mPlaying);
        EXPECT_TRUE(target->mPaused);
        EXPECT_TRUE(target->mRandomSeeded);
        ASSERT_EQ(main->mParticleEffects.size(), 1u);
        QASpriteInst* restoredChild = main->mObjects[0].mChild.get();
        ASSERT_EQ(restoredChild->mParticleEffects.size(), 1u);
        const QAParticleEffect& e = restoredChild->mParticleEffects[0];
        EXPECT_EQ(e.mName, "fx");
        EXPECT_EQ(e.mX, 7.5);
        EXPECT_EQ(e.mY, -2);
        EXPECT_TRUE(e.mBehind);
        EXPECT_TRUE(main->mParticleEffects[0].mAttachEmitter && main->mParticleEffects[0].mTransform);
        // Saved again, the state is the same bytes.
        Buffer again;
        target->SaveState(again);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetDataPtr()), again.GetDataLen()),
                  std::string(reinterpret_cast<const char*>(saved.GetDataPtr()), saved.GetDataLen()));
        if (target != &anim) delete target;
    }
}

// A saved effect restored into a file of another shape is kept, reset; one whose file is gone is left out,
// and what is saved again reads back whole.
TEST(QivAnimStateTest, SavedEffectsThatCannotBeRestored) {
    const struct {
        const char* name;
        bool fileKept;
        size_t effects;
    } cases[] = {{"another effect file", true, 1}, {"no effect file", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Files files;
        files.mDir.WriteFile("fx/fx.ip3");
        WriteEffectFile(files.Path("fx/fx.ip3"), AnimTest::GoldenDef(), AnimTest::GoldenSettings());
        QanFile f = OneImageFile("", 30, 3);
        f.mainSprite.frames[0].commands.emplace_back("addparticleeffect", "fx,x=3,y=4");
        std::string path = files.Qan("a.qan", f);
        QivAnim anim;
        ASSERT_TRUE(anim.LoadQan(path));
        ASSERT_TRUE(anim.PlayFromFrame(0));
        anim.Update();
        ASSERT_EQ(anim.mMainInst->mParticleEffects.size(), 1u);
        Buffer saved;
        anim.SaveState(saved);

        if (c.fileKept) {
            PIEffectDef other = AnimTest::GoldenDef();
            other.layers[0].name = "another layer";
            WriteEffectFile(files.Path("fx/fx.ip3"), other, AnimTest::GoldenSettings());
        } else {
            std::filesystem::remove(files.Path("fx/fx.ip3"));
        }
        QivAnim restored;
        ASSERT_TRUE(restored.LoadState(saved)) << restored.mError;
        const auto& effects = restored.mMainInst->mParticleEffects;
        ASSERT_EQ(effects.size(), c.effects);
        if (c.effects) {
            EXPECT_EQ(effects[0].mName, "fx");
            EXPECT_EQ(effects[0].mX, 3);
            EXPECT_EQ(effects[0].mY, 4);
            EXPECT_EQ(effects[0].mEffect->mTime, 0);
        }
        Buffer again;
        restored.SaveState(again);
        QivAnim third;
        EXPECT_TRUE(third.LoadState(again)) << third.mError;
        EXPECT_EQ(third.mMainInst->mParticleEffects.size(), c.effects);
        EXPECT_EQ(again.GetReadBitPos(), again.GetDataBitSize());
    }
}

} // namespace
