#include "framework/anim/QivAnim.h"
#include "framework/anim/QivAnimModParser.h"
#include "framework/core/PathUtils.h"
#include "framework/graphics/ImageOperations.h"
#include "framework/graphics/MemoryImage.h"
#include "tests/framework/anim/QanTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Sorvan;
using namespace QanTest;

TEST(QivAnimModTest, Remaps) {
    struct {
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* name;
        const char* expected;
    } cases[] = {
        {{{"ball*", "orb*"}}, "Ball_red", "orb_red"},
        {{{"*_red", "*_blue"}}, "gem_RED", "gem_blue"},
        {{{"gem", "*2"}}, "GEM", "GEM2"},
        {{{"gem", "big*"}}, "GEM", "bigGEM"},
        {{{"*em*", "*EM*"}, {"gem", "first"}}, "gem", "gEM"},
        {{{"gem", "first"}, {"*em*", "*EM*"}}, "gem", "first"},
        {{{"gem", "x"}, {"ball*", "y"}}, "stone", "stone"},
        {{{"*", "*"}}, "stone", ""},
        {{{"*ton*", "*"}}, "stone", "se"},
        {{{"*ton*", ""}}, "stone", ""},
        {{{"", "x"}}, "stone", "stone"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        QivAnim anim;
        for (auto& [from, to] : c.pairs)
            anim.AddRemap(from, to);
        EXPECT_EQ(anim.ApplyRemaps(c.name), c.expected);
    }
}

TEST(QivAnimModTest, WildcardMatch) {
    struct {
        const char* pattern;
        bool match;
    } cases[] = {{"glow", false}, {"Glow", true}, {"glow*", true}, {"*LOW", true},
                 {"*lo*", true},  {"*", true},    {"", false},     {"*x*", false}};
    for (auto& c : cases)
        EXPECT_EQ(WildcardMatch("Glow", c.pattern), c.match) << c.pattern;
}

// A main sprite and two sprites with playsample commands: main frames 0 and 1, then sprite a, then b.
QanFile SampleFile() {
    QanFile f = OneImageFile("grey.png", 30, 2);
    f.images.push_back({"red.png", -1, -1, Matrix3()});
    f.mainSprite.frames[0].commands.emplace_back("playsample", "one");
    f.mainSprite.frames[1].commands.emplace_back("delay", "1");
    f.mainSprite.frames[1].commands.emplace_back("playsample", "two");
    for (const char* name : {"a", "b"}) {
        f.sprites.push_back(Timeline(name, 30, 1));
        f.sprites.back().frames[0].commands.emplace_back("playsample", name);
    }
    return f;
}

std::vector<std::string> Params(QivAnim& anim) {
    std::vector<std::string> out;
    auto walk = [&](const QASpriteDef& s) {
        for (const QAFrame& frame : s.mFrames)
            for (const QACommand& c : frame.mCommands)
                if (c.mCommand == "playsample") out.push_back(c.mParam);
    };
    walk(*anim.mDef->mMainSprite);
    for (const QASpriteDef& s : anim.mDef->mSprites)
        walk(s);
    return out;
}

struct ModFiles : Files {
    ModFiles() {
        SolidPng("grey.png", 2, 2, 0xFF808080);
        SolidPng("red.png", 2, 2, 0xFFFF0000);
        Qan("anim.qan", SampleFile());
    }
    std::string Script(const std::string& body) {
        return Text("mod" + std::to_string(mCount++) + ".txt", body);
    }
    int mCount = 0;
};

TEST(QivAnimModTest, SetParamCountsOverTheMainSpriteFirst) {
    ModFiles files;
    struct {
        const char* pattern;
        std::vector<std::string> expected;
    } cases[] = {{"playsample[2]", {"one", "x", "a", "b"}},
                 {"playsample", {"x", "x", "x", "x"}},
                 {"playsample[0]", {"one", "two", "a", "b"}},
                 {"playsample[4]", {"one", "two", "a", "x"}},
                 {"PLAY*[3]", {"one", "two", "x", "b"}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        QivAnim anim;
        std::string script =
            files.Script("SetQanFile \"anim.qan\"\nSetParam \"" + std::string(c.pattern) + "\" \"x\"\n");
        ASSERT_TRUE(anim.LoadByName(script)) << anim.mError;
        EXPECT_EQ(Params(anim), c.expected);
    }
    EXPECT_TRUE(files.mHost.mFatalErrors.empty());
}

uint32_t Pixel(QivAnim& anim, int record) {
    return anim.mImages[static_cast<size_t>(record)].mImages[0].GetMemoryImage()->GetBits()[0];
}

// A pixel after the image operation the script asks for.
uint32_t Changed(uint32_t pixel, const std::function<void(MemoryImage*)>& operation) {
    MemoryImage image;
    image.Create(1, 1);
    image.GetBits()[0] = pixel;
    operation(&image);
    return image.GetBits()[0];
}

TEST(QivAnimModTest, ColorizeAndHueShiftChangeTheMatchingSharedImages) {
    auto colorize = [](Color c) { return [c](MemoryImage* m) { ColorizeImage(m, c); }; };
    auto none = [](MemoryImage*) {};
    struct {
        const char* command;
        std::function<void(MemoryImage*)> grey, red;
    } cases[] = {
        {"Colorize \"grey*\" (255, 0, 128)", colorize(Color(255, 0, 128)), none},
        {"Colorize \"*.png\" (255, 255, 255, 128)", colorize(Color(255, 255, 255, 128)),
         colorize(Color(255, 255, 255, 128))},
        {"HueShift \"red.png\" 85", none, [](MemoryImage* m) { ShiftImageHue(m, 85); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.command);
        ModFiles files; // fresh images for each case
        QivAnim anim;
        ASSERT_TRUE(
            anim.LoadByName(files.Script("SetQanFile \"anim.qan\"\n" + std::string(c.command) + "\n")))
            << anim.mError;
        uint32_t grey = Changed(0xFF808080, c.grey), red = Changed(0xFFFF0000, c.red);
        EXPECT_EQ(Pixel(anim, 0), grey);
        EXPECT_EQ(Pixel(anim, 1), red);
        // The same file loaded again shares the changed images.
        QivAnim plain;
        ASSERT_TRUE(plain.LoadQan(files.Path("anim.qan")));
        EXPECT_EQ(Pixel(plain, 0), grey);
        EXPECT_EQ(Pixel(plain, 1), red);
        EXPECT_TRUE(files.mHost.mFatalErrors.empty());
    }
    EXPECT_NE(Changed(0xFFFF0000, [](MemoryImage* m) { ShiftImageHue(m, 85); }), 0xFFFF0000u);
}

TEST(QivAnimModTest, ErrorsAreShownOnceWithTheirLine) {
    struct {
        const char* body;
        bool ok;
        const char* shown; // after the prefix; "" when nothing is shown
        uint32_t grey;     // the grey image afterwards
    } cases[] = {
        {"SetQanFile \"anim.qan\"\ncolorize \"grey.png\" (1, 2, 3)\n", false,
         "Unknown Command on Line 2:\r\n\r\ncolorize \"grey.png\" (1, 2, 3)\n", 0xFF808080},
        {"SetQanFile \"anim.qan\"\n\nColorize \"grey.png\" (1, 2)\n", true,
         "Invalid Paramater Type on Line 3:\r\n\r\nColorize \"grey.png\" (1, 2)\n", 0xFF808080},
        {"SetQanFile \"anim.qan\"\nColorize \"grey.png\"\n", false,
         "Invalid Number of Parameters on Line 2:\r\n\r\nColorize \"grey.png\"\n", 0xFF808080},
        {"SetQanFile \"anim.qan\"\nHueShift \"grey.png\"", false,
         "Invalid Number of Parameters on Line 2:\r\n\r\nHueShift \"grey.png\"", 0xFF808080},
        {"SetQanFile \"anim.qan\"\nColorize \"blue*\" (1, 2, 3)\n", false,
         "Unable to locate specified element on Line 2:\r\n\r\nColorize \"blue*\" (1, 2, 3)\n", 0xFF808080},
        {"SetQanFile \"anim.qan\"\nRemap \"a\"\n", false,
         "Invalid Number of Parameters on Line 2:\r\n\r\nRemap \"a\"\n", 0xFF808080},
        {"SetQanFile \"anim.qan\"\nHueShift \"grey.png\" (1)\nColorize \"grey.png\" (0, 0, 0)\n", false, "",
         0xFF808080},
        {"SetQanFile \"anim.qan\"\nSetQanFile \"other.qan\"\nColorize \"grey.png\" (0, 0, 0)\n", true, "",
         Changed(0xFF808080, [](MemoryImage* m) { ColorizeImage(m, Color(0, 0, 0)); })},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.body);
        ModFiles files;
        std::string script = files.Script(c.body);
        QivAnim anim;
        EXPECT_EQ(anim.LoadModFile(script), c.ok);
        if (*c.shown) {
            ASSERT_EQ(files.mHost.mFatalErrors.size(), 1u);
            EXPECT_EQ(files.mHost.mFatalErrors[0], "QivAnim Mod File Error in " + script + "\r\n" + c.shown);
        } else {
            EXPECT_TRUE(files.mHost.mFatalErrors.empty());
        }
        if (anim.mLoaded) {
            EXPECT_EQ(Pixel(anim, 0), c.grey);
        }
    }
}

TEST(QivAnimModTest, LoadByNameErrors) {
    ModFiles files;
    QivAnim anim;
    EXPECT_FALSE(anim.LoadByName(files.Script("Remap \"a\" \"b\"\n")));
    EXPECT_EQ(anim.mError, "No Qan file specified");
    EXPECT_TRUE(files.mHost.mFatalErrors.empty());

    std::string missing = files.Script("SetQanFile \"gone.qan\"\n");
    EXPECT_FALSE(anim.LoadByName(missing));
    ASSERT_EQ(files.mHost.mFatalErrors.size(), 1u);
    EXPECT_EQ(files.mHost.mFatalErrors[0],
              "QivAnim Mod File Error in " + missing +
                  "\r\nFailed to load Qan: gone.qan\r\n\r\nUnable to load file: " + anim.mFileName);

    // A fault of the script language itself shows nothing and leaves the error to LoadByName.
    EXPECT_FALSE(anim.LoadByName(files.Script("SetQanFile (\"anim.qan\"\n")));
    EXPECT_EQ(anim.mError, "Mod file loading error");
    EXPECT_EQ(files.mHost.mFatalErrors.size(), 1u);

    EXPECT_FALSE(anim.LoadByName(files.Path("anim.gif")));
    EXPECT_EQ(anim.mError, "");
    EXPECT_TRUE(anim.LoadByName(files.Path("anim")));
    EXPECT_TRUE(anim.LoadByName(files.Path("anim.QAN")));

    // A "." in a folder is no extension: a name without one under "j.doe" is still tried as both.
    for (const char* file : {"anim.qan", "grey.png", "red.png"})
        files.mDir.WriteFile(std::string("j.doe/") + file, files.mDir.Read(file));
    EXPECT_TRUE(anim.LoadByName(files.Path("j.doe/anim"))) << anim.mError;
    EXPECT_TRUE(anim.LoadByName(files.Path("j.doe\\anim"))) << anim.mError;
    EXPECT_FALSE(anim.LoadByName(files.Path("j.doe/anim.gif")));
}

} // namespace
