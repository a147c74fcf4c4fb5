#pragma once
#include "game/app/NewUserDialog.h"

namespace Sorvan {

// The first-run name dialog ("WELCOME NEW USER", id 1): a name and GO, or the social network's
// sign-in button (id 0) instead.
class WelcomeDialog : public NewUserDialog {
public:
    WelcomeDialog();

    void AddedToManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    // Besides the footer answers, the sign-in button goes to the application's dialog answer.
    void ButtonDepress(int id) override;
};

} // namespace Sorvan
