// The main menu's account questions, asked by the menu and answered through their own dialogs in a
// scratch data folder: "SWITCH PROFILE" (6) goes to the player who holds the logged-in account, "NEW
// PROFILE" (5) makes a player named after it, "no" ties the current player to it. Player folders stay
// file-safe and apart whatever the account id holds.
#include "framework/core/PathUtils.h"
#include "framework/widget/Dialog.h"
#include "game/app/MainMenu.h"
#include "game/app/Quor3Dialog.h"
#include "game/app/RecordsScreen.h"
#include "game/player/Profile.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace Sorvan::Test {

namespace {

namespace fs = std::filesystem;

// The file's bytes; "missing" when there is no such file.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "missing";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AccountQuestions : public ::testing::Test {
protected:
    AccountQuestions() {
        app.mMainMenu = &menu;
        menu.mRecordsScreen = new RecordsScreen();
        menu.AddWidget(menu.mRecordsScreen);
        menu.mRecordsScreen->tournamentView = true;
        MakePlayer(L"Bob", L"555");
    }
    ~AccountQuestions() override {
        app.DeleteAllDialogs();
        app.ProcessDeferredDeletes();
        app.mMainMenu = nullptr;
    }

    // A saved player with a browser session of its own; it becomes the current player.
    void MakePlayer(const std::wstring& name, const std::wstring& account) {
        ASSERT_TRUE(profile.CreateUser(name, true));
        profile.socialId = account;
        profile.socialLinked = true;
        profile.SaveProfile();
        std::ofstream(Cookies(name)) << "session";
    }
    static std::string Folder(const std::wstring& name) { return GetDiskPath(GetUserFolder(name)); }
    static std::string Cookies(const std::wstring& name) { return Folder(name) + "/cookies.dat"; }
    static std::string ProfileFile(const std::wstring& name) { return Folder(name) + "/profile.dat"; }

    // The account logs in; the menu's next update asks its question.
    Quor3Dialog* Ask(const std::wstring& account, int id) {
        social.mSocialId = account;
        social.mLoggedIn = true;
        menu.Update();
        return dynamic_cast<Quor3Dialog*>(app.GetDialog(id));
    }
    // A saved player's data as the file holds it.
    Profile Saved(const std::wstring& name) {
        Profile saved;
        saved.userNames = profile.userNames;
        EXPECT_TRUE(saved.LoadProfile(name));
        return saved;
    }

    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
    MessageRecordingGameApp app;
    Profile& profile = app.profile;
    RecordingSocialWidget& social = app.social;
    MainMenu menu;
};

// Yes: the local log-out, the records screen back to its personal view, the account's player current and
// linked, the step after a change of player, and the old player's browser session gone. The old player
// keeps its link only when it is tied to an account of its own.
TEST_F(AccountQuestions, SwitchProfileGoesToThePlayerWhoHoldsTheAccount) {
    for (const std::wstring annAccount : {L"", L"111"}) {
        MakePlayer(L"Ann" + annAccount, annAccount);
        const std::wstring ann = profile.currentUser;
        const std::string bobBefore = Contents(ProfileFile(L"Bob"));
        app.userChanges = 0;
        social.calls.clear();
        menu.mRecordsScreen->tournamentView = true;
        Quor3Dialog* question = Ask(L"555", 6);
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->mDialogHeader, L"SWITCH PROFILE");
        EXPECT_EQ(app.mPendingProfileSwitch, L"Bob");

        question->ButtonDepress(Dialog::ID_YES);
        EXPECT_TRUE(question->mClosing);
        EXPECT_EQ(profile.currentUser, L"Bob");
        EXPECT_EQ(profile.socialId, L"555");
        EXPECT_TRUE(profile.socialLinked);
        EXPECT_EQ(social.calls.front(), "OnLoggedOut");
        EXPECT_EQ(app.userChanges, 1);
        EXPECT_FALSE(menu.mRecordsScreen->tournamentView);
        EXPECT_EQ(Contents(Cookies(ann)), "missing");
        EXPECT_EQ(Contents(Cookies(L"Bob")), "session");
        EXPECT_EQ(Contents(ProfileFile(L"Bob")), bobBefore);
        EXPECT_EQ(Saved(ann).socialLinked, !annAccount.empty());
        app.DeleteAllDialogs();
        social.mLoggedIn = false;
        menu.Update();
    }
}

TEST_F(AccountQuestions, NewProfileMakesAPlayerNamedAfterTheAccount) {
    MakePlayer(L"Ann", L"111");
    const std::string annBefore = Contents(ProfileFile(L"Ann"));
    const std::string bobBefore = Contents(ProfileFile(L"Bob"));
    Quor3Dialog* question = Ask(L"777", 5);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->mDialogHeader, L"NEW PROFILE");
    EXPECT_EQ(app.mPendingProfileSwitch, L"");

    question->ButtonDepress(Dialog::ID_YES);
    EXPECT_TRUE(question->mClosing);
    EXPECT_EQ(profile.currentUser, L"777");
    EXPECT_EQ(profile.socialId, L"777");
    EXPECT_TRUE(profile.socialLinked);
    EXPECT_EQ(profile.userNames, (std::vector<std::wstring>{L"Bob", L"Ann", L"777"}));
    EXPECT_EQ(social.calls.front(), "OnLoggedOut");
    EXPECT_EQ(app.userChanges, 1);
    EXPECT_FALSE(menu.mRecordsScreen->tournamentView);
    EXPECT_EQ(Contents(Cookies(L"Ann")), "missing");
    EXPECT_EQ(Contents(ProfileFile(L"Ann")), annBefore);
    EXPECT_EQ(Contents(ProfileFile(L"Bob")), bobBefore);
    EXPECT_EQ(Contents(Cookies(L"Bob")), "session");
}

