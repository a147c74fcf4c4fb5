#include "tests/framework/anim/AnimTestSupport.h"

#include "framework/resources/imagelib/ImageLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace AnimTest;
using Sorvan::Testing::ScratchFolder;

namespace {

// Bytes laid out by hand, in the order the loader reads them.
struct Bytes {
    std::string s;
    Bytes& u8(int v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& i16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            u8((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f32(float f) {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return i32(v);
    }
    Bytes& str(const std::string& t) {
        u8(static_cast<int>(t.size()));
        s += t;
        return *this;
    }
    Bytes& zeros(int n) {
        s.append(static_cast<size_t>(n), '\0');
        return *this;
    }
    Bytes& values(int n) { return zeros(n); } // n compact values without keys: header 0 each
};

void WriteDot(const ScratchFolder& dir, const std::string& name) {
    ImageLib::Image image;
    image.Create(4, 4);
    for (int i = 0; i < 16; ++i)
        image.mBits[i] = 0xFFFFFFFF;
    ASSERT_TRUE(ImageLib::WritePNGImage(dir / name, &image));
}

std::string Fixture() {
    Bytes b;
    b.str("PPF").i32(1).str("Rand: 5");
    // One texture.
    b.i16(1).str("t").i16(1).i16(1).u8(0).str("dot.png");
    // One emitter type with one particle type.
    b.i16(1).zeros(4).str("et").u8(0).zeros(4).u8(0).i16(1);
    b.zeros(64);               // 16 reserved words
    b.u8(1).u8(0).u8(1).u8(0); // additive, attached, darkPass, follow
    b.f32(0);                  // followAmount
    b.u8(0).u8(0).u8(0);       // flipX, flipY, randomStartFrame
    b.i32(0).i32(0);           // colorRepeat, alphaRepeat
    b.u8(0);                   // unused
    b.str("p");                // name
    b.u8(0).u8(0).u8(0);       // alignToMotion, randomAngle, keepAligned
    b.i32(0).i32(0).i32(0);    // startAngle, alignAngle, frameSkip
    b.u8(0);                   // randomColor
    b.zeros(4);
    b.i32(0);                                                       // textureIndex
    b.i16(2).u8(255).u8(0).u8(0).f32(0).u8(0).u8(0).u8(255).f32(1); // two colour points
    b.i16(1).u8(255).f32(0);                                        // one alpha point
    b.u8(0x71);                                                     // 0 life: one key (0, 2.0), both omitted
    b.u8(0x11).f32(20);                                             // 1 number: one key (0, 20)
    b.u8(0);                                                        // 2 size
    b.u8(0x12).f32(50).f32(10).f32(80);                             // 3 velocity: (0, 50), (10, 80)
    b.values(12);                                                   // 4 .. 15
    b.u8(0x3A).f32(0.25f).f32(0.5f).f32(0.5f).f32(0.25f);           // 16 sizeOverLife: curved (0, 0.0) ...
    b.f32(1).f32(1).f32(-0.25f).f32(-0.5f).f32(0).f32(0);           // ... and (1, 1)
    b.values(6);                                                    // 17 .. 22
    b.f32(0).f32(0);                                                // centre
    b.zeros(8).u8(0);                                               // reserved, uniformSize
    b.values(3);                                                    // 25, 26, 27
    b.i32(0).i32(0);                                                // randomAngleRange, randomAngleOffset
    b.u8(0).u8(0).u8(0);      // imageColorOnce, imageColorAlways, useEmitterAngle
    b.u8(0).u8(0x11).f32(45); // 23 emissionAngle, 24 emissionRange (0, 45)
    b.zeros(4).values(1);     // reserved, discarded value
    b.u8(0).u8(0).u8(0).i32(0).u8(
        0);                         // randomColorPoint, imageAlphaAlways, colorByIndex, per colour, alphaOnce
    b.zeros(4).values(42).zeros(8); // the emitter type's values
    // One layer with one emitter.
    b.i16(1).str("L").i16(1);
    b.zeros(56).i32(0).zeros(4).str("e").i32(0).zeros(8).u8(0).u8(0).u8(0); // .. shape, round, side flags
    b.i32(0).i32(0).i32(0).zeros(4).i32(0).i32(0);                          // tint, pointCount, type 0
    b.i16(1).i32(0).f32(100).f32(50);                                       // path: one key at (100, 50)
    b.i16(0);                                                               // no CEPoints
    b.u8(0).u8(0x51).values(11).u8(0x51).values(3); // values 0..16: numberScale 1, onOff 1
    b.i32(0).zeros(4).values(1).zeros(4).values(1); // rowCount, value 17, value 18
    b.i16(0).u8(0).str("").zeros(8).u8(0).zeros(8).u8(0).i16(0).zeros(12);
    b.i16(0).i16(0); // deflectors, blockers
    b.i16(0).values(1).str("").zeros(32).i16(0).zeros(36).i16(0).zeros(28);
    // Trailer.
    b.i32(10).i32(20).i32(30).zeros(8).i16(30).i16(0).i16(0).i32(200).i32(100).zeros(20);
    b.i32(0).i32(90).str("").u8(0).i16(0).i16(0).i32(0);
    return b.s;
}

struct PIEffectLoadTest : ::testing::Test {
    SimpleAnimHost host;
    ScratchFolder dir;
    std::unique_ptr<PIEffect> Load(const std::string& name, const std::string& bytes) {
        dir.WriteFile(name, bytes);
        auto e = std::make_unique<PIEffect>();
        e->LoadIP3(dir / name);
        return e;
    }
};

TEST_F(PIEffectLoadTest, HandLaidCompactFileLoadsAndIsWrittenBackExactly) {
    WriteDot(dir, "dot.png");
    std::string bytes = Fixture();
    auto e = Load("fixture.ppf", bytes);
    ASSERT_TRUE(e->IsLoaded()) << e->GetError();
    EXPECT_TRUE(e->mCompact);
    EXPECT_EQ(e->mVersion, 1);
    EXPECT_EQ(e->mRandSeeds, std::vector<int32_t>{5});
    PIEffectDef& def = *e->GetDef();
    ASSERT_EQ(def.textures.size(), 1u);
    EXPECT_EQ(def.textures[0].imageFile, "dot.png");
    ASSERT_NE(def.textures[0].image.GetMemoryImage(), nullptr);
    EXPECT_EQ(def.textures[0].image.GetMemoryImage()->mFlags & 0x81u, 0x81u);
    ASSERT_EQ(def.emitterTypes.size(), 1u);
    const PIParticleType& p = def.emitterTypes[0].particleTypes.at(0);
    EXPECT_EQ(p.name, "p");
    EXPECT_TRUE(p.additive);
    EXPECT_TRUE(p.darkPass);
    EXPECT_EQ(p.colorPoints, (std::vector<PIColorPoint>{{0xFFFF0000, 0}, {0xFF0000FF, 1}}));
    EXPECT_EQ(p.alphaPoints, (std::vector<PIAlphaPoint>{{255, 0}}));
    EXPECT_EQ(p.values[PT_LIFE].mKeys, (std::vector<PIValueKey>{{0, 2}}));
    EXPECT_EQ(p.values[PT_NUMBER].mKeys, (std::vector<PIValueKey>{{0, 20}}));
    EXPECT_EQ(p.values[PT_VELOCITY].mKeys, (std::vector<PIValueKey>{{0, 50}, {10, 80}}));
    EXPECT_FALSE(p.values[PT_VELOCITY].IsCurved());
    EXPECT_TRUE(p.values[PT_SIZE_OVER_LIFE].IsCurved());
    EXPECT_EQ(p.values[PT_SIZE_OVER_LIFE].mKeys, (std::vector<PIValueKey>{{0, 0}, {1, 1}}));
    EXPECT_EQ(p.values[PT_EMISSION_RANGE].mKeys, (std::vector<PIValueKey>{{0, 45}}));
    ASSERT_EQ(def.layers.size(), 1u);
    const PIEmitterDef& em = def.layers[0].emitters.at(0);
    EXPECT_EQ(em.name, "e");
    EXPECT_EQ(em.path.mKeys, (std::vector<PIPathKey>{{0, 100, 50}}));
    EXPECT_EQ(em.values[EM_ON_OFF].mKeys, (std::vector<PIValueKey>{{0, 1}}));
    EXPECT_EQ(e->mBackgroundColor, Color(10, 20, 30, 255));
    EXPECT_EQ(e->mFramesPerSecond, 30);
    EXPECT_EQ(e->mWidth, 200);
    EXPECT_EQ(e->mLastFrame, 90);
    std::string again = WritePPF(def, PPFSettingsOf(*e));
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(again == bytes);
    for (int u = 0; u < 10; ++u)
        e->Update();
    EXPECT_GT(e->GetLayer(0)->GetEmitter(0)->particleStates[0].emitted, 0)
        << "it runs (its particles live 0 s)";
    std::string dump = DumpEffect(*e);
    EXPECT_NE(dump.find("form compact label \"PPF\" version 1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  particle type 0 \"p\" texture 0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("    velocity: (0, 50) (10, 80)\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("trailer background FF0A141E fps 30 size 200x100 frames 0..90"), std::string::npos)
        << dump;
}

// A definition using most records: curves, paths, emitter particles, deflectors, blockers, forces.
PIEffectDef RichDef() {
    PIEffectDef def = GoldenDef();
    def.textures.push_back(DotTexture("second", 4));
    PIParticleType& pt = def.emitterTypes[0].particleTypes[0];
    pt.centerX = 0.25;
    pt.colorPoints = {{0xFFFF8000, 0}, {0xFF2040FF, 1}};
    pt.alphaPoints = {{0, 0}, {255, 0.5f}, {0, 1}};
    pt.values[PT_SIZE_OVER_LIFE].SetCurved({{0, 0.5f}, {1, 2}}, {{0, 0, 0.2f, 1}, {-0.3f, 0, 0, 0}});
    pt.values[PT_SIZE] = Keys({{0, 1}, {3, 2}, {7, 0}, {9, 4}, {10, 1}, {12, 3}, {20, 5}, {30, 1}});
    PIParticleType other = pt;
    other.name = "other";
    other.textureIndex = 1;
    other.randomStartFrame = true;
    def.emitterTypes[0].particleTypes.push_back(other); // pt is not used after this
    def.emitterTypes[0].newestFirst = true;
    PIEmitterType spawner;
    spawner.name = "spawner";
    spawner.values[ET_EMITTER_PARTICLE_NUMBER] = Const(0.1f);
    spawner.values[ET_EMITTER_PARTICLE_LIFE] = Const(0.2f);
    spawner.values[ET_EMITTER_PARTICLE_VELOCITY] = Const(0.5f);
    spawner.particleTypes.push_back(def.emitterTypes[0].particleTypes[0]);
    def.emitterTypes.push_back(spawner);
    PILayerDef& l = def.layers[0];
    l.path.SetCurved({{0, 10, 20}, {50, 30, 40}}, {{0, 0, 5, 5}, {-5, -5, 0, 0}});
    PIEmitterDef& e = l.emitters[0];
    e.shape = SHAPE_LINE;
    PIPath a, b;
    a.SetLinear({{0, -20, 0}, {30, -10, 5}});
    b.SetPoint(20, 0);
    e.points = {a, b};
    e.tint = 0xFF336699;
    PIEmitterDef s = e;
    s.name = "spawn";
    s.emitsEmitters = true;
    s.extraEmitterTypes = {1, 1};
    s.emitterTypeIndex = 1;
    l.emitters.push_back(s);
    PIDeflector d;
    d.name = "floor";
    d.onOff = Const(1);
    d.points = {a, b};
    d.transformedPoints = {{}, {}};
    l.deflectors.push_back(d);
    PIBlocker bl;
    bl.name = "wall";
    bl.onOff = Const(1);
    bl.points = {a, b, a};
    l.blockers.push_back(bl);
    PIForce f;
    f.name = "wind";
    f.onOff = Const(1);
    f.strength = Const(3);
    f.width = Const(100);
    f.height = Const(50);
    l.forces.push_back(f);
    return def;
}

TEST_F(PIEffectLoadTest, RoundTripsInBothForms) {
    PIEffectDef def = RichDef();
    PPFSettings s = GoldenSettings();
    s.notes = "Rand: 4, 9\nEmitAfter: yes";
    for (const char* name : {"rich.ppf", "rich.ip3"}) {
        bool compact = std::string(name).find(".ppf") != std::string::npos;
        if (compact) {
            def.textures[0].imageFile = "dot.png";
            def.textures[1].imageFile = "dot.png";
            WriteDot(dir, "dot.png");
        }
        std::string first = compact ? WritePPF(def, s) : WriteIP3(def, s);
        auto e = Load(name, first);
        ASSERT_TRUE(e->IsLoaded()) << name << ": " << e->GetError();
        EXPECT_EQ(e->mCompact, compact);
        std::string second =
            compact ? WritePPF(*e->GetDef(), PPFSettingsOf(*e)) : WriteIP3(*e->GetDef(), PPFSettingsOf(*e));
        EXPECT_TRUE(first == second) << name << ": the loaded definition writes the same bytes";
        auto again = Load(std::string("again_") + name, second);
        EXPECT_EQ(again->mChecksum, e->mChecksum);
        const PIEffectDef& d = *e->GetDef();
        EXPECT_EQ(d.emitterTypes[0].particleTypes[0].name, "dot") << "newestFirst types keep their order";
        EXPECT_EQ(d.emitterTypes[0].particleTypes[1].name, "other");
        EXPECT_EQ(d.layers[0].emitters[1].extraEmitterTypes, (std::vector<int>{1, 1}));
        EXPECT_DOUBLE_EQ(d.emitterTypes[0].particleTypes[0].centerX, 0.25);
        EXPECT_EQ(e->mRandSeeds, (std::vector<int32_t>{4, 9}));
        EXPECT_TRUE(e->mEmitAfter);
        for (int u = 0; u < 50; ++u)
            e->Update();
        EXPECT_GT(e->CountParticles(), 0) << name;
    }
}

TEST_F(PIEffectLoadTest, CompactValueHeaders) {
    auto read = [&](const std::string& bytes) {
        dir.WriteFile("value.bin", bytes);
        PIEffect e;
        e.OpenBlockReader(dir / "value.bin");
        e.mCompact = true;
        PIValue v;
        e.ReadValue(v);
        e.CloseBlockReader();
        return v;
    };
    Bytes h2a;
    h2a.u8(0x2A).f32(0).f32(1).f32(2).f32(3).f32(4).f32(1).f32(7).f32(5).f32(6).f32(7).f32(8);
    PIValue v = read(h2a.s);
    EXPECT_EQ(v.mKeys, (std::vector<PIValueKey>{{0, 0}, {1, 7}})) << "0x2A: first value 0.0, time stored";
    EXPECT_TRUE(v.IsCurved());
    EXPECT_EQ(v.mTangents[0], (PITangents{1, 2, 3, 4}));
    EXPECT_EQ(v.mTangents[1], (PITangents{5, 6, 7, 8}));
    Bytes h4a;
    h4a.u8(0x4A).f32(0).zeros(16).f32(1).f32(7).zeros(16);
    EXPECT_EQ(read(h4a.s).mKeys, (std::vector<PIValueKey>{{0, 1}, {1, 7}})) << "0x4A: first value 1.0";
    Bytes h6a;
    h6a.u8(0x6A).f32(0).zeros(16).f32(1).f32(7).zeros(16);
    EXPECT_EQ(read(h6a.s).mKeys[0].value, 2) << "0x6A: first value 2.0";
    Bytes h07;
    h07.u8(0x07).i16(8);
    for (int i = 0; i < 8; ++i)
        h07.f32(static_cast<float>(i)).f32(static_cast<float>(10 * i));
    PIValue eight = read(h07.s);
    ASSERT_EQ(eight.mKeys.size(), 8u) << "0x07: an int16 count follows";
    EXPECT_EQ(eight.mKeys[7].value, 70);
    Bytes equal;
    equal.u8(0x02).f32(0).f32(5).f32(1).f32(5);
    EXPECT_EQ(read(equal.s).mKeys, (std::vector<PIValueKey>{{0, 5}}))
        << "a linear pair of equal values keeps one key";
}

TEST_F(PIEffectLoadTest, KnownClassTagNamesAClassAgain) {
    Bytes b;
    b.i16(0xFFFF).i16(1).i16(5).s += "CLayr";
    b.i16(0x8001).i16(0x8000);
    dir.WriteFile("tags.bin", b.s);
    PIEffect e;
    e.OpenBlockReader(dir / "tags.bin");
    EXPECT_EQ(e.ReadClassName(), "CLayr");
    EXPECT_EQ(e.mClassNames.size(), 2u) << "a new class goes into the table twice";
    EXPECT_EQ(e.ReadClassName(), "CLayr");
    EXPECT_EQ(e.ReadClassName(), "CLayr");
    EXPECT_EQ(e.mClassNames.size(), 4u);
    EXPECT_TRUE(e.GetError().empty());
}

TEST_F(PIEffectLoadTest, FormFollowsTheName) {
    PIEffectDef def = GoldenDef();
    auto archive = Load("effect.ip3", WriteIP3(def, GoldenSettings()));
    EXPECT_TRUE(archive->IsLoaded()) << archive->GetError();
    EXPECT_FALSE(archive->mCompact);
    def.textures[0].imageFile = "dot.png";
    WriteDot(dir, "dot.png");
    auto upper = Load("effect.PPF", WritePPF(def, GoldenSettings()));
    EXPECT_TRUE(upper->IsLoaded()) << upper->GetError();
    EXPECT_TRUE(upper->mCompact);
    auto other = Load("effect.bin", WriteIP3(GoldenDef(), GoldenSettings()));
    EXPECT_TRUE(other->IsLoaded()) << other->GetError();
    EXPECT_FALSE(other->mCompact);
    // Only the file's own name counts: a folder such as "fx.ppfold" above it does not make it compact.
    dir.MakeFolder("fx.ppfold");
    auto below = Load("fx.ppfold/effect.ip3", WriteIP3(GoldenDef(), GoldenSettings()));
    EXPECT_TRUE(below->IsLoaded()) << below->GetError();
    EXPECT_FALSE(below->mCompact);
    EXPECT_TRUE(PIEffect::IsCompactFileName("a.b\\effect.ppf"));
    EXPECT_FALSE(PIEffect::IsCompactFileName("a.ppf\\effect.ip3"));
    EXPECT_FALSE(PIEffect::IsCompactFileName("a.ppf/effect"));
}

TEST_F(PIEffectLoadTest, VersionBelowZeroLoadsButFails) {
    PIEffectDef def = GoldenDef();
    def.textures[0].imageFile = "dot.png";
    WriteDot(dir, "dot.png");
    PPFSettings s = GoldenSettings();
    s.version = -1;
    auto e = Load("old.ppf", WritePPF(def, s));
    EXPECT_FALSE(e->IsLoaded());
    EXPECT_EQ(e->GetError(), "PPF version too old");
    EXPECT_EQ(e->GetDef()->layers.size(), 1u) << "loads completely";
    EXPECT_EQ(e->mLastFrame, 100);
}

TEST_F(PIEffectLoadTest, UnusedEmitterTypesAndTexturesAreDropped) {
    PIEffectDef def = GoldenDef();
    def.textures.push_back(DotTexture("unused", 4));
    def.textures.push_back(DotTexture("third", 4));
    PIEmitterType unused = def.emitterTypes[0];
    unused.name = "unused";
    unused.particleTypes[0].textureIndex = 1;
    PIEmitterType third = def.emitterTypes[0];
    third.name = "third";
    third.particleTypes[0].textureIndex = 2;
    def.emitterTypes.push_back(unused);
    def.emitterTypes.push_back(third);
    PIEmitterDef second = def.layers[0].emitters[0];
    second.emitterTypeIndex = 2;
    def.layers[0].emitters.push_back(second);
    for (const char* name : {"prune.ip3", "prune2.ip3"}) {
        auto e = Load(name, WriteIP3(def, GoldenSettings()));
        ASSERT_TRUE(e->IsLoaded()) << e->GetError();
        const PIEffectDef& d = *e->GetDef();
        ASSERT_EQ(d.emitterTypes.size(), 2u);
        EXPECT_EQ(d.emitterTypes[1].name, "third");
        EXPECT_EQ(d.layers[0].emitters[1].emitterTypeIndex, 1) << "the third of three names the second";
        ASSERT_EQ(d.textures.size(), 2u);
        EXPECT_EQ(d.textures[1].name, "third");
        EXPECT_EQ(d.emitterTypes[1].particleTypes[0].textureIndex, 1);
    }
}

TEST_F(PIEffectLoadTest, Notes) {
    auto notes = [&](const std::string& text) {
        PPFSettings s = GoldenSettings();
        s.notes = text;
        return Load("notes.ip3", WriteIP3(GoldenDef(), s));
    };
    EXPECT_EQ(notes("rand: 3, 7,x")->mRandSeeds, (std::vector<int32_t>{3, 7, 0}));
    EXPECT_TRUE(notes("rand : 3")->mRandSeeds.empty()) << "the key keeps its space";
    EXPECT_EQ(notes("rand : 3")->GetProperty("RAND "), "3");
    EXPECT_EQ(notes("Rand: 3,")->mRandSeeds, (std::vector<int32_t>{3})) << "a trailing comma adds no seed";
    // An empty piece before a comma is read as atoi reads it: seed 0.
    struct {
        const char* text;
        std::vector<int32_t> seeds;
    } const pieces[] = {{"Rand: 3,,7", {3, 0, 7}}, {"Rand: 3, ,7", {3, 0, 7}}, {"Rand: ,3", {0, 3}},
                        {"Rand: 3,,", {3, 0}},     {"Rand: ,", {0}},           {"Rand:", {}}};
    for (const auto& c : pieces)
        EXPECT_EQ(notes(c.text)->mRandSeeds, c.seeds) << c.text;
    EXPECT_TRUE(notes("EmitAfter:yes")->mEmitAfter);
    EXPECT_FALSE(notes("EmitAfter: no")->mEmitAfter);
    auto many = notes("  first line  \n\nFlag\nkey: a\nKEY: b : c\n");
    EXPECT_EQ(many->GetProperty("first line"), "");
    EXPECT_EQ(many->GetProperty("flag", "none"), "");
    EXPECT_EQ(many->GetProperty("key"), "b : c");
}

// Replaces the first occurrence of a byte pattern.
std::string Patch(std::string bytes, const std::string& from, const std::string& to) {
    size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) bytes.replace(at, from.size(), to);
    return bytes;
}

TEST_F(PIEffectLoadTest, EveryErrorText) {
    PIEffect missing;
    EXPECT_FALSE(missing.LoadIP3(dir / "none.ppf"));
    EXPECT_EQ(missing.GetError(), "Unable to open file: " + (dir / "none.ppf"));

    std::string archive = WriteIP3(GoldenDef(), GoldenSettings());
    auto expected = Load("expected.ip3", Patch(archive, "CMultiTexture", "CMultiTextuRe"));
    EXPECT_EQ(expected->GetError(), "Expected 'CMultiTexture'");
    EXPECT_FALSE(expected->IsLoaded());

    auto key = Load("key.ip3", Patch(archive, "CDataOverLifeKey", "CDataOverLifeKez"));
    EXPECT_EQ(key->GetError(), "CDataKey or CDataOverLifeKey expected");

    PIEffectDef compact = GoldenDef();
    compact.textures[0].imageFile = "absent.png";
    auto image = Load("image.ppf", WritePPF(compact, GoldenSettings()));
    EXPECT_EQ(image->GetError(), "Unable to load image: absent.png");

    std::string badTag = archive;
    size_t tag = badTag.find("CMultiTexture") - 6;
    badTag[tag] = static_cast<char>(0xFE);
    auto cls = Load("class.ip3", badTag);
    EXPECT_EQ(cls->GetError(), "Bad class index 32766 (the class table holds 0)");

    PIEffectDef tex = GoldenDef();
    tex.emitterTypes[0].particleTypes[0].textureIndex = 5;
    EXPECT_EQ(Load("tex.ip3", WriteIP3(tex, GoldenSettings()))->GetError(),
              "Bad texture index 5 in particle type 'dot' (the file has 1 textures)");

    PIEffectDef type = GoldenDef();
    type.layers[0].emitters[0].emitterTypeIndex = 3;
    EXPECT_EQ(Load("type.ip3", WriteIP3(type, GoldenSettings()))->GetError(),
              "Bad emitter type index 3 in emitter 'emitter' (the file has 1 emitter types)");

    PIEffectDef extra = GoldenDef();
    extra.textures[0].imageFile = "dot.png";
    WriteDot(dir, "dot.png");
    extra.layers[0].emitters[0].extraEmitterTypes = {7};
    EXPECT_EQ(Load("extra.ppf", WritePPF(extra, GoldenSettings()))->GetError(),
              "Bad extra emitter type index 7 in emitter 'emitter' (the file has 1 emitter types)");

    PIEffectDef one = GoldenDef();
    one.textures[0].frames[0] = MakeFrame("one", 1, 1, [](int, int) { return 0xFFFFFFFFu; });
    std::string pixel = WriteIP3(one, GoldenSettings());
    Bytes size1, huge;
    size1.i32(1).i32(1).i32(32);
    huge.i32(100000).i32(100000).i32(32);
    EXPECT_EQ(Load("huge.ip3", Patch(pixel, size1.s, huge.s))->GetError(),
              "Bad texture size 100000 x 100000 in texture 'golden'");

    extra.layers[0].emitters[0].extraEmitterTypes.clear();
    std::string compactBytes = WritePPF(extra, GoldenSettings());
    ASSERT_TRUE(Load("fine.ppf", compactBytes)->IsLoaded());
    std::string badState = compactBytes;
    badState.replace(badState.size() - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    EXPECT_EQ(Load("state.ppf", badState)->GetError(), "Bad start state length 2147483647");

    auto cut = Load("cut.ip3", archive.substr(0, archive.size() / 2));
    EXPECT_EQ(cut->GetError().rfind("Unexpected end of file before ", 0), 0u) << cut->GetError();
    EXPECT_FALSE(cut->IsLoaded());
    EXPECT_TRUE(cut->GetDef()->layers.empty()) << "nothing of a cut file is kept";
    auto empty = Load("empty.ip3", "");
    EXPECT_EQ(empty->GetError().rfind("Unexpected end of file before ", 0), 0u) << empty->GetError();
}

} // namespace
