// The generated main.pak of the build tree, loaded through the resource manager at art 600.
#include "content/ContentAudio.h"
#include "content/ContentFonts.h"
#include "content/ContentRecipes.h"
#include "framework/anim/PIEffect.h"
#include "framework/anim/QivAnim.h"
#include "framework/display/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageFont.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resources/PakInterface.h"
#include "framework/resources/imagelib/ImageLib.h"
#include "framework/manager/ResourceManager.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "game/app/BadgeWidget.h"
#include "game/board/BoardArt.h"
#include "game/common/GameDrawUtils.h"
#include "game/resources/CelGrids.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/TestApp.h"
#include "tests/support/OfflineAudio.h"
#include "tests/support/RecordingBass.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/game/ResourceAppTest.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace Sorvan::Test {
namespace {

using namespace Sorvan::Content;

std::string GeneratedPak() {
    return std::string(std::getenv("SORVAN_BINARY_DIR")) + "/bin/main.pak";
}

std::string ReadPakFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!PakReadWholeFile(path, &bytes)) return std::string();
    return std::string(bytes.begin(), bytes.end());
}

class ContentPak : public ResourceAppTest<TestApp> {
protected:
    void SetUp() override { StartFromPak(GeneratedPak()); }
    void LoadEverything() {
        ASSERT_TRUE(mManager->LoadResources("Init")) << mManager->GetErrorText();
        ASSERT_TRUE(ExtractResourcesInit(mManager, mApp->mDDInterface)) << mManager->GetErrorText();
        ASSERT_TRUE(mManager->LoadResources("Loader")) << mManager->GetErrorText();
        ASSERT_TRUE(ExtractResourcesLoader(mManager)) << mManager->GetErrorText();
        ASSERT_TRUE(mManager->LoadResources("2DOnly")) << mManager->GetErrorText();
        ASSERT_TRUE(ExtractResources2DOnly(mManager)) << mManager->GetErrorText();
        ASSERT_TRUE(mManager->LoadResources("LoadingThread")) << mManager->GetErrorText();
        ASSERT_TRUE(ExtractResourcesLoadingThread(mManager)) << mManager->GetErrorText();
        for (const char* group : {"Backgrounds", "Particles", "Temple", "OnDemand"})
            ASSERT_TRUE(mManager->LoadResources(group)) << group << ": " << mManager->GetErrorText();
    }
    MemoryImage* Image(const std::string& id) { return mManager->GetImage(id).GetMemoryImage(); }
};

TEST_F(ContentPak, EveryGroupLoadsAndEveryIdBinds) {
    LoadEverything();
    std::vector<std::string> unbound;
    for (int id = 0; id < RESOURCE_ID_MAX; id++) {
        std::string name = kResourceNames[id];
        void* global = kResourceGlobals[id];
        switch (kResourceKinds[id]) {
        case ResourceKind_Image: {
            MemoryImage* image = *static_cast<MemoryImage**>(global);
            // Ids of no group bind when loaded on demand.
            if (!image) image = Image(name);
            const ImageRecipe* recipe = FindImageRecipe(name);
            int w = 0, h = 0;
            CelSize1200(*recipe, name, &w, &h);
            int art = name.rfind("IMAGE_768_", 0) == 0 ? 768 : 600;
            if (!image ||
                image->mWidth != ScaleForArt(w, art) * recipe->cols + ScaleForArt(recipe->extendRight, art) ||
                image->mHeight != ScaleForArt(h, art) * recipe->rows + ScaleForArt(recipe->extendDown, art))
                unbound.push_back(name);
            break;
        }
        case ResourceKind_Sound:
            if (*static_cast<int*>(global) < 0) unbound.push_back(name);
            break;
        case ResourceKind_Font:
        case ResourceKind_PIEffect:
            if (!*static_cast<void**>(global)) unbound.push_back(name);
            break;
        case ResourceKind_QivAnim:
            // The three backdrop animations are loaded by the screens, never bound.
            if (id >= 119 && id <= 121) {
                if (!mManager->GetResourceRef(name, ResType_QivAnim).GetQivAnim()) unbound.push_back(name);
            } else if (!*static_cast<void**>(global)) {
                unbound.push_back(name);
            }
            break;
        case ResourceKind_Effect: {
            // The content's compiled definitions, each with its technique.
            auto* effect = *static_cast<RenderEffectDefinition**>(global);
            if (!effect || effect->mTechniques.size() != 1 || effect->mTechniques[0].mName != "Default")
                unbound.push_back(name);
            break;
        }
        }
    }
    EXPECT_TRUE(unbound.empty()) << ::testing::PrintToString(unbound);
}

// The loading screen's group holds what start-up draws before the loading thread runs: the ring's glow,
// the maker's logo and the ring's dot, then the night backdrops the 3-D intro draws; its extraction fills
// all six.
TEST_F(ContentPak, TheLoaderGroupHoldsTheIntrosPictures) {
    MemoryImage** const globals[] = {&IMAGE_LOADER_GEOM_GLOW,    &IMAGE_LOADER_TARNWICK,
                                     &IMAGE_LOADER_WHITEDOT,     &IMAGE_MAIN_MENU_NIGHT,
                                     &IMAGE_768_MAIN_MENU_NIGHT, &IMAGE_600_MAIN_MENU_NIGHT};
    const char* const names[] = {"IMAGE_LOADER_GEOM_GLOW",    "IMAGE_LOADER_TARNWICK",
                                 "IMAGE_LOADER_WHITEDOT",     "IMAGE_MAIN_MENU_NIGHT",
                                 "IMAGE_768_MAIN_MENU_NIGHT", "IMAGE_600_MAIN_MENU_NIGHT"};
    for (MemoryImage** global : globals)
        *global = nullptr;
    EXPECT_EQ(mManager->GetNumResources("Loader"), 6);
    ASSERT_TRUE(mManager->LoadResources("Loader")) << mManager->GetErrorText();
    ASSERT_TRUE(ExtractResourcesLoader(mManager)) << mManager->GetErrorText();
    for (size_t i = 0; i < std::size(globals); ++i) {
        EXPECT_NE(*globals[i], nullptr) << names[i];
        EXPECT_EQ(*globals[i], mManager->PeekImage(names[i]).GetMemoryImage()) << names[i];
    }
}

