#include "framework/widget/EditWidget.h"
#include "framework/widget/ListWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/NewUserDialog.h"
#include "game/app/Profile.h"
#include "game/app/UserSelectionDialog.h"
#include "game/app/WelcomeDialog.h"
#include "game/resources/ResourceIds.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/RecordingFont.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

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

} // namespace

} // namespace Sorvan::Test
