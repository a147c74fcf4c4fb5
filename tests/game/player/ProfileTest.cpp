#include "game/player/Profile.h"

#include "framework/resources/Buffer.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sorvan::Test {

namespace {

std::vector<uint8_t> BytesOf(const Buffer& b) {
    const uint8_t* p = b.GetDataPtr();
    return p ? std::vector<uint8_t>(p, p + b.GetDataLen()) : std::vector<uint8_t>();
}

Buffer BufferOf(const std::vector<uint8_t>& bytes) {
    Buffer b;
    b.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

std::string ReadDiskFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A profile with a distinct value in every field, ranks matching its points.
void FillProfile(Profile& p) {
    for (int i = 0; i < Stat::Count; ++i)
        p.stats[i] = 1000 + i * 7 - (i == 3 ? 5000 : 0);
    p.perfectGameStreak = 2;
    p.gamesFinished = 31;
    p.reservedCounter = 4;
    p.luckyStreak = 5;
    p.gamesOver100k = 6;
    for (int i = 0; i < Profile::kBadgeCount; ++i)
        p.badgeLevels[i] = i % 5;
    p.customCursorsCopy = true;
    p.tipFlags = 0x80000081u;
    p.reservedShort = -3;
    p.reservedFlags[2][5] = p.reservedFlags[7][7] = true;
    p.socialId = L"100000123456789";
    p.socialName = L"Zo\u00eb \u00c5berg";
    p.socialLinked = true;
    p.localData[L"b"] = L"2";
    p.localData[L"a"] = L"\u20ac1";
    for (int i = 0; i < Profile::kBoostCount; ++i)
        p.offlineBoostGames[i] = i;
    p.offlineLifetimePoints = 0x1'2345'6789LL;
    p.onlineLifetimePoints = 1'600'000;
    p.offlineRank = GetRankFromXP(p.offlineLifetimePoints);
    p.onlineRank = GetRankFromXP(p.onlineLifetimePoints);
    p.offlineGamesStarted = 77;
    p.onlineGamesStarted = 88;
}

// profile.dat of version 62 ends in online low, offline low, the two game counts and the two high
// halves; version 60 keeps only online low and the game counts.
std::vector<uint8_t> AsVersion60(std::vector<uint8_t> v62) {
    std::vector<uint8_t> tail(v62.end() - 24, v62.end());
    v62.resize(v62.size() - 24);
    v62.insert(v62.end(), tail.begin(), tail.begin() + 4);
    v62.insert(v62.end(), tail.begin() + 8, tail.begin() + 16);
    v62[4] = 60;
    return v62;
}

} // namespace

TEST(ProfileFiles, UsersDatHasItsGoldenBytesWithASurrogatePairAsTwoThreeByteUnits) {
    Profile p;
    p.currentUser = L"Ann";
    p.lastSocialId = L"12";
    p.userNames = {L"Ann", L"\xD83D\xDE00x"};
    Buffer b;
    p.WriteUsers(b);
    std::vector<uint8_t> expected = {0xF5, 0xEE, 0x1B, 0x39, 0x07, 0x00, 0x03, 0x00, 'A', 'n',
                                     'n',  0x02, 0x00, '1',  '2',  0x03, 0x00, 'A',  'n', 'n',
                                     0x03, 0x00, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 'x'};
    EXPECT_EQ(BytesOf(b), expected);

    Profile back;
    std::wstring last;
    std::vector<std::wstring> names;
    ASSERT_TRUE(back.ReadUsers(b, last, names));
    EXPECT_EQ(last, L"Ann");
    EXPECT_EQ(back.lastSocialId, L"12");
    EXPECT_EQ(names, p.userNames);
}

TEST(ProfileFiles, UsersDatVersionsFiveToSevenAreReadAndOthersRefused) {
    // Version 5 has no social id: the field after the last user is the first name.
    std::vector<uint8_t> v5 = {0xF5, 0xEE, 0x1B, 0x39, 0x05, 0x00, 0x01, 0x00, 'B', 0x01, 0x00, 'B'};
    Buffer b = BufferOf(v5);
    Profile p;
    std::wstring last = L"Test";
    std::vector<std::wstring> names;
    ASSERT_TRUE(p.ReadUsers(b, last, names));
    EXPECT_EQ(last, L"B");
    EXPECT_EQ(names, std::vector<std::wstring>{L"B"});

    for (uint8_t version : {4, 8}) {
        std::vector<uint8_t> bytes = v5;
        bytes[4] = version;
        Buffer other = BufferOf(bytes);
        std::wstring unchanged = L"Test";
        names.clear();
        EXPECT_FALSE(p.ReadUsers(other, unchanged, names)) << int(version);
        EXPECT_EQ(unchanged, L"Test");
    }
}

TEST(ProfileFiles, ProfileDatVersion62RoundTripsByteForByte) {
    Profile p;
    FillProfile(p);
    Buffer b;
    p.WriteProfile(b);
    std::vector<uint8_t> bytes = BytesOf(b);
    // Header, then the offline rank: ranks are stored as computed.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0xF5, 0xEE, 0x1B, 0x39, 62, 0, 0, 0}));
    // The last eight bytes are the high halves: offline 1, online 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 8, bytes.end()),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));

    Profile q;
    ASSERT_TRUE(q.ReadProfile(b, L"Zo\u00eb"));
    EXPECT_EQ(q.currentUser, L"Zo\u00eb");
    EXPECT_EQ(q.userNames, std::vector<std::wstring>{L"Zo\u00eb"});
    EXPECT_EQ(q.socialName, p.socialName);
    EXPECT_EQ(q.localData, p.localData);
    EXPECT_EQ(q.reservedShort, -3);
    EXPECT_EQ(q.offlineLifetimePoints, p.offlineLifetimePoints);
    EXPECT_EQ(q.onlineRank, 3);
    Buffer again;
    q.WriteProfile(again);
    EXPECT_EQ(BytesOf(again), bytes);
}

TEST(ProfileFiles, OldAndDamagedProfileDatFiles) {
    Profile p;
    FillProfile(p);
    Buffer b;
    p.WriteProfile(b);
    std::vector<uint8_t> v62 = BytesOf(b);

    // Version 59 and a wrong magic leave the object as it was.
    for (int damage : {0, 1}) {
        std::vector<uint8_t> bytes = v62;
        if (damage == 0)
            bytes[4] = 59;
        else
            bytes[0] ^= 1;
        Buffer in = BufferOf(bytes);
        Profile q;
        q.currentUser = L"Kept";
        EXPECT_FALSE(q.ReadProfile(in, L"Other"));
        EXPECT_EQ(q.currentUser, L"Kept");
        EXPECT_TRUE(q.userNames.empty());
    }

    // Version 60: no offline points; the online points come from the Points statistic.
    Buffer v60 = BufferOf(AsVersion60(v62));
    Profile old;
    ASSERT_TRUE(old.ReadProfile(v60, L"Old"));
    EXPECT_EQ(old.onlineLifetimePoints, p.stats[Stat::Points]);
    EXPECT_EQ(old.offlineLifetimePoints, 0);
    EXPECT_EQ(old.offlineGamesStarted, 77);
    EXPECT_EQ(old.onlineGamesStarted, 88);
}

TEST(ProfileFiles, BoostCountsAreStoredAsTheirLowEightBits) {
    Profile p;
    p.offlineBoostGames[0] = 259;
    p.offlineBoostGames[4] = 255;
    Buffer b;
    p.WriteProfile(b);
    Profile q;
    ASSERT_TRUE(q.ReadProfile(b, L"B"));
    EXPECT_EQ(q.offlineBoostGames[0], 3);
    EXPECT_EQ(q.offlineBoostGames[4], 255);
}

TEST(ProfileFiles, LocalDataCountsOfNoneAndOfTooMany) {
    Profile p;
    Buffer b;
    p.WriteProfile(b);
    std::vector<uint8_t> bytes = BytesOf(b);
    // With both social strings empty the count stands at byte 240.
    ASSERT_EQ(bytes[240], 0);
    Profile q;
    q.localData[L"stale"] = L"x";
    Buffer none = BufferOf(bytes);
    ASSERT_TRUE(q.ReadProfile(none, L"N"));
    EXPECT_TRUE(q.localData.empty());

    // A count beyond what the file holds is damage: refused whole, the object as it was.
    bytes[240] = bytes[241] = bytes[242] = 0xFF;
    bytes[243] = 0x7F;
    Buffer huge = BufferOf(bytes);
    Profile r;
    r.currentUser = L"Kept";
    r.stats[Stat::Coins] = 5;
    std::string why;
    EXPECT_FALSE(r.ReadProfile(huge, L"H", &why));
    EXPECT_EQ(why, "ends early or holds a broken text");
    EXPECT_EQ(r.currentUser, L"Kept");
    EXPECT_EQ(r.stats[Stat::Coins], 5);
    EXPECT_TRUE(r.localData.empty());
    r.currentUser.clear();
}

// Every cut of a whole profile is refused and changes nothing (a cut file once read as zeros after the
// cut); bytes beyond the last field are refused too, except from a later version, which may add fields.
TEST(ProfileFiles, ACutOrOverlongProfileIsRefusedWhole) {
    Profile p;
    FillProfile(p);
    Buffer b;
    p.WriteProfile(b);
    const std::vector<uint8_t> whole = BytesOf(b);
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        Buffer in = BufferOf(cut);
        Profile q;
        q.stats[Stat::Coins] = 77;
        EXPECT_FALSE(q.ReadProfile(in, L"Cut")) << n << " bytes";
        EXPECT_EQ(q.stats[Stat::Coins], 77) << n << " bytes";
        EXPECT_TRUE(q.userNames.empty()) << n << " bytes";
    }
    std::vector<uint8_t> longer = whole;
    longer.push_back(0);
    Buffer extra = BufferOf(longer);
    Profile q;
    std::string why;
    EXPECT_FALSE(q.ReadProfile(extra, L"Long", &why));
    EXPECT_EQ(why, "holds 1 bytes beyond its last field");
    longer[4] = 63;
    Buffer newer = BufferOf(longer);
    EXPECT_TRUE(q.ReadProfile(newer, L"Newer"));
    EXPECT_EQ(q.offlineLifetimePoints, p.offlineLifetimePoints);
}

