#include "framework/anim/QivAnim.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/anim/QanTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Sorvan;
using namespace QanTest;

struct LoadCase {
    const char* what;
    std::function<void(QanFile&)> change;
    const char* error; // "" when the load succeeds
    std::function<void(QivAnim&)> check;
};

TEST(QivAnimLoadTest, FilesFromTheWriter) {
    Files files;
    files.SolidPng("glow.png", 8, 4, 0xFF112233);
    files.SolidPng("a.png", 2, 2, 0xFFFF0000);
    files.SolidPng("b.png", 2, 2, 0xFF00FF00);
    files.SolidPng("big.png", 40, 20, 0xFFFFFFFF);
    const LoadCase cases[] = {
        {"x and y truncate toward zero, width is unsigned",
         [](QanFile& f) {
             f.x = -30;
             f.width = 65535;
         },
         "",
         [](QivAnim& a) {
             EXPECT_EQ(a.mAnimX, -1);
             EXPECT_EQ(a.mAnimWidth, 3276);
         }},
        {"options in brackets and a cel grid", [](QanFile& f) { f.images[0].name = "(add) glow.png [4,2]"; },
         "",
         [](QivAnim& a) {
             EXPECT_EQ(a.mImages[0].mName, "glow.png");
             EXPECT_EQ(a.mImages[0].mDrawMode, 1);
             EXPECT_EQ(a.mImages[0].mCols, 4);
             EXPECT_EQ(a.mImages[0].mRows, 2);
             EXPECT_EQ(a.mImages[0].mImages[0].GetMemoryImage()->mNumCols, 4);
         }},
        {"options before a dollar", [](QanFile& f) { f.images[0].name = "add$glow.png"; }, "",
         [](QivAnim& a) {
             EXPECT_EQ(a.mImages[0].mName, "glow.png");
             EXPECT_EQ(a.mImages[0].mDrawMode, 1);
         }},
        {"an empty name is a white pixel", [](QanFile& f) { f.images[0].name = ""; }, "",
         [](QivAnim& a) {
             MemoryImage* image = a.mImages[0].mImages[0].GetMemoryImage();
             ASSERT_NE(image, nullptr);
             EXPECT_EQ(image->mWidth, 1);
             EXPECT_EQ(image->GetBits()[0], 0xFFFFFFFFu);
         }},
        {"a list of images", [](QanFile& f) { f.images[0].name = "a.png,b.png"; }, "",
         [](QivAnim& a) { EXPECT_EQ(a.mImages[0].mImages.size(), 2u); }},
        {"300 additions behind the count escape",
         [](QanFile& f) {
             for (int i = 1; i < 300; ++i)
                 f.mainSprite.frames[0].additions.push_back(AddImage(i, 0));
         },
         "", [](QivAnim& a) { EXPECT_EQ(a.mDef->mMainSprite->mFrames[0].mObjects.size(), 300u); }},
        {"a second addition of an object on the display list changes nothing",
         [](QanFile& f) {
             f.images.push_back({"a.png", -1, -1, Matrix3()});
             f.mainSprite.frames[0].additions.push_back(AddImage(0, 1));
         },
         "", [](QivAnim& a) { EXPECT_EQ(a.mDef->mMainSprite->mFrames[0].mObjects[0].mResNum, 0); }},
        {"a label on two frames names the first",
         [](QanFile& f) {
             f.mainSprite.frames[1].label = "Go";
             f.mainSprite.frames[3].label = "go";
         },
         "", [](QivAnim& a) { EXPECT_EQ(a.mDef->mMainSprite->mLabels.at("GO"), 1); }},
        {"version 3: no names, the file's frame rate, always a main sprite",
         [](QanFile& f) {
             f.version = 3;
             f.frameRate = 12;
             f.hasMainSprite = false;
         },
         "",
         [](QivAnim& a) {
             ASSERT_NE(a.mDef->mMainSprite, nullptr);
             EXPECT_EQ(a.mDef->mMainSprite->mName, nullptr);
             EXPECT_EQ(a.mDef->mMainSprite->mFrameRate, 12.0f);
             EXPECT_EQ(a.mDef->mMainSprite->mWorkAreaDuration, 3);
         }},
        {"no frames: one empty frame, work area 0, 0",
         [](QanFile& f) { f.sprites.push_back(Timeline("empty", 30, 0)); }, "",
         [](QivAnim& a) {
             const QASpriteDef& s = a.mDef->mSprites[0];
             EXPECT_EQ(s.mFrames.size(), 1u);
             EXPECT_TRUE(s.mFrames[0].mObjects.empty());
             EXPECT_EQ(s.mWorkAreaStart, 0);
             EXPECT_EQ(s.mWorkAreaDuration, 0);
         }},
        {"a missing image", [](QanFile& f) { f.images[0].name = "x.png"; },
         "Unable to load image: x.png (x.png)", nullptr},
        {"the first image's translation makes up for its size against the authored size",
         [](QanFile& f) {
             f.images[0] = {"big.png [1,1]", 30, 10, At(100, 50)};
         },
         "",
         [](QivAnim& a) {
             EXPECT_FLOAT_EQ(a.mImages[0].mTransform.m[0][2], 100 - (40 - 30) / 2.0f);
             EXPECT_FLOAT_EQ(a.mImages[0].mTransform.m[1][2], 50 - (20 - 10) / 2.0f);
         }},
        {"an object number below zero",
         [](QanFile& f) { f.mainSprite.frames[1].additions.push_back(AddImage(-5, 0)); },
         "Invalid object number: -5", nullptr},
        {"an object number above 65535",
         [](QanFile& f) { f.mainSprite.frames[1].additions.push_back(AddImage(65536, 0)); },
         "Invalid object number: 65536", nullptr},
        {"an image number past the images",
         [](QanFile& f) { f.mainSprite.frames[1].additions.push_back(AddImage(3, 1)); },
         "Invalid image number: 1", nullptr},
        {"a sprite number past the sprites",
         [](QanFile& f) { f.mainSprite.frames[1].additions.push_back(AddSprite(3, 0)); },
         "Invalid sprite number: 0", nullptr},
        {"a sprite inside itself",
         [](QanFile& f) {
             f.sprites.push_back(Timeline("loop", 30, 1));
             f.sprites[0].frames[0].additions.push_back(AddSprite(0, 0));
         },
         "Invalid sprite nesting", nullptr},
        {"nesting that unfolds into too many object slots",
         [](QanFile& f) {
             f.sprites.push_back(Timeline("wide", 30, 1));
             f.sprites[0].frames[0].additions.push_back(AddImage(65535, 0));
             for (int i = 0; i < 20; ++i)
                 f.mainSprite.frames[1].additions.push_back(AddSprite(10 + i, 0));
         },
         "Invalid sprite nesting", nullptr},
        {"one wide sprite is an animation",
         [](QanFile& f) {
             f.sprites.push_back(Timeline("wide", 30, 1));
             f.sprites[0].frames[0].additions.push_back(AddImage(65535, 0));
             f.mainSprite.frames[1].additions.push_back(AddSprite(10, 0));
         },
         "", [](QivAnim& a) { EXPECT_EQ(a.mDef->mSprites[0].mObjects.size(), 65536u); }},
        {"a time scale of 0 or below counts as 1",
         [](QanFile& f) {
             f.sprites.push_back(Timeline("kid", 30, 1));
             f.mainSprite.frames[1].additions.push_back(AddSprite(3, 0, 0.0f));
             f.mainSprite.frames[1].additions.push_back(AddSprite(4, 0, -2.0f));
         },
         "",
         [](QivAnim& a) {
             auto objects = a.mDef->mMainSprite->mFrames[1].mObjects;
             ASSERT_EQ(objects.size(), 3u);
             EXPECT_EQ(objects[1].mTimeScale, 1.0f);
             EXPECT_EQ(objects[2].mTimeScale, 1.0f);
         }},
        {"the move of an object that is not shown is ignored",
         [](QanFile& f) { f.mainSprite.frames[2].moves.push_back(MoveTo(9, At(5, 5))); }, "",
         [](QivAnim& a) { EXPECT_EQ(a.mDef->mMainSprite->mFrames[2].mObjects.size(), 1u); }},
    };
    int n = 0;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        QanFile file = OneImageFile("glow.png", 30, 4);
        c.change(file);
        QivAnim anim;
        bool ok = anim.LoadQan(files.Qan("case" + std::to_string(n++) + ".qan", file));
        EXPECT_EQ(anim.mError, c.error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        if (ok && c.check) c.check(anim);
    }
}

