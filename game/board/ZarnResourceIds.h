#pragma once
// The resource ids of the timed board that the id table does not name yet; they join the
// generated table under the same names. Like every id before its group is loaded, images and
// fonts are null and sounds -1.
#include "framework/graphics/Rect.h"

#include <string>

namespace Sorvan {

class Font;
class MemoryImage;

extern MemoryImage* IMAGE_BOOST_ICON_UI_5_SECONDS;
extern MemoryImage* IMAGE_BOOST_ICON_UI_FREE_MULTIPLIER;
extern MemoryImage* IMAGE_BOOST_ICON_UI_MYSTERY_GEM;
extern MemoryImage* IMAGE_BOOST_ICON_UI_DETONATE;
extern MemoryImage* IMAGE_BOOST_ICON_UI_SCRAMBLE;
extern MemoryImage* IMAGE_INGAMEUI_HINT_BUTTON_ZARN;
extern MemoryImage* IMAGE_INGAMEUI_MENU_BUTTON_ZARN;
extern MemoryImage* IMAGE_INGAMEUI_RESET_BUTTON_ZARN;
extern MemoryImage* IMAGE_INGAMEUI_BOTTOM_WIDGET_ZARN;
extern MemoryImage* IMAGE_INGAMEUI_NORMAL_STAR_FRAME;
extern MemoryImage* IMAGE_INGAMEUI_STAR_MEDALS;
extern MemoryImage* IMAGE_RANKUPBAR_BKG;

extern Font* FONT_SPEED_TEXT;
extern Font* FONT_SPEED_SCORE;
extern Font* FONT_SPEED_BONUS;
extern Font* FONT_SCORE;

extern int SOUND_VOICE_ONEMINUTE;
extern int SOUND_VOICE_GO;
extern int SOUND_VOICE_BONUSSECONDS;
extern int SOUND_VOICE_TIMEUP;
extern int SOUND_VOICE_ANEWHIGHSCORE;
extern int SOUND_DETONATE_FAIL;
extern int SOUND_DETONATE_SUCCEED;
extern int SOUND_BUTTON_RELEASE;
extern int SOUND_VOICE_25K;
extern int SOUND_VOICE_50K;
extern int SOUND_VOICE_75K;
extern int SOUND_VOICE_100K;
extern int SOUND_VOICE_125K;
extern int SOUND_VOICE_150K;
extern int SOUND_VOICE_175K;
extern int SOUND_VOICE_200K;
extern int SOUND_VOICE_225K;
extern int SOUND_VOICE_250K;
extern int SOUND_VOICE_300K;
extern int SOUND_VOICE_350K;
extern int SOUND_VOICE_400K;
extern int SOUND_VOICE_450K;
extern int SOUND_VOICE_500K;

// The sound id of a resource name ("SOUND_VOICE_25K"), -1 for a name that names no sound.
int GetSoundIdByName(const std::string& name);
// The top-left corner that the layout gives an image, art pixels; (0, 0) until the layout is loaded.
Point GetImageLayoutPosition(const MemoryImage* image);

} // namespace Sorvan