TEST(ProfileFiles, ALocalValueTooLongToReadBackStaysOutAndTheRestReads) {
    Profile p;
    p.localData[L"big"] = std::wstring(40000, L'x');
    p.localData[L"small"] = L"1";
    p.onlineGamesStarted = 12;
    Buffer b;
    p.WriteProfile(b);
    Profile q;
    ASSERT_TRUE(q.ReadProfile(b, L"Q"));
    EXPECT_EQ(q.localData, (std::map<std::wstring, std::wstring>{{L"small", L"1"}}));
    EXPECT_EQ(q.onlineGamesStarted, 12);
}

TEST(ProfileRanks, RankTable) {
    struct Case {
        int64_t points;
        int rank;
    } cases[] = {{0, 0},         {249'999, 0},   {250'000, 1},   {749'999, 1}, {750'000, 2},
                 {1'500'000, 3}, {2'500'000, 4}, {2'499'999, 3}, {-5, 0},      {INT64_MAX, 8589934}};
    for (const Case& c : cases)
        EXPECT_EQ(GetRankFromXP(c.points), c.rank) << c.points;
    EXPECT_EQ(GetXPForRank(4), 2'500'000u);
    EXPECT_EQ(GetXPForRank(0), 0u);
    EXPECT_EQ(GetXPForRank(-1), 0u);
    EXPECT_LE(GetXPForRank(8589934), static_cast<uint64_t>(INT64_MAX));
    EXPECT_GT(GetXPForRank(8589935), static_cast<uint64_t>(INT64_MAX));
}

