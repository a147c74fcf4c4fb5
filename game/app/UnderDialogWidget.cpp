#include "game/app/UnderDialogWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/Quor3App.h"

#include <climits>

namespace Sorvan {

UnderDialogWidget::UnderDialogWidget() {
    mMouseVisible = false;
    mClip = false;
    mDirty = true;
}

void UnderDialogWidget::Update() {
    Widget::Update();
    if (gQuor3App && gQuor3App->mUnderDialogFade > 0 && gQuor3App->mHasFocus) MarkDirty();
}

void UnderDialogWidget::Draw(Graphics* g) {
    if (mWidgetManager) mWidgetManager->FlushOverlays(INT_MAX);
    const float fade = gQuor3App ? gQuor3App->mUnderDialogFade : 0.0f;
    g->SetColor(Color(0, 0, 0, static_cast<int>(160 * fade)));
    g->FillRectR(gQuor3App ? Rect(0, 0, gQuor3App->mWidth, gQuor3App->mHeight) : Rect(0, 0, mWidth, mHeight));
}

} // namespace Sorvan