TEST_F(ContentPak, CelGridsAndOffsetsFollowTheRecipes) {
    for (int id = 0; id < RESOURCE_ID_MAX; id++) {
        if (kResourceKinds[id] != ResourceKind_Image) continue;
        std::string name = kResourceNames[id];
        const ImageRecipe* recipe = FindImageRecipe(name);
        MemoryImage* image = Image(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->mNumRows, recipe->rows) << name;
        EXPECT_EQ(image->mNumCols, recipe->cols) << name;
        int* offset = mManager->GetImageOffsetPtr(name);
        EXPECT_EQ(offset[0], recipe->x) << name;
        EXPECT_EQ(offset[1], recipe->y) << name;
    }
    // The grids the game's code counts on.
    struct Grid {
        const char* name;
        int cels;
    };
    const Grid grids[] = {{"IMAGE_VEVOZIZIZA_FRAME", 60},
                          {"IMAGE_VEVOZIZIZA_COLORGLOW", 60},
                          {"IMAGE_SCRAMBLE_ARROWS", 40},
                          {"IMAGE_CRYSTALBALL", 40},
                          {"IMAGE_COIN_GOLD", 20},
                          {"IMAGE_COIN_SILVER", 20},
                          {"IMAGE_MULTIPLIER_OLD_2", 4},
                          {"IMAGE_MULTIPLIER_OLD_9", 4},
                          {"IMAGE_MULTIPLIER_OLD_STREAK", 7},
                          {"IMAGE_BADGE_INFERNO", 2},
                          {"IMAGE_BADGE_RING", 5},
                          {"IMAGE_BADGES_BIG_ICON", 12},
                          {"IMAGE_BADGES_BIG_RING", 4},
                          {"IMAGE_BOOSTBAR_GET_COINS", 3},
                          {"IMAGE_DIALOG_TAB", 3},
                          {"IMAGE_WINDOWED_BUTTON", 3},
                          {"IMAGE_DIALOG_BUTTON", 3},
                          {"IMAGE_MAIN_MENU_QUIT_BUTTON", 3},
                          {"IMAGE_BOOSTBAR_SCRAMBLE", 3},
                          {"IMAGE_TOOLTIP_ARROW", 4},
                          {"IMAGE_INGAMEUI_STAR_MEDALS", 15},
                          {"IMAGE_RECORDS_SMALL_BUTTON", 2},
                          {"IMAGE_GEMS_SHADOWED", 7},
                          {"IMAGE_FIREPARTICLE", 64}};
    for (const Grid& g : grids) {
        MemoryImage* image = Image(g.name);
        EXPECT_EQ(image->mNumRows * image->mNumCols, g.cels) << g.name;
    }
    for (const char* name : {"IMAGE_MULTIPLIER_LARGE_BACK", "IMAGE_MULTIPLIER_LARGE_FRONT"})
        EXPECT_GE(Image(name)->mNumCols * Image(name)->mNumRows, 8) << name;
    EXPECT_GE(Image("IMAGE_SM_SHARDS")->mNumCols, 8);
    EXPECT_GE(Image("IMAGE_SM_SHARDS_OUTLINE")->mNumCols, 8);
    EXPECT_GE(Image("IMAGE_SPARKLE")->mNumCols * Image("IMAGE_SPARKLE")->mNumRows, 15);
    EXPECT_GE(Image("IMAGE_INGAMEUI_TOP_WIDGET")->mNumCols, 2);
    EXPECT_GE(Image("IMAGE_CRESTS_RIBBONS")->mNumCols, 7);
    // Gem strips: 20 cels of 64 pixels at art 600, seven colours, three kinds.
    for (const char* kind : {"IMAGE_GEMS_", "IMAGE_GEMSNORMAL_", "IMAGE_GEMSSHADOW_"})
        for (const char* colour : {"RED", "WHITE", "GREEN", "YELLOW", "PURPLE", "ORANGE", "BLUE"}) {
            MemoryImage* gem = Image(std::string(kind) + colour);
            EXPECT_EQ(gem->mNumCols * gem->mNumRows, kGemSpinFrames) << kind << colour;
            EXPECT_EQ(gem->GetCelWidth(), 64) << kind << colour;
            EXPECT_EQ(gem->GetCelHeight(), 64) << kind << colour;
        }
}

// What the 3-D path reads whole: the gem strips and their normal maps are one texture each (the frame blend
// and the lights address them in whole-picture coordinates), and the backdrops' gradients keep 32-bit
// textures. The board's art table takes the normal maps for its lights.
TEST_F(ContentPak, TheThreeDPathsPicturesAskForTheTexturesItNeeds) {
    LoadEverything();
    for (const char* colour : {"RED", "WHITE", "GREEN", "YELLOW", "PURPLE", "ORANGE", "BLUE"})
        for (const char* kind : {"IMAGE_GEMS_", "IMAGE_GEMSNORMAL_"})
            EXPECT_TRUE(Image(std::string(kind) + colour)->mFlags & MemoryImage::FLAG_MINSUBDIVIDE)
                << kind << colour;
    for (const char* name : {"IMAGE_BACKGROUNDS_MAIN_MENU_MAIN_MENU", "IMAGE_BACKGROUNDS_ZARN_ZARN",
                             "IMAGE_MAIN_MENU_NIGHT", "IMAGE_600_MAIN_MENU_NIGHT"})
        EXPECT_TRUE(Image(name)->mFlags & MemoryImage::FLAG_A8R8G8B8) << name;
    EXPECT_FALSE(Image("IMAGE_DIALOG_BACKGROUND")->mFlags &
                 (MemoryImage::FLAG_A8R8G8B8 | MemoryImage::FLAG_MINSUBDIVIDE));
    BoardArt& art = GetBoardArt();
    FillBoardArtFromResources(art);
    EXPECT_EQ(art.gemsNormal[0], IMAGE_GEMSNORMAL_RED);
    EXPECT_EQ(art.gemsNormal[6], IMAGE_GEMSNORMAL_BLUE);
    EXPECT_EQ(art.gems[3], IMAGE_GEMS_YELLOW);
}