TEST(ProfileFolders, FileSafeNames) {
    struct Case {
        std::wstring name;
        std::string safe;
    } cases[] = {
        {L"Ann-Marie", "Ann_Marie"}, {L"Zo\u00eb", "Zo_"},        {L"\\", "_"},          {L"|", "|"},
        {L"a\x7F", "a\x7F"},         {L"{Zo}~`^[]", "{Zo}~`^[]"}, {L"..", "__"},         {L"_temp", "_temp_"},
        {L"_TEMP", "_TEMP_"},        {L".temp", "_temp_"},        {L"Bob 42", "Bob 42"}, {L"a/b", "a_b"},
        {L"\u0141x", "Ax"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeFileSafeName(c.name), c.safe);
}

class ProfilePlayers : public ::testing::Test {
protected:
    std::string Users() const { return scratch.Path() + "/users"; }
    bool HasFolder(const std::string& name) const { return scratch.Exists("users/" + name); }
    // A named player written to disk as the current one.
    void MakePlayer(const std::wstring& name, int coins) {
        ASSERT_TRUE(profile.CreateUser(name, true));
        profile.stats[Stat::Coins] = coins;
        ASSERT_TRUE(profile.SaveProfile());
    }

    Testing::ScratchFolder scratch;
    // The settings store (where "LastUser" lives) is the test's own, not the user's.
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
    ScratchAppData data{scratch};
    MessageRecordingGameApp app;
    Profile& profile = app.profile;
};

TEST_F(ProfilePlayers, UserFoldersLieUnderTheDataFolder) {
    EXPECT_EQ(GetUserFolder(L""), scratch.Path() + "/users\\_temp");
    EXPECT_EQ(GetUserFolder(L"Ann-Marie"), scratch.Path() + "/users\\Ann_Marie");
}

TEST_F(ProfilePlayers, CreateSaveSwitchAndTheListFile) {
    MakePlayer(L"Ann", 10);
    MakePlayer(L"Bob", 20);
    EXPECT_TRUE(HasFolder("Ann/profile.dat"));
    EXPECT_EQ(profile.currentUser, L"Bob");
    EXPECT_EQ(profile.userNames, (std::vector<std::wstring>{L"Ann", L"Bob"}));

    ASSERT_TRUE(profile.SwitchToUser(L"ann"));
    EXPECT_EQ(profile.stats[Stat::Coins], 10);
    EXPECT_EQ(profile.currentUser, L"ann");
    profile.SaveUsers();

    Profile fresh;
    std::wstring last = L"Test";
    fresh.LoadUsers(last);
    EXPECT_EQ(last, L"ann");
    EXPECT_EQ(fresh.userNames, (std::vector<std::wstring>{L"Ann", L"Bob"}));
    ASSERT_TRUE(fresh.SwitchToUser(L"Bob"));
    EXPECT_EQ(fresh.stats[Stat::Coins], 20);
    fresh.currentUser.clear(); // nothing to save on the way out

    EXPECT_EQ(profile.GetUserName(-1), L"");
    EXPECT_EQ(profile.GetUserName(2), L"");
    EXPECT_FALSE(profile.AddUserName(L"bob"));
}

// The start reads every listed player's profile but makes none the current one, so the switch to the
// player who plays saves no one else's: a start, a save with nothing new and the quit write no profile
// that did not change (each keeps its bytes and its time); a change is written, and only that one.
TEST_F(ProfilePlayers, AStartWritesNoProfileThatDidNotChange) {
    MakePlayer(L"Ann", 10);
    MakePlayer(L"Bob", 20);
    ASSERT_TRUE(profile.SwitchToUser(L"Ann"));
    profile.SaveUsers(); // Ann played last; Bob is listed last
    const std::string ann = "users/Ann/profile.dat", bob = "users/Bob/profile.dat";
    const std::string annBytes = scratch.Read(ann), bobBytes = scratch.Read(bob);
    // A time long past, so that a file written again within the test's second is seen too.
    constexpr time_t kLongAgo = 1000000000;
    auto setLongAgo = [&](const std::string& file) {
        const timespec times[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (scratch.Path() + "/" + file).c_str(), times, 0), 0);
    };
    auto writtenSince = [&](const std::string& file) {
        struct stat st {};
        EXPECT_EQ(::stat((scratch.Path() + "/" + file).c_str(), &st), 0);
        return st.st_mtim.tv_sec != kLongAgo;
    };
    setLongAgo(ann);
    setLongAgo(bob);
    {
        Profile started;
        app.mProfile = &started;
        app.LoadPlayers();
        EXPECT_EQ(started.currentUser, L"Ann");
        EXPECT_EQ(started.stats[Stat::Coins], 10);
        EXPECT_FALSE(writtenSince(ann));
        EXPECT_FALSE(writtenSince(bob)) << "Bob's profile was written by a start that Ann plays";
        EXPECT_TRUE(started.SaveProfile());
        EXPECT_FALSE(writtenSince(ann)) << "a save with nothing new wrote the file";

        // Ann plays: her file is written once it has changed, Bob's still not.
        started.stats[Stat::Coins] = 11;
        ASSERT_TRUE(started.SwitchToUser(L"Bob"));
        EXPECT_TRUE(writtenSince(ann));
        EXPECT_NE(scratch.Read(ann), annBytes);
        EXPECT_FALSE(writtenSince(bob));
        app.mProfile = &profile;
    } // the quit saves Bob, who did not change
    EXPECT_FALSE(writtenSince(bob));
    EXPECT_EQ(scratch.Read(bob), bobBytes);
    EXPECT_TRUE(app.mPlayerFileNotices.empty());
}

