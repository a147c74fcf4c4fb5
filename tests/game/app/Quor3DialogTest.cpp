#include "framework/graphics/MemoryImage.h"
#include "framework/widget/WidgetManager.h"
#include "game/board/Quor3ButtonListener.h"
#include "game/app/Quor3Dialog.h"
#include "game/app/Quor3DialogButton.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/game/TestGameApp.h"
#include "tests/support/WidgetClick.h"

#include <gtest/gtest.h>

namespace Sorvan::Test {

namespace {

enum { PRESS = 501, RELEASE, OVER, LEAVE };

// The game application with a three-cel dialog button image and the button sounds told apart.
class GameDialogs : public ::testing::Test {
protected:
    GameDialogs() {
        buttonImage.Create(120, 90);
        buttonImage.mNumRows = 3;
        savedImage = IMAGE_DIALOG_BUTTON;
        IMAGE_DIALOG_BUTTON = &buttonImage;
        saved = {SOUND_BUTTON_PRESS, SOUND_BUTTON_RELEASE, SOUND_BUTTON_MOUSEOVER, SOUND_BUTTON_MOUSELEAVE};
        SOUND_BUTTON_PRESS = PRESS;
        SOUND_BUTTON_RELEASE = RELEASE;
        SOUND_BUTTON_MOUSEOVER = OVER;
        SOUND_BUTTON_MOUSELEAVE = LEAVE;
    }
    ~GameDialogs() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        IMAGE_DIALOG_BUTTON = savedImage;
        SOUND_BUTTON_PRESS = saved[0];
        SOUND_BUTTON_RELEASE = saved[1];
        SOUND_BUTTON_MOUSEOVER = saved[2];
        SOUND_BUTTON_MOUSELEAVE = saved[3];
    }
    WidgetManager* manager() { return app.mWidgetManager; }
    Quor3Dialog* Show(int id, int buttonMode, const std::wstring& footer = L"") {
        return static_cast<Quor3Dialog*>(
            app.ShowDialog(id, true, L"QUIT", L"Do you want to leave?", footer, buttonMode)
                ->GetDialogWidget());
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i)
            manager()->UpdateFrame();
    }
    void Click(Widget* w) { ClickCentre(*manager(), w); }
    std::vector<int> SoundIds() const {
        std::vector<int> ids;
        for (const PlayedSound& s : app.sounds)
            ids.push_back(s.id);
        return ids;
    }

    TestGameApp app;
    MemoryImage buttonImage;
    MemoryImage* savedImage;
    std::array<int, 4> saved;
};

TEST_F(GameDialogs, TheApplicationMakesEveryDialogInTheGamesLook) {
    Quor3Dialog* d = Show(33, Dialog::BUTTONS_YES_NO);
    auto* yes = dynamic_cast<Quor3DialogButton*>(d->mYesButton);
    auto* no = dynamic_cast<Quor3DialogButton*>(d->mNoButton);
    ASSERT_TRUE(yes && no);
    EXPECT_EQ(1000, yes->mId);
    EXPECT_EQ(1001, no->mId);
    EXPECT_EQ(L"YES", yes->mLabel);
    EXPECT_EQ(L"NO", no->mLabel);
    EXPECT_EQ(&buttonImage, yes->mComponentImage);
    EXPECT_EQ(30, yes->mHeight);
    EXPECT_DOUBLE_EQ(0.2, yes->mOverAlphaFadeInSpeed);
    EXPECT_DOUBLE_EQ(0.1, yes->mOverAlphaFadeOutSpeed);
    EXPECT_TRUE(yes->mDoFinger);
    EXPECT_EQ(d, yes->mParent);
    EXPECT_EQ(3, d->mZOrder);
    EXPECT_FALSE(d->mClip);
    EXPECT_EQ(90, d->mContentInsets.mLeft);
    EXPECT_EQ(45, d->mContentInsets.mBottom);
    EXPECT_EQ(-6, d->mLineSpacingOffset);
    EXPECT_EQ(Color(0, 0, 0), d->GetColor(Dialog::COLOR_LINES));

    // The toolkit's own 24-pixel margins inside the background, at every art.
    EXPECT_EQ(24, d->mBackgroundInsets.mLeft);
    EXPECT_EQ(24, d->mBackgroundInsets.mTop);
    EXPECT_EQ(24, d->mBackgroundInsets.mRight);
    EXPECT_EQ(24, d->mBackgroundInsets.mBottom);

    Dialog plain(nullptr, nullptr, 7, false, L"QUIT", L"Do you want to leave?", L"", Dialog::BUTTONS_YES_NO);
    plain.mBackgroundInsets = d->mBackgroundInsets;
    plain.mContentInsets = d->mContentInsets;
    plain.mLineSpacingOffset = d->mLineSpacingOffset;
    plain.mSpaceAfterHeader = d->mSpaceAfterHeader;
    plain.mButtonHeight = d->mButtonHeight;
    EXPECT_EQ(plain.GetPreferredHeight(960) + 20, d->GetPreferredHeight(960));
}

TEST_F(GameDialogs, ClicksAreIgnoredWhileOpeningAndAnsweredOnceOpen) {
    Quor3Dialog* d = Show(33, Dialog::BUTTONS_YES_NO);
    Updates(5);
    Click(d->mYesButton);
    EXPECT_EQ(Dialog::NO_RESULT, d->mResult);
    EXPECT_TRUE(app.sounds.empty());

    Updates(30);
    EXPECT_DOUBLE_EQ(1.0, d->mOpenCurve.GetValue());
    Click(d->mYesButton);
    EXPECT_EQ(1000, d->mResult);
    EXPECT_EQ((std::vector<int>{OVER, PRESS, RELEASE}), SoundIds());
}

