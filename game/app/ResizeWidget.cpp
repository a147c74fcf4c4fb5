#include "game/app/ResizeWidget.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/app/WindowedButtonWidget.h"
#include "game/resources/ResourceIds.h"

namespace Sorvan {

void ResizeWidget::Update() {
    Widget::Update();
    if (WindowControlsAlphaMoved(mShownAlpha)) MarkDirty();
}

void ResizeWidget::Draw(Graphics* g) {
    if (!IMAGE_MAIN_MENU_RESIZER || !gSorvanAppBase || !gSorvanAppBase->Is3DAccelerated() ||
        !gSorvanAppBase->mIsWindowed)
        return;
    g->SetColor(Color(255, 255, 255, WindowControlsAlpha()));
    g->SetColorizeImages(true);
    g->DrawImageCel(IMAGE_MAIN_MENU_RESIZER, 0, 0, 0);
    g->SetColorizeImages(false);
}

} // namespace Sorvan