// Two copies of the game on one data folder (the data folder's lock could not keep the second out), both
// started as Ann: the first plays a game and adds a player; the second, which read the same files at its
// start, saves after it. What the first saved stays; the second is told once per file when it had
// something new of its own, and keeps quiet when it had nothing.
TEST_F(ProfilePlayers, FilesAnotherCopySavedAreNotSavedOver) {
    MakePlayer(L"Ann", 10);
    profile.SaveUsers();
    profile.currentUser.clear(); // the fixture's own profile saves no player
    const std::string ann = "users/Ann/profile.dat", users = "users/users.dat";
    const std::string annStart = scratch.Read(ann), usersStart = scratch.Read(users);
    for (const bool secondPlays : {false, true}) {
        SCOPED_TRACE(secondPlays ? "the second copy plays too" : "the second copy is idle");
        scratch.WriteFile(ann, annStart);
        scratch.WriteFile(users, usersStart);
        app.mPlayerFileNotices.clear();
        Profile first, second;
        for (Profile* copy : {&first, &second}) {
            std::wstring last;
            copy->LoadUsers(last);
            ASSERT_EQ(last, L"Ann");
            ASSERT_TRUE(copy->SwitchToUser(last));
        }
        first.stats[Stat::Coins] = 5750;
        first.AddUserName(L"Dee");
        ASSERT_TRUE(first.SaveProfile());
        first.SaveUsers();
        const std::string annSaved = scratch.Read(ann), usersSaved = scratch.Read(users);
        ASSERT_NE(annSaved, annStart);
        ASSERT_NE(usersSaved, usersStart);

        if (secondPlays) {
            second.stats[Stat::Coins] = 99;
            second.AddUserName(L"Eve");
        }
        EXPECT_EQ(second.SaveProfile(), !secondPlays);
        EXPECT_FALSE(second.SaveProfile() && secondPlays);
        second.SaveUsers();
        second.SaveUsers();
        EXPECT_EQ(scratch.Read(ann), annSaved);
        EXPECT_EQ(scratch.Read(users), usersSaved);
        const std::wstring changed = L" was changed by another copy of the game after this one read it.\nIt "
                                     L"keeps what the other copy saved: this copy does not save over it. ";
        const std::vector<std::wstring> told =
            secondPlays
                ? std::vector<std::wstring>{L"The file users\\Ann\\profile.dat" + changed +
                                                L"Ann's latest progress in this copy will not be saved.",
                                            L"The file users\\users.dat" + changed +
                                                L"The latest changes to the list of players in this copy "
                                                L"will not be saved."}
                : std::vector<std::wstring>{};
        EXPECT_EQ(app.mPlayerFileNotices, told);
        first.currentUser.clear();
        second.currentUser.clear();
    }
}

TEST_F(ProfilePlayers, AnExistingNameIsRefusedWithSameName) {
    MakePlayer(L"Bob", 1);
    EXPECT_FALSE(profile.CreateUser(L"bob", true));
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].header, L"SAME NAME");
    EXPECT_EQ(app.messages[0].lines, L"There is already a user named Bob");
    EXPECT_EQ(app.messages[0].buttonMode, 3);
}