TEST_F(ContentPak, GemColoursHaveTheirOwnSilhouettes) {
    MemoryImage* gems[7];
    const char* const names[7] = {"RED", "WHITE", "GREEN", "YELLOW", "PURPLE", "ORANGE", "BLUE"};
    for (int c = 0; c < 7; c++)
        ASSERT_NE(gems[c] = Image(std::string("IMAGE_GEMS_") + names[c]), nullptr);
    auto silhouette = [](MemoryImage* image) {
        std::vector<bool> s;
        const uint32_t* bits = image->GetBits();
        for (int y = 0; y < image->GetCelHeight(); y++)
            for (int x = 0; x < image->GetCelWidth(); x++)
                s.push_back((bits[y * image->mWidth + x] >> 24) >= 128);
        return s;
    };
    for (int a = 0; a < 7; a++)
        for (int b = a + 1; b < 7; b++) {
            std::vector<bool> sa = silhouette(gems[a]), sb = silhouette(gems[b]);
            size_t differ = 0;
            for (size_t i = 0; i < sa.size(); i++)
                differ += sa[i] != sb[i];
            EXPECT_GE(differ * 10, sa.size()) << "colours " << a << " and " << b;
        }
}

// The badge grid shows a badge's level in the ring's cel of that level, the award dialog in the big ring's
// cel of the level less one: each level has one metal in both, and the four levels differ. Bronze is warm
// (more red than blue), Silver a near grey, Ruby red.
TEST_F(ContentPak, EachBadgeLevelHasOneRingColourInTheGridAndTheAward) {
    LoadEverything();
    MemoryImage* ring = Image("IMAGE_BADGE_RING");
    MemoryImage* big = Image("IMAGE_BADGES_BIG_RING");
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(big, nullptr);
    // The mean colour of a cel's solid pixels, its band.
    auto metal = [](MemoryImage* image, int cel) {
        const Rect r = image->GetCelRect(cel);
        const uint32_t* bits = image->GetBits();
        long sum[3] = {0, 0, 0}, n = 0;
        for (int y = r.mY; y < r.mY + r.mHeight; ++y)
            for (int x = r.mX; x < r.mX + r.mWidth; ++x) {
                const uint32_t p = bits[y * image->mWidth + x];
                if ((p >> 24) < 200) continue;
                for (int c = 0; c < 3; ++c)
                    sum[c] += (p >> (16 - 8 * c)) & 0xFF;
                ++n;
            }
        EXPECT_GT(n, 0) << cel;
        std::array<int, 3> mean{};
        for (int c = 0; c < 3; ++c)
            mean[c] = n ? static_cast<int>(sum[c] / n) : 0;
        return mean;
    };
    std::array<int, 3> levels[5];
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        levels[level] = metal(ring, level);
        const std::array<int, 3> award = metal(big, level - 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(levels[level][c], award[c], 16) << "channel " << c;
    }
    for (int a = 1; a <= 4; ++a)
        for (int b = a + 1; b <= 4; ++b) {
            int apart = 0;
            for (int c = 0; c < 3; ++c)
                apart = std::max(apart, std::abs(levels[a][c] - levels[b][c]));
            EXPECT_GT(apart, 40) << "levels " << a << " and " << b;
        }
    EXPECT_GT(levels[1][0], levels[1][2] + 60) << "Bronze is warm";
    EXPECT_LT(std::abs(levels[2][0] - levels[2][2]), 30) << "Silver is grey";
    EXPECT_GT(levels[4][0], levels[4][1] + 80) << "Ruby is red";
}

TEST_F(ContentPak, FontsHaveTheirLayersAndEveryLatin1Character) {
    for (int id = 0; id < RESOURCE_ID_MAX; id++) {
        if (kResourceKinds[id] != ResourceKind_Font) continue;
        std::string name = kResourceNames[id];
        ResourceRef ref = mManager->GetResourceRef(name, ResType_Font);
        auto* font = dynamic_cast<ImageFont*>(ref.GetFont());
        ASSERT_NE(font, nullptr) << name;
        const FontRecipe* recipe = FindFontRecipe(name);
        std::vector<std::string> expected = {"MAIN"};
        std::string special = recipe->special ? recipe->special : "";
        if (special == "play") expected = {"GLOWOUTLINE", "BOTTOMGLOW", "MAIN"};
        if (special == "bevel") expected.push_back("BEVEL");
        if (special == "floaters") expected = {"GLOW", "OUTLINE", "MAIN"};
        // Outline and glow come with the plain and the bevelled faces; the others bring their own sets.
        const bool ownSet = special == "play" || special == "floaters";
        if (!ownSet && recipe->outline) expected.push_back("OUTLINE");
        if (!ownSet && recipe->glow) expected.push_back("GLOW");
        for (const std::string& layer : expected)
            EXPECT_TRUE(font->mFontData->mFontLayerMap.count(layer)) << name << " " << layer;
        EXPECT_EQ(font->mFontData->mFontLayerMap.size(), expected.size()) << name;
        for (wchar_t c : FontCharacters())
            if (c != L' ' && c != 0xA0 && c != 0xAD)
                EXPECT_GT(font->CharWidth(c), 0) << name << " " << int(c);
    }
}

