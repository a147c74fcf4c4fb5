#pragma once
// The resource ids the board names, until the generated id table takes this file's place: every
// global starts empty (images, fonts, effects and animations null, sounds -1), which is how the
// game runs before a group is loaded, so every user checks before it draws or plays.

namespace Sorvan {

class MemoryImage;
class Font;
class PIEffect;
class QivAnim;
class RenderEffectDefinition;

// Numbers of the render-effect ids, which the 3-D device is asked for by number.
enum ResourceIdNumber {
    EFFECT_SCREEN_DISTORT_ID = 148,
    EFFECT_WAVE_ID = 150,
};

extern MemoryImage* IMAGE_GEMS_RED;
extern MemoryImage* IMAGE_GEMS_WHITE;
extern MemoryImage* IMAGE_GEMS_GREEN;
extern MemoryImage* IMAGE_GEMS_YELLOW;
extern MemoryImage* IMAGE_GEMS_PURPLE;
extern MemoryImage* IMAGE_GEMS_ORANGE;
extern MemoryImage* IMAGE_GEMS_BLUE;
extern MemoryImage* IMAGE_COMPLEMENT_GOOD;
extern MemoryImage* IMAGE_COMPLEMENT_EXCELLENT;
extern MemoryImage* IMAGE_COMPLEMENT_AWESOME;
extern MemoryImage* IMAGE_COMPLEMENT_SPECTACULAR;
extern MemoryImage* IMAGE_COMPLEMENT_EXTRAORDINARY;
extern MemoryImage* IMAGE_COMPLEMENT_UNBELIEVABLE;
extern MemoryImage* IMAGE_COMPLEMENT_ZURAZODADUVO;
extern MemoryImage* IMAGE_HEATWAVE;
extern MemoryImage* IMAGE_FIREPARTICLE;
extern MemoryImage* IMAGE_SM_SHARDS;
extern MemoryImage* IMAGE_SM_SHARDS_OUTLINE;
extern MemoryImage* IMAGE_SPARKLE;
extern MemoryImage* IMAGE_LIGHTNING;
extern MemoryImage* IMAGE_INGAMEUI_BOTTOM_FRAME_BACK;
extern MemoryImage* IMAGE_BOOM_NOVA;
extern MemoryImage* IMAGE_BOOM_NUKE;
extern MemoryImage* IMAGE_COIN_GOLD;
extern MemoryImage* IMAGE_COIN_SILVER;
extern MemoryImage* IMAGE_FX_STEAM;
extern MemoryImage* IMAGE_GEM_FRUIT_SPARK;
extern MemoryImage* IMAGE_GRITTYBLURRY;
extern MemoryImage* IMAGE_HYPERFLARELINE;
extern MemoryImage* IMAGE_HYPERFLARERING;
extern MemoryImage* IMAGE_LIGHTNING_CENTER;
extern MemoryImage* IMAGE_LIGHTNING_TEX;
extern MemoryImage* IMAGE_SPARKLET;
extern MemoryImage* IMAGE_SPARKLET_FAT;
extern MemoryImage* IMAGE_VERTICAL_STREAK;

extern Font* FONT_FLOATERS;

extern PIEffect* PIEFFECT_BOOST_GEM_APPEAR;
extern PIEffect* PIEFFECT_BOOSTGEM;
extern PIEffect* PIEFFECT_COINSPARKLE;
extern PIEffect* PIEFFECT_DETONATE;
extern PIEffect* PIEFFECT_HINTFLASH;
extern PIEffect* PIEFFECT_VEVOZIZIZA;
extern PIEffect* PIEFFECT_LEVELBAR;
extern PIEffect* PIEFFECT_MULTIPLIER;
extern PIEffect* PIEFFECT_SPEEDBOARD_FLAME;
extern PIEffect* PIEFFECT_SPEEDTEXT_FLAME;
extern PIEffect* PIEFFECT_VARORADE;

extern QivAnim* QIVANIM_DIVURADAZCREATION;
extern QivAnim* QIVANIM_DIVURADAZEXPLODE;

extern RenderEffectDefinition* EFFECT_SCREEN_DISTORT;
extern RenderEffectDefinition* EFFECT_WAVE;

extern int SOUND_MULTIPLIER_UP2_1;
extern int SOUND_MULTIPLIER_UP2_2;
extern int SOUND_MULTIPLIER_UP2_3;
extern int SOUND_MULTIPLIER_UP2_4;
extern int SOUND_BADMOVE;
extern int SOUND_BOMB_EXPLODE;
extern int SOUND_COIN_CREATED;
extern int SOUND_COINS_CASHED;
extern int SOUND_COMBO_1;
extern int SOUND_COMBO_2;
extern int SOUND_COMBO_3;
extern int SOUND_COMBO_4;
extern int SOUND_COMBO_5;
extern int SOUND_COMBO_6;
extern int SOUND_COMBO_7;
extern int SOUND_COUNTDOWN_WARNING;
extern int SOUND_DOUBLESET;
extern int SOUND_ELECTRO_EXPLODE;
extern int SOUND_ELECTRO_PATH;
extern int SOUND_ELECTRO_PATH2;
extern int SOUND_FLAMEBONUS;
extern int SOUND_FLAMELOOP;
extern int SOUND_FLAMESPEED1;
extern int SOUND_GEM_HIT;
extern int SOUND_GEM_SHATTERS;
extern int SOUND_VEVOZIZIZA_CREATE;
extern int SOUND_LASERGEM_CREATED;
extern int SOUND_MULTIPLIER_APPEARS;
extern int SOUND_MULTIPLIER_RARERU;
extern int SOUND_POWERGEM_CREATED;
extern int SOUND_PREBLAST;
extern int SOUND_REWIND;
extern int SOUND_SCRAMBLE;
extern int SOUND_SMALL_EXPLODE;
extern int SOUND_SPEEDMATCH1;
extern int SOUND_SPEEDMATCH2;
extern int SOUND_SPEEDMATCH3;
extern int SOUND_SPEEDMATCH4;
extern int SOUND_SPEEDMATCH5;
extern int SOUND_SPEEDMATCH6;
extern int SOUND_SPEEDMATCH7;
extern int SOUND_SPEEDMATCH8;
extern int SOUND_SPEEDMATCH9;
extern int SOUND_START_ROTATE;
extern int SOUND_VOICE_AWESOME;
extern int SOUND_VOICE_ZURAZODADUVO;
extern int SOUND_VOICE_EXCELLENT;
extern int SOUND_VOICE_EXTRAORDINARY;
extern int SOUND_VOICE_GAMEOVER;
extern int SOUND_VOICE_GOOD;
extern int SOUND_VOICE_LEVELCOMPLETE;
extern int SOUND_VOICE_SPECTACULAR;
extern int SOUND_VOICE_THIRTYSECONDS;
extern int SOUND_VOICE_UNBELIEVABLE;

} // namespace Sorvan
