#include "framework/manager/ResourceManager.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/FakeResourceHost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/resgen/ResourceIdData.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace Sorvan {
namespace {

std::string DataFile() {
    return std::string(std::getenv("SORVAN_SOURCE_DIR")) + "/game/resources/ResourceIds.txt";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ResourceIdTable, NamesAndIds) {
    EXPECT_EQ(GetResourceIdByName("SOUND_BACKGROUND_CHANGE"), 599);
    EXPECT_EQ(SOUND_BACKGROUND_CHANGE_ID, 599);
    EXPECT_EQ(GetResourceIdByName("NO_SUCH_NAME"), RESOURCE_ID_MAX);
    EXPECT_EQ(GetResourceIdByName(""), 807);
    EXPECT_EQ(GetResourceNameById(807), "");
    EXPECT_EQ(GetResourceNameById(-1), "");
    EXPECT_EQ(GetResourceNameById(0), "IMAGE_2DONLY_MAINMENU_BACKGROUND");
    EXPECT_EQ(GetResourceNameById(806), "IMAGE_GEMS_80PX_YELLOW");
    // Spans expand in order: 96X109_2 ... 96X109_9 follow 96X109.
    EXPECT_EQ(GetResourceNameById(10), "IMAGE_BACKGROUNDS_MAIN_MENU_MAIN_MENU_96X109");
    EXPECT_EQ(GetResourceNameById(11), "IMAGE_BACKGROUNDS_MAIN_MENU_MAIN_MENU_96X109_2");
    EXPECT_EQ(GetResourceNameById(18), "IMAGE_BACKGROUNDS_MAIN_MENU_MAIN_MENU_96X109_9");
    for (int id = 0; id < RESOURCE_ID_MAX; id++)
        EXPECT_EQ(GetResourceIdByName(GetResourceNameById(id)), id);
}

TEST(ResourceIdTable, FetchOrdersAreTheGroupsLists) {
    auto expand = [](std::initializer_list<std::pair<int, int>> spans) {
        std::vector<int> ids;
        for (auto [a, b] : spans)
            for (int i = a; i <= b; i++)
                ids.push_back(i);
        return ids;
    };
    std::map<std::string, std::vector<int>> expected = {
        {"2DOnly", expand({{0, 1}})},
        {"Init",
         expand(
             {{122, 128}, {130, 130}, {213, 213}, {220, 220}, {131, 132}, {795, 799}, {133, 142}, {-1, -1}})},
        {"Loader", expand({{151, 153}, {129, 129}, {792, 793}})},
        {"LoadingThread",
         expand({{154, 188}, {598, 598}, {269, 269}, {274, 274}, {258, 258}, {201, 201}, {192, 192},
                 {189, 191}, {193, 200}, {202, 202}, {204, 204}, {203, 203}, {205, 212}, {214, 219},
                 {221, 221}, {224, 224}, {222, 223}, {225, 235}, {247, 247}, {236, 246}, {248, 257},
                 {486, 487}, {597, 597}, {259, 268}, {270, 273}, {275, 314}, {800, 806}, {315, 485},
                 {488, 505}, {579, 596}, {599, 787}})}};
    ASSERT_EQ(kNumResourceFetchOrders, 4);
    for (const ResourceFetchOrder& order : kResourceFetchOrders) {
        std::vector<int> ids;
        for (int i = 0; i < order.count; i++) {
            ids.push_back(order.fetches[i].id);
            int id = order.fetches[i].id;
            bool missing = (id >= 294 && id <= 312) || (id >= 317 && id <= 484);
            EXPECT_EQ(order.fetches[i].allowMissing, missing) << id;
        }
        EXPECT_EQ(ids, expected[order.group]) << order.group;
    }
    EXPECT_EQ(kResourceEffects[0].id, EFFECT_FRAME_INTERP_ID);
    EXPECT_STREQ(kResourceEffects[7].file, "effects\\wave.fx");
    EXPECT_EQ(kResourceEffects[1].bytes, 688);
}

TEST(ResourceIdTable, TheGeneratorRefusesAListThatIsNotTheGames) {
    std::string text = ReadAll(DataFile());
    ResourceIdData data;
    std::string error;
    ASSERT_TRUE(ParseResourceIdData(text, &data, &error)) << error;
    ASSERT_TRUE(CheckResourceIdData(data, &error)) << error;
    struct Case {
        std::string from, to, error;
    } cases[] = {
        {"SOUND_BACKGROUND_CHANGE\n", "SOUND_BADMOVE\n", "the name SOUND_BADMOVE is given twice"},
        {"fetch Init 122-128,", "fetch Init 122-127,", "the fetch order of Init misses id 128"},
        {"fetch Loader 151-153, 129, 792-793", "fetch Loader 151-153, 129, 792",
         "the fetch order of Loader misses id 793"},
        {"fetch Loader 151-153, 129, 792-793", "fetch Loader 151-153, 129, 129, 792-793",
         "the fetch order of Loader names id 129 outside its group or twice"},
        {"fetch Loader 151-153, 129, 792-793", "fetch Loader 151-153, 129, 792-793, 154",
         "the fetch order of Loader names id 154 outside its group or twice"},
        {"FONT_QUINCYCAPS33\n", "IMAGE_QUINCYCAPS33\n",
         "the ids by kind are not 602 images, 98 sounds, 50 fonts, 34 effects, 15 animations and 8 render "
         "effects"},
    };
    for (const Case& c : cases) {
        std::string changed = text;
        size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        changed.replace(at, c.from.size(), c.to);
        ResourceIdData d;
        std::string e;
        EXPECT_TRUE(ParseResourceIdData(changed, &d, &e) && !CheckResourceIdData(d, &e)) << c.to;
        EXPECT_EQ(e, c.error);
    }
    ResourceIdData d;
    EXPECT_FALSE(ParseResourceIdData("range 0-1 Init\nIMAGE_A\n", &d, &error));
    EXPECT_EQ(error, "line 2: the last range does not hold its ids");
}

TEST(ResourceIdTable, OffsetsBeforeAndAfterBinding) {
    UnbindResourceGlobals();
    Testing::ScratchFolder folder;
    folder.WriteFile(
        "m.xml", "<ResourceManifest><Resources id=\"g\"><Image path=\"a\" id=\"IMAGE_CURSOR_HAND\" "
                 "x=\"3\" y=\"-4\"/><Sound path=\"s\" id=\"SOUND_SELECT\"/></Resources></ResourceManifest>");
    Testing::FakeResourceHost host;
    ResourceManager manager(&host);
    ASSERT_TRUE(manager.ParseResourcesFile(folder / "m.xml"));
    EXPECT_EQ(GetImageOffsetX(IMAGE_CURSOR_HAND_ID), 0);
    BindResourceGlobals(&manager);
    EXPECT_EQ(GetImageOffsetX(IMAGE_CURSOR_HAND_ID), 3);
    EXPECT_EQ(GetImageOffsetY(IMAGE_CURSOR_HAND_ID), -4);
    EXPECT_EQ(GetImageOffsetX(SOUND_SELECT_ID), 0);
    EXPECT_EQ(GetImageOffsetY(IMAGE_GEMS_RED_ID), 0);
    EXPECT_EQ(GetResourceIdBySound(12345), RESOURCE_ID_MAX);
    UnbindResourceGlobals();
}

} // namespace
} // namespace Sorvan
