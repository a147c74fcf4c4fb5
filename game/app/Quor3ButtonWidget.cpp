#include "game/app/Quor3ButtonWidget.h"

#include "framework/graphics/Graphics.h"

namespace Sorvan {

void Quor3ButtonWidget::DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) {
    g->SetColor(Color(255, 255, 255, static_cast<int>(mAlpha * 255)));
    g->PushColorMult();
    ButtonWidget::DrawAll(flagsMod, g);
    g->PopColorMult();
}

} // namespace Sorvan