TEST(QivAnimLoadTest, HeaderAndVersionErrors) {
    Files files;
    QanFile file = OneImageFile("", 30, 1);
    std::string good = WriteQan(file);
    struct {
        int at;
        uint8_t byte;
        const char* error;
    } cases[] = {{0, 0x55, "Invalid header"}, {4, 6, "Invalid version"}, {7, 0xFF, "Invalid version"}};
    for (auto& c : cases) {
        std::string bytes = good;
        bytes[static_cast<size_t>(c.at)] = static_cast<char>(c.byte);
        files.mDir.WriteFile("bad.qan", bytes);
        QivAnim anim;
        EXPECT_FALSE(anim.LoadQan(files.Path("bad.qan")));
        EXPECT_EQ(anim.mError, c.error);
    }
    QivAnim missing;
    EXPECT_FALSE(missing.LoadQan(files.Path("none.qan")));
    EXPECT_EQ(missing.mError, "Unable to load file: " + files.Path("none.qan"));
}

// A turn of +1000 thousandths in version 2 goes the other way from the same value in version 3.
TEST(QivAnimLoadTest, Version2TurnsTheOtherWay) {
    Files files;
    float s[2];
    // The writer stores each version's turn so that both load the same picture.
    for (int version : {2, 3}) {
        QanFile file = OneImageFile("", 30, 1);
        file.version = version;
        file.mainSprite.frames[0].moves.push_back(
            MoveTo(0, Affine(std::cos(1.0f), -std::sin(1.0f), std::sin(1.0f), std::cos(1.0f), 0, 0)));
        QivAnim anim;
        ASSERT_TRUE(anim.LoadQan(files.Qan("v" + std::to_string(version) + ".qan", file)));
        s[version - 2] = anim.mDef->mMainSprite->mFrames[0].mObjects[0].mTransform.m[1][0];
    }
    EXPECT_FLOAT_EQ(s[0], s[1]);
    for (int version : {2, 3}) {
        QanFile file = OneImageFile("", 30, 1);
        file.version = version;
        std::string bytes = WriteQan(file);
        // A raw +1000: the last frame record (flags 0x02, one addition: v = 0, image 0) gains a move
        // (flags 0x06; v = 0x4000, an angle, 1000; at 0, 0).
        size_t flagsAt = bytes.size() - 5;
        ASSERT_EQ(static_cast<uint8_t>(bytes[flagsAt]), 0x02);
        bytes[flagsAt] = 0x06;
        bytes += std::string("\x01\x00\x40\xE8\x03\x00\x00\x00\x00", 9);
        files.mDir.WriteFile("raw.qan", bytes);
        QivAnim anim;
        ASSERT_TRUE(anim.LoadQan(files.Path("raw.qan"))) << anim.mError;
        s[version - 2] = anim.mDef->mMainSprite->mFrames[0].mObjects[0].mTransform.m[1][0];
    }
    EXPECT_FLOAT_EQ(s[0], -std::sin(1.0f));
    EXPECT_FLOAT_EQ(s[1], std::sin(1.0f));
}

