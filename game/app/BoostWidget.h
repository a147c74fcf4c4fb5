#pragma once
#include "framework/curves/CurvedVal.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Widget.h"
#include "game/board/Quor3ButtonListener.h"

#include <vector>

namespace Sorvan {

class BoostWidget;

// One row of the boost shop; its id is the boost index. It bounces in once when the shop slides in.
class BoostWidgetButton : public ButtonWidget {
public:
    BoostWidgetButton(int boost, BoostWidget* shop);

    void Update() override;
    void Draw(Graphics* g) override;

    BoostWidget* shop;
    int bounceDelay = 0; // updates before the bounce starts; 0: none
    CurvedVal bounce;    // the drawing scale
};

// The boost shop: five rows that buy a boost for three games or sell an unused one back, the coin tab
// under the panel and, online, BUY COINS. Counts change at once; the coins are settled and the service
// told only when the shop is committed (removal from the widget tree commits it).
class BoostWidget : public Widget, public Quor3ButtonListener {
public:
    static constexpr int kBuyCoinsId = 100;

    explicit BoostWidget(bool animated = false);
    ~BoostWidget() override;

    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void DrawAll(WidgetFlagsMod& flagsMod, Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void ButtonPress(int id) override;

    // Settles the purchases and sales made in the shop: the coins, and online the requests, sells
    // first. A second call only resends the balance.
    virtual void CommitChanges();

    // The boost's uses left where the shop keeps it: the account's online, the profile's offline.
    static int* UsesLeft(int boost);
    static int ActiveCount();
    // The coin balance with this opening's purchases and sales counted.
    int AvailableCoins() const;
    // Shows the rows and the coin tab at the alpha of the shop: 0 draws nothing.
    bool Shown() { return alpha.GetValue() != 0; }

    std::vector<BoostWidgetButton*> buttons; // in boost order, also children
    CurvedVal alpha;                         // opacity of the whole shop
    CurvedVal slide;                         // 0 hidden above the screen, 1 at home
    CurvedVal catcherDrop;                   // 1 the coin tab fully displaced, 0 at rest
    CurvedVal offset;                        // extra y in pixels of the 1200 layout; set by the menu
    int homeY = 0;
    bool mAnimated; // slides in instead of standing at once
    ButtonWidget* buyCoinsButton = nullptr;
    int pendingChanges[5] = {};
    int pendingCoins = 0;
};

} // namespace Sorvan
