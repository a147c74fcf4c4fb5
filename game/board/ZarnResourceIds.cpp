#include "game/board/ZarnResourceIds.h"

#include <cstring>

namespace Sorvan {

MemoryImage* IMAGE_BOOST_ICON_UI_5_SECONDS = nullptr;
MemoryImage* IMAGE_BOOST_ICON_UI_FREE_MULTIPLIER = nullptr;
MemoryImage* IMAGE_BOOST_ICON_UI_MYSTERY_GEM = nullptr;
MemoryImage* IMAGE_BOOST_ICON_UI_DETONATE = nullptr;
MemoryImage* IMAGE_BOOST_ICON_UI_SCRAMBLE = nullptr;
MemoryImage* IMAGE_INGAMEUI_HINT_BUTTON_ZARN = nullptr;
MemoryImage* IMAGE_INGAMEUI_MENU_BUTTON_ZARN = nullptr;
MemoryImage* IMAGE_INGAMEUI_RESET_BUTTON_ZARN = nullptr;
MemoryImage* IMAGE_INGAMEUI_BOTTOM_WIDGET_ZARN = nullptr;
MemoryImage* IMAGE_INGAMEUI_NORMAL_STAR_FRAME = nullptr;
MemoryImage* IMAGE_INGAMEUI_STAR_MEDALS = nullptr;
MemoryImage* IMAGE_RANKUPBAR_BKG = nullptr;

Font* FONT_SPEED_TEXT = nullptr;
Font* FONT_SPEED_SCORE = nullptr;
Font* FONT_SPEED_BONUS = nullptr;
Font* FONT_SCORE = nullptr;

int SOUND_VOICE_ONEMINUTE = -1;
int SOUND_VOICE_GO = -1;
int SOUND_VOICE_BONUSSECONDS = -1;
int SOUND_VOICE_TIMEUP = -1;
int SOUND_VOICE_ANEWHIGHSCORE = -1;
int SOUND_DETONATE_FAIL = -1;
int SOUND_DETONATE_SUCCEED = -1;
int SOUND_BUTTON_RELEASE = -1;
int SOUND_VOICE_25K = -1;
int SOUND_VOICE_50K = -1;
int SOUND_VOICE_75K = -1;
int SOUND_VOICE_100K = -1;
int SOUND_VOICE_125K = -1;
int SOUND_VOICE_150K = -1;
int SOUND_VOICE_175K = -1;
int SOUND_VOICE_200K = -1;
int SOUND_VOICE_225K = -1;
int SOUND_VOICE_250K = -1;
int SOUND_VOICE_300K = -1;
int SOUND_VOICE_350K = -1;
int SOUND_VOICE_400K = -1;
int SOUND_VOICE_450K = -1;
int SOUND_VOICE_500K = -1;

namespace {

struct NamedSound {
    const char* name;
    const int* id;
};

const NamedSound kNamedSounds[] = {
    {"SOUND_VOICE_ONEMINUTE", &SOUND_VOICE_ONEMINUTE},
    {"SOUND_VOICE_GO", &SOUND_VOICE_GO},
    {"SOUND_VOICE_BONUSSECONDS", &SOUND_VOICE_BONUSSECONDS},
    {"SOUND_VOICE_TIMEUP", &SOUND_VOICE_TIMEUP},
    {"SOUND_VOICE_ANEWHIGHSCORE", &SOUND_VOICE_ANEWHIGHSCORE},
    {"SOUND_DETONATE_FAIL", &SOUND_DETONATE_FAIL},
    {"SOUND_DETONATE_SUCCEED", &SOUND_DETONATE_SUCCEED},
    {"SOUND_BUTTON_RELEASE", &SOUND_BUTTON_RELEASE},
    {"SOUND_VOICE_25K", &SOUND_VOICE_25K},
    {"SOUND_VOICE_50K", &SOUND_VOICE_50K},
    {"SOUND_VOICE_75K", &SOUND_VOICE_75K},
    {"SOUND_VOICE_100K", &SOUND_VOICE_100K},
    {"SOUND_VOICE_125K", &SOUND_VOICE_125K},
    {"SOUND_VOICE_150K", &SOUND_VOICE_150K},
    {"SOUND_VOICE_175K", &SOUND_VOICE_175K},
    {"SOUND_VOICE_200K", &SOUND_VOICE_200K},
    {"SOUND_VOICE_225K", &SOUND_VOICE_225K},
    {"SOUND_VOICE_250K", &SOUND_VOICE_250K},
    {"SOUND_VOICE_300K", &SOUND_VOICE_300K},
    {"SOUND_VOICE_350K", &SOUND_VOICE_350K},
    {"SOUND_VOICE_400K", &SOUND_VOICE_400K},
    {"SOUND_VOICE_450K", &SOUND_VOICE_450K},
    {"SOUND_VOICE_500K", &SOUND_VOICE_500K},
};

} // namespace

int GetSoundIdByName(const std::string& name) {
    for (const NamedSound& s : kNamedSounds)
        if (name == s.name) return *s.id;
    return -1;
}

Point GetImageLayoutPosition(const MemoryImage* image) {
    (void)image;
    return Point{0, 0};
}

} // namespace Sorvan
