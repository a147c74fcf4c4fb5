#pragma once
#include "framework/graphics/Rect.h"

#include <unordered_map>

namespace Sorvan {

class Font;
class MemoryImage;

// The pictures, fonts and sounds the board draws and plays from its HUD and input. Every entry may be
// missing (null, sounds -1): what is missing is skipped. The resource table fills what it has
// (FillBoardArtFromResources); tests and tools fill the rest with pictures of their own.
struct BoardArt {
    MemoryImage* gems[7] = {};
    MemoryImage* gemsShadow[7] = {};
    MemoryImage* gemsNormal[7] = {};
    // The application's pre-rendered gems: 15 scale steps per colour, step 7 at scale 1.
    MemoryImage* prerendered[7][15] = {};
    MemoryImage* topFrame = nullptr;
    MemoryImage* bottomFrame = nullptr;
    MemoryImage* topFrameGlow = nullptr;
    MemoryImage* bottomFrameGlow = nullptr;
    MemoryImage* bottomFrameBack = nullptr;
    MemoryImage* coinSlot = nullptr;
    MemoryImage* coinCatcher = nullptr;
    MemoryImage* topWidget = nullptr;
    MemoryImage* hintArrow = nullptr;
    MemoryImage* selector = nullptr;
    MemoryImage* boostButtonFace = nullptr;
    MemoryImage* boostButtonGlow = nullptr;
    MemoryImage* boostButtonShadow = nullptr;
    MemoryImage* boostbarBkg = nullptr;
    MemoryImage* scrambleArrows = nullptr;
    MemoryImage* vevozizizaFrame = nullptr;
    MemoryImage* vevozizizaColorGlow = nullptr;
    MemoryImage* multiplierOld[8] = {}; // the next multiplier's badge, x2 to x9
    MemoryImage* multiplierOldStreak = nullptr;
    MemoryImage* coin = nullptr;
    MemoryImage* coinShadow = nullptr;
    MemoryImage* greenQuestion = nullptr;
    MemoryImage* multiplierLargeBack = nullptr;
    MemoryImage* multiplierLargeFront = nullptr;
    MemoryImage* transparentHole = nullptr;
    MemoryImage* restartBar = nullptr;
    MemoryImage* replay = nullptr;
    MemoryImage* complement[7] = {}; // the move words, GOOD to ZURAZOD ADUVO

    Font* huge = nullptr;
    Font* tooltip = nullptr;
    Font* popupCount = nullptr;
    Font* popupText = nullptr;
    Font* multiplier = nullptr;
    Font* timerLarge = nullptr;
    Font* timerSmall = nullptr;
    Font* speedText = nullptr;
    Font* speedScore = nullptr;
    Font* score = nullptr;

    int soundSelect = -1;
    int soundButtonRelease = -1;
    int soundBackToMain = -1;

    // The manifest offsets of the in-game interface pictures, art pixels; a missing one is (0, 0).
    std::unordered_map<const MemoryImage*, Point> offsets;

    // The gem strip of a colour; null outside 0..6.
    MemoryImage* Gem(int colour) const { return ValidColour(colour) ? gems[colour] : nullptr; }
    MemoryImage* GemShadow(int colour) const { return ValidColour(colour) ? gemsShadow[colour] : nullptr; }
    MemoryImage* Prerendered(int colour, int step) const {
        return ValidColour(colour) && step >= 0 && step < 15 ? prerendered[colour][step] : nullptr;
    }
    // The table's own offset of an image, else the manifest's, else (0, 0).
    Point Offset(const MemoryImage* image) const;
    static bool ValidColour(int colour) { return colour >= 0 && colour < 7; }
};

// The one table the board draws from.
BoardArt& GetBoardArt();
// Fills the entries from the resource globals that are loaded; an entry whose resource is missing keeps
// what it held.
void FillBoardArtFromResources(BoardArt& art);

} // namespace Sorvan