// The board's counters write their numbers in a dark blue over the night sky of the left column: drawn in
// that blue on black, a number shows light around its digits, and its digits keep the blue.
TEST_F(ContentPak, TheCountersNumbersReadOnADarkGround) {
    ResourceRef ref = mManager->GetResourceRef("FONT_POPUP_COUNT", ResType_Font);
    auto* font = dynamic_cast<ImageFont*>(ref.GetFont());
    ASSERT_NE(font, nullptr);
    MemoryImage dest;
    dest.Create(160, 80);
    Graphics g(&dest);
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, 160, 80);
    g.SetFont(font);
    g.SetColor(Color(96, 96, 255));
    g.DrawString(L"24", 40, 55);
    int light = 0, blue = 0;
    for (uint32_t p : std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + dest.PixelCount())) {
        const int r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
        light += r > 110 && gr > 110 && b > 110;
        blue += r < 110 && b > 230;
    }
    EXPECT_GT(light, 20) << "pixels lighter than the blue round the digits";
    EXPECT_GT(blue, 20) << "pixels of the digits' blue";
}

// A dialog header coloured the way the dialogs colour it; the golden picture was reviewed once by eye.
TEST_F(ContentPak, DialogHeaderMatchesTheGoldenPicture) {
    ResourceRef ref = mManager->GetResourceRef("FONT_DIALOG_HEADER", ResType_Font);
    auto* font = dynamic_cast<ImageFont*>(ref.GetFont());
    ASSERT_NE(font, nullptr);
    const int w = 360, h = 64;
    MemoryImage dest;
    dest.Create(w, h);
    Graphics g(&dest);
    g.SetColor(Color(0x24, 0x18, 0x45));
    g.FillRect(0, 0, w, h);
    g.SetFont(font);
    g.SetColor(Color::White);
    SetFontLayerColor(font, "OUTLINE", Color(64, 0, 32));
    SetFontLayerColor(font, "GLOW", Color(224, 64, 160));
    g.DrawString(L"Vantrel Zarn \u00C9t\u00E9", 12, 44);
    std::vector<uint32_t> pixels(dest.GetBits(), dest.GetBits() + dest.PixelCount());
    const std::string golden =
        std::string(std::getenv("SORVAN_SOURCE_DIR")) + "/tests/fixtures/content/dialog-header.png";
    std::unique_ptr<ImageLib::Image> expected(ImageLib::GetImage(golden, false));
    if (!expected) {
        ImageLib::Image out;
        out.Create(w, h);
        std::copy(pixels.begin(), pixels.end(), out.mBits);
        std::string path = std::string(std::getenv("SORVAN_BINARY_DIR")) + "/dialog-header.png";
        ImageLib::WritePNGImage(path, &out);
        FAIL() << "no golden picture; wrote " << path << " to review";
    }
    ASSERT_EQ(expected->mWidth, w);
    ASSERT_EQ(expected->mHeight, h);
    EXPECT_EQ(std::vector<uint32_t>(expected->mBits, expected->mBits + w * h), pixels);
}

TEST_F(ContentPak, SoundsAreAudibleAndVoicesShortAndLevelled) {
    for (int id = 0; id < RESOURCE_ID_MAX; id++) {
        if (kResourceKinds[id] != ResourceKind_Sound) continue;
        std::string name = kResourceNames[id];
        std::vector<int16_t> samples;
        int rate = 0;
        ASSERT_TRUE(ReadWav(ReadPakFile(ContentPath(name) + ".wav"), &samples, &rate)) << name;
        ASSERT_GT(rate, 0);
        int peak = 0;
        for (int16_t v : samples)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 3000) << name;
        if (name.rfind("SOUND_VOICE_", 0) == 0) {
            EXPECT_LT(samples.size(), size_t(rate) * 3) << name;
            EXPECT_NEAR(peak, kVoicePeak * 32767, 2) << name;
        }
    }
}

TEST_F(ContentPak, MusicDefinitionsLoadAndEverySongPlays) {
    RecordingBass bass;
    OfflineAudio audio;
    ScriptedBoxes boxes;
    CustomBassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusicDefinitions());
    EXPECT_TRUE(boxes.captions.empty());
    for (const wchar_t* song : {L"LoadingScreen", L"MainMenu", L"Zarn", L"Zarn_end"}) {
        ASSERT_NE(music.FindSong(song), nullptr);
        music.StopAllMusic();
        music.QueueEvent(L"Play", song, true);
        music.Update();
        std::vector<int16_t> heard = OfflineAudio::Render(22050);
        int peak = 0;
        for (int16_t v : heard)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 500) << std::string(song, song + std::wcslen(song));
    }
}

TEST_F(ContentPak, TextFilesHoldWhatTheGameReads) {
    std::string badges = ReadPakFile("properties\\badges.txt");
    int lines = 0;
    size_t at = 0;
    while (at < badges.size()) {
        size_t end = badges.find_first_of("\r\n", at);
        std::string line = badges.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? badges.size() : end + 1;
        if (line.find(':') == std::string::npos) continue;
        lines++;
        EXPECT_EQ(std::count(line.begin(), line.end(), '/'), 3) << line;
    }
    EXPECT_EQ(lines, 12);
    std::string speedy = badges.substr(badges.find("Speedy:"));
    EXPECT_EQ(speedy.substr(0, speedy.find('\r')), "Speedy:2,5/2,10/2,15/2,20");
    // The counted badges' texts count in plurals ("in %s games"): their first level is two at least.
    std::string club = badges.substr(badges.find("100K Club:"));
    EXPECT_EQ(club.substr(0, club.find('\r')), "100K Club:2/10/50/100");
    std::string ranks = ReadPakFile("properties\\ranks.txt");
    EXPECT_EQ(std::count(ranks.begin(), ranks.end(), '\n'), 100);
    std::string page = ReadPakFile("offline\\endstats_template.html");
    EXPECT_EQ(std::count(page.begin(), page.end(), '^'), 2);
    EXPECT_FALSE(ReadPakFile("properties\\tips.txt").empty());
    // The compatibility script travels as it is: the application reads it before it finds its folder.
    std::ifstream compat(std::string(std::getenv("SORVAN_SOURCE_DIR")) + "/content/compat.cfg",
                         std::ios::binary);
    std::ostringstream shipped;
    shipped << compat.rdbuf();
    EXPECT_EQ(ReadPakFile("compat.cfg"), shipped.str());
}