// One version-5 file laid out byte by byte.
std::string HandMadeFile() {
    std::string b;
    auto u8 = [&](int v) { b += static_cast<char>(v); };
    auto i16 = [&](int v) {
        u8(v & 255);
        u8((v >> 8) & 255);
    };
    auto i32 = [&](int64_t v) {
        i16(static_cast<int>(v & 0xFFFF));
        i16(static_cast<int>((v >> 16) & 0xFFFF));
    };
    auto str = [&](const std::string& s) {
        i16(static_cast<int>(s.size()));
        b += s;
    };
    i32(0xBAF01954);
    i32(5);
    u8(24);                                          // frame rate
    i16(-40), i16(60);                               // x -2, y 3
    i16(2000), i16(1000);                            // 100 x 50
    i16(1);                                          // one image
    str("dot.png");                                  //
    i16(2), i16(2);                                  // authored 2 x 2
    i32(1310720), i32(0);                            // m00, m01
    i32(0), i32(655360);                             // m10, m11 = 0.5
    i16(20), i16(40);                                // at 1, 2
    i16(1);                                          // one sprite
    str("child");                                    //
    i32(12 << 16);                                   // 12 frames a second
    i16(2), i16(0), i16(1);                          // two frames, work area 0 + 1
    u8(0x02), u8(1), i16(0), u8(0);                  // frame 0: add object 0, image 0
    u8(0x24), u8(1), i16(0), i16(100), i16(-20);     // frame 1: move object 0 to (5, -1)
    u8(1), str("delay"), str("2");                   //          command delay 2
    u8(1);                                           // a main sprite
    str("main");                                     //
    i32(30 << 16);                                   // 30 frames a second
    i16(1), i16(0), i16(0);                          // one frame
    u8(0x1A), u8(1), i16(0x9001), u8(0), str("kid"); // add sprite object 1 named kid
    str("start");                                    // label; stop
    return b;
}