// No, to either question: the current player stays and is tied to the logged-in account; nothing is
// logged out and no session is touched.
TEST_F(AccountQuestions, NoTiesTheCurrentPlayerToTheAccount) {
    const struct {
        std::wstring account;
        int dialog;
    } rows[] = {{L"777", 5}, {L"555", 6}};
    for (const auto& r : rows) {
        MakePlayer(L"Ann" + r.account, L"111");
        const std::wstring ann = profile.currentUser;
        social.calls.clear();
        app.userChanges = 0;
        Quor3Dialog* question = Ask(r.account, r.dialog);
        ASSERT_NE(question, nullptr) << r.dialog;
        question->ButtonDepress(Dialog::ID_NO);
        EXPECT_TRUE(question->mClosing) << r.dialog;
        EXPECT_EQ(profile.currentUser, ann) << r.dialog;
        EXPECT_EQ(profile.socialId, r.account) << r.dialog;
        EXPECT_TRUE(social.calls.empty()) << r.dialog;
        EXPECT_EQ(app.userChanges, 0) << r.dialog;
        EXPECT_TRUE(menu.mRecordsScreen->tournamentView) << r.dialog;
        EXPECT_EQ(Contents(Cookies(ann)), "session") << r.dialog;
        app.DeleteAllDialogs();
        menu.Update();
        EXPECT_EQ(app.GetDialogCount(), 0) << r.dialog << ": not asked again";
        social.mLoggedIn = false;
        menu.Update();
    }
}

// An account id is outside input: as a player name it gets a file-safe folder right under users\, and an
// id whose name or folder is another player's is refused ("SAME NAME") with every folder left as it was.
TEST_F(AccountQuestions, AnAccountIdMakesOnlyASafeFolderOfItsOwn) {
    const struct {
        std::wstring account;
        std::string folder; // empty: refused
    } rows[] = {
        {L"..\\Bob", "___Bob"}, {L"../Bob", "___Bob"}, {L"x\u015Cy/", "x_y_"}, // U+015C's low byte is "\"
        {L"bob", ""},                                                          // Bob's name in other letters
        {L"B\u016Fb", ""}, // U+016F's low byte is "o": Bob's folder
    };
    for (const auto& r : rows) {
        Testing::ScratchFolder fresh;
        ScratchAppData freshData{fresh};
        profile.userNames.clear();
        profile.currentUser.clear();
        MakePlayer(L"Bob", L"555");
        MakePlayer(L"Ann", L"111");
        const std::string bobBefore = Contents(ProfileFile(L"Bob"));
        app.messages.clear();
        app.userChanges = 0;
        Quor3Dialog* question = Ask(r.account, 5);
        ASSERT_NE(question, nullptr) << r.folder;
        question->ButtonDepress(Dialog::ID_YES);

        const auto folders = [](const std::string& path) {
            std::set<std::string> names;
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_directory()) names.insert(entry.path().filename().string());
            return names;
        };
        std::set<std::string> expected{"Ann", "Bob"};
        if (!r.folder.empty()) expected.insert(r.folder);
        EXPECT_EQ(folders(fresh.Path() + "/users"), expected) << r.folder;
        EXPECT_EQ(folders(fresh.Path()), std::set<std::string>{"users"}) << r.folder;
        EXPECT_EQ(Contents(ProfileFile(L"Bob")), bobBefore) << r.folder;
        EXPECT_EQ(Contents(Cookies(L"Bob")), "session") << r.folder;
        if (r.folder.empty()) {
            EXPECT_EQ(profile.currentUser, L"Ann");
            EXPECT_EQ(app.userChanges, 0);
            ASSERT_EQ(app.messages.size(), 1u);
            EXPECT_EQ(app.messages[0].header, L"SAME NAME");
        } else {
            EXPECT_EQ(profile.currentUser, r.account);
            EXPECT_EQ(GetUserFolder(r.account), GetAppDataFolder() + "users\\" + r.folder);
            EXPECT_EQ(app.userChanges, 1);
        }
        app.DeleteAllDialogs();
        social.mLoggedIn = false;
        menu.Update();
    }
}

// A sign-in begun from the welcome dialog: the temporary player takes the account's name and keeps its
// statistics, its folder to be moved. A name that another player holds is refused once, not every update.
TEST_F(AccountQuestions, ASignInFromTheWelcomeDialogNamesTheTemporaryPlayer) {
    for (const std::wstring name : {L"Cleo", L"bob"}) {
        const bool taken = name == L"Cleo";
        ASSERT_TRUE(profile.CreateUser(L"", true));
        profile.stats[Stat::Points] = 99;
        app.mConnectFromNewUser = true;
        app.messages.clear();
        social.mPlayerName = name;
        menu.Update();
        menu.Update();
        EXPECT_EQ(profile.currentUser, taken ? name : L"");
        EXPECT_EQ(profile.stats[Stat::Points], 99);
        EXPECT_EQ(profile.moveTempFolderPending, taken);
        EXPECT_EQ(profile.socialLinked, taken);
        EXPECT_EQ(app.mConnectFromNewUser, taken) << "kept for the sign-in's end";
        EXPECT_EQ(app.messages.size(), taken ? 0u : 1u);
        profile.socialLinked = false;
    }
}

} // namespace

} // namespace Sorvan::Test
