#include "game/app/WindowedButtonWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/MainMenu.h"
#include "game/app/Quor3App.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

WindowedButtonWidget::WindowedButtonWidget(ButtonListener* listener) : ButtonWidget(kId, listener) {
    mButtonImage = IMAGE_WINDOWED_BUTTON;
    if (IMAGE_WINDOWED_BUTTON) {
        mNormalRect = IMAGE_WINDOWED_BUTTON->GetCelRect(0);
        mOverRect = IMAGE_WINDOWED_BUTTON->GetCelRect(1);
        mDownRect = IMAGE_WINDOWED_BUTTON->GetCelRect(2);
    }
    mDoFinger = true;
}

void WindowedButtonWidget::Update() {
    ButtonWidget::Update();
    // The fade-in belongs to the menu: the button draws again when it has moved on.
    if (WindowControlsAlphaMoved(mShownAlpha)) MarkDirty();
}

void WindowedButtonWidget::Draw(Graphics* g) {
    g->SetColor(Color(255, 255, 255, WindowControlsAlpha()));
    g->PushColorMult();
    ButtonWidget::Draw(g);
    g->PopColorMult();
}

bool WindowControlsAlphaMoved(int& shown) {
    const int alpha = WindowControlsAlpha();
    if (alpha == shown) return false;
    shown = alpha;
    return true;
}

int WindowControlsAlpha() {
    MainMenu* menu = gQuor3App ? gQuor3App->mMainMenu : nullptr;
    if (!menu || !menu->mWindowControlsFade.IsSet()) return 255;
    return static_cast<int>(255 * (1 - menu->mWindowControlsFade.GetValue()));
}

} // namespace Sorvan
