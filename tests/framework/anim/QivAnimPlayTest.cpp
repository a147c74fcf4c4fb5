#include "framework/anim/AnimEffectSource.h"
#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/anim/AnimTestSupport.h"
#include "tests/framework/anim/QanTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace Sorvan;
using namespace QanTest;

QASpriteInst* Child(QASpriteInst* instance, int object) {
    return instance->mObjects[static_cast<size_t>(object)].mChild.get();
}

// A main sprite of `frames` frames at `rate` holding sprite 0 as object 0 from its first frame.
QanFile WithChild(float rate, int frames, float childRate, int childFrames, float timeScale = 1,
                  int preload = 0) {
    QanFile f;
    f.images.push_back({"", -1, -1, Matrix3()});
    f.sprites.push_back(Timeline("child", childRate, childFrames));
    f.sprites[0].frames[0].additions.push_back(AddImage(0, 0));
    f.mainSprite = Timeline("main", rate, frames);
    f.mainSprite.frames[0].additions.push_back(AddSprite(0, 0, timeScale, preload));
    return f;
}

TEST(QivAnimPlayTest, FramesAdvanceWithTheFrameRateAndTimeScale) {
    Files files;
    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(files.Qan("a.qan", WithChild(30, 10, 30, 10, 2.0f))));
    ASSERT_TRUE(anim.PlayFromFrame(0));
    anim.Update();
    EXPECT_FLOAT_EQ(anim.mMainInst->mFrame, 0.3f);
    EXPECT_FLOAT_EQ(Child(anim.mMainInst.get(), 0)->mFrame, 0.15f);

    // A long step wraps as often as it needs: the integer frame always names a frame.
    files.mHost.mFrameTime = 1000;
    anim.Update();
    EXPECT_GE(anim.mMainInst->mFrame, 0);
    EXPECT_LT(anim.mMainInst->mFrame, 10);
    EXPECT_EQ(anim.mMainInst->mLoopCount, 3);
}

TEST(QivAnimPlayTest, WorkAreaLoops) {
    Files files;
    QanFile f = WithChild(30, 30, 30, 10);
    f.mainSprite.workAreaStart = 10;
    f.mainSprite.workAreaDuration = 9;
    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(files.Qan("a.qan", f)));
    ASSERT_TRUE(anim.PlayFromFrame(10));
    anim.mMainInst->mFrame = 19.9f;
    anim.Update();
    EXPECT_NEAR(anim.mMainInst->mFrame, 10.2f, 1e-4);
    EXPECT_EQ(anim.mMainInst->mLoopCount, 1);
}

// Records what the animation tells its listener.
class RecordingListener : public QivAnimListener {
public:
    void OnPlaySample(const std::string& name, int pan, double volume, double steps) override {
        samples.push_back(name + "|" + std::to_string(pan) + "|" + std::to_string(volume) + "|" +
                          std::to_string(steps));
    }
    PIEffect* OnLoadParticleEffect(const std::string& name) override {
        calls.push_back("listener " + name);
        return nullptr;
    }
    void OnAnimStopped(int id) override { stopped.push_back(id); }
    bool OnCommandForSprite(int id, QASpriteInst* instance, const std::string& command,
                            const std::string& parameter) override {
        if (handle.count(command)) return true;
        return QivAnimListener::OnCommandForSprite(id, instance, command, parameter);
    }
    void OnCommand(int, const std::string& command, const std::string& parameter) override {
        commands.push_back(command + "(" + parameter + ")");
    }
    std::vector<std::string> samples, calls, commands;
    std::vector<int> stopped;
    std::set<std::string> handle;
};

// Runs one frame's commands on the main instance of a loaded one-frame animation.
struct CommandRunner {
    CommandRunner() {
        anim.mListenerId = 7;
        EXPECT_TRUE(anim.LoadQan(files.Qan("one.qan", OneImageFile("", 30, 2))));
        EXPECT_TRUE(anim.EnsureMainInstance());
    }
    void Run(const std::string& command, const std::string& param) {
        QAFrame frame;
        frame.mCommands.push_back({command, param});
        anim.ProcessCommands(frame, anim.mMainInst.get(), nullptr);
    }
    Files files;
    RecordingListener listener;
    QivAnim anim{&listener};
};