TEST_F(ProfilePlayers, ANameWhoseFolderIsAnotherPlayersIsRefusedAndTheFilesStay) {
    MakePlayer(L"Zo\u00eb", 7);
    scratch.WriteFile("users/Zo_/cookies.dat", "cookie");
    std::string before = ReadDiskFile(Users() + "/Zo_/profile.dat");
    EXPECT_FALSE(profile.CreateUser(L"Zo\u00e9", true));
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].header, L"SAME NAME");
    EXPECT_EQ(app.messages[0].lines, L"There is already a user named Zo\u00eb");
    EXPECT_EQ(ReadDiskFile(Users() + "/Zo_/profile.dat"), before);
    EXPECT_EQ(ReadDiskFile(Users() + "/Zo_/cookies.dat"), "cookie");
    EXPECT_EQ(profile.userNames, std::vector<std::wstring>{L"Zo\u00eb"});

    MakePlayer(L"Ann", 1);
    EXPECT_FALSE(profile.RenameUser(L"Ann", L"Zo\u00e9"));
    EXPECT_EQ(ReadDiskFile(Users() + "/Zo_/profile.dat"), before);
    EXPECT_TRUE(HasFolder("Ann/profile.dat"));
}

TEST_F(ProfilePlayers, RenamingMovesTheFolderUnlessItStaysTheSame) {
    MakePlayer(L"Ann", 3);
    scratch.WriteFile("users/Ann/save.dat", "game");
    MakePlayer(L"Bob", 4);

    ASSERT_TRUE(profile.RenameUser(L"Ann", L"Cid"));
    EXPECT_FALSE(HasFolder("Ann"));
    EXPECT_EQ(ReadDiskFile(Users() + "/Cid/save.dat"), "game");
    EXPECT_EQ(profile.currentUser, L"Bob");
    EXPECT_EQ(profile.userNames, (std::vector<std::wstring>{L"Bob", L"Cid"}));
    EXPECT_EQ(app.userChanges, 0);

    // The current player's case variant, and a name that differs only where the folder cannot.
    ASSERT_TRUE(profile.RenameUser(L"Bob", L"BOB"));
    EXPECT_EQ(profile.currentUser, L"BOB");
    EXPECT_EQ(app.userChanges, 1);
    EXPECT_TRUE(HasFolder("Bob/profile.dat"));
    MakePlayer(L"Zo\u00eb", 5);
    scratch.WriteFile("users/Zo_/save.dat", "Zoe's game");
    ASSERT_TRUE(profile.RenameUser(L"Zo\u00eb", L"Zo\u00e9"));
    EXPECT_EQ(ReadDiskFile(Users() + "/Zo_/save.dat"), "Zoe's game");
    EXPECT_TRUE(HasFolder("Zo_/profile.dat"));
    EXPECT_EQ(profile.currentUser, L"Zo\u00e9");
}

TEST_F(ProfilePlayers, ABackslashNameStaysInItsOwnFolder) {
    MakePlayer(L"Ann", 3);
    std::string before = ReadDiskFile(Users() + "/Ann/profile.dat");
    ASSERT_TRUE(profile.CreateUser(L"\\", true));
    ASSERT_TRUE(profile.SaveProfile());
    EXPECT_TRUE(HasFolder("_/profile.dat"));
    ASSERT_TRUE(profile.RenameUser(L"\\", L"|x"));
    profile.DeleteUser(L"|x");
    EXPECT_EQ(ReadDiskFile(Users() + "/Ann/profile.dat"), before);
    EXPECT_FALSE(HasFolder("_"));
    EXPECT_FALSE(HasFolder("_x"));
}

TEST_F(ProfilePlayers, DeletingTheCurrentPlayerLeavesTheTemporaryOne) {
    MakePlayer(L"Ann", 3);
    MakePlayer(L"Bob", 4);
    EXPECT_FALSE(profile.DeleteUser(L"bob"));
    EXPECT_EQ(profile.currentUser, L"");
    EXPECT_FALSE(HasFolder("Bob"));
    EXPECT_EQ(profile.userNames, std::vector<std::wstring>{L"Ann"});
    EXPECT_FALSE(profile.SaveProfile());
    ASSERT_TRUE(profile.LoadFirstUser());
    EXPECT_EQ(profile.currentUser, L"Ann");
}

TEST_F(ProfilePlayers, WhileADemoPlaysBackNoFolderIsTouched) {
    MakePlayer(L"Ann", 3);
    MakePlayer(L"Bob", 4);
    app.mPlayingDemo = true;
    EXPECT_FALSE(profile.DeleteUser(L"Ann"));
    app.mPlayingDemo = false;
    EXPECT_EQ(profile.userNames, std::vector<std::wstring>{L"Bob"});
    EXPECT_TRUE(HasFolder("Ann/profile.dat"));
}

