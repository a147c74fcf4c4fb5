// Dialog 20's answer: its controls' texts and check box go into the current profile.
#include "framework/core/DebugOutput.h"
#include "framework/resources/Buffer.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/EditWidget.h"
#include "game/app/Quor3Dialog.h"
#include "game/online/FacebookWidget.h"
#include "game/player/Profile.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sorvan::Test {

namespace {

class LoginDialog : public ::testing::Test {
protected:
    LoginDialog() {
        previousSink = SetDebugOutputSink([this](const std::string& text) { debugLines.push_back(text); });
        app.mSocialWidget = &social;
        app.profile.currentUser = L"Ann";
        app.profile.storedTexts[0] = L"old name";
        app.profile.storedTexts[1] = L"old secret";
    }
    ~LoginDialog() override {
        app.DeleteAllDialogs();
        app.mSocialWidget = &app.social;
        SetDebugOutputSink(previousSink);
    }
    // Dialog 20 as the game opens it, with the controls given: "edit" (with the text), "check" or
    // "checked".
    Quor3Dialog* Open(const std::vector<std::pair<std::string, std::wstring>>& controls, int id = 20) {
        AppDialog* shown = app.ShowDialog(id, true, L"LOG IN", L"", L"", Dialog::BUTTONS_OK_CANCEL);
        auto* dialog = shown ? dynamic_cast<Quor3Dialog*>(shown->GetDialogWidget()) : nullptr;
        if (!dialog) return nullptr;
        int next = 1;
        for (const auto& [kind, text] : controls) {
            if (kind == "edit") {
                auto* edit = new EditWidget(next++, nullptr);
                edit->mString = text;
                dialog->AddWidget(edit);
            } else {
                auto* box = new Checkbox(next++, nullptr);
                box->mChecked = kind == "checked";
                dialog->AddWidget(box);
            }
        }
        return dialog;
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment config{"XDG_CONFIG_HOME", scratch.Path().c_str()};
    Testing::ScopedHive configHive{Platform::RegHive::CurrentUser};
    ScratchAppData data{scratch};
    MessageRecordingGameApp app;
    FacebookWidget social;
    std::vector<std::string> debugLines;
    DebugOutputSink previousSink;
};

TEST_F(LoginDialog, OkCopiesTheTwoTextsAndTheCheckBoxThenAsksForTheLogInPage) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::wstring>> controls;
        int button;
        bool linkedBefore;
        std::wstring first, second;
        bool linked, loginAsked;
    };
    const Case cases[] = {
        {"OK, box ticked",
         {{"edit", L"ann@mail.test"}, {"edit", L"p\u00E4ss w0rd"}, {"checked", L""}},
         1000,
         false,
         L"ann@mail.test",
         L"p\u00E4ss w0rd",
         true,
         true},
        {"OK, box clear",
         {{"edit", L"a"}, {"edit", L""}, {"check", L""}},
         1000,
         true,
         L"a",
         L"",
         false,
         true},
        {"cancel copies nothing",
         {{"edit", L"a"}, {"edit", L"b"}, {"checked", L""}},
         1001,
         false,
         L"old name",
         L"old secret",
         false,
         false},
        {"a missing control leaves its field",
         {{"edit", L"only"}},
         1000,
         true,
         L"only",
         L"old secret",
         true,
         true},
        {"a control of another kind leaves its field",
         {{"check", L""}, {"edit", L"second"}, {"edit", L"not a box"}},
         1000,
         true,
         L"old name",
         L"second",
         true,
         true},
    };
    for (const Case& c : cases) {
        app.profile.storedTexts[0] = L"old name";
        app.profile.storedTexts[1] = L"old secret";
        app.profile.socialLinked = c.linkedBefore;
        app.messages.clear();
        Quor3Dialog* dialog = Open(c.controls);
        ASSERT_NE(dialog, nullptr) << c.what;
        social.DialogButtonDepress(20, c.button);
        EXPECT_EQ(app.profile.storedTexts[0], c.first) << c.what;
        EXPECT_EQ(app.profile.storedTexts[1], c.second) << c.what;
        EXPECT_EQ(app.profile.socialLinked, c.linked) << c.what;
        // Offline the log-in page is the "Network Error" message.
        EXPECT_EQ(app.messages.size(), c.loginAsked ? 1u : 0u) << c.what;
        EXPECT_TRUE(dialog->mClosing) << c.what;
        app.DeleteAllDialogs();
    }
    for (const std::string& line : debugLines)
        EXPECT_EQ(line.find("w0rd"), std::string::npos) << line;
}

TEST_F(LoginDialog, OtherDialogsAreLeftAlone) {
    Quor3Dialog* dialog = Open({{"edit", L"x"}, {"edit", L"y"}, {"checked", L""}}, 21);
    ASSERT_NE(dialog, nullptr);
    social.DialogButtonDepress(21, 1000);
    EXPECT_FALSE(dialog->mClosing);
    EXPECT_EQ(app.profile.storedTexts[0], L"old name");
    EXPECT_FALSE(app.profile.socialLinked);
    EXPECT_TRUE(app.messages.empty());
}

// The texts live in memory only: profile.dat does not hold them (its layout is unchanged), and
// another player's profile starts without them.
TEST_F(LoginDialog, TheTextsAreNeverWrittenAndDoNotCarryOverToAnotherPlayer) {
    Open({{"edit", L"ann@mail.test"}, {"edit", L"hunter2"}, {"checked", L""}});
    social.DialogButtonDepress(20, 1000);
    Buffer written;
    app.profile.WriteProfile(written);
    const std::string bytes(reinterpret_cast<const char*>(written.GetDataPtr()), written.GetDataLen());
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
    EXPECT_EQ(bytes.find("ann@mail.test"), std::string::npos);
    Profile fresh;
    EXPECT_EQ(fresh.storedTexts[0], L"");
    written.SeekFront();
    ASSERT_TRUE(app.profile.ReadProfile(written, L"Bob"));
    EXPECT_EQ(app.profile.storedTexts[0], L"");
    EXPECT_EQ(app.profile.storedTexts[1], L"");
    EXPECT_TRUE(app.profile.socialLinked) << "the has-connected flag is stored";
}

} // namespace

} // namespace Sorvan::Test