TEST_F(GameDialogs, TheOpeningOvershootsAndSettlesAtFullSize) {
    Quor3Dialog* d = Show(33, Dialog::BUTTONS_YES_NO);
    EXPECT_DOUBLE_EQ(0.0, d->mOpenCurve.GetValue());
    double highest = 0;
    int steps = 0;
    while (d->mOpenCurve.IsActive() && steps < 100) {
        Updates(1);
        highest = std::max(highest, d->mOpenCurve.GetValue());
        ++steps;
    }
    EXPECT_GT(highest, 1.0);
    EXPECT_NEAR(30, steps, 1);
    EXPECT_DOUBLE_EQ(1.0, d->mOpenCurve.GetValue());
}

TEST_F(GameDialogs, ADoubleCloseStartsOnceFromWhereTheOpeningStood) {
    Quor3Dialog* d = Show(33, Dialog::BUTTONS_YES_NO);
    Updates(10);
    const double standing = d->mOpenCurve.GetValue();
    ASSERT_GT(standing, 0.0);
    d->BeginClose();
    EXPECT_TRUE(d->mClosing);
    EXPECT_NEAR(standing, d->mOpenCurve.GetValue(), 1e-9);
    Updates(5);
    const double midway = d->mOpenCurve.GetValue();
    const double position = d->mOpenCurve.mPosition;
    EXPECT_LT(midway, standing);
    d->BeginClose();
    EXPECT_EQ(position, d->mOpenCurve.mPosition);
    EXPECT_EQ(midway, d->mOpenCurve.GetValue());

    Updates(14);
    EXPECT_EQ(d, app.GetDialog(33));
    Updates(1);
    EXPECT_EQ(nullptr, app.GetDialog(33));
    EXPECT_FALSE(manager()->HasWidget(d));
}

TEST_F(GameDialogs, AClosingDialogsButtonsAreSilentAndWithoutEffect) {
    Quor3Dialog* d = Show(33, Dialog::BUTTONS_YES_NO);
    Updates(40);
    d->BeginClose();
    app.sounds.clear();
    d->ButtonPress(1000);
    d->ButtonDepress(1000);
    EXPECT_EQ(Dialog::NO_RESULT, d->mResult);
    EXPECT_TRUE(app.sounds.empty());
}

TEST_F(GameDialogs, EscapeAnswersOnlyWhenTheDialogSaysSo) {
    Quor3Dialog* ok = Show(0, Dialog::BUTTONS_FOOTER, L"OK");
    Updates(40);
    ok->KeyDown(27);
    EXPECT_EQ(Dialog::NO_RESULT, ok->mResult);
    ok->mEscapeAnswers = true;
    ok->KeyDown(27);
    EXPECT_EQ(1000, ok->mResult);
    EXPECT_EQ((std::vector<int>{RELEASE}), SoundIds());

    Quor3Dialog* question = Show(33, Dialog::BUTTONS_YES_NO);
    question->mEscapeAnswers = true;
    question->KeyDown(27);
    EXPECT_EQ(1001, question->mResult);
}

TEST_F(GameDialogs, ADialogButtonAsksForItsTooltipOnlyWithAText) {
    Quor3DialogButton* button = MakeQuor3DialogButton(5, 200, nullptr);
    EXPECT_EQ(200, button->mWidth);
    EXPECT_EQ(30, button->mHeight);
    button->Move(100, 300);
    manager()->AddWidget(button);
    button->mIsOver = true;
    button->Update();
    EXPECT_TRUE(app.tooltips.requests.empty());

    button->mTooltipTitle = L"Boost";
    button->mTooltipText = L"Five more seconds";
    button->Update();
    ASSERT_EQ(1u, app.tooltips.requests.size());
    const RequestedTooltip& r = app.tooltips.requests[0];
    EXPECT_EQ(L"Boost", r.title);
    EXPECT_EQ(L"^FFAACC^Five more seconds", r.body);
    EXPECT_EQ(400, r.width);
    EXPECT_EQ(1, r.direction);
    EXPECT_EQ(10, r.delay);
    EXPECT_EQ(Point(200, 300), r.anchor);
    manager()->RemoveWidget(button);
    delete button;
}

TEST_F(GameDialogs, LeavingAButtonHumsAndLetsItsFadeFinishOutOfFocus) {
    Quor3DialogButton* button = MakeQuor3DialogButton(5, 200, nullptr);
    app.mUnfocusedUpdateCount = 50;
    button->MouseEnter();
    button->MouseLeave();
    EXPECT_EQ((std::vector<int>{OVER, LEAVE}), SoundIds());
    EXPECT_EQ(-10, app.mUnfocusedUpdateCount);
    delete button;
}

TEST_F(GameDialogs, TheGamesButtonListenerPlaysTheButtonSounds) {
    Quor3ButtonListener listener;
    listener.ButtonMouseEnter(1);
    listener.ButtonPressWithClicks(1, 1);
    listener.ButtonDepress(1);
    listener.ButtonMouseLeave(1);
    EXPECT_EQ((std::vector<int>{OVER, PRESS, RELEASE, LEAVE}), SoundIds());
    for (const PlayedSound& s : app.sounds) {
        EXPECT_EQ(0, s.pan);
        EXPECT_EQ(1.0, s.volume);
        EXPECT_EQ(0.0, s.pitch);
    }
}

} // namespace

} // namespace Sorvan::Test
