#include "framework/graphics/MemoryImage.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/ListWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/NewUserDialog.h"
#include "game/app/Quor3DialogButton.h"
#include "game/app/UserSelectionDialog.h"
#include "game/app/WelcomeDialog.h"
#include "game/player/Profile.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Sorvan::Test {

namespace {

class UserDialogs : public ::testing::Test {
protected:
    UserDialogs() {
        savedFont = FONT_DIALOG_SMALL_TEXT;
        FONT_DIALOG_SMALL_TEXT = &font;
    }
    ~UserDialogs() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        FONT_DIALOG_SMALL_TEXT = savedFont;
    }

    void MakePlayers(std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* name : names) {
            ASSERT_TRUE(profile.CreateUser(name, true));
            profile.SaveProfile();
        }
    }
    template <typename T> T* Dialog(int id) { return dynamic_cast<T*>(app.GetDialog(id)); }
    bool Closing(int id) {
        auto* d = Dialog<Quor3Dialog>(id);
        return d && d->mClosing;
    }
    void Type(NewUserDialog* d, const std::wstring& text) {
        for (wchar_t ch : text)
            d->mEditWidget->KeyChar(ch);
    }
    std::vector<std::wstring> Lines(UserSelectionDialog* d) {
        std::vector<std::wstring> lines;
        for (int i = 0; i < d->mListWidget->GetLineCount(); ++i)
            lines.push_back(d->mListWidget->GetStringAt(i));
        return lines;
    }
    // A rename dialog with the text typed, answered OK.
    void AnswerRename(const std::wstring& typed) {
        auto* rename = new NewUserDialog(true, true);
        rename->mEditWidget->mString = typed;
        app.AddDialogObject(rename);
        rename->ButtonDepress(1000);
    }
    std::vector<std::wstring> Headers() const {
        std::vector<std::wstring> headers;
        for (const ShownMessage& m : app.messages)
            headers.push_back(m.header);
        return headers;
    }

    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
    std::vector<std::string> fontLog;
    RecordingFont font{fontLog, "small"};
    Font* savedFont = nullptr;
    MessageRecordingGameApp app;
    Profile& profile = app.profile;
    RecordingSocialWidget& social = app.social;
};

TEST_F(UserDialogs, TheNameFieldTakesLettersDigitsAndSpacesAndCapitalisesTheFirstLetterOnce) {
    app.ShowNewUserDialog();
    auto* d = Dialog<NewUserDialog>(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mDialogHeader, L"NEW USER");
    Type(d, L"b");
    EXPECT_EQ(d->GetName(), L"B");
    d->mEditWidget->KeyDown(8);
    Type(d, L"b-_.\u00e9o b2");
    EXPECT_EQ(d->GetName(), L"bo b2");

    // Renaming accepts the old name's own characters.
    auto* rename = new NewUserDialog(true, true);
    rename->mExtraAllowedChars = L"Zo\u00eb-";
    app.AddDialogObject(rename);
    Type(rename, L"\u00eb-.");
    EXPECT_EQ(rename->GetName(), L"\u00eb-");
    EXPECT_EQ(rename->mDialogHeader, L"RENAME USER");
}

TEST_F(UserDialogs, ANewPlayersNameIsTrimmedAndANameOfSpacesAsksAgain) {
    app.ShowNewUserDialog();
    auto* d = Dialog<NewUserDialog>(1);
    Type(d, L"   ");
    d->ButtonDepress(1000);
    EXPECT_EQ(Headers(), std::vector<std::wstring>{L"ENTER NAME"});
    EXPECT_EQ(app.messages[0].lines, L"You must enter your name!");
    EXPECT_FALSE(Closing(1));

    d->mEditWidget->SetText(L" Ann ");
    d->mEditWidget->ProcessKey(13, 0); // Enter answers as OK
    EXPECT_TRUE(Closing(1));
    EXPECT_EQ(profile.currentUser, L"Ann");
    EXPECT_EQ(profile.userNames, std::vector<std::wstring>{L"Ann"});
    EXPECT_EQ(app.userChanges, 1);
    EXPECT_EQ(social.calls,
              (std::vector<std::string>{"OnLoggedOut", "DestroyBrowserWidgets", "CreateBrowserWidgets"}));
    EXPECT_EQ(social.mCookieFile, GetUserFolder(L"Ann") + "\\cookies.dat");
}

