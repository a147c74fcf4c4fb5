#include "framework/core/DebugOutput.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/app/MainMenu.h"
#include "game/app/NewUserDialog.h"
#include "game/app/Quor3App.h"
#include "game/app/UserSelectionDialog.h"
#include "game/app/WelcomeDialog.h"
#include "game/online/FacebookWidget.h"
#include "game/common/DialogIds.h"
#include "game/player/Profile.h"
#include "platform/window/MessageIds.h"

#include <cerrno>

#include <climits>

namespace Sorvan {

namespace {

void ShowMessage(Quor3App* app, const std::wstring& header, const std::wstring& text) {
    app->ShowDialog(kMessageDialog, true, header, text, L"OK", Dialog::BUTTONS_FOOTER);
}

void ShowEnterName(Quor3App* app) {
    ShowMessage(app, L"ENTER NAME", L"You must enter your name!");
}

// The selection dialog's own copy of the player list, filled again after every change.
void RefillNames(UserSelectionDialog* selection, const Profile& profile) {
    if (!selection) return;
    selection->ClearNames();
    for (const std::wstring& name : profile.userNames)
        selection->AddName(name);
}

} // namespace

void Quor3App::OnUserChanged() {
    if (!mSocialWidget) return;
    mSocialWidget->DestroyBrowserWidgets();
    if (!mSocialWidget->BrowserEngineExists() && mProfile) {
        std::string folder = GetUserFolder(mProfile->currentUser);
        mSocialWidget->mCookieFile = folder + "\\cookies.dat";
        mSocialWidget->mWebCacheFolder = GetFullPath(folder) + "\\webcache";
    }
    mSocialWidget->CreateBrowserWidgets();
    if (mBoard) mSocialWidget->mPendingCommand = "MainMenu";
    if (mProfile && mProfile->socialLinked) {
        mSocialWidget->ShowLoginPage();
        // The login page is already on its way: the menu must not ask for it again.
        if (mMainMenu) mMainMenu->mLoginWanted = mMainMenu->mAutoLogin = false;
    }
}

void Quor3App::NotePlayerFile(PlayerFileNote kind, const std::wstring& text) {
    const wchar_t* header = kind == PlayerFileNote::Damaged      ? L"DAMAGED FILE"
                            : kind == PlayerFileNote::Unreadable ? L"CANNOT OPEN FILE"
                            : kind == PlayerFileNote::Newer      ? L"NEWER PROFILE"
                            : kind == PlayerFileNote::NotSaved   ? L"NOT SAVED"
                                                                 : L"PLAYERS LISTED AGAIN";
    // Notes of several kinds share one box under a header that covers them all.
    if (mPlayerFileNotices.empty())
        mPlayerFileNoticesHeader = header;
    else if (mPlayerFileNoticesHeader != header)
        mPlayerFileNoticesHeader = L"PLAYER FILES";
    mPlayerFileNotices.push_back(text);
}

bool Quor3App::PlaysBackDemo() {
    return mPlayingDemo;
}

void Quor3App::SyncThroughDemo(Buffer* buffer) {
    DemoSyncBuffer(buffer);
}

bool Quor3App::ReadPlayerFileUpTo(const std::string& path, Buffer* buffer, int64_t maxBytes) {
    return ReadBufferFromFileUpTo(path, buffer, maxBytes);
}

bool Quor3App::WritePlayerFile(const std::string& path, const Buffer* buffer, int* error) {
    errno = 0;
    const bool written = WriteBufferToFile(path, buffer);
    if (error) *error = written || mPlayingDemo ? 0 : errno;
    return written;
}

bool Quor3App::PlayerFileExists(const std::string& path) {
    return FileExists(path);
}

// The players' settings are names ("LastUser"). A player lives in a folder named after them, one byte
// per character, and a folder name holds at most NAME_MAX bytes: a longer name is no player's, and the
// profile would take it for one whose files cannot be opened.
bool Quor3App::ReadPlayerSetting(const std::string& name, std::wstring* value) {
    std::wstring text;
    if (!RegistryReadWString(name, &text)) return false;
    if (text.size() > NAME_MAX) {
        OutputDebugText("setting " + name + " holds " + std::to_string(text.size()) +
                        " characters, more than a player's name can; not used\n");
        return false;
    }
    *value = text;
    return true;
}

bool Quor3App::WritePlayerSetting(const std::string& name, const std::wstring& value) {
    return RegistryWriteWString(name, value);
}

Profile* Quor3App::GetCurrentProfile() {
    return mProfile;
}

bool Quor3App::UsesCustomCursors() {
    return mCustomCursorsEnabled;
}

void Quor3App::ShowPlayerMessage(const std::wstring& header, const std::wstring& text) {
    ShowMessage(this, header, text);
}

void Quor3App::ShowPlayerFileError(const std::wstring& text) {
    // The fatal-error box is not shown once the game ends; the saves made then are told as it ends.
    if (mShutdown)
        NotePlayerFile(PlayerFileNote::NotSaved, text);
    else
        ShowFatalErrorW(text);
}

std::wstring Quor3App::GetPlayerString(const std::string& name, const std::wstring& defaultValue) {
    return GetString(name, defaultValue);
}

// The deleted player's sign-in must not reach the next one: the browsers start again, and without a
// browser engine forget the cookie file and the cache folder.
void Quor3App::ResetSocialBrowsers() {
    if (!mSocialWidget) return;
    mSocialWidget->DestroyBrowserWidgets();
    if (!mSocialWidget->BrowserEngineExists()) {
        mSocialWidget->mCookieFile.clear();
        mSocialWidget->mWebCacheFolder.clear();
    }
    mSocialWidget->CreateBrowserWidgets();
}

bool Quor3App::ShowPlayerFileNotices() {
    if (mPlayerFileNotices.empty()) return false;
    std::wstring text;
    for (const std::wstring& notice : mPlayerFileNotices)
        text += (text.empty() ? L"" : L"\n\n") + notice;
    mPlayerFileNotices.clear();
    ShowMessage(this, mPlayerFileNoticesHeader, text);
    return true;
}

void Quor3App::ShowPlayerFileNoticesAtExit() {
    // Only a game that has run its course ends here; an application torn down otherwise (tests) keeps
    // its notes.
    if (!mShutdown || mPlayerFileNotices.empty()) return;
    std::wstring text;
    for (const std::wstring& notice : mPlayerFileNotices)
        text += (text.empty() ? L"" : L"\n\n") + notice;
    mPlayerFileNotices.clear();
    ShowMessageBoxW(text, mPlayerFileNoticesHeader, MB_OK | MB_ICONWARNING);
}

void Quor3App::ShowWelcomeDialog() {
    auto* dialog = new WelcomeDialog();
    dialog->Resize(mWidth / 2 - ScaleForArtRes(450), ScaleForArtRes(420), ScaleForArtRes(900),
                   ScaleForArtRes(700));
    AddDialogObject(dialog);
    if (mWidgetManager) mWidgetManager->SetFocus(dialog->mEditWidget);
    OutputDebugText("Welcome dialog shown\r\n");
}

void Quor3App::ShowNewUserDialog() {
    auto* dialog = new NewUserDialog(true, false);
    AddDialogObject(dialog);
    if (mWidgetManager) mWidgetManager->SetFocus(dialog->mEditWidget);
}

void Quor3App::ShowUserSelectionDialog() {
    mConnectFromNewUser = false;
    auto* dialog = new UserSelectionDialog();
    if (mProfile) {
        for (const std::wstring& name : mProfile->userNames)
            dialog->AddName(name);
        dialog->mSelectedName = mProfile->currentUser;
        dialog->RebuildList();
        dialog->SelectName(mProfile->currentUser);
    }
    dialog->Resize(ScaleForArtRes(800) - ScaleForArtRes(450), ScaleForArtRes(220), ScaleForArtRes(900),
                   ScaleForArtRes(670));
    AddDialogObject(dialog);
}

bool Quor3App::AnswerUserDialog(int dialogId, int buttonId) {
    if (dialogId < kNewUserDialog || dialogId > kUserListDialog) return false;
    AppDialog* answered = GetDialog(dialogId);
    auto* selection = dynamic_cast<UserSelectionDialog*>(GetDialog(kUserListDialog));
    Profile* profile = mProfile;
    bool staysOpen = false;

    if (!profile) {
        // Nothing to answer with; the dialog just goes.
    } else if (dialogId == kNewUserDialog && buttonId == Dialog::ID_OK) {
        auto* nameDialog = dynamic_cast<NewUserDialog*>(answered);
        std::wstring name = nameDialog ? TrimWString(nameDialog->GetName()) : std::wstring();
        if (name.empty()) {
            ShowEnterName(this);
            staysOpen = true;
        } else {
            if (mSocialWidget) mSocialWidget->OnLoggedOut();
            if (!profile->CreateUser(name, true)) {
                staysOpen = true;
            } else {
                RefillNames(selection, *profile);
                OnUserChanged();
                if (selection) selection->SetSelectedName(profile->currentUser);
            }
        }
    } else if (dialogId == kNewUserDialog && buttonId == 0) {
        mNameBeforeConnecting = profile->currentUser;
        profile->CreateUser(std::wstring(), true);
        OnUserChanged();
        mConnectFromNewUser = true;
        if (mSocialWidget) mSocialWidget->ShowLoginPage();
    } else if (dialogId == kRenameUserDialog && buttonId == Dialog::ID_OK) {
        auto* nameDialog = dynamic_cast<NewUserDialog*>(answered);
        std::wstring newName = nameDialog ? nameDialog->GetName() : std::wstring();
        std::wstring oldName = selection ? selection->mSelectedName : profile->currentUser;
        if (newName != oldName) {
            bool listed = false;
            for (const std::wstring& name : profile->userNames)
                listed = listed || IsSameUserName(name, newName);
            if (newName.empty()) {
                ShowEnterName(this);
                staysOpen = true;
            } else if (listed) {
                ShowMessage(this, L"EXISTING PROFILE",
                            L"This name matches a profile that already exists. Please choose another.");
                staysOpen = true;
            } else if (!profile->RenameUser(oldName, newName)) {
                staysOpen = true; // its folder is another player's; the profile said so
            } else if (selection) {
                RefillNames(selection, *profile);
                selection->SetSelectedName(profile->currentUser);
            }
        }
    } else if (dialogId == kDeleteUserDialog && buttonId == Dialog::ID_YES) {
        profile->DeleteUser(selection ? selection->mSelectedName : std::wstring());
        RefillNames(selection, *profile);
        if (profile->currentUser.empty()) {
            if (mSocialWidget) mSocialWidget->OnLoggedOut();
            profile->LoadFirstUser();
        }
        if (selection) selection->SetSelectedName(profile->currentUser);
    } else if (dialogId == kUserListDialog && buttonId == 10) {
        auto* rename = new NewUserDialog(true, true);
        std::wstring selected = selection ? selection->mSelectedName : std::wstring();
        rename->mExtraAllowedChars = selected;
        rename->mEditWidget->SetText(selected);
        rename->mEditWidget->mCursorPos = static_cast<int>(selected.size());
        rename->mEditWidget->mHilitePos = 0;
        AddDialogObject(rename);
        if (mWidgetManager) mWidgetManager->SetFocus(rename->mEditWidget);
        staysOpen = true;
    } else if (dialogId == kUserListDialog && buttonId == 11) {
        std::wstring selected = selection ? selection->mSelectedName : std::wstring();
        ShowDialog(kDeleteUserDialog, true, L"DELETE USER?",
                   L"Are you sure you want to delete user\n'" + selected + L"'", L"", Dialog::BUTTONS_YES_NO);
        staysOpen = true;
    } else if (dialogId == kUserListDialog) {
        if (buttonId == Dialog::ID_OK) {
            if (mSocialWidget) mSocialWidget->OnLoggedOut();
            if (profile->SwitchToUser(selection ? selection->mSelectedName : std::wstring())) OnUserChanged();
        }
        if (profile->currentUser.empty()) ShowNewUserDialog();
    }

    return staysOpen;
}

} // namespace Sorvan
