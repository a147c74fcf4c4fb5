#include "game/app/RecordsScreen.h"

namespace Sorvan {

RecordsScreen::RecordsScreen() {
    mMouseVisible = false;
}

RecordsScreen::~RecordsScreen() = default;

void RecordsScreen::Update() {
    Widget::Update();
}

void RecordsScreen::Draw(Graphics* g) {
    (void)g;
}

void RecordsScreen::SetVisible(bool visible) {
    Widget::SetVisible(visible);
}

void RecordsScreen::ButtonPress(int id) {
    (void)id;
}

void RecordsScreen::ApplyView() {}

} // namespace Sorvan