TEST_F(UserDialogs, ANameWhoseFolderIsTakenIsRefusedAndTheDialogStaysOpen) {
    MakePlayers({L"Zo\u00eb"});
    app.ShowNewUserDialog();
    auto* d = Dialog<NewUserDialog>(1);
    d->mEditWidget->SetText(L"Zo\u00e9");
    d->ButtonDepress(1000);
    EXPECT_EQ(Headers(), std::vector<std::wstring>{L"SAME NAME"});
    EXPECT_FALSE(Closing(1));
    EXPECT_EQ(profile.currentUser, L"Zo\u00eb");
}

TEST_F(UserDialogs, TheListShowsTheCurrentPlayerFirstAndTheAddingLineLast) {
    MakePlayers({L"Ann", L"Bob", L"Cid"});
    ASSERT_TRUE(profile.SwitchToUser(L"Bob"));
    app.ShowUserSelectionDialog();
    auto* d = Dialog<UserSelectionDialog>(4);
    ASSERT_TRUE(d);
    EXPECT_EQ(Lines(d), (std::vector<std::wstring>{L"Bob", L"Ann", L"Cid", L"(Add A New User)"}));
    EXPECT_EQ(d->mListWidget->mSelectIdx, 0);

    // A double click on a player switches to it and closes the list.
    d->ListClicked(0, 2, 2);
    EXPECT_EQ(profile.currentUser, L"Cid");
    EXPECT_TRUE(Closing(4));
}

TEST_F(UserDialogs, WithNoPlayersOnlyTheAddingLineAndCancelAsksForANewPlayer) {
    app.ShowUserSelectionDialog();
    auto* d = Dialog<UserSelectionDialog>(4);
    EXPECT_EQ(Lines(d), std::vector<std::wstring>{L"(Add A New User)"});
    EXPECT_EQ(d->mListWidget->mSelectIdx, -1);
    d->ButtonDepress(10);
    d->ButtonDepress(11);
    EXPECT_FALSE(app.GetDialog(2));
    EXPECT_FALSE(app.GetDialog(3));
    d->ButtonDepress(1001);
    EXPECT_TRUE(Closing(4));
    EXPECT_TRUE(Dialog<NewUserDialog>(1));
}

TEST_F(UserDialogs, TheAddingLineOpensTheNewUserDialogAndTheNewPlayerIsListedFirst) {
    MakePlayers({L"Ann"});
    app.ShowUserSelectionDialog();
    auto* list = Dialog<UserSelectionDialog>(4);
    list->ListClicked(0, 1, 1);
    auto* d = Dialog<NewUserDialog>(1);
    ASSERT_TRUE(d);
    d->mEditWidget->SetText(L"Dan");
    d->ButtonDepress(1000);
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"Dan", L"Ann", L"(Add A New User)"}));
    EXPECT_EQ(list->mListWidget->mSelectIdx, 0);
    EXPECT_FALSE(Closing(4));
}

TEST_F(UserDialogs, RenamingAnswers) {
    MakePlayers({L"Ann", L"Bob"});
    app.ShowUserSelectionDialog();
    auto* list = Dialog<UserSelectionDialog>(4);
    list->ButtonDepress(10);
    auto* rename = Dialog<NewUserDialog>(2);
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->GetName(), L"Bob");
    EXPECT_EQ(rename->mEditWidget->mHilitePos, 0);
    EXPECT_EQ(rename->mEditWidget->mCursorPos, 3);

    struct Case {
        std::wstring typed;
        std::wstring message; // empty: no message
        bool closes;
    } cases[] = {
        {L"", L"ENTER NAME", false},
        {L"BOB", L"EXISTING PROFILE", false},
        {L"ann", L"EXISTING PROFILE", false},
        {L"Bob", L"", true}, // the same name: no change
    };
    for (const Case& c : cases) {
        app.messages.clear();
        AnswerRename(c.typed);
        EXPECT_EQ(Headers(),
                  c.message.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.message})
            << WStringToString(c.typed);
        EXPECT_EQ(Closing(2), c.closes) << WStringToString(c.typed);
    }
    EXPECT_EQ(profile.userNames, (std::vector<std::wstring>{L"Ann", L"Bob"}));

    AnswerRename(L"Rob");
    EXPECT_TRUE(Closing(2));
    EXPECT_EQ(profile.currentUser, L"Rob");
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"Rob", L"Ann", L"(Add A New User)"}));
    EXPECT_TRUE(scratch.Exists("users/Rob/profile.dat"));
}

