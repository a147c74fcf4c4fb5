#include "game/board/BoardArt.h"

#include "game/app/Quor3App.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

namespace {

template <typename T> void FillIfEmpty(T*& slot, T* value) {
    if (!slot) slot = value;
}

} // namespace

Point BoardArt::Offset(const MemoryImage* image) const {
    auto it = offsets.find(image);
    return it == offsets.end() ? Point{0, 0} : it->second;
}

BoardArt& GetBoardArt() {
    static BoardArt art;
    return art;
}

void FillBoardArtFromResources(BoardArt& art) {
    MemoryImage* const gems[7] = {IMAGE_GEMS_RED,    IMAGE_GEMS_WHITE,  IMAGE_GEMS_GREEN, IMAGE_GEMS_YELLOW,
                                  IMAGE_GEMS_PURPLE, IMAGE_GEMS_ORANGE, IMAGE_GEMS_BLUE};
    MemoryImage* const words[7] = {IMAGE_COMPLEMENT_GOOD,          IMAGE_COMPLEMENT_EXCELLENT,
                                   IMAGE_COMPLEMENT_AWESOME,       IMAGE_COMPLEMENT_SPECTACULAR,
                                   IMAGE_COMPLEMENT_EXTRAORDINARY, IMAGE_COMPLEMENT_UNBELIEVABLE,
                                   IMAGE_COMPLEMENT_ZURAZODADUVO};
    for (int c = 0; c < 7; ++c) {
        FillIfEmpty(art.gems[c], gems[c]);
        FillIfEmpty(art.complement[c], words[c]);
    }
    FillIfEmpty(art.bottomFrameBack, IMAGE_INGAMEUI_BOTTOM_FRAME_BACK);
    if (gQuor3App) FillIfEmpty(art.coin, gQuor3App->mCoinImage);
}

} // namespace Sorvan
