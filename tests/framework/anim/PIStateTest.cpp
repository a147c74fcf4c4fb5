#include "tests/framework/anim/AnimTestSupport.h"

#include "framework/core/PathUtils.h"
#include "tests/support/InMemoryCacheService.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace AnimTest;
using Sorvan::Testing::ScratchFolder;

namespace {

struct PIStateTest : ::testing::Test {
    SimpleAnimHost host;
    ScratchFolder dir;
    std::unique_ptr<PIEffect> Golden(const std::string& name = "state.ip3") {
        auto e = WriteAndLoad(dir, name, GoldenDef(), GoldenSettings());
        EXPECT_TRUE(e->IsLoaded()) << e->GetError();
        return e;
    }
    static int32_t LengthAt(const Buffer& b, int at) {
        const uint8_t* d = b.GetDataPtr() + at;
        return d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24;
    }
};

TEST_F(PIStateTest, TimeZeroWritesTheHeadOnly) {
    auto e = Golden();
    int n = static_cast<int>(e->mFileName.size());
    Buffer b;
    ASSERT_TRUE(e->SaveState(b));
    EXPECT_EQ(b.GetDataLen(), 4 + 2 + 2 + n + 4 + 4 + 2 + 2500 + 1 + 36 + 36);
    EXPECT_EQ(LengthAt(b, 0), b.GetDataLen() - 4);
    b.WriteByte(0xAB);
    auto other = Golden("other.ip3");
    for (int u = 0; u < 10; ++u)
        other->Update();
    other->mChecksum = e->mChecksum;
    EXPECT_TRUE(other->LoadState(b));
    EXPECT_EQ(other->GetTime(), 0);
    EXPECT_EQ(other->CountParticles(), 0) << "loading resets";
    EXPECT_EQ(b.ReadByte(), 0xAB) << "the read position is after the record";
}

TEST_F(PIStateTest, RecordsStartOnAByteAndCountWhatFollowsTheirLength) {
    auto e = Golden();
    for (int u = 0; u < 6; ++u)
        e->Update();
    Buffer b;
    b.WriteNumBits(5, 3);
    ASSERT_TRUE(e->SaveState(b));
    EXPECT_EQ(LengthAt(b, 1), b.GetDataLen() - 5);
    auto copy = Golden();
    b.ReadNumBits(3, false);
    ASSERT_TRUE(copy->LoadState(b));
    EXPECT_EQ(copy->CountParticles(), e->CountParticles());
    EXPECT_TRUE(b.AtEnd());
}

TEST_F(PIStateTest, AnIdentityTransformIsOneFalseByte) {
    auto e = Golden();
    for (int u = 0; u < 5; ++u)
        e->Update();
    Buffer plain, turned;
    e->SaveState(plain);
    Matrix3 m;
    m.RotateDeg(30);
    e->GetLayer(0)->GetEmitter(0)->SetTransform(m);
    e->SaveState(turned);
    EXPECT_EQ(turned.GetDataLen(), plain.GetDataLen() + 36);
    auto back = Golden();
    ASSERT_TRUE(back->LoadState(turned));
    EXPECT_EQ(back->GetLayer(0)->GetEmitter(0)->transform.m[0][1], m.m[0][1]);
}

TEST_F(PIStateTest, AForeignChecksumIsSkipped) {
    auto e = Golden();
    for (int u = 0; u < 6; ++u)
        e->Update();
    Buffer b;
    e->SaveState(b);
    b.WriteByte(0x5A);
    PIEffectDef def = GoldenDef();
    def.emitterTypes[0].particleTypes[0].name = "different";
    auto foreign = WriteAndLoad(dir, "foreign.ip3", def, GoldenSettings());
    ASSERT_NE(foreign->mChecksum, e->mChecksum);
    EXPECT_FALSE(foreign->LoadState(b));
    EXPECT_EQ(b.ReadByte(), 0x5A);
    EXPECT_EQ(foreign->CountParticles(), 0);
}

TEST_F(PIStateTest, TwoEffectsInOneBuffer) {
    auto a = Golden("a.ip3");
    auto b = Golden("b.ip3");
    for (int u = 0; u < 8; ++u)
        a->Update();
    for (int u = 0; u < 12; ++u)
        b->Update();
    Buffer both;
    a->SaveState(both);
    b->SaveState(both);
    auto a2 = Golden("a.ip3");
    auto b2 = Golden("b.ip3");
    ASSERT_TRUE(a2->LoadState(both));
    ASSERT_TRUE(b2->LoadState(both));
    EXPECT_EQ(a2->GetTime(), a->GetTime());
    EXPECT_EQ(b2->GetTime(), b->GetTime());
    EXPECT_EQ(b2->CountParticles(), b->CountParticles());
}

TEST_F(PIStateTest, AnUnloadedEffectLoadsTheFileTheStateNames) {
    auto e = Golden();
    for (int u = 0; u < 6; ++u)
        e->Update();
    Buffer b;
    e->SaveState(b);
    PIEffect fresh;
    ASSERT_TRUE(fresh.LoadState(b));
    EXPECT_TRUE(fresh.IsLoaded());
    EXPECT_EQ(fresh.CountParticles(), e->CountParticles());
}

TEST_F(PIStateTest, BadRecordsEndTheRestoreAndLeaveTheEffectReset) {
    auto e = Golden();
    for (int u = 0; u < 8; ++u)
        e->Update();
    Buffer good;
    e->SaveState(good);
    int n = static_cast<int>(e->mFileName.size());
    // Layers start after the head; then: transform flag, visible, emitting, one emission state, the
    // emitter-particle count, the particle count and the first particle's type position.
    int head = 4 + 2 + 2 + n + 4 + 4 + 2 + 2500 + 1 + 72;
    int count = head + 3 + 16 + 4;
    int position = count + 4;
    ASSERT_EQ(LengthAt(good, count), e->CountParticles());
    struct Case {
        int at;
        std::string bytes;
    } cases[] = {{position, std::string("\x63\x00", 2)},           // particle type 99 of 1
                 {position, std::string("\xFF\xFF", 2)},           // type -1
                 {count, std::string("\xFF\xFF\xFF\x7F", 4)},      // more particles than bytes
                 {count, std::string("\xFE\xFF\xFF\xFF", 4)},      // a negative count
                 {count - 4, std::string("\x01\x00\x00\x00", 4)}}; // an emitter particle of no type
    for (const Case& c : cases) {
        Buffer bad = good;
        std::memcpy(bad.GetDataPtr() + c.at, c.bytes.data(), c.bytes.size());
        auto target = Golden();
        for (int u = 0; u < 3; ++u)
            target->Update();
        EXPECT_FALSE(target->LoadState(bad)) << c.at;
        EXPECT_EQ(target->CountParticles(), 0);
        EXPECT_EQ(target->GetTime(), 0);
        EXPECT_TRUE(bad.AtEnd());
    }
}

// The start form: length, version 1, time, then the layers, taken here from a full record.
std::string StartForm(const Buffer& full, int nameLength) {
    const uint8_t* d = full.GetDataPtr();
    int head = 4 + 2 + 2 + nameLength + 4;
    std::string time(reinterpret_cast<const char*>(d + head), 4);
    int layers = head + 4 + 2 + 2500 + 1 + 72;
    std::string rest(reinterpret_cast<const char*>(d + layers), full.GetDataLen() - layers);
    std::string out;
    int32_t length = static_cast<int32_t>(2 + 4 + rest.size());
    out.append(reinterpret_cast<const char*>(&length), 4);
    out += std::string("\x01\x00", 2) + time + rest;
    return out;
}

TEST_F(PIStateTest, AStartStateIsRestoredAtTheFirstUpdate) {
    auto e = Golden();
    for (int u = 0; u < 30; ++u)
        e->Update();
    Buffer full;
    e->SaveState(full);
    PIEffectDef def = GoldenDef();
    def.textures[0].imageFile = "dot.png";
    PIEffect writer;
    writer.mWriteName = dir.Path() + "/dot";
    ASSERT_EQ(writer.WriteImage("png", 0, def.textures[0].frames[0].GetMemoryImage()), "dot_0_png");
    def.textures[0].imageFile = "dot_0_png.png";
    PPFSettings s = GoldenSettings();
    std::string start = StartForm(full, static_cast<int>(e->mFileName.size()));
    s.startState.assign(start.begin(), start.end());
    auto started = WriteAndLoad(dir, "started.ppf", def, s);
    ASSERT_TRUE(started->IsLoaded()) << started->GetError();
    EXPECT_EQ(started->mStartState.GetDataLen(), static_cast<int>(start.size()));
    started->Update();
    EXPECT_EQ(started->GetTime(), e->GetTime()) << "the first update restores instead of advancing";
    EXPECT_EQ(started->CountParticles(), e->CountParticles());
    started->Update();
    EXPECT_GT(started->GetTime(), e->GetTime());
}

TEST_F(PIStateTest, LoadedEffectsRegisterWithTheCacheService) {
    SorvanTest::InMemoryCacheService service;
    service.Install();
    auto e = Golden("cached.ip3");
    std::string name = GetPathFromAppDirectory(e->mFileName);
    EXPECT_EQ(e->GetCacheName(), name);
    SorvanTest::InMemoryCacheService::Key key(name, "PIEffect0");
    ASSERT_EQ(service.mEntries.count(key), 1u);
    EXPECT_EQ(service.mEntries[key].size(), 4u);
    EXPECT_EQ(service.mStrings[key], name);
    EXPECT_TRUE(e->IsCachedInService());
    EXPECT_TRUE(e->RefreshCacheEntry());
    EXPECT_FALSE(e->IsCachedInService());
    int sent = service.SentTotal();
    host.mRegisterWithCache = false;
    auto quiet = Golden("quiet.ip3");
    EXPECT_EQ(service.SentTotal(), sent) << "the application's switch skips the registration";
}

TEST_F(PIStateTest, WithoutAServiceNothingIsRegistered) {
    auto e = Golden("alone.ip3");
    EXPECT_FALSE(e->IsCachedInService());
    EXPECT_FALSE(e->RefreshCacheEntry());
}

} // namespace
