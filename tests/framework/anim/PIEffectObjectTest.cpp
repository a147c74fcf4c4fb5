#include "tests/framework/anim/AnimTestSupport.h"

#include "framework/resources/imagelib/ImageLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>

using namespace AnimTest;
using Sorvan::Testing::ScratchFolder;

namespace {

uint32_t Word(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

TEST(PIEffectObjectTest, BlockReaderSumsWholeWordsOfEachBlock) {
    ScratchFolder dir;
    std::string bytes(1030, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 37 + 11);
    dir.WriteFile("block.bin", bytes);
    PIEffect e;
    ASSERT_TRUE(e.OpenBlockReader(dir / "block.bin"));
    std::string got(1030, '\0');
    e.ReadBytes(got.data(), 1024);
    uint32_t sum = 0;
    for (uint32_t k = 0; k < 256; ++k)
        sum += k ^ Word(bytes, 4 * k);
    EXPECT_EQ(static_cast<uint32_t>(e.mChecksum), sum);
    e.ReadBytes(got.data() + 1024, 6);
    sum += 0 ^ Word(bytes, 1024); // the second read of 6 bytes holds one whole word
    EXPECT_EQ(static_cast<uint32_t>(e.mChecksum), sum);
    EXPECT_EQ(got, bytes);
    EXPECT_FALSE(e.ReadPastEnd());
    char past[8];
    e.ReadBytes(past, 8);
    EXPECT_EQ(std::string(past, 8), bytes.substr(6, 8)) << "bytes of the block already seen";
    EXPECT_EQ(static_cast<uint32_t>(e.mChecksum), sum);
    EXPECT_TRUE(e.ReadPastEnd());
    e.CloseBlockReader();
}

TEST(PIEffectObjectTest, DuplicateKeepsTheDefinitionAlive) {
    SimpleAnimHost host;
    ScratchFolder dir;
    auto loaded = WriteAndLoad(dir, "dup.ip3", GoldenDef(), GoldenSettings());
    ASSERT_TRUE(loaded->IsLoaded());
    PIEffect* copy = loaded->Duplicate();
    EXPECT_EQ(copy->GetDef(), loaded->GetDef());
    EXPECT_EQ(copy->GetDef()->refCount, 2);
    EXPECT_EQ(copy->mRandSeeds, loaded->mRandSeeds);
    loaded.reset();
    EXPECT_EQ(copy->GetDef()->refCount, 1);
    for (int u = 0; u < 20; ++u)
        copy->Update();
    EXPECT_GT(copy->CountParticles(), 0);
    delete copy;
}

TEST(PIEffectObjectTest, LoadingIntoASharedDefinitionDetachesIt) {
    ScratchFolder dir;
    auto a = WriteAndLoad(dir, "a.ip3", GoldenDef(), GoldenSettings());
    std::unique_ptr<PIEffect> b(a->Duplicate());
    PIEffectDef* shared = a->GetDef();
    ASSERT_TRUE(b->LoadIP3(dir / "a.ip3"));
    EXPECT_NE(b->GetDef(), shared);
    EXPECT_EQ(a->GetDef()->refCount, 1);
    EXPECT_EQ(a->GetDef()->layers.size(), 1u);
}

TEST(PIEffectObjectTest, LayerAndEmitterLookUp) {
    ScratchFolder dir;
    PIEffectDef def = GoldenDef();
    PIEmitterDef second = def.layers[0].emitters[0];
    second.name = "Sparks";
    def.layers[0].emitters.push_back(second);
    auto e = WriteAndLoad(dir, "look.ip3", def, GoldenSettings());
    PILayer* layer = e->FindLayer("");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(e->FindLayer("LAYER"), layer);
    EXPECT_EQ(e->FindLayer("none"), nullptr);
    EXPECT_EQ(e->GetLayer(1), nullptr);
    EXPECT_EQ(layer->FindEmitter(""), layer->GetEmitter(0));
    EXPECT_EQ(layer->FindEmitter("sPARKS"), layer->GetEmitter(1));
    EXPECT_EQ(layer->GetEmitter(2), nullptr) << "GetEmitter(count)";
    EXPECT_EQ(e->GetProperty("rand"), "1");
    EXPECT_EQ(e->GetProperty("missing", "x"), "x");
    PILayer empty;
    EXPECT_EQ(empty.FindEmitter(""), nullptr);
}

// The name is cut at the first "." of its file name, whatever the folders above it hold.
TEST(PIEffectObjectTest, WriteImageNamesTheFileAfterTheWriteName) {
    ScratchFolder dir;
    dir.MakeFolder("j.doe");
    MemoryImage image;
    image.Create(2, 2);
    std::memset(image.GetBits(), 0xFF, 16);
    for (const std::string folder : {"", "\\j.doe", "/j.doe"}) {
        SCOPED_TRACE(folder);
        PIEffect e;
        e.mWriteName = dir.Path() + folder + "\\fx.big.ppf";
        EXPECT_EQ(e.WriteImage("x", 3, &image), "fx_3_x");
        const std::string written = (folder.empty() ? "" : "j.doe/") + std::string("fx_3_x.png");
        EXPECT_TRUE(dir.Exists(written));
        std::unique_ptr<ImageLib::Image> back(ImageLib::GetImage(dir / written, false));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->mWidth, 2);
    }
    EXPECT_FALSE(dir.Exists("j_3_x.png")) << "cut at the folder's dot";
}

TEST(PIEffectObjectTest, RandomNumbersComeFromTheEffectsGenerator) {
    PIEffect e;
    e.mRandom.Seed(7);
    MersenneTwister m;
    m.Seed(7);
    uint32_t a = m.Next(), b = m.Next(), c = m.Next(), d = m.Next(), f = m.Next();
    EXPECT_FLOAT_EQ(e.RandSigned(), static_cast<float>((a % 20000000) / 1e7 - 1));
    EXPECT_FLOAT_EQ(e.RandUnit(), static_cast<float>((b % 10000000) / 1e7));
    EXPECT_EQ(e.RandSign(), (c & 1) ? -1.0f : 1.0f);
    float s1 = static_cast<float>((d % 20000000) / 1e7 - 1),
          s2 = static_cast<float>((f % 20000000) / 1e7 - 1);
    EXPECT_FLOAT_EQ(e.RandSignedSquared(), s1 * s2);
}

// The application's set of live effects follows every constructor and the destructor.
struct CountingHost : SimpleAnimHost {
    std::set<PIEffect*> live;
    void AddLiveEffect(PIEffect* e) override { live.insert(e); }
    void RemoveLiveEffect(PIEffect* e) override { live.erase(e); }
};

TEST(PIEffectObjectTest, LiveEffectsAreTrackedByTheHost) {
    CountingHost host;
    {
        PIEffect a;
        std::unique_ptr<PIEffect> b(a.Duplicate());
        EXPECT_EQ(host.live.size(), 2u);
    }
    EXPECT_TRUE(host.live.empty());
}

} // namespace
