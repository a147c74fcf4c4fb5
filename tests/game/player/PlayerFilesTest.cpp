// Damaged player files cost a player nothing: three players with games, cookies and high scores, one
// file damaged at a time, then the game's own start (the player list, the last player, the high scores)
// and its quit, which saves everything.
#include "game/player/PlayerFiles.h"

#include "framework/resources/Buffer.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sorvan::Test {

namespace {

namespace fs = std::filesystem;
using Platform::RegHive;
using Platform::RegistryStore;

constexpr char kRegKey[] = "Tarnwick\\VantrelZarn";
constexpr uint64_t kThreeGiB = 3ull << 30;
constexpr uid_t kNobody = 65534;

// What one start and quit of the game saw.
struct StartResult {
    std::wstring player;
    int32_t coins = -1;
    std::vector<std::wstring> players;
    std::vector<ShownMessage> messages;
    std::string listedLast; // the last player users.dat names once the start has read it
};

// The last player a list of players names: its first text, after the magic and the version.
std::string ListedLastPlayer(const std::string& usersFile) {
    std::ifstream in(usersFile, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 8) return "<none>";
    const size_t length = static_cast<uint8_t>(bytes[6]) | static_cast<uint8_t>(bytes[7]) << 8;
    return bytes.substr(8, length);
}

// The game's start and quit: the players as Initialize loads them, the notices as the menu shows them,
// then the high scores and the profile deleted as the application's end deletes them (both save).
StartResult StartAndQuit(const std::string& dataFolder) {
    MessageRecordingGameApp app;
    app.mRegKey = kRegKey;
    app.mProfile = nullptr;
    app.mHighScores = nullptr;
    StartResult result;
    {
        ScratchAppData data(dataFolder);
        app.LoadPlayers();
        result.player = app.mProfile->currentUser;
        result.coins = app.mProfile->stats[Stat::Coins];
        result.players = app.mProfile->userNames;
        result.listedLast = ListedLastPlayer(dataFolder + "/users/users.dat");
        app.ShowPlayerFileNotices();
        delete app.mHighScores;
        app.mHighScores = nullptr;
        delete app.mProfile;
        app.mProfile = nullptr;
    }
    result.messages = app.messages;
    return result;
}

// Each player's name typed again at WELCOME NEW USER, in other letters' case, after a start.
void TypeEachNameAgain(const std::string& dataFolder) {
    MessageRecordingGameApp app;
    app.mRegKey = kRegKey;
    ScratchAppData data(dataFolder);
    Profile& profile = app.profile;
    std::wstring last;
    profile.LoadUsers(last);
    for (const wchar_t* name : {L"ann", L"BOB", L"cId"})
        profile.CreateUser(name, true);
    profile.currentUser.clear(); // nothing is saved on the way out
}

// Every file under the folder, by relative path.
std::map<std::string, std::string> Files(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        if (entry.file_size() > (1u << 20)) {
            files[fs::relative(entry.path(), root).string()] = "<big>";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

std::string Prefix(const std::string& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

enum class Damage { FlipShown, FlipHidden, Truncated, Empty, ThreeGiB, BadMagic, Unreadable };

// Runs the body as an ordinary user, as the game runs (root is refused no read); true when it returned true.
bool AsOrdinaryUser(const std::string& folder, const std::function<bool()>& body) {
    if (::geteuid() != 0) return body();
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        ::lchown(entry.path().c_str(), kNobody, kNobody);
    ::chown(folder.c_str(), kNobody, kNobody);
    pid_t child = ::fork();
    if (child == 0) {
        bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        ::_exit(dropped && body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class DamagedPlayerFiles : public ::testing::Test {
protected:
    DamagedPlayerFiles() {
        Populate();
        before = Files(Data());
    }

    std::string Data() const { return scratch / "data"; }

    // Ann, Bob and Cid, each with coins, a rank, cookies and a place in the high scores; Bob played last.
    void Populate() {
        fs::create_directories(Data());
        MessageRecordingGameApp app;
        app.mRegKey = kRegKey;
        ScratchAppData data(Data());
        Profile& profile = app.profile;
        HighScores& scores = app.highScores;
        const std::pair<const wchar_t*, int> players[] = {{L"Ann", 481700}, {L"Cid", 1200}, {L"Bob", 90210}};
        for (auto [name, points] : players) {
            ASSERT_TRUE(profile.CreateUser(name, true));
            profile.stats[Stat::Coins] = points / 10;
            profile.offlineLifetimePoints = points;
            profile.offlineRank = GetRankFromXP(points);
            profile.badgeLevels[2] = 3;
            ASSERT_TRUE(profile.SaveProfile());
            scores.AddScore(0, points);
            scratch.WriteFile("data/users/" + WStringToString(name) + "/cookies.dat",
                              "cookie of " + WStringToString(name));
        }
        profile.SaveUsers();
        profile.currentUser.clear(); // nothing more is saved on the way out
    }

    // The byte the damage flips: one the reader must notice, or one inside a number it cannot tell.
    static size_t FlipAt(const std::string& file, bool shown) {
        if (file == "users/users.dat") return shown ? 6 : 8; // last user's length / a letter
        if (file == "users/hiscores.dat") return shown ? 4 + 2 + 3 : 4 + 2 + 3 + 8; // a score / a time
        return shown ? 235 : 12; // profile: a text's length / a stat
    }

    void Damage(const std::string& file, Damage damage) {
        const std::string path = Data() + "/" + file;
        std::string bytes = before.at(file);
        switch (damage) {
        case Damage::FlipShown:
        case Damage::FlipHidden:
            bytes[FlipAt(file, damage == Damage::FlipShown)] ^= 0x10;
            break;
        case Damage::Truncated:
            bytes.resize(bytes.size() / 2);
            break;
        case Damage::Empty:
            bytes.clear();
            break;
        case Damage::BadMagic:
            bytes.replace(0, 4, "QRZN");
            break;
        case Damage::ThreeGiB:
        case Damage::Unreadable:
            break;
        }
        scratch.WriteFile("data/" + file, bytes);
        if (damage == Damage::ThreeGiB) ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kThreeGiB)), 0);
        if (damage == Damage::Unreadable) ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        damaged = bytes;
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedHive userHive{RegHive::CurrentUser, scratch / "user.reg"};
    std::map<std::string, std::string> before;
    std::string damaged;
};

} // namespace

// Every damage to every kind of player file: the damaged file is kept aside with its bytes (or, where the
// format cannot tell, read as it is), every other player's files stay byte for byte, one message tells of
// it, and the game starts as the player who played last.
TEST_F(DamagedPlayerFiles, NoDamageCostsAPlayerAnything) {
    const char* files[] = {"users/users.dat", "users/Bob/profile.dat", "users/Ann/profile.dat",
                           "users/hiscores.dat"};
    const struct {
        enum Damage damage;
        const char* name;
    } damages[] = {
        {Damage::FlipShown, "a flipped byte"}, {Damage::FlipHidden, "a flipped byte inside a number"},
        {Damage::Truncated, "cut in half"},    {Damage::Empty, "zero length"},
        {Damage::ThreeGiB, "3 GiB"},           {Damage::BadMagic, "a wrong magic"},
        {Damage::Unreadable, "mode 000"}};
    for (const char* file : files) {
        for (const auto& [damage, name] : damages) {
            SCOPED_TRACE(std::string(file) + ", " + name);
            // A fresh copy of the three players for each case.
            fs::remove_all(Data());
            fs::remove(scratch / "user.reg");
            userHive.Point(scratch / "user.reg");
            Populate();
            ASSERT_EQ(Files(Data()), before);
            Damage(file, damage);
            const bool hidden = damage == Damage::FlipHidden;
            const bool bobsProfile = std::string(file) == "users/Bob/profile.dat";

            StartResult started;
            ASSERT_TRUE(AsOrdinaryUser(scratch.Path(), [&] {
                started = StartAndQuit(Data());
                std::ofstream(scratch / "result") << WStringToString(started.player) << "\n"
                                                  << started.coins << "\n"
                                                  << started.players.size() << "\n"
                                                  << started.messages.size() << "\n"
                                                  << started.listedLast << "\n";
                return true;
            }));
            std::ifstream result(scratch / "result");
            std::string player, listedLast;
            int32_t coins = 0;
            size_t players = 0, messages = 0;
            result >> player >> coins >> players >> messages >> listedLast;

            EXPECT_EQ(player, "Bob");
            // A list made again names the player the game starts as, before any quit saves it; only a
            // letter flipped inside the name stays as read (the list cannot tell).
            const bool usersList = std::string(file) == "users/users.dat";
            EXPECT_EQ(listedLast, usersList && damage == Damage::FlipHidden ? "Rob" : "Bob");
            EXPECT_EQ(players, 3u);
            // Bob keeps his coins unless his own profile was the damaged one.
            EXPECT_EQ(coins, bobsProfile && !hidden ? 0 : 9021);
            EXPECT_EQ(messages, hidden ? 0u : 1u);

            const std::string aside = std::string(file) + ".damaged";
            if (fs::exists(Data() + "/" + aside)) ::chmod((Data() + "/" + aside).c_str(), 0600);
            std::map<std::string, std::string> after = Files(Data());
            for (const auto& [path, bytes] : before)
                if (path != file) EXPECT_EQ(after[path], bytes) << path;
            // A player who types their own name again loses nothing.
            const auto typeEachNameAgain = [this] {
                const std::map<std::string, std::string> files = Files(Data());
                TypeEachNameAgain(Data());
                EXPECT_EQ(Files(Data()), files);
            };
            if (hidden) {
                EXPECT_FALSE(after.count(aside)) << aside;
                typeEachNameAgain();
                continue;
            }
            ASSERT_TRUE(after.count(aside)) << aside;
            if (damage == Damage::ThreeGiB) {
                EXPECT_EQ(fs::file_size(Data() + "/" + aside), kThreeGiB);
                EXPECT_EQ(Prefix(Data() + "/" + aside, damaged.size()), damaged);
            } else {
                EXPECT_EQ(after[aside], damaged);
            }
            // The file in its place is whole again: the game reads it with no word.
            EXPECT_EQ(StartAndQuit(Data()).messages.size(), 0u);
            typeEachNameAgain();
        }
    }
}

} // namespace Sorvan::Test