// A damaged profile is moved aside with its bytes and told of once; its player stays listed and, when
// chosen, starts with a new profile. The folder and the other players stay as they were.
TEST_F(ProfilePlayers, ADamagedProfileIsSetAsideAndItsPlayerStays) {
    MakePlayer(L"Ann", 3);
    MakePlayer(L"Bob", 4);
    scratch.WriteFile("users/Bob/cookies.dat", "cookie");
    profile.SaveUsers();
    const std::string ann = scratch.Read("users/Ann/profile.dat");
    scratch.WriteFile("users/Bob/profile.dat", "damaged");

    {
        Profile fresh;
        std::wstring last;
        fresh.LoadUsers(last);
        EXPECT_EQ(last, L"Bob");
        EXPECT_EQ(fresh.userNames, (std::vector<std::wstring>{L"Ann", L"Bob"}));
        EXPECT_EQ(fresh.currentUser, L"") << "the list's profiles are checked, none made current";
        EXPECT_EQ(scratch.Read("users/Bob/profile.dat.damaged"), "damaged");
        EXPECT_FALSE(HasFolder("Bob/profile.dat"));
        ASSERT_TRUE(fresh.SwitchToUser(L"Bob"));
        EXPECT_EQ(fresh.currentUser, L"Bob");
        EXPECT_EQ(fresh.stats[Stat::Coins], 0);
        fresh.currentUser.clear();
    }
    ASSERT_EQ(app.mPlayerFileNotices.size(), 1u);
    EXPECT_EQ(app.mPlayerFileNotices[0],
              L"The file users\\Bob\\profile.dat is not a player profile.\nIt is kept as "
              L"profile.dat.damaged.\nBob starts with a new profile.");
    EXPECT_EQ(scratch.Read("users/Ann/profile.dat"), ann);
    EXPECT_EQ(scratch.Read("users/Bob/cookies.dat"), "cookie");

    // The same in play: the switch goes to Bob, and nothing of Ann's changes.
    ASSERT_TRUE(profile.SwitchToUser(L"Ann"));
    scratch.WriteFile("users/Bob/profile.dat", "damaged again");
    ASSERT_TRUE(profile.SwitchToUser(L"Bob"));
    EXPECT_EQ(profile.currentUser, L"Bob");
    EXPECT_EQ(profile.stats[Stat::Coins], 0);
    EXPECT_EQ(profile.userNames, (std::vector<std::wstring>{L"Ann", L"Bob"}));
    EXPECT_EQ(scratch.Read("users/Bob/profile.dat.damaged"), "damaged");
    EXPECT_EQ(scratch.Read("users/Bob/profile.dat.damaged.2"), "damaged again");
    EXPECT_EQ(scratch.Read("users/Ann/profile.dat"), ann);

    // A player with neither a profile nor a folder is gone: only then is the name dropped.
    profile.AddUserName(L"Gone");
    EXPECT_FALSE(profile.SwitchToUser(L"Gone"));
    EXPECT_EQ(profile.userNames, (std::vector<std::wstring>{L"Ann", L"Bob"}));
}

