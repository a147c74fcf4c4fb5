#include "game/app/HelpDialog.h"

#include "framework/anim/QivAnim.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Transform.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Checkbox.h"
#include "game/app/Quor3App.h"
#include "game/app/Quor3DialogButton.h"
#include "game/common/ArtScale.h"
#include "game/common/Tweak.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "game/common/DialogIds.h"

#include <algorithm>

namespace Sorvan {

HelpWindow::~HelpWindow() {
    animations.clear();
    captions.clear();
    xOffsets.clear();
    widthFactors.clear();
}

void HelpWindow::AddItem(QivAnim* animation, const std::wstring& caption, int xOffset, float widthFactor) {
    animations.push_back(animation);
    captions.push_back(caption);
    xOffsets.push_back(xOffset);
    widthFactors.push_back(widthFactor);
}

int HelpWindow::ColumnWidth(int width, int n) {
    return static_cast<int>(width / (TWEAK_DOUBLE(4, 0.1) + n));
}

void HelpWindow::Update() {
    Widget::Update();
    // Every page updates every frame, shown or not; the flame gem is on two pages and must advance once.
    bool otherUpdated = false;
    for (QivAnim* animation : animations) {
        if (!animation) continue;
        const bool shared = animation == QIVANIM_HELP_DIVURADAZ;
        if (shared && otherUpdated) continue;
        animation->Update();
        if (!shared) otherUpdated = true;
    }
    MarkDirty();
}

void HelpWindow::SetVisible(bool visible) {
    Widget::SetVisible(visible);
    for (QivAnim* animation : animations) {
        if (!animation) continue;
        animation->ResetMain();
        animation->PlayFromFrame(0);
    }
    // The restart changes what the shown page draws even when no visibility changed (its tab pressed
    // again, or a hidden page that shares an animation with it): its area is drawn again.
    MarkDirty();
}

void HelpWindow::Draw(Graphics* g) {
    const int n = static_cast<int>(animations.size());
    const int colW = ColumnWidth(mWidth, n);
    const double a = ArtResRatio();
    for (int i = 0; i < n; ++i) {
        QivAnim* animation = animations[i];
        const int dx = ScaleForArtRes(xOffsets[i]);
        if (animation) {
            const int w = animation->mAnimWidth, h = animation->mAnimHeight;
            g->PushState();
            g->Translate(static_cast<int>((TWEAK_DOUBLE(5, 0.56) + i) * colW - ScaleForArtRes(w / 2) + dx),
                         mHeight / 2 - ScaleForArtRes(h / 2) - ScaleForArtRes(TWEAK_INT(6, 30)));
            g->ClipRect(static_cast<int>(animation->mAnimX * a), static_cast<int>(animation->mAnimY * a),
                        static_cast<int>(w * a), static_cast<int>(h * a));
            animation->Draw(g);
            g->ClearClipRect();
            g->PopState();
            if (MemoryImage* glow = IMAGE_DIALOG_HELP_GLOW) {
                Transform scale;
                scale.Scale((w + 8) / 200.0f, (h + 8) / 200.0f);
                g->DrawImageTransformF(glow, scale,
                                       static_cast<float>((TWEAK_DOUBLE(7, 0.56) + i) * colW + dx),
                                       static_cast<float>(mHeight / 2 - ScaleForArtRes(TWEAK_INT(8, 30))));
            }
        }
        if (FONT_DIALOG_SMALL_TEXT) g->SetFont(FONT_DIALOG_SMALL_TEXT);
        g->SetColor(Color(255, 255, 255, 255));
        const float factor = widthFactors[i];
        const Rect box(static_cast<int>((TWEAK_DOUBLE(10, 0.63) + i) * colW - 0.5 * colW * factor +
                                        ScaleForArtRes(TWEAK_INT(11, -10)) + dx),
                       ScaleForArtRes(TWEAK_INT(12, 650)),
                       static_cast<int>((colW - ScaleForArtRes(TWEAK_INT(13, 40))) * factor),
                       ScaleForArtRes(TWEAK_INT(14, 200)));
        g->WriteWordWrapped(captions[i], box, -1, 0);
    }
    if (!title.empty()) {
        if (FONT_DIALOG_SMALL_TEXT) g->SetFont(FONT_DIALOG_SMALL_TEXT);
        g->SetColor(Color(255, 255, 255, 255));
        g->WriteString(title, mWidth / 2, ScaleForArtRes(TWEAK_INT(9, 150)), -1, 0);
    }
}

HelpDialog::HelpDialog(bool firstTime)
    : Quor3Dialog(IMAGE_DIALOG_BACKGROUND, nullptr, kHelpDialog, true, L"HOW TO PLAY", L"", L"",
                  BUTTONS_NONE),
      mFirstTime(firstTime) {
    mDraggable = false;
    Resize(ScaleForArtRes(TWEAK_INT(15, 25)), ScaleForArtRes(TWEAK_INT(16, 25)),
           ScaleForArtRes(TWEAK_INT(17, 1550)), ScaleForArtRes(TWEAK_INT(18, 1150)));
    for (QivAnim* animation :
         {QIVANIM_HELP_BOOSTBAR, QIVANIM_HELP_COIN, QIVANIM_HELP_DIVURADAZ, QIVANIM_HELP_SPEEDBONUS2,
          QIVANIM_HELP_MULTIPLIER, QIVANIM_HELP_SCRAMBLER, QIVANIM_HELP_SPEEDBONUS, QIVANIM_HELP_VARORADE,
          QIVANIM_HELP_SWAP3, QIVANIM_HELP_VEVOZIZIZA})
        if (animation) animation->PlayFromFrame(0);
    pageRect =
        Rect(ScaleForArtRes(TWEAK_INT(19, 90)), ScaleForArtRes(TWEAK_INT(20, 130)),
             mWidth - ScaleForArtRes(TWEAK_INT(21, 180)), mHeight - ScaleForArtRes(TWEAK_INT(22, 270)));
    for (HelpWindow*& page : pages) {
        page = new HelpWindow();
        page->SetVisible(false);
        page->ResizeRect(pageRect);
        AddWidget(page);
    }
    pages[0]->SetVisible(true);

    pages[0]->title = L"You have ONE MINUTE to score as many points as possible.";
    pages[0]->AddItem(QIVANIM_HELP_SWAP3, L"Swap adjacent gems to make rows of three.", TWEAK_INT(23, 0),
                      TWEAK_FLOAT(24, 1.0f));
    pages[0]->AddItem(QIVANIM_HELP_DIVURADAZ, L"Match 4 or more gems to create Special Gems.",
                      TWEAK_INT(25, 0), TWEAK_FLOAT(26, 1.0f));
    pages[0]->AddItem(QIVANIM_HELP_MULTIPLIER, L"Clear Multipliers to increase your score.", TWEAK_INT(27, 0),
                      TWEAK_FLOAT(28, 1.0f));
    pages[1]->title = L"The Speed Bonus grants you additional points for every match.";
    pages[1]->AddItem(QIVANIM_HELP_SPEEDBONUS2,
                      L"Make matches quickly to activate and increase your Speed Bonus.", TWEAK_INT(29, 0),
                      TWEAK_FLOAT(30, 0.8f));
    pages[1]->AddItem(QIVANIM_HELP_SPEEDBONUS,
                      L"At +1000, you unlock the Ignition Meter. Fill it to activate Zurazod Aduvo!",
                      TWEAK_INT(31, 0), TWEAK_FLOAT(32, 0.8f));
    pages[2]->title = L"Match 4 or more gems in one move to create Special Gems.";
    pages[2]->AddItem(QIVANIM_HELP_DIVURADAZ, L"Match 4 gems in a row to create a Divur Adaz.",
                      TWEAK_INT(33, 0), TWEAK_FLOAT(34, 1.0f));
    pages[2]->AddItem(QIVANIM_HELP_VARORADE, L"Match 5 gems in a T or L shape to create a Varo Rade.",
                      TWEAK_INT(35, 55), TWEAK_FLOAT(36, 1.25f));
    pages[2]->AddItem(QIVANIM_HELP_VEVOZIZIZA, L"Match 5 gems in a row to create a Vevoziziza.",
                      TWEAK_INT(37, 40), TWEAK_FLOAT(38, 0.75f));
    pages[3]->title = L"Boosts can be purchased with Coins you earn during the game.";
    pages[3]->AddItem(QIVANIM_HELP_COIN,
                      L"Collect Coins as you play! Bonus Coins are awarded at the end of the game.",
                      TWEAK_INT(39, 0), TWEAK_FLOAT(40, 1.0f));
    pages[3]->AddItem(QIVANIM_HELP_BOOSTBAR,
                      L"Each Boost lasts 3 games. Up to 3 Boosts can be active at the same time.",
                      TWEAK_INT(41, -10), TWEAK_FLOAT(42, 1.0f));
    pages[3]->AddItem(QIVANIM_HELP_SCRAMBLER, L"Boosts give you Special Gems and in-game powerups.",
                      TWEAK_INT(43, 0), TWEAK_FLOAT(44, 1.0f));

    static const wchar_t* const kTabLabels[kPages] = {L"HOME", L"SPEED BONUS", L"SPECIAL GEMS",
                                                      L"COINS & BOOSTS"};
    MemoryImage* tabImage = IMAGE_DIALOG_TAB;
    for (int i = kPages - 1; i >= 0; --i) {
        Quor3DialogButton* tab =
            MakeQuor3DialogButton(i, tabImage ? tabImage->GetCelWidth() : ScaleForArtRes(300), this);
        if (tabImage) {
            tab->mComponentImage = tabImage;
            tab->Resize(0, 0, tabImage->GetCelWidth(), tabImage->GetCelHeight());
            tab->mNormalRect = tab->mOverRect = tabImage->GetCelRect(0);
            tab->mDownRect = tabImage->GetCelRect(1);
            tab->mDisabledRect = tabImage->GetCelRect(2);
        }
        tab->SetLabel(kTabLabels[i]);
        tab->mTextOffsetY = -ScaleForArtRes(TWEAK_INT(45, 10));
        tab->Move(pageRect.mX + ScaleForArtRes(TWEAK_INT(46, 30)) + i * ScaleForArtRes(TWEAK_INT(47, 310)),
                  pageRect.mY + ScaleForArtRes(TWEAK_INT(48, 12)));
        AddWidget(tab);
        tabs[i] = tab;
    }
    tabs[0]->SetDisabled(true);
    tabs[0]->mTextOffsetY = 0;

    closeButton = MakeQuor3DialogButton(ID_OK, ScaleForArtRes(TWEAK_INT(49, 320)), this);
    closeButton->Move(mWidth / 2 - ScaleForArtRes(TWEAK_INT(50, 160)),
                      mHeight - ScaleForArtRes(TWEAK_INT(51, 130)));
    closeButton->SetLabel(firstTime ? L"START GAME" : L"CLOSE");
    AddWidget(closeButton);

    if (firstTime) {
        dontShowBox = MakeDialogCheckbox(0, this, ScaleForArtRes(TWEAK_INT(52, 1050)),
                                         ScaleForArtRes(TWEAK_INT(53, 1040)));
        Profile* profile = gQuor3App ? gQuor3App->mProfile : nullptr;
        dontShowBox->SetChecked(profile && (profile->tipFlags & 1) != 0, false);
        AddWidget(dontShowBox);
    }

    const auto makeLink = [this](int id, const wchar_t* label, int x) {
        auto* link = new HyperlinkWidget(id, this);
        link->SetFont(FONT_DIALOG_BUTTONS);
        link->SetLabel(label);
        link->mUnderlineSize = 0;
        link->Resize(x, ScaleForArtRes(940), ScaleForArtRes(160), ScaleForArtRes(50));
        AddWidget(link);
        return link;
    };
    prevLink = makeLink(kPrevId, L"< Prev", ScaleForArtRes(100));
    prevLink->SetVisible(false);
    nextLink = makeLink(kNextId, L"Next >", mWidth - ScaleForArtRes(260));
}

HelpDialog::~HelpDialog() {
    RemoveAllWidgets(true);
}

int HelpDialog::GetSelectedPage() const {
    for (int i = 0; i < kPages; ++i)
        if (tabs[i] && tabs[i]->mDisabled) return i;
    return kPages;
}

void HelpDialog::Update() {
    Quor3Dialog::Update();
    // The time spent building and first drawing the dialog must not be caught up with extra updates.
    if ((!drawnOnce || timerResetPending) && gSorvanAppBase) gSorvanAppBase->ResetUpdateTimer();
    timerResetPending = !drawnOnce;
}

void HelpDialog::Draw(Graphics* g) {
    Quor3Dialog::Draw(g);
    if (mFirstTime) {
        if (FONT_DIALOG_SMALL_TEXT) g->SetFont(FONT_DIALOG_SMALL_TEXT);
        g->SetColor(Color(0, 0, 0, 255));
        g->DrawString(L"Don't show this again", ScaleForArtRes(TWEAK_INT(54, 1100)),
                      ScaleForArtRes(TWEAK_INT(55, 1070)));
    }
    if (IMAGE_DIALOG_BLACK_BOX) g->DrawImageBox(IMAGE_DIALOG_BLACK_BOX, pageRect);
    drawnOnce = true;
}

void HelpDialog::ButtonDepress(int id) {
    Quor3Dialog::ButtonDepress(id);
    int page = GetSelectedPage();
    if (id == kPrevId)
        --page;
    else if (id == kNextId)
        ++page;
    else if (id < 5)
        page = id;
    // A hidden link reached from the keyboard, or two presses in one update, must not leave the pages: they
    // would index a tab before the first or after the last (a departure of kind (b)).
    page = std::clamp(page, 0, kPages - 1);
    for (int j = kPages - 1; j >= 0; --j) {
        BringToFront(tabs[j]);
        const bool selected = j == page;
        tabs[j]->SetDisabled(selected);
        tabs[j]->mTextOffsetY = selected ? 0 : -ScaleForArtRes(TWEAK_INT(56, 10));
        pages[j]->SetVisible(selected);
    }
    BringToFront(tabs[page]);
    prevLink->SetVisible(page > 0);
    nextLink->SetVisible(page < kPages - 1);
}

void HelpDialog::CheckboxChecked(int, bool) {
    if (gQuor3App && gQuor3App->mProfile) gQuor3App->mProfile->tipFlags ^= 1;
}

} // namespace Sorvan