TEST(QivAnimPlayTest, Delay) {
    CommandRunner r;
    struct {
        const char* param;
        int low, high;
    } cases[] = {{" 4 ", 4, 4}, {"5,5", 5, 5}, {"2,6", 2, 5}, {"7, 3", 7, 7}, {"x", 0, 0}};
    for (auto& c : cases) {
        std::set<int> seen;
        for (int seed = 1; seed <= 200; ++seed) {
            SeedRand(static_cast<uint32_t>(seed));
            r.Run("DeLaY", c.param);
            seen.insert(r.anim.mMainInst->mDelay);
        }
        EXPECT_EQ(*seen.begin(), c.low) << c.param;
        EXPECT_EQ(*seen.rbegin(), c.high) << c.param;
        if (c.high - c.low == 3) {
            EXPECT_EQ(seen.size(), 4u) << c.param;
        }
    }
    // A listener that takes the command keeps the built-in one from running.
    r.anim.mMainInst->mDelay = 0;
    r.listener.handle.insert("delay");
    r.Run("delay", "3");
    EXPECT_EQ(r.anim.mMainInst->mDelay, 0);
    // The default passes every command on, known or not.
    EXPECT_EQ(r.listener.commands.size(), 5u * 200u);
    r.Run("custom", "p");
    EXPECT_EQ(r.listener.commands.back(), "custom(p)");
}

TEST(QivAnimPlayTest, DelayHoldsTheEnteredFrame) {
    Files files;
    QanFile f = OneImageFile("", 100, 5);
    f.mainSprite.frames[1].commands.emplace_back("delay", "3");
    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(files.Qan("a.qan", f)));
    ASSERT_TRUE(anim.PlayFromFrame(0));
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        anim.Update();
        frames.push_back(static_cast<int>(anim.mMainInst->mFrame));
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 1, 1, 1, 2, 3}));
}

TEST(QivAnimPlayTest, PlaySample) {
    CommandRunner r;
    struct {
        const char* param;
        const char* heard;
    } cases[] = {{"whoosh, Volume = 0.5,pan=-20", "whoosh|-20|0.500000|0.000000"},
                 {" whoosh", " whoosh|0|1.000000|0.000000"},
                 {"", "|0|1.000000|0.000000"},
                 {"a,steps=2.5,pan=x,volume=,other=1", "a|0|0.000000|2.500000"}};
    for (auto& c : cases) {
        r.Run("PlaySample", c.param);
        EXPECT_EQ(r.listener.samples.back(), c.heard);
    }
}

TEST(QivAnimPlayTest, ChildrenRestartWhenTheirParentJumps) {
    Files files;
    QanFile f = WithChild(100, 6, 100, 20);
    f.mainSprite.workAreaDuration = 3;
    f.mainSprite.frames[2].label = "two";
    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(files.Qan("a.qan", f)));
    ASSERT_TRUE(anim.PlayFromFrame(0));
    std::vector<int> child;
    for (int i = 0; i < 6; ++i) {
        anim.Update();
        child.push_back(static_cast<int>(Child(anim.mMainInst.get(), 0)->mFrame));
    }
    // The first update comes from no frame at all; the loop back to frame 0 is a jump.
    EXPECT_EQ(child, (std::vector<int>{0, 1, 2, 0, 1, 2}));
    anim.Update();
    ASSERT_TRUE(anim.PlayLabel("TWO"));
    EXPECT_EQ(anim.mLastLabel, "TWO");
    EXPECT_EQ(Child(anim.mMainInst.get(), 0)->mFrame, 0);
    EXPECT_FALSE(anim.PlayLabel("none"));
    EXPECT_FALSE(anim.mPlaying);
}

TEST(QivAnimPlayTest, FilesWithoutAMainSprite) {
    Files files;
    QanFile f;
    f.hasMainSprite = false;
    f.sprites = {Timeline("intro", 30, 3), Timeline("Main", 30, 2), Timeline("outro", 30, 4)};
    f.sprites[2].workAreaStart = 2;
    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(files.Qan("a.qan", f)));
    ASSERT_TRUE(anim.PlayFromFrame(0));
    EXPECT_EQ(*anim.GetMainSprite()->mName, "Main");
    ASSERT_TRUE(anim.PlayLabel("OUTRO"));
    EXPECT_EQ(*anim.GetMainSprite()->mName, "outro");
    EXPECT_EQ(anim.mMainInst->mFrame, 2);

    f.sprites.erase(f.sprites.begin() + 1);
    QivAnim other;
    ASSERT_TRUE(other.LoadQan(files.Qan("b.qan", f)));
    ASSERT_TRUE(other.PlayFromFrame(0));
    EXPECT_EQ(*other.GetMainSprite()->mName, "intro");
}