// A damaged list is moved aside and made again from the folders that hold a profile: the names read
// before the damage first, then the others under the names known for their folders.
TEST_F(ProfilePlayers, ADamagedListIsSetAsideAndMadeAgainFromTheFolders) {
    MakePlayer(L"Zo\u00eb", 1);
    MakePlayer(L"Ann-Marie", 2);
    MakePlayer(L"Bob", 3);
    scratch.WriteFile("users/_temp/cookies.dat", "a sign-in");
    scratch.WriteFile("users/Empty/cookies.dat", "no profile here");
    // The list made again names as its last player the one the game starts as: the registered last
    // player, else the last one it read, else the one proposed when that is a player, else the first.
    const std::vector<std::wstring> byFolders{L"Ann_Marie", L"Bob", L"Zo\u00eb"};
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring registered, proposal;
        std::wstring last; // what the list names once made again
        std::vector<std::wstring> names;
    } cases[] = {
        {"version 8", std::string("\xF5\xEE\x1B\x39\x08\x00", 6), L"Bob", L"Zo\u00eb", L"Bob", byFolders},
        {"empty, none registered", "", L"", L"Zo\u00eb", L"Zo\u00eb", byFolders},
        {"empty, one registered who is no player", "", L"Gone", L"Zo\u00eb", L"Zo\u00eb", byFolders},
        {"empty, with the start's proposal", "", L"", L"Test", L"Ann_Marie", {L"Ann_Marie", L"Bob", L"Zo_"}},
        // The last player and Bob read whole, then a name that runs past the end.
        {"cut",
         std::string("\xF5\xEE\x1B\x39\x07\x00\x03\x00"
                     "Bob"
                     "\x00\x00\x03\x00"
                     "Bob"
                     "\x09\x00"
                     "Ann",
                     23),
         L"",
         L"Zo\u00eb",
         L"Bob",
         {L"Bob", L"Ann_Marie", L"Zo\u00eb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.WriteFile("users/users.dat", c.bytes);
        std::remove((Users() + "/users.dat.damaged").c_str());
        ASSERT_TRUE(app.RegistryWriteWString("LastUser", c.registered));
        app.mPlayerFileNotices.clear();
        Profile fresh;
        std::wstring last = c.proposal;
        fresh.LoadUsers(last);
        const bool cut = c.bytes.size() == 23;
        EXPECT_EQ(last, cut ? c.last : c.proposal);
        EXPECT_EQ(fresh.userNames, c.names);
        EXPECT_EQ(scratch.Read("users/users.dat.damaged"), c.bytes);
        // The damage, and Ann-Marie, named after her folder, which may not be her name.
        EXPECT_EQ(app.mPlayerFileNotices.size(), 2u);
        // The list written in its place is whole and names the same players, and its last player.
        fresh.currentUser.clear(); // nothing saved on the way out
        {
            Profile again;
            std::wstring lastAgain;
            again.LoadUsers(lastAgain);
            EXPECT_EQ(again.userNames, c.names);
            EXPECT_EQ(lastAgain, c.last);
            again.currentUser.clear();
        }
        EXPECT_FALSE(HasFolder("users.dat.damaged.2"));
    }
    EXPECT_EQ(scratch.Read("users/Empty/cookies.dat"), "no profile here");
}

// A player typed again whose folder is still there (the list had lost them) gets that folder's profile
// back; a folder without one keeps what it holds. Nothing is deleted.
TEST_F(ProfilePlayers, TypingANameWhoseFolderIsThereDeletesNothing) {
    MakePlayer(L"Ann", 48170);
    scratch.WriteFile("users/Ann/cookies.dat", "Ann's cookie");
    scratch.WriteFile("users/Ann/webcache/page", "cached");
    scratch.WriteFile("users/Dan/cookies.dat", "Dan's cookie");
    const std::string ann = scratch.Read("users/Ann/profile.dat");
    profile.currentUser.clear();

    Profile lost; // a list that names nobody
    ASSERT_TRUE(lost.CreateUser(L"ann", true));
    EXPECT_EQ(lost.currentUser, L"ann");
    EXPECT_EQ(lost.stats[Stat::Coins], 48170);
    EXPECT_EQ(lost.userNames, std::vector<std::wstring>{L"ann"});
    EXPECT_EQ(scratch.Read("users/Ann/profile.dat"), ann);
    EXPECT_EQ(scratch.Read("users/Ann/cookies.dat"), "Ann's cookie");
    EXPECT_EQ(scratch.Read("users/Ann/webcache/page"), "cached");

    ASSERT_TRUE(lost.CreateUser(L"Dan", true));
    EXPECT_EQ(lost.stats[Stat::Coins], 0);
    EXPECT_EQ(scratch.Read("users/Dan/cookies.dat"), "Dan's cookie");
    EXPECT_EQ(scratch.Read("users/Ann/profile.dat"), ann);

    // Renaming onto a folder that holds a profile is refused; one that holds none is moved aside.
    scratch.WriteFile("users/Fay/profile.dat", ann);
    EXPECT_FALSE(lost.RenameUser(L"Dan", L"Fay"));
    EXPECT_EQ(scratch.Read("users/Fay/profile.dat"), ann);
    scratch.WriteFile("users/Eve/notes", "Eve's");
    ASSERT_TRUE(lost.RenameUser(L"Dan", L"Eve"));
    EXPECT_EQ(scratch.Read("users/Eve.old/notes"), "Eve's");
    EXPECT_EQ(scratch.Read("users/Eve/cookies.dat"), "Dan's cookie");
    lost.currentUser.clear();
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].lines, L"There is already a user named Fay");
}

TEST_F(ProfilePlayers, TheTemporaryPlayersFolderMovesToTheNamedPlayer) {
    ASSERT_TRUE(profile.CreateUser(L"", true));
    EXPECT_TRUE(profile.userNames.empty());
    scratch.WriteFile("users/_temp/cookies.dat", "signed in");
    profile.stats[Stat::Points] = 99;
    ASSERT_TRUE(profile.CreateUser(L"Sam", false));
    profile.moveTempFolderPending = true;
    EXPECT_EQ(profile.stats[Stat::Points], 99);
    // The switch moves the folder first, then saves Sam, so Sam loads.
    ASSERT_TRUE(profile.SwitchToUser(L"Sam"));
    EXPECT_EQ(ReadDiskFile(Users() + "/Sam/cookies.dat"), "signed in");
    EXPECT_EQ(profile.stats[Stat::Points], 99);
    EXPECT_FALSE(profile.moveTempFolderPending);
}