TEST_F(ContentPak, TempleFileStartsWithItsFloorMesh) {
    std::string temple = ReadPakFile("temple.p3d");
    std::string expected;
    auto u8 = [&](int v) { expected += char(v); };
    auto u16 = [&](int v) { u8(v & 255), u8((v >> 8) & 255); };
    auto u32 = [&](uint32_t v) { u16(int(v & 0xFFFF)), u16(int(v >> 16)); };
    auto str = [&](const std::string& s) { u16(int(s.size())), expected += s; };
    auto f32 = [&](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    };
    u32(0x3DBEEF00); // magic
    u32(2);          // version
    u16(1);          // one group
    str("temple");
    u16(5); // meshes
    u8(1);  // present
    str("floor");
    u16(1);
    str("texture0.fileName");
    str("floor.png");
    u16(0);     // reserved
    u32(0x152); // position, normal, colour, one texture coordinate
    u16(4);     // vertices of 36 bytes
    // Authored (x, depth) corners in the menu scene's frame: z up, the depth along y from 160 units ahead,
    // a hundredth of the size; the faces turned round as the axes swap.
    const float corners[4][5] = {{-400, -100, 0, 0}, {400, -100, 4, 0}, {400, 700, 4, 4}, {-400, 700, 0, 4}};
    for (const auto& c : corners) {
        f32(c[0] * 0.01f), f32((c[1] + 160) * 0.01f), f32(0);
        f32(0), f32(0), f32(1);
        u32(0xFFFFFFFF);
        f32(c[2]), f32(c[3]);
    }
    u16(2); // triangles
    for (int i : {0, 2, 1, 0, 3, 2})
        u16(i);
    ASSERT_GE(temple.size(), expected.size());
    EXPECT_EQ(temple.substr(0, expected.size()), expected);
}

// The badge dialog's OK waits for the upgrade effect: the content's effect bursts and ends by itself,
// well before the dialog would stop waiting for it.
TEST_F(ContentPak, TheBadgeUpgradeEffectEndsByItself) {
    LoadEverything();
    ResourceRef ref = mManager->GetResourceRef("PIEFFECT_BADGE_UPGRADE", ResType_PIEffect);
    PIEffect* loaded = ref.GetPIEffect();
    ASSERT_NE(loaded, nullptr);
    std::unique_ptr<PIEffect> effect(loaded->Duplicate());
    int updates = 0;
    do {
        effect->Update();
        ++updates;
    } while (effect->IsActive() && updates < 10000);
    EXPECT_GT(updates, 50) << "shown for a moment";
    EXPECT_LT(updates, BadgeWidget::kMaxUpgradeUpdates);
}

uint32_t Alpha(uint32_t pixel) {
    return pixel >> 24;
}

int ChannelStep(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16, 24})
        most = std::max(
            most, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
    return most;
}

// A dialog draws its frame as a nine-part box (corners a third of the picture, the middle tiled) at
// whatever size it takes, smaller than two corners too. Drawn over black and over white, the body is
// the same (opaque), and along the box's middle row and column no pixel steps from its neighbour (no
// seam where tiles or corners meet).
TEST_F(ContentPak, DialogFramesAreOpaqueAndSeamlessAtEverySize) {
    LoadEverything();
    const Rect boxes[] = {
        {0, 0, 310, 200}, {0, 0, 300, 300}, {0, 0, 420, 250}, {0, 0, 700, 520}, {0, 0, 480, 430}};
    for (const char* name : {"IMAGE_DIALOG_BACKGROUND", "IMAGE_CURVED_DIALOG_BACKGROUND"}) {
        MemoryImage* frame = Image(name);
        ASSERT_NE(frame, nullptr) << name;
        // The gold trim and the rounded corners keep within this much of the edge.
        const int trim = std::min(frame->mWidth, frame->mHeight) / 12;
        for (const Rect& box : boxes) {
            MemoryImage over[2];
            for (int i = 0; i < 2; ++i) {
                over[i].Create(box.mWidth, box.mHeight);
                Graphics g(&over[i]);
                g.SetColor(i == 0 ? Color(0, 0, 0) : Color(255, 255, 255));
                g.FillRect(0, 0, box.mWidth, box.mHeight);
                g.SetColor(Color::White);
                g.DrawImageBox(frame, box);
            }
            auto at = [&](int i, int x, int y) { return over[i].GetBits()[y * box.mWidth + x]; };
            const std::string where =
                std::string(name) + " in " + std::to_string(box.mWidth) + " x " + std::to_string(box.mHeight);
            int seeThrough = 0, steps = 0;
            for (int y = trim; y < box.mHeight - trim; ++y)
                for (int x = trim; x < box.mWidth - trim; ++x)
                    if (at(0, x, y) != at(1, x, y)) ++seeThrough;
            const int midY = box.mHeight / 2, midX = box.mWidth / 2;
            for (int x = trim; x + 1 < box.mWidth - trim; ++x)
                if (ChannelStep(at(0, x, midY), at(0, x + 1, midY)) > 3) ++steps;
            for (int y = trim; y + 1 < box.mHeight - trim; ++y)
                if (ChannelStep(at(0, midX, y), at(0, midX, y + 1)) > 3) ++steps;
            EXPECT_EQ(0, seeThrough) << where;
            EXPECT_EQ(0, steps) << where;
        }
    }
}

