#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan::Content {

// How an image is drawn; each kind is one function of ContentArt.cpp.
enum class Art {
    Gem,          // a spinning gem, the colour's own silhouette
    GemNormal,    // its normal map
    GemShadow,    // its soft shadow
    GemsShadowed, // one still gem per colour
    Panel,        // rounded frame with a border
    Sheet, // a dialog's pale sheet: slightly rounded, no border, so the dialog's own layout reaches its edge
    ShopPanel,    // the same with a notch in the middle of its top edge, through which a tab behind shows
    Button,       // rounded button, one cel per state
    WindowButton, // small button with a window drawn on its face, one cel per state
    Glow,         // soft radial glow
    Hole,         // clear in the middle, turning black towards the edges (a spotlight's cut-out)
    GlowFrame,    // clear inside a soft glowing square band at eight ninths of the half-size
    Star,         // four-pointed sparkle, turning over the cels
    Ring,         // thin ring, growing over the cels
    LevelRing,    // a ring of one size in a badge level's metal, just outside an emblem seven tenths of the
                  // canvas's shorter side across: the last cel is the top level (Ruby), the cels before it
                  // the levels below, down to "not earned" where there are five
    Coin,         // a spinning coin
    Badge,        // round emblem with a rim; the cels dim or light it
    Emblem,       // a badge's own emblem, in its own colour and never in a level's metal (the level rings
                  // alone show those): a picture of two cels is the badge its name gives, dim then lit; a
                  // picture of more holds the badges by id, lit
    Plate,        // the emblem's disc, centred across and standing on the canvas's foot, its diameter four
                  // fifths of the canvas's height
    Medal,        // medal in the cel's metal colour
    Ribbon,       // a medal's ribbon: two tails hanging apart from the top middle, each ending in a notch
    Arrow,        // arrow head pointing right, turning over the cels
    ArrowDown,    // arrow head pointing down, the way the board turns it out from a gem
    Word,         // text in the logo face
    Backdrop,     // night-sky gradient with soft hills
    GameBackdrop, // the same with a full moon in the middle, behind the board
    Foreground,   // near hills under a clear sky
    Bar,          // horizontal fill bar
    RowPill,      // the same through a band of the cel (3/16 to 31/32 of its height), clear around it
    SliderTrack,  // the same, clear at its ends where the handle's middle stops
    CheckBox,     // a dialog's check box: a panel seven twelfths of the cel's size at its right edge and
                  // a twelfth below its top, so that a box placed near a dialog's edge, or just above its
                  // footer buttons, stands clear of them
    CheckMark,    // the ticked box, an emblem, placed the same way
    Texture,      // tiling stone texture
    Shard,        // broken gem fragments
    Flame,        // teardrop flame flickering over the cels
    Bolt,         // lightning streak
    Cursor,       // pointer arrow with its tip at the top left (a picture of one)
    Orb,          // crystal ball with swirling light
    Ripple,       // disc whose grey is the distance from its centre: the shock wave's height profile
    Clear,        // nothing: a picture that only gives a size and a place
    // The mouse cursors, each with its hot spot at the cel's centre: an arrow, a pointing hand, a closed
    // hand.
    CursorPointer,
    CursorHand,
    CursorGrab,
};

// One image id (or every id starting with the prefix before a trailing '*'): the cel size at art 1200
// (0 x 0 takes "WxH" from the end of the id's name), the grid and the offsets at art 1200.
struct ImageRecipe {
    const char* name;
    int celWidth, celHeight;
    int rows, cols;
    int x, y;
    Art art;
    uint32_t color; // 0xRRGGBB; 0 takes the colour from the name (gems, coins)
    const char* words = nullptr;
    // Canvas at art 1200 right of and below the cels, over which the last cels' shading carries on.
    int extendRight = 0, extendDown = 0;
};

enum class Tone { Click, Chime, Blast, Rise, Whoosh, Coin, Buzz, Voice };

struct SoundRecipe {
    const char* name; // id or prefix with '*'
    Tone tone;
    int milliseconds;
    double pitch;                // Hz of the base note
    const char* words = nullptr; // spoken text of a voice
};

struct FontRecipe {
    const char* name;
    const char* face;              // DejaVu face file stem
    int pixels;                    // em size at art 1200
    bool outline, glow;            // "OUTLINE" and "GLOW" layers under the main one
    const char* special = nullptr; // "bevel", "play", "floaters", "counter": the layer sets of those fonts
    // No letter or digit starts its ink left of its pen: those the face starts further left stand right
    // by as much, their advances unchanged.
    bool inkFromPen = false;
    // Pixels of the 1200-line art by which every glyph stands above the line it is written on.
    int raise = 0;
};

enum class Effect { Burst, Fountain, Trail, Flames, Rays, Stars };

struct EffectRecipe {
    const char* name;
    Effect effect;
    uint32_t color;
    // 0: the effect keeps emitting until its owner stops it. Otherwise it emits for that many frames and
    // ends by itself once its last particles have died (for owners that wait for it to end).
    int burstFrames = 0;
};

const std::vector<ImageRecipe>& ImageRecipes();
const std::vector<SoundRecipe>& SoundRecipes();
const std::vector<FontRecipe>& FontRecipes();
const std::vector<EffectRecipe>& EffectRecipes();

// The recipe of an id: an exact entry, else the longest prefix entry; null when none.
const ImageRecipe* FindImageRecipe(const std::string& name);
// The manifest's texture options of an image, each " name=\"true\"": the gem strips and their normal maps
// are read whole by the render effects, so each is one texture ("minsubdivide"); the backdrops' gradients
// keep 32-bit textures ("a8r8g8b8"), where an opaque image would otherwise get 16-bit ones.
std::string ImageTextureOptions(const ImageRecipe& recipe);
const SoundRecipe* FindSoundRecipe(const std::string& name);
const FontRecipe* FindFontRecipe(const std::string& name);
const EffectRecipe* FindEffectRecipe(const std::string& name);
// True when an entry's name (exact or prefix) covers the id.
bool RecipeCovers(const char* entry, const std::string& name);

// A length of art 1200 at another art: product first, truncating division.
inline int ScaleForArt(int length1200, int art) {
    return length1200 * art / 1200;
}

// The cel size at art 1200 of an image recipe for an id (parsing "WxH" where the recipe says 0).
void CelSize1200(const ImageRecipe& recipe, const std::string& name, int* width, int* height);

// The manifest path of an id's file (images and fonts under their 1200 folder, redirected at load).
std::string ContentPath(const std::string& name);

// Colour index of a gem name's colour word (RED 0 ... BLUE 6), -1 when none.
int GemColorOf(const std::string& name);
extern const uint32_t kGemColors[7];

} // namespace Sorvan::Content