// A profile written by a later version holds fields this one does not know: it is used as it is and
// never saved over (nor after a rename), so it stays byte for byte; the player is told once.
TEST_F(ProfilePlayers, AProfileOfALaterVersionIsKeptByteForByte) {
    MakePlayer(L"Ann", 3);
    MakePlayer(L"Bob", 4);
    profile.SaveUsers();
    Profile filled;
    FillProfile(filled);
    Buffer b;
    filled.WriteProfile(b);
    for (int32_t version : {63, 1000}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> bytes = BytesOf(b);
        bytes[4] = static_cast<uint8_t>(version);
        bytes[5] = static_cast<uint8_t>(version >> 8);
        bytes.insert(bytes.end(), 16, 0xAB); // fields of the later version
        const std::string newer(bytes.begin(), bytes.end());
        scratch.WriteFile("users/Ann/profile.dat", newer);
        app.mPlayerFileNotices.clear();
        {
            Profile fresh;
            std::wstring last;
            fresh.LoadUsers(last);
            ASSERT_TRUE(fresh.SwitchToUser(L"Ann"));
            EXPECT_EQ(fresh.offlineLifetimePoints, filled.offlineLifetimePoints)
                << "played with what it holds";
            fresh.stats[Stat::Coins] = 99;
            EXPECT_FALSE(fresh.SaveProfile());
            ASSERT_TRUE(fresh.SwitchToUser(L"Bob"));
            ASSERT_TRUE(fresh.SwitchToUser(L"Ann"));
            if (version == 1000) {
                ASSERT_TRUE(fresh.RenameUser(L"Ann", L"Anne"));
                EXPECT_FALSE(fresh.SaveProfile());
            }
        } // the quit saves
        const std::string folder = version == 1000 ? "users/Anne" : "users/Ann";
        EXPECT_EQ(scratch.Read(folder + "/profile.dat"), newer);
        ASSERT_EQ(app.mPlayerFileNotices.size(), 1u);
        EXPECT_EQ(app.mPlayerFileNoticesHeader, L"NEWER PROFILE");
        EXPECT_EQ(
            app.mPlayerFileNotices[0],
            L"The file users\\Ann\\profile.dat is of version " + std::to_wstring(version) +
                L", written by a later version of the game.\nIt is left as it is.\nAnn plays with what it "
                L"holds, but nothing is saved to it while this version of the game runs.");
    }
}

// A name too long for a folder's name (or for the list of players) is still a player: saved, listed
// and read back at the next start without a word.
TEST_F(ProfilePlayers, AVeryLongNameIsSavedAndReadBack) {
    const std::wstring longName(5000, L'A');
    ASSERT_TRUE(profile.CreateUser(longName, true));
    profile.stats[Stat::Coins] = 5;
    ASSERT_TRUE(profile.SaveProfile());
    EXPECT_TRUE(HasFolder(std::string(255, 'A') + "/profile.dat"));
    ASSERT_TRUE(profile.CreateUser(std::wstring(40000, L'B'), true));
    EXPECT_EQ(profile.currentUser, std::wstring(32767, L'B'));
    ASSERT_TRUE(profile.SaveProfile());
    profile.SaveUsers();
    {
        Profile fresh;
        std::wstring last;
        fresh.LoadUsers(last);
        EXPECT_EQ(fresh.userNames, (std::vector<std::wstring>{longName, std::wstring(32767, L'B')}));
        ASSERT_TRUE(fresh.SwitchToUser(longName));
        EXPECT_EQ(fresh.stats[Stat::Coins], 5);
        fresh.currentUser.clear();
    }
    EXPECT_TRUE(app.mPlayerFileNotices.empty());
    EXPECT_TRUE(app.messages.empty());
}

// Players missing from the list come back from their folders; where a folder lost letters ("_"), the
// high scores may still know the name, and the player is told that these names are guesses.
TEST_F(ProfilePlayers, APlayerListedAgainUnderAGuessedNameIsToldOf) {
    MakePlayer(L"Zo\u00eb", 1);
    app.highScores.AddScore(0, 500);
    MakePlayer(L"Ann-Marie", 2);
    MakePlayer(L"Bob", 3);
    profile.SaveUsers();
    std::remove((Users() + "/users.dat").c_str());
    app.mPlayerFileNotices.clear();
    Profile fresh;
    std::wstring last = L"Test";
    fresh.LoadUsers(last);
    EXPECT_EQ(fresh.userNames, (std::vector<std::wstring>{L"Ann_Marie", L"Bob", L"Zo\u00eb"}));
    ASSERT_EQ(app.mPlayerFileNotices.size(), 1u);
    EXPECT_EQ(app.mPlayerFileNoticesHeader, L"PLAYERS LISTED AGAIN");
    EXPECT_EQ(app.mPlayerFileNotices[0],
              L"Players missing from the list of players were listed again under names taken from their "
              L"folders or the high scores: Ann_Marie, Zo\u00eb.\nA folder name cannot hold every letter "
              L"(\"_\" stands for those it cannot), so these may not be the players' own names; a player can "
              L"be renamed in the player list.");
    fresh.currentUser.clear();
}

TEST(ProfileMoveFolder, ACopyNeverOverwritesAndNeverFollowsLinks) {
    Testing::ScratchFolder scratch;
    scratch.WriteFile("from/a.dat", "new a");
    scratch.WriteFile("from/deep/b.dat", "b");
    scratch.WriteFile("to/a.dat", "old a"); // a target that is not empty cannot take a rename
    scratch.WriteFile("secret/key", "secret");
    ASSERT_EQ(::symlink((scratch.Path() + "/secret").c_str(), (scratch.Path() + "/from/link").c_str()), 0);
    MoveFolder(scratch / "from", scratch / "to");
    EXPECT_EQ(ReadDiskFile(scratch / "to/a.dat"), "old a");
    EXPECT_EQ(ReadDiskFile(scratch / "to/deep/b.dat"), "b");
    EXPECT_FALSE(scratch.Exists("to/link/key"));
    EXPECT_TRUE(scratch.Exists("from/a.dat"));

    MoveFolder(scratch / "from", scratch / "empty");
    EXPECT_EQ(ReadDiskFile(scratch / "empty/a.dat"), "new a");
    EXPECT_FALSE(scratch.Exists("from"));
}

} // namespace Sorvan::Test