// The board's spotlight stretches this cut-out around a tip's gem and fills the rest of the screen with
// the same black: clear at its middle and fully black along its whole edge, it meets the fill without
// a bright square.
TEST_F(ContentPak, TheSpotlightsCutOutIsClearInTheMiddleAndBlackAtItsEdges) {
    LoadEverything();
    MemoryImage* hole = Image("IMAGE_TRANSPARENT_HOLE");
    ASSERT_NE(hole, nullptr);
    const int w = hole->mWidth, h = hole->mHeight;
    const uint32_t* bits = hole->GetBits();
    EXPECT_EQ(0u, Alpha(bits[(h / 2) * w + w / 2]));
    int notBlack = 0;
    for (int i = 0; i < w; ++i)
        for (int y : {0, h - 1})
            if (bits[y * w + i] != 0xFF000000u) ++notBlack;
    for (int i = 0; i < h; ++i)
        for (int x : {0, w - 1})
            if (bits[i * w + x] != 0xFF000000u) ++notBlack;
    EXPECT_EQ(0, notBlack);
}

// The pixels of a canvas that pass a test: how many, and the rectangle they span.
struct Span {
    int shown = 0, left = 0, right = -1, top = 0, bottom = -1;

    template <typename Test> void Add(MemoryImage& canvas, Test test) {
        const uint32_t* bits = canvas.GetBits();
        for (int y = 0; y < canvas.mHeight; ++y)
            for (int x = 0; x < canvas.mWidth; ++x) {
                if (!test(bits[y * canvas.mWidth + x])) continue;
                if (shown++ == 0) left = right = x, top = bottom = y;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    // Twice the middle, to keep halves whole.
    int Middle2X() const { return left + right; }
    int Middle2Y() const { return top + bottom; }
};

// A how-to-play column draws its animation clipped to the animation's rectangle, centred in the column,
// with the caption from 650 art pixels down and a glowing frame just around the rectangle: each
// animation is a picture that spans a rectangle of its own size, which ends above the caption,
// and the frame leaves the picture clear.
TEST_F(ContentPak, EveryHowToPlayAnimationShowsItsPicture) {
    LoadEverything();
    for (const char* name : {"QIVANIM_HELP_SWAP3", "QIVANIM_HELP_DIVURADAZ", "QIVANIM_HELP_MULTIPLIER",
                             "QIVANIM_HELP_SPEEDBONUS2", "QIVANIM_HELP_SPEEDBONUS", "QIVANIM_HELP_VARORADE",
                             "QIVANIM_HELP_VEVOZIZIZA", "QIVANIM_HELP_COIN", "QIVANIM_HELP_BOOSTBAR",
                             "QIVANIM_HELP_SCRAMBLER"}) {
        ResourceRef ref = mManager->GetResourceRef(name, ResType_QivAnim);
        QivAnim* anim = ref.GetQivAnim();
        ASSERT_NE(anim, nullptr) << name;
        EXPECT_GE(anim->mAnimWidth, 100) << name;
        EXPECT_GE(anim->mAnimHeight, 100) << name;
        // The page's middle, less 30, is 410 art pixels down: half the height must stay within 240.
        EXPECT_LE(anim->mAnimHeight, 480) << name;
        const int w = anim->mAnimWidth / 2, h = anim->mAnimHeight / 2; // at art 600
        MemoryImage canvas;
        canvas.Create(w, h);
        anim->PlayFromFrame(0);
        anim->Update();
        Graphics g(&canvas);
        g.ClipRect(0, 0, w, h);
        anim->Draw(&g);
        Span picture;
        picture.Add(canvas, [](uint32_t pixel) { return Alpha(pixel) > 128; });
        EXPECT_GE(picture.shown, w * h / 16) << name;
        EXPECT_GE(picture.Width(), w / 4) << name;
        EXPECT_GE(picture.Height(), h / 4) << name;
    }
    MemoryImage* glow = Image("IMAGE_DIALOG_HELP_GLOW");
    ASSERT_NE(glow, nullptr);
    // Drawn at (animation size + 8) / 200 of itself about the animation's centre.
    const int w = glow->mWidth, h = glow->mHeight;
    int covered = 0;
    for (int y = h / 2 - h * 40 / 100; y < h / 2 + h * 40 / 100; ++y)
        for (int x = w / 2 - w * 40 / 100; x < w / 2 + w * 40 / 100; ++x)
            if (Alpha(glow->GetBits()[y * w + x]) > 16) ++covered;
    EXPECT_EQ(0, covered) << "the frame's inside is clear";
}

// The backdrops are drawn over the whole 1920 x 1200 screen (960 x 600 at art 600), the low-detail
// scene's half-size picture as well. The menu's scene is laid out at half that size and drawn as the
// menu draws it: its pictures read at half size, the whole at twice the art scale.
TEST_F(ContentPak, EveryBackdropAnimationCoversTheScreen) {
    LoadEverything();
    for (const char* name :
         {"QIVANIM_BACKGROUNDS_MAIN_MENU", "QIVANIM_BACKGROUNDS_ZARN", "QIVANIM_BACKGROUNDS_ZARN_LO"}) {
        ResourceRef ref = mManager->GetResourceRef(name, ResType_QivAnim);
        QivAnim* anim = ref.GetQivAnim();
        ASSERT_NE(anim, nullptr) << name;
        const bool menu = std::string(name) == "QIVANIM_BACKGROUNDS_MAIN_MENU";
        EXPECT_EQ(menu ? 960 : 1920, anim->mAnimWidth) << name;
        EXPECT_EQ(menu ? 600 : 1200, anim->mAnimHeight) << name;
        // Its pictures are the backdrop records' own images, kept in 32-bit textures.
        ASSERT_FALSE(anim->mImages.empty()) << name;
        for (const QAImage& record : anim->mImages)
            for (const SharedImageRef& image : record.mImages) {
                ASSERT_NE(image.GetMemoryImage(), nullptr) << name;
                EXPECT_NE(image.GetMemoryImage()->mFlags & MemoryImage::FLAG_A8R8G8B8, 0u) << name;
                if (menu) EXPECT_EQ(image.GetMemoryImage(), Image("IMAGE_BACKGROUNDS_MAIN_MENU_MAIN_MENU"));
            }
        if (menu) {
            anim->mImageScale = anim->mDrawScale * 0.5f;
            anim->mDrawScale *= 2;
        }
        MemoryImage canvas;
        canvas.Create(960, 600);
        anim->PlayFromFrame(0);
        anim->Update();
        Graphics g(&canvas);
        anim->Draw(&g);
        Span opaque;
        opaque.Add(canvas, [](uint32_t pixel) { return Alpha(pixel) == 255; });
        EXPECT_EQ(960 * 600, opaque.shown) << name;
        if (menu) {
            // Drawn so, the scene is its still picture at its own size, pixel for pixel.
            MemoryImage* picture = Image("IMAGE_BACKGROUNDS_MAIN_MENU_MAIN_MENU");
            ASSERT_NE(picture, nullptr);
            MemoryImage still;
            still.Create(960, 600);
            Graphics stillGraphics(&still);
            stillGraphics.DrawImage(picture, 0, 0);
            EXPECT_TRUE(std::equal(canvas.GetBits(), canvas.GetBits() + 960 * 600, still.GetBits()));
        }
    }
}

// The flame gem's animations, as the board plays them (a label, or the blast from its start), centred
// on the gem or the blast point by their rectangle's middle: each shows for a moment and ends by
// itself, spreads around that middle over at least half its rectangle and keeps within a rectangle's
// width of it; a gem's smear trails behind it along its way (towards -x or -y: the board turns it for
// the other direction).
TEST_F(ContentPak, TheFlameGemsAnimationsPlayCentredOnTheirGemAndEnd) {
    LoadEverything();
    enum Shape { Round, TrailsLeft, TrailsUp };
    struct Run {
        const char* name;
        const char* label; // null: played from its start
        Shape shape;
    };
    const Run runs[] = {{"QIVANIM_DIVURADAZCREATION", "Creation_Below Gem_Horizontal", Round},
                        {"QIVANIM_DIVURADAZCREATION", "Creation_Above Gem", Round},
                        {"QIVANIM_DIVURADAZCREATION", "smear horizontal", TrailsLeft},
                        {"QIVANIM_DIVURADAZCREATION", "smear vertical", TrailsUp},
                        {"QIVANIM_DIVURADAZEXPLODE", nullptr, Round}};
    for (const Run& run : runs) {
        const std::string what = std::string(run.name) + " " + (run.label ? run.label : "from its start");
        ResourceRef ref = mManager->GetResourceRef(run.name, ResType_QivAnim);
        ASSERT_NE(ref.GetQivAnim(), nullptr) << what;
        std::unique_ptr<QivAnim> anim(ref.GetQivAnim()->Duplicate());
        // The rectangle at art 600, in the middle of a canvas three times its size.
        const int w = anim->mAnimWidth / 2, h = anim->mAnimHeight / 2;
        ASSERT_GT(w, 0) << what;
        ASSERT_GT(h, 0) << what;
        anim->mTransform.m[0][2] = static_cast<float>(w);
        anim->mTransform.m[1][2] = static_cast<float>(h);
        ASSERT_TRUE(run.label ? anim->PlayLabel(run.label) : anim->PlayFromFrame(0)) << what;
        Span seen;
        int updates = 0;
        for (; anim->IsAnimating() && updates < 1000; ++updates) {
            anim->Update();
            anim->mTransformsDirty = true;
            MemoryImage canvas;
            canvas.Create(3 * w, 3 * h);
            Graphics g(&canvas);
            g.SetColor(Color(0, 0, 0));
            g.FillRect(0, 0, 3 * w, 3 * h);
            anim->Draw(&g);
            seen.Add(canvas, [](uint32_t pixel) { return ChannelStep(pixel, 0xFF000000u) > 40; });
        }
        EXPECT_GT(updates, 20) << what;
        EXPECT_LT(updates, 200) << what;
        ASSERT_GT(seen.shown, 0) << what;
        EXPECT_GT(seen.left, 0) << what;
        EXPECT_GT(seen.top, 0) << what;
        EXPECT_LT(seen.right, 3 * w - 1) << what;
        EXPECT_LT(seen.bottom, 3 * h - 1) << what;
        // Doubled: the canvas's middle is at 3w / 2.
        const int dx = seen.Middle2X() - 3 * w, dy = seen.Middle2Y() - 3 * h;
        switch (run.shape) {
        case Round:
            EXPECT_GE(seen.Width(), w / 2) << what;
            EXPECT_GE(seen.Height(), h / 2) << what;
            EXPECT_LE(std::abs(dx), 6) << what;
            EXPECT_LE(std::abs(dy), 6) << what;
            break;
        case TrailsLeft:
            EXPECT_GT(seen.Width(), seen.Height()) << what;
            EXPECT_LT(dx, -w / 2) << what;
            EXPECT_LE(std::abs(dy), 6) << what;
            break;
        case TrailsUp:
            EXPECT_GT(seen.Height(), seen.Width()) << what;
            EXPECT_LT(dy, -h / 2) << what;
            EXPECT_LE(std::abs(dx), 6) << what;
            break;
        }
    }
}

// The top ten writes its names with the letters' "Main" layer (40, 40, 40) on the pale pills, after the badge
// grid has turned the names' "Bevel" layer white: the letters still read dark on the gold pill, their
// strokes (with their smoothed edges) well below the pill's brightness and hardly any of them lighter.
TEST_F(ContentPak, TheTopTensNamesReadDarkOnTheirPillAfterTheBadgeGridsWhiteBevel) {
    LoadEverything();
    auto* font = dynamic_cast<ImageFont*>(FONT_RECORDS_NAME);
    MemoryImage* pill = Image("IMAGE_RECORDS_GOLD_PERSONAL");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(pill, nullptr);
    SetFontLayerColor(font, "Bevel", Color::White);
    SetFontLayerColor(font, "Main", Color(40, 40, 40));
    SetFontLayerColor(font, "OUTLINE", Color(0, 0, 0, 0));
    const std::wstring name = L"Tester Zarnwright";
    const int w = font->StringWidth(name) + 16, h = font->GetHeight() + 16;
    const uint32_t ground = pill->GetBits()[(pill->mHeight / 2) * pill->mWidth + pill->mWidth / 2];
    MemoryImage dest;
    dest.Create(w, h);
    Graphics g(&dest);
    g.SetColor(Color((ground >> 16) & 255, (ground >> 8) & 255, ground & 255));
    g.FillRect(0, 0, w, h);
    g.SetFont(font);
    g.SetColor(Color::White);
    const int baseline = 8 + font->GetAscent();
    g.DrawString(name, 8, baseline);
    auto luma = [](uint32_t p) {
        return (299 * int((p >> 16) & 255) + 587 * int((p >> 8) & 255) + 114 * int(p & 255)) / 1000;
    };
    const int groundLuma = luma(ground);
    int ink = 0, lighter = 0;
    double inkLuma = 0;
    for (int y = baseline - font->GetAscent() * 7 / 10; y < baseline; ++y)
        for (int x = 8; x < 8 + font->StringWidth(name); ++x) {
            const int l = luma(dest.GetBits()[y * w + x]);
            if (std::abs(l - groundLuma) < 24) continue;
            ++ink;
            inkLuma += l;
            lighter += l > groundLuma;
        }
    ASSERT_GT(ink, 0);
    EXPECT_LT(inkLuma / ink, groundLuma - 50) << "ground " << groundLuma;
    EXPECT_LT(lighter * 20, ink) << lighter << " of " << ink << " letter pixels lighter than the pill";
}

} // namespace
} // namespace Sorvan::Test

