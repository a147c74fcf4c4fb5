#pragma once
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/DialogListener.h"

namespace Sorvan {

// The menu's image button: drawn with its children under one alpha.
class Quor3ButtonWidget : public ButtonWidget, public DialogListener {
public:
    Quor3ButtonWidget(ButtonListener* listener, int id) : ButtonWidget(id, listener) {}

    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    void DialogButtonPress(int, int) override {}
    void DialogButtonDepress(int, int) override {}

    float mAlpha = 1.0f;
};

} // namespace Sorvan