QanFile HandMadeRecords() {
    QanFile f;
    f.frameRate = 24;
    f.x = -40, f.y = 60, f.width = 2000, f.height = 1000;
    f.images.push_back({"dot.png", 2, 2, Affine(1, 0, 0, 0.5f, 1, 2)});
    QanSprite child = Timeline("child", 12, 2);
    child.frames[0].additions.push_back(AddImage(0, 0));
    child.frames[1].moves.push_back(MoveTo(0, At(5, -1)));
    child.frames[1].commands.emplace_back("delay", "2");
    f.sprites.push_back(child);
    f.mainSprite = Timeline("main", 30, 1);
    QanAddition kid = AddSprite(1, 0);
    kid.name = "kid";
    f.mainSprite.frames[0].additions.push_back(kid);
    f.mainSprite.frames[0].label = "start";
    f.mainSprite.frames[0].stop = true;
    return f;
}

TEST(QivAnimLoadTest, HandMadeVersion5File) {
    Files files;
    files.SolidPng("dot.png", 2, 2, 0xFFFFFFFF);
    files.mDir.WriteFile("hand.qan", HandMadeFile());
    QivAnim anim;
    ASSERT_TRUE(anim.LoadQan(files.Path("hand.qan"))) << anim.mError;
    EXPECT_EQ(anim.mVersion, 5);
    EXPECT_EQ(anim.mFrameRate, 24);
    EXPECT_EQ(anim.mAnimX, -2);
    EXPECT_EQ(anim.mAnimY, 3);
    EXPECT_EQ(anim.mAnimWidth, 100);
    EXPECT_EQ(anim.mAnimHeight, 50);
    const QAImage& image = anim.mImages[0];
    EXPECT_EQ(image.mAuthoredWidth, 2);
    EXPECT_FLOAT_EQ(image.mTransform.m[1][1], 0.5f);
    EXPECT_FLOAT_EQ(image.mTransform.m[0][2], 1);
    EXPECT_FLOAT_EQ(image.mTransform.m[1][2], 2);
    const QASpriteDef& child = anim.mDef->mSprites[0];
    EXPECT_EQ(*child.mName, "child");
    EXPECT_EQ(child.mFrameRate, 12);
    EXPECT_EQ(child.mWorkAreaDuration, 1);
    ASSERT_EQ(child.mFrames[1].mObjects.size(), 1u);
    EXPECT_FLOAT_EQ(child.mFrames[1].mObjects[0].mTransform.m[0][2], 5);
    EXPECT_FLOAT_EQ(child.mFrames[1].mObjects[0].mTransform.m[1][2], -1);
    EXPECT_EQ(child.mFrames[1].mCommands[0].mCommand, "delay");
    EXPECT_EQ(child.mFrames[1].mCommands[0].mParam, "2");
    const QASpriteDef& main = *anim.mDef->mMainSprite;
    EXPECT_TRUE(main.mFrames[0].mStop);
    EXPECT_EQ(main.mLabels.at("START"), 0);
    ASSERT_EQ(main.mObjects.size(), 2u);
    EXPECT_EQ(main.mObjects[1].mSprite, &anim.mDef->mSprites[0]);
    EXPECT_EQ(*main.mObjects[1].mName, "kid");
    EXPECT_EQ(anim.mImageOffset, 4 + 4 + 1 + 8 + 2 + 9 + 4 + 16 + 4);

    EXPECT_EQ(WriteQan(HandMadeRecords()), HandMadeFile());
}