namespace Sorvan::Test {
namespace {

using namespace Sorvan::Content;

// How much of a written line's box shows the text's own colour, and how much shows anything else
// (its ground, an outline, a shadow): a line smeared into a block of its colour leaves no room for
// the second.
struct Coverage {
    double text = 0, other = 0;
};

// `raise`: the pixels the font's glyphs stand above the line written on.
Coverage WrittenLineCoverage(ImageFont* font, const Color& textColor, const Color& ground, int raise) {
    const std::wstring line = L"HIGH SCORE 0:58 Tester";
    const int w = font->StringWidth(line) + 16, h = font->GetHeight() + 16;
    MemoryImage dest;
    dest.Create(w, h);
    Graphics g(&dest);
    g.SetColor(ground);
    g.FillRect(0, 0, w, h);
    g.SetFont(font);
    g.SetColor(textColor);
    const int baseline = 8 + font->GetAscent();
    g.DrawString(line, 8, baseline + raise);
    // The box of the letters themselves: from the top of the capitals to the baseline.
    const int top = baseline - font->GetAscent() * 7 / 10;
    int text = 0, other = 0, all = 0;
    for (int y = top; y < baseline; ++y)
        for (int x = 8; x < 8 + font->StringWidth(line); ++x) {
            const uint32_t p = dest.GetBits()[y * w + x];
            const int d = std::max({std::abs(int((p >> 16) & 255) - textColor.mRed),
                                    std::abs(int((p >> 8) & 255) - textColor.mGreen),
                                    std::abs(int(p & 255) - textColor.mBlue)});
            ++all;
            if (d <= 48)
                ++text;
            else if (d >= 128)
                ++other;
        }
    return {double(text) / all, double(other) / all};
}

// Every font the game writes in one colour reads as text: in the state it loads in and after the game has
// put a glow back to white, a white line on the violet panels keeps its ground between the letters, and a
// plain face writes black on the pale dialogs as well.
TEST_F(ContentPak, WrittenTextKeepsItsGroundBetweenTheLetters) {
    ASSERT_TRUE(mManager->LoadResources("Init")) << mManager->GetErrorText();
    ASSERT_TRUE(mManager->LoadResources("LoadingThread")) << mManager->GetErrorText();
    const Color violet(0x4A, 0x34, 0x80), lavender(0xD6, 0xCA, 0xF0);
    for (int id = 0; id < RESOURCE_ID_MAX; id++) {
        if (kResourceKinds[id] != ResourceKind_Font) continue;
        const std::string name = kResourceNames[id];
        const FontRecipe* recipe = FindFontRecipe(name);
        ASSERT_NE(recipe, nullptr) << name;
        if (recipe->special) continue; // coloured layer by layer at every drawing
        ResourceRef ref = mManager->GetResourceRef(name, ResType_Font);
        auto* font = dynamic_cast<ImageFont*>(ref.GetFont());
        ASSERT_NE(font, nullptr) << name;
        const int raise = ScaleForArt(recipe->raise, 600);
        Coverage loaded = WrittenLineCoverage(font, Color::White, violet, raise);
        EXPECT_GT(loaded.text, 0.02) << name;
        EXPECT_GT(loaded.other, 0.4) << name << " white, as loaded";
        if (!recipe->outline && !recipe->glow) {
            Coverage dark = WrittenLineCoverage(font, Color::Black, lavender, raise);
            EXPECT_GT(dark.text, 0.02) << name;
            EXPECT_GT(dark.other, 0.4) << name << " black";
        }
        if (recipe->outline) {
            SetFontLayerColor(font, "GLOW", Color::White);
            EXPECT_GT(WrittenLineCoverage(font, Color::White, violet, raise).other, 0.4)
                << name << " white glow";
        }
    }
}

} // namespace
} // namespace Sorvan::Test