TEST_F(UserDialogs, DeletingTheCurrentPlayerSelectsTheFirstRemainingOne) {
    MakePlayers({L"Ann", L"Bob"});
    app.ShowUserSelectionDialog();
    auto* list = Dialog<UserSelectionDialog>(4);
    list->ButtonDepress(11);
    auto* question = Dialog<Quor3Dialog>(3);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->mDialogHeader, L"DELETE USER?");
    EXPECT_EQ(question->mDialogLines, L"Are you sure you want to delete user\n'Bob'");
    question->ButtonDepress(1000);
    EXPECT_EQ(profile.currentUser, L"Ann");
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"Ann", L"(Add A New User)"}));
    EXPECT_EQ(list->mListWidget->mSelectIdx, 0);
    EXPECT_FALSE(scratch.Exists("users/Bob"));
    EXPECT_TRUE(Closing(3));
    EXPECT_FALSE(Closing(4));
}

TEST_F(UserDialogs, TheWelcomeDialogsSignInMakesTheTemporaryPlayer) {
    MakePlayers({L"Ann"});
    app.ShowWelcomeDialog();
    auto* d = Dialog<WelcomeDialog>(1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mDialogHeader, L"WELCOME NEW USER");
    EXPECT_EQ(d->mWidth, 900);
    EXPECT_EQ(app.mWidgetManager->mFocusWidget, d->mEditWidget);
    social.calls.clear();
    d->ButtonDepress(0);
    EXPECT_EQ(profile.currentUser, L"");
    EXPECT_EQ(app.mNameBeforeConnecting, L"Ann");
    EXPECT_TRUE(app.mConnectFromNewUser);
    EXPECT_EQ(social.calls.back(), "ShowLoginPage");
    EXPECT_TRUE(Closing(1));
}

// The sign-in button stands 210 left of the welcome dialog's middle whatever its picture's width, the
// size of one cel, and its over and down states are the strip's second and third cels (side by side, as
// the art lays them out).
TEST_F(UserDialogs, TheWelcomeDialogsSignInButtonStandsAtItsPlaceAndShowsItsStateCels) {
    MemoryImage strip;
    strip.Create(3 * 330, 72);
    strip.mNumCols = 3;
    MemoryImage* saved = IMAGE_DIALOG_FACEBOOK_BUTTON;
    IMAGE_DIALOG_FACEBOOK_BUTTON = &strip;
    app.ShowWelcomeDialog();
    auto* d = Dialog<WelcomeDialog>(1);
    ASSERT_TRUE(d);
    ButtonWidget* signIn = nullptr;
    for (Widget* child : d->mWidgets)
        if (auto* b = dynamic_cast<ButtonWidget*>(child); b && b->mId == 0) signIn = b;
    IMAGE_DIALOG_FACEBOOK_BUTTON = saved;
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->mWidth, 330);
    EXPECT_EQ(signIn->mX, d->mWidth / 2 - 210);
    EXPECT_EQ(signIn->mY, 260);
    EXPECT_EQ(signIn->mHeight, 72);
    EXPECT_EQ(signIn->mNormalRect, Rect(0, 0, 330, 72));
    EXPECT_EQ(signIn->mOverRect, Rect(330, 0, 330, 72));
    EXPECT_EQ(signIn->mDownRect, Rect(660, 0, 330, 72));
    // Its glow comes in at 0.2 and goes at 0.1 an update, as every button of the game's look.
    EXPECT_EQ(signIn->mOverAlphaFadeInSpeed, 0.2);
    EXPECT_EQ(signIn->mOverAlphaFadeOutSpeed, 0.1);
    EXPECT_TRUE(signIn->mDoFinger);
}

