#include "framework/core/PathUtils.h"
#include "framework/resources/Buffer.h"
#include "game/player/HighScores.h"
#include "game/player/PlayerHost.h"
#include "game/player/Profile.h"

#include <gtest/gtest.h>

namespace Sorvan {
namespace {

// A host with no game application behind it: the player code reaches only what it is given here.
class FakePlayerHost : public PlayerHost {
public:
    FakePlayerHost() : mPrevious(GetPlayerHost()) { SetPlayerHost(this); }
    ~FakePlayerHost() override { SetPlayerHost(mPrevious); }

    bool PlaysBackDemo() override { return false; }
    void SyncThroughDemo(Buffer*) override { ++syncs; }
    bool ReadPlayerFileUpTo(const std::string&, Buffer*, int64_t) override { return false; }
    bool WritePlayerFile(const std::string&, const Buffer*, int*) override { return true; }
    bool PlayerFileExists(const std::string&) override { return false; }
    bool ReadPlayerSetting(const std::string&, std::wstring*) override { return false; }
    bool WritePlayerSetting(const std::string&, const std::wstring&) override { return true; }
    void NotePlayerFile(PlayerFileNote, const std::wstring&) override {}
    int64_t GetTimeStamp() override { return now; }
    Profile* GetCurrentProfile() override { return profile; }
    bool UsesCustomCursors() override { return customCursors; }
    void ShowPlayerMessage(const std::wstring& header, const std::wstring& text) override {
        messages.push_back(header + L": " + text);
    }
    void ShowPlayerFileError(const std::wstring&) override {}
    std::wstring GetPlayerString(const std::string&, const std::wstring& defaultValue) override {
        return defaultValue;
    }
    void OnUserChanged() override {}
    void ResetSocialBrowsers() override { ++socialResets; }

    int64_t now = 0;
    Profile* profile = nullptr;
    bool customCursors = false;
    int syncs = 0;
    int socialResets = 0;
    std::vector<std::wstring> messages;

private:
    PlayerHost* mPrevious;
};

TEST(PlayerHost, AHighScoreTakesItsMomentAndPlayerFromTheHost) {
    SetAppDataFolder("");
    FakePlayerHost host;
    Profile profile;
    profile.currentUser = L"Ann";
    host.profile = &profile;
    host.now = 1234;
    HighScores scores;
    EXPECT_EQ(1, scores.AddScore(0, 5000));
    EXPECT_EQ(L"Ann", scores.names[0]);
    EXPECT_EQ(1234, scores.times[0]);
    EXPECT_EQ(1, host.syncs);
}

TEST(PlayerHost, AProfileAsksTheHostForCursorsNamesAndTheSocialBrowsers) {
    SetAppDataFolder("");
    FakePlayerHost host;
    host.customCursors = true;
    Profile profile;
    profile.ResetStats();
    EXPECT_TRUE(profile.customCursorsCopy);
    EXPECT_TRUE(profile.CreateUser(L"Ann", true));
    EXPECT_FALSE(profile.CreateUser(L"ann", true));
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ(L"SAME NAME: There is already a user named Ann", host.messages[0]);
    profile.DeleteUser(L"Ann");
    EXPECT_EQ(1, host.socialResets);
}

} // namespace
} // namespace Sorvan