TEST(QivAnimPlayTest, StopFramesAndCopies) {
    Files files;
    QanFile f = OneImageFile("", 100, 4);
    f.mainSprite.frames[2].stop = true;
    RecordingListener listener;
    QivAnim anim(&listener);
    anim.mListenerId = 3;
    ASSERT_TRUE(anim.LoadQan(files.Qan("a.qan", f)));
    std::unique_ptr<QivAnim> copy(anim.Duplicate());
    ASSERT_TRUE(anim.PlayFromFrame(0));
    for (int i = 0; i < 5; ++i)
        anim.Update();
    EXPECT_EQ(anim.mMainInst->mFrame, 2);
    EXPECT_FALSE(anim.mPlaying);
    EXPECT_FALSE(anim.IsAnimating());
    EXPECT_EQ(listener.stopped, std::vector<int>{3});

    anim.Unload();
    EXPECT_EQ(copy->mDef->mRefCount, 0);
    ASSERT_TRUE(copy->PlayFromFrame(0));
    copy->Update();
    EXPECT_EQ(copy->mMainInst->mFrame, 1);
    MemoryImage target;
    target.Create(8, 8);
    Graphics g(&target);
    copy->Draw(&g);
}

// Answers effect lookups from a list and records them.
class RecordingEffectSource : public AnimEffectSource {
public:
    struct Resource : AnimEffectResource {
        PIEffect* effect;
        explicit Resource(PIEffect* e) : effect(e) {}
        PIEffect* GetPIEffect() override { return effect; }
    };
    RecordingEffectSource() { SetAnimEffectSource(this); }
    ~RecordingEffectSource() override { SetAnimEffectSource(nullptr); }
    std::shared_ptr<AnimEffectResource> GetEffectByPath(const std::string& path) override {
        calls.push_back("path " + path);
        return Find(path);
    }
    std::shared_ptr<AnimEffectResource> GetEffectById(const std::string& id) override {
        calls.push_back("id " + id);
        return Find(id);
    }
    std::shared_ptr<AnimEffectResource> Find(const std::string& key) {
        auto it = effects.find(key);
        return it == effects.end() ? nullptr : std::make_shared<Resource>(it->second);
    }
    std::vector<std::string> calls;
    std::map<std::string, PIEffect*> effects;
};

// An effect file in the folder named after it, beside the animation or one level up; the compact
// form names its texture file, written beside it.
void WriteEffect(const Files& files, const std::string& relative) {
    files.mDir.WriteFile(relative);
    PIEffectDef def = AnimTest::GoldenDef();
    if (relative.find(".ppf") != std::string::npos) {
        def.textures[0].imageFile = "dot.png";
        files.Png(relative.substr(0, relative.rfind('/') + 1) + "dot.png", 8, 8,
                  [](int x, int y) { return AnimTest::SoftDot(x, y, 8); });
    }
    WriteEffectFile(files.Path(relative), def, AnimTest::GoldenSettings());
}

TEST(QivAnimPlayTest, AddParticleEffectLooksEverywhereInOrder) {
    CommandRunner r;
    RecordingEffectSource source;
    std::string dir = r.files.mDir.Path();
    std::replace(dir.begin(), dir.end(), '/', '\\');
    r.Run("addparticleeffect", "spark");
    EXPECT_EQ(r.listener.calls, std::vector<std::string>{"listener spark"});
    EXPECT_EQ(source.calls,
              (std::vector<std::string>{"path " + dir + "\\spark\\spark.ppf",
                                        "path " + dir.substr(0, dir.rfind('\\')) + "\\spark\\spark.ppf",
                                        "id PIEFFECT_SPARK"}));
    EXPECT_TRUE(r.anim.mMainInst->mParticleEffects.empty());

    // The resource is held and a duplicate of its effect runs.
    auto shared =
        AnimTest::WriteAndLoad(r.files.mDir, "shared.ip3", AnimTest::GoldenDef(), AnimTest::GoldenSettings());
    source.effects["PIEFFECT_SPARK"] = shared.get();
    r.Run("addparticleeffect", "spark, x=3, Y = 4, behind, ONCE, transform, attachemitter, other");
    ASSERT_EQ(r.anim.mMainInst->mParticleEffects.size(), 1u);
    const QAParticleEffect& e = r.anim.mMainInst->mParticleEffects[0];
    EXPECT_NE(e.mEffect.get(), shared.get());
    EXPECT_NE(e.mResource, nullptr);
    EXPECT_EQ(e.mName, "spark");
    EXPECT_EQ(e.mX, 3);
    EXPECT_EQ(e.mY, 4);
    EXPECT_TRUE(e.mBehind && e.mTransform && e.mAttachEmitter);
    // "once" again: nothing more; without it, another.
    r.Run("addparticleeffect", "spark,once");
    EXPECT_EQ(r.anim.mMainInst->mParticleEffects.size(), 1u);
    r.Run("addparticleeffect", "spark");
    EXPECT_EQ(r.anim.mMainInst->mParticleEffects.size(), 2u);
}