TEST_F(UserDialogs, TextWiderThanTheFieldLosesItsEnd) {
    app.ShowNewUserDialog();
    auto* d = Dialog<NewUserDialog>(1);
    EXPECT_EQ(d->mEditWidget->mMaxPixels, 500);
    const std::wstring typed =
        L"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghij"; // 62 at 10 each
    Type(d, typed);
    EXPECT_EQ(d->GetName(), L"A" + typed.substr(1, 49));
}

// The name fields of the new-user, rename and welcome dialogs write their text from the edge of their
// clip, 4 pixels in, and draw their caret and selection 5 pixels left of where the field would, at every
// art resolution, in white.
TEST_F(UserDialogs, TheNameFieldsShiftTheirCaretFivePixelsLeft) {
    for (int artRes : {600, 1200}) {
        app.mArtRes = artRes;
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::to_string(artRes) + " " + std::to_string(kind));
            NewUserDialog* d = kind == 2 ? new WelcomeDialog() : new NewUserDialog(true, kind == 1);
            app.AddDialogObject(d);
            EditWidget* field = d->mEditWidget;
            EXPECT_EQ(field->mTextX, 4);
            EXPECT_EQ(field->mHiliteOffsetX, -5);
            Type(d, L"ann");
            MemoryImage canvas;
            canvas.Create(field->mWidth, field->mHeight);
            Graphics g(&canvas);
            fontLog.clear();
            field->Draw(&g);
            const int baseline = (field->mHeight - 24) / 2 + 20;
            ASSERT_FALSE(fontLog.empty());
            EXPECT_EQ(fontLog[0], "small:Ann@4," + std::to_string(baseline) + "[255,255,255,255]");
            app.DeleteAllDialogs();
            app.ProcessDeferredDeletes();
        }
    }
    app.mArtRes = 1200;
}

TEST_F(UserDialogs, TheWelcomeDialogsButtonsAndEnterInItsFieldActAsGo) {
    app.ShowWelcomeDialog();
    auto* d = Dialog<WelcomeDialog>(1);
    ASSERT_TRUE(d);
    std::vector<ButtonWidget*> buttons;
    for (Widget* child : d->mWidgets)
        if (auto* b = dynamic_cast<ButtonWidget*>(child)) buttons.push_back(b);
    ASSERT_EQ(buttons.size(), 2u) << "no footer buttons: the sign-in button and GO";
    EXPECT_EQ(buttons[0]->mId, 0);
    EXPECT_EQ((Point{buttons[0]->mX, buttons[0]->mY}), (Point{900 / 2 - 210, 260}));
    EXPECT_EQ(buttons[1]->mId, 1000);
    EXPECT_EQ(buttons[1]->mLabel, L"GO");
    EXPECT_EQ((Point{buttons[1]->mX, buttons[1]->mY}), (Point{670, 530}));
    EXPECT_EQ(buttons[1]->mWidth, 120);
    EXPECT_EQ((Point{d->mEditWidget->mX, d->mEditWidget->mY}), (Point{900 / 2 - 180, 700 - 165}));

    Type(d, L"ann");
    d->mEditWidget->ProcessKey(13, 0);
    EXPECT_EQ(profile.currentUser, L"Ann");
    EXPECT_EQ(app.userChanges, 1);
    EXPECT_TRUE(Closing(1));
}

// A first start after the list was lost: typing an existing player's name at WELCOME NEW USER brings that
// player back with their profile; nothing of their folder goes.
TEST_F(UserDialogs, TypingAPlayersNameAtTheWelcomeBringsThemBack) {
    MakePlayers({L"Ann"});
    profile.stats[Stat::Coins] = 481;
    profile.SaveProfile();
    scratch.WriteFile("users/Ann/cookies.dat", "Ann's cookie");
    const std::string before = scratch.Read("users/Ann/profile.dat");
    profile.currentUser.clear();
    profile.userNames.clear();
    profile.ResetStats();

    app.ShowWelcomeDialog();
    auto* d = Dialog<WelcomeDialog>(1);
    ASSERT_TRUE(d);
    Type(d, L"ann");
    d->mEditWidget->ProcessKey(13, 0);
    EXPECT_TRUE(Closing(1));
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(profile.currentUser, L"Ann");
    EXPECT_EQ(profile.stats[Stat::Coins], 481);
    EXPECT_EQ(scratch.Read("users/Ann/profile.dat"), before);
    EXPECT_EQ(scratch.Read("users/Ann/cookies.dat"), "Ann's cookie");
}