// Each version written, loaded, turned back into records, written and loaded again.
TEST(QivAnimLoadTest, RoundTripsForEveryVersion) {
    Files files;
    files.SolidPng("g.png", 4, 4, 0xFF808080);
    files.SolidPng("h.png", 4, 4, 0xFF404040);
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        QanFile f;
        f.version = version;
        f.frameRate = 20;
        f.width = 640 * 20, f.height = 480 * 20;
        f.images.push_back({"(add) g.png [2,2]", -1, -1, Affine(0.5f, 0, 0, 0.5f, 3, 4)});
        f.images.push_back({"g.png,h.png", -1, -1, At(-1, 2)});
        f.sprites.push_back(Timeline("spin", 25, 3));
        QanSprite& spin = f.sprites[0];
        spin.workAreaStart = 1;
        spin.frames[0].additions.push_back(AddImage(0, 0));
        float turn = 0.5f;
        spin.frames[1].moves.push_back(MoveTo(
            0, Affine(std::cos(turn), -std::sin(turn), std::sin(turn), std::cos(turn), 100000.5f, -7.25f)));
        spin.frames[2].moves.push_back(MoveTo(0, Affine(2, 0.25f, 0, 1, 3, 3)));
        spin.frames[2].moves.back().color = Color(10, 20, 30, 40);
        spin.frames[2].moves.back().srcRect = Rect(1, 1, 2, 2);
        spin.frames[2].moves.back().frameNum = 3;
        f.mainSprite = Timeline("main", 30, 4);
        QanFrame& first = f.mainSprite.frames[0];
        QanAddition named = AddSprite(3000, 0, 2.0f, 5);
        named.name = "spinner";
        first.additions.push_back(named);
        first.additions.push_back(AddImage(1, 1));
        for (int i = 0; i < 260; ++i)
            first.additions.push_back(AddImage(10 + i, 0));
        first.commands.emplace_back("playsample", "whoosh,volume=0.5");
        first.label = "begin";
        f.mainSprite.frames[1].removals.push_back(3000);
        f.mainSprite.frames[2].additions.push_back(AddSprite(3000, 0));
        f.mainSprite.frames[3].stop = true;

        QivAnim a, b;
        ASSERT_TRUE(a.LoadQan(files.Qan("a.qan", f))) << a.mError;
        ASSERT_TRUE(b.LoadQan(files.Qan("b.qan", QanFileOf(a)))) << b.mError;
        EXPECT_EQ(DumpQan(a), DumpQan(b));
        EXPECT_EQ(a.mStructureSignature.GetCheckSum(), b.mStructureSignature.GetCheckSum());
        EXPECT_EQ(a.mStructureSignature.GetDataLen(), b.mStructureSignature.GetDataLen());
        const QASpriteDef& main = *a.mDef->mMainSprite;
        EXPECT_EQ(main.mFrames[0].mObjects.size(), 262u);
        EXPECT_EQ(main.mFrames[0].mObjects.back().mObjectNum, 3000);
        EXPECT_EQ(main.mFrames[0].mObjects.back().mTimeScale, 2.0f);
        EXPECT_EQ(main.mFrames[0].mObjects.back().mPreloadFrames, 5);
        EXPECT_EQ(main.mFrames[1].mObjects.back().mPreloadFrames, 0);
        EXPECT_EQ(main.mFrames[1].mObjects.size(), 261u);
        const QAObjectPos& moved = a.mDef->mSprites[0].mFrames[1].mObjects[0];
        EXPECT_FLOAT_EQ(moved.mTransform.m[0][2], 100000.5f);
        EXPECT_NEAR(moved.mTransform.m[1][0], std::sin(turn), 1e-4);
        if (version >= 4) {
            EXPECT_EQ(*a.mDef->mSprites[0].mName, "spin");
        }
        EXPECT_EQ(a.mDef->mSprites[0].mFrameRate, version >= 4 ? 25.0f : 20.0f);
    }
}

} // namespace