TEST(QivAnimPlayTest, AddParticleEffectFiles) {
    struct {
        const char* file;
    } cases[] = {{"fx/fx.ppf"}, {"../fx/fx.ppf"}, {"fx/fx.ip3"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        Files files;
        files.mDir.MakeFolder("anim");
        files.mDir.WriteFile("anim/one.qan", WriteQan(OneImageFile("", 30, 2)));
        WriteEffect(files, std::string("anim/") + c.file);
        QivAnim anim;
        ASSERT_TRUE(anim.LoadQan(files.Path("anim/one.qan")));
        ASSERT_TRUE(anim.EnsureMainInstance());
        QAFrame frame;
        frame.mCommands.push_back({"addparticleeffect", "fx"});
        anim.ProcessCommands(frame, anim.mMainInst.get(), nullptr);
        ASSERT_EQ(anim.mMainInst->mParticleEffects.size(), 1u);
        EXPECT_TRUE(anim.mMainInst->mParticleEffects[0].mEffect->IsLoaded());
        EXPECT_TRUE(anim.mRandomSeeded);
    }
}

// A child at 60 frames a second, run ahead by 10 frames of its 30-frame parent, holding an effect.
QanFile PreloadedChild() {
    QanFile f = WithChild(30, 4, 60, 40, 1.0f, 10);
    f.sprites[0].frames[20].commands.emplace_back("addparticleeffect", "fx");
    return f;
}

// The time of the test effect after this many updates.
float EffectTimeAfter(const Files& files, int updates) {
    auto reference =
        AnimTest::WriteAndLoad(files.mDir, "fx/ref.ip3", AnimTest::GoldenDef(), AnimTest::GoldenSettings());
    for (int i = 0; i < updates; ++i)
        reference->Update();
    return reference->GetTime();
}

TEST(QivAnimPlayTest, PreloadRunsChildrenAndEffectsAhead) {
    Files files;
    WriteEffect(files, "fx/fx.ip3");
    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(files.Qan("a.qan", PreloadedChild())));
    ASSERT_TRUE(anim.PlayFromFrame(0));
    QASpriteInst* child = Child(anim.mMainInst.get(), 0);
    EXPECT_FLOAT_EQ(child->mFrame, 20);
    ASSERT_EQ(child->mParticleEffects.size(), 1u);
    // trunc(10 / 1 / 60 x 100 + 0.5) updates ahead.
    EXPECT_FLOAT_EQ(child->mParticleEffects[0].mEffect->GetTime(), EffectTimeAfter(files, 17));

    // The effect keeps the animation animating after its timeline stopped.
    anim.mPlaying = false;
    anim.Update();
    EXPECT_TRUE(anim.IsAnimating());
}

// Both run-aheads divide by a frame rate: a rate of 0 runs nothing ahead, and a damaged file's tiny
// rate, which would run an effect ahead for days, runs it ten minutes at most.
TEST(QivAnimPlayTest, RunAheadsOfZeroAndTinyFrameRates) {
    struct {
        float parentRate, childRate;
        int updates;
    } cases[] = {{0, 0, 0}, {30, 1.0f / 65536, 60000}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.updates);
        Files files;
        WriteEffect(files, "fx/fx.ip3");
        QanFile f = WithChild(c.parentRate, 4, c.childRate, 40, 1.0f, 10);
        f.sprites[0].frames[0].commands.emplace_back("addparticleeffect", "fx");
        QivAnim anim;
        ASSERT_TRUE(anim.LoadQan(files.Qan("a.qan", f)));
        ASSERT_TRUE(anim.PlayFromFrame(0));
        QASpriteInst* child = Child(anim.mMainInst.get(), 0);
        EXPECT_EQ(static_cast<int>(child->mFrame), 0);
        ASSERT_EQ(child->mParticleEffects.size(), 1u);
        float time = child->mParticleEffects[0].mEffect->GetTime();
        EXPECT_EQ(time, EffectTimeAfter(files, c.updates));
        EXPECT_NE(time, EffectTimeAfter(files, c.updates + 1));
    }
}

TEST(QivAnimPlayTest, SeededPlayersRepeatTheirEffects) {
    Files files;
    WriteEffect(files, "fx/fx.ip3");
    std::string path = files.Qan("a.qan", PreloadedChild());
    std::string states[2];
    for (std::string& state : states) {
        SeedRand(99);
        QivAnim anim;
        ASSERT_TRUE(anim.LoadQan(path));
        ASSERT_TRUE(anim.PlayFromFrame(0));
        for (int i = 0; i < 300; ++i) {
            anim.Update();
            files.mHost.mUpdateCount++;
        }
        Buffer b;
        for (QAParticleEffect& e : Child(anim.mMainInst.get(), 0)->mParticleEffects)
            e.mEffect->SaveState(b);
        state.assign(reinterpret_cast<const char*>(b.GetDataPtr()), static_cast<size_t>(b.GetDataLen()));
    }
    EXPECT_FALSE(states[0].empty());
    EXPECT_EQ(states[0], states[1]);
}

} // namespace