TEST_F(UserDialogs, TheMessageBoxesOKClosesIt) {
    app.TestGameApp::ShowDialog(0, true, L"ENTER NAME", L"You must enter your name!", L"OK", 3);
    auto* box = Dialog<Quor3Dialog>(0);
    ASSERT_TRUE(box && box->mYesButton);
    EXPECT_EQ(box->mYesButton->mLabel, L"OK");
    box->ButtonDepress(1000);
    EXPECT_TRUE(Closing(0));
}

TEST_F(UserDialogs, TheTemporaryPlayerIsRenamedIntoAPlayerOfItsOwn) {
    MakePlayers({L"Ann"});
    scratch.WriteFile("users/Ann/keep.dat", "ann's");
    app.ShowWelcomeDialog();
    Dialog<WelcomeDialog>(1)->ButtonDepress(0);
    ASSERT_EQ(profile.currentUser, L"");
    app.DeleteAllDialogs();
    app.ShowUserSelectionDialog();
    auto* list = Dialog<UserSelectionDialog>(4);
    EXPECT_EQ(list->mListWidget->mSelectIdx, -1) << "the temporary player has no line";
    list->ButtonDepress(10);
    auto* rename = Dialog<NewUserDialog>(2);
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->GetName(), L"");
    rename->mEditWidget->mString = L"Zed";
    rename->ButtonDepress(1000);
    EXPECT_TRUE(Closing(2));
    EXPECT_EQ(profile.currentUser, L"Zed");
    EXPECT_EQ(Lines(list), (std::vector<std::wstring>{L"Zed", L"Ann", L"(Add A New User)"}));
    EXPECT_TRUE(scratch.Exists("users/Zed"));
    EXPECT_FALSE(scratch.Exists("users/_temp"));
    EXPECT_TRUE(scratch.Exists("users/Ann/keep.dat"));
}

// Names from the social network reach the profile unfiltered: a backslash, or a name whose folder an
// older player list shares with another player. The dialogs' rename and delete never reach into the
// other player's folder.
TEST_F(UserDialogs, ANameOfTheSocialNetworkIsRenamedAndDeletedWithoutTouchingAnotherPlayersFolder) {
    struct Case {
        const wchar_t* odd;   // made through the profile, as a signed-in name would be
        const wchar_t* other; // listed beside it
        const char* otherFolder;
        bool sharesFolder;
        bool renamedFirst;
    } cases[] = {
        {L"Al\\ice", L"Bob", "users/Bob", false, true},
        {L"Al\\ice", L"Al_ice", "users/Al_ice", true, true},
        {L"Al\\ice", L"Al_ice", "users/Al_ice", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WStringToString(c.odd) + " beside " + WStringToString(c.other));
        std::filesystem::remove_all(scratch / "users");
        profile.userNames.clear();
        profile.currentUser.clear();
        MakePlayers({c.other});
        scratch.WriteFile(std::string(c.otherFolder) + "/keep.dat", "other's");
        if (c.sharesFolder)
            profile.userNames.push_back(c.odd); // as an older player list may hold it
        else
            MakePlayers({c.odd});
        profile.currentUser = c.odd;

        app.ShowUserSelectionDialog();
        auto* list = Dialog<UserSelectionDialog>(4);
        if (c.renamedFirst) {
            list->ButtonDepress(10);
            auto* rename = Dialog<NewUserDialog>(2);
            ASSERT_TRUE(rename);
            rename->mEditWidget->mString = L"Eve";
            rename->ButtonDepress(1000);
            EXPECT_EQ(profile.currentUser, L"Eve");
            EXPECT_TRUE(scratch.Exists(std::string(c.otherFolder) + "/keep.dat"));
        }
        list->ButtonDepress(11);
        Dialog<Quor3Dialog>(3)->ButtonDepress(1000);
        EXPECT_EQ(profile.userNames, std::vector<std::wstring>{c.other});
        EXPECT_FALSE(scratch.Exists("users/Eve"));
        EXPECT_TRUE(scratch.Exists(std::string(c.otherFolder) + "/keep.dat"));
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
    }
}

} // namespace

} // namespace Sorvan::Test
