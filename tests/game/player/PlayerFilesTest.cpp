// Damaged player files cost a player nothing: three players with games, cookies and high scores, one
// file damaged at a time, then the game's own start (the player list, the last player, the high scores)
// and its quit, which saves everything.
#include "game/player/PlayerFiles.h"

#include "framework/resources/Buffer.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "platform/os/FileSystem.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/KillAtRename.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/game/ScratchPlayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sorvan::Test {

namespace {

namespace fs = std::filesystem;
using Platform::RegHive;
using Platform::RegistryStore;

constexpr char kRegKey[] = "Tarnwick\\VantrelZarn";
constexpr uint64_t kThreeGiB = 3ull << 30;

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
    if (!std::filesystem::is_regular_file(usersFile)) return "<none>";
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
        if (damage == Damage::ThreeGiB) {
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kThreeGiB)), 0);
        }
        if (damage == Damage::Unreadable) {
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        }
        damaged = bytes;
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedHive userHive{RegHive::CurrentUser, scratch / "user.reg"};
    std::map<std::string, std::string> before;
    std::string damaged;
};

} // namespace

// Every damage to every kind of player file: the damaged file is kept aside with its bytes (or, where the
// format cannot tell, read as it is; or, when it cannot be read at all, left where it is), every other
// player's files stay byte for byte, one message tells of it, and the game starts as the player who
// played last.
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
            const bool unreadable = damage == Damage::Unreadable;
            const bool bobsProfile = std::string(file) == "users/Bob/profile.dat";

            StartResult started;
            ASSERT_TRUE(Testing::AsOrdinaryUser(scratch.Path(), [&] {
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
            // (A list that cannot be opened cannot be looked at by the test's player either.)
            EXPECT_EQ(listedLast, usersList && unreadable ? "<none>" : usersList && hidden ? "Rob" : "Bob");
            EXPECT_EQ(players, 3u);
            // Bob keeps his coins unless his own profile was the damaged one.
            EXPECT_EQ(coins, bobsProfile && !hidden ? 0 : 9021);
            EXPECT_EQ(messages, hidden ? 0u : 1u);

            const std::string aside = std::string(file) + ".damaged";
            if (fs::exists(Data() + "/" + aside)) ::chmod((Data() + "/" + aside).c_str(), 0600);
            std::map<std::string, std::string> after = Files(Data());
            for (const auto& [path, bytes] : before) {
                if (path != file) {
                    EXPECT_EQ(after[path], bytes) << path;
                }
            }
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
            if (unreadable) {
                // Left where it is and not saved over by the quit; readable again, it reads as it was.
                EXPECT_FALSE(after.count(aside)) << aside;
                EXPECT_EQ(after[file], damaged);
                ASSERT_EQ(::chmod((Data() + "/" + file).c_str(), 0600), 0);
                const StartResult again = StartAndQuit(Data());
                EXPECT_EQ(again.messages.size(), 0u);
                EXPECT_EQ(again.coins, 9021);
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

namespace {

// One line per text, its line breaks written as "|".
std::string OneLine(const std::wstring& text) {
    std::string line = WStringToString(text);
    for (char& c : line)
        if (c == '\n') c = '|';
    return line;
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// A player file that is there but cannot be opened is not known to be damaged: it is left where it is,
// the player is told once in plain words, nothing is saved over it, and once it can be read it is read
// as it was. Both ways of being unopenable stop every user, the superuser too: a folder in the file's
// place, and no permission (tried as an ordinary user).
TEST_F(DamagedPlayerFiles, AFileThatCannotBeOpenedIsLeftAsItIsAndToldOnce) {
    const struct {
        const char* file;
        const char* outcome;
    } files[] = {
        {"users/users.dat", "Meanwhile the players are listed from their folders."},
        {"users/Bob/profile.dat",
         "Bob plays with a new profile meanwhile, which is not saved; another player can be chosen."},
        {"users/hiscores.dat", "The high scores start empty meanwhile, and are not saved."},
    };
    for (const auto& [file, outcome] : files) {
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(std::string(file) + (folder ? ", a folder in its place" : ", no permission"));
            fs::remove_all(Data());
            Populate();
            const std::string path = Data() + "/" + file;
            if (folder) {
                fs::remove(path);
                scratch.WriteFile("data/" + std::string(file) + "/inside", "not ours");
            } else {
                ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            }
            ASSERT_TRUE(Testing::AsOrdinaryUser(scratch.Path(), [&] {
                const StartResult started = StartAndQuit(Data());
                std::ofstream out(scratch / "result");
                out << WStringToString(started.player) << "\n"
                    << started.coins << "\n"
                    << started.messages.size() << "\n";
                for (const ShownMessage& m : started.messages)
                    out << OneLine(m.header) << "\n" << OneLine(m.lines) << "\n";
                return true;
            }));
            const std::vector<std::string> result = Lines(scratch / "result");
            ASSERT_EQ(result.size(), 5u);
            EXPECT_EQ(result[0], "Bob");
            EXPECT_EQ(result[1], std::string(file) == "users/Bob/profile.dat" ? "0" : "9021");
            EXPECT_EQ(result[2], "1");
            EXPECT_EQ(result[3], "CANNOT OPEN FILE");
            std::string shown = file;
            std::replace(shown.begin(), shown.end(), '/', '\\');
            EXPECT_EQ(
                result[4],
                "The file " + shown +
                    " cannot be opened: " + (folder ? "it is a folder, not a file" : "Permission denied") +
                    ".|It is left as it is, and nothing is saved over it until it can be read.|" + outcome);

            // Nothing moved aside, nothing saved over it; readable again, it is read as it was.
            EXPECT_FALSE(fs::exists(path + ".damaged"));
            if (folder) {
                EXPECT_EQ(scratch.Read("data/" + std::string(file) + "/inside"), "not ours");
                fs::remove_all(path);
                std::ofstream(path, std::ios::binary) << before.at(file);
            } else {
                ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
            }
            EXPECT_EQ(Files(Data()), before);
            const StartResult again = StartAndQuit(Data());
            EXPECT_EQ(again.messages.size(), 0u);
            EXPECT_EQ(again.player, L"Bob");
            EXPECT_EQ(again.coins, 9021);
            EXPECT_EQ(again.players.size(), 3u);
        }
    }
}

// With the data folder read-only, or a disk that takes no more bytes (a file size limit stands in for
// it, as it stops the superuser too), a save fails: the player is told once per file in plain words,
// however many saves fail, the files stay whole, and the notes no menu showed are shown as the game
// ends.
TEST_F(DamagedPlayerFiles, ASaveThatFailsIsToldOnceAndTheOldFilesStayWhole) {
    const struct {
        const char* what;
        bool readOnly;
        const char* why;
    } cases[] = {{"a read-only data folder", true, "there is no permission to write there"},
                 {"a full disk", false, "File too large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Data());
        fs::remove(scratch / "result");
        Populate();
        const auto playAndSave = [&] {
            ScriptedBoxes boxes;
            MessageRecordingGameApp app;
            app.mRegKey = kRegKey;
            app.mProfile = nullptr;
            app.mHighScores = nullptr;
            ScratchAppData data(Data());
            app.LoadPlayers();
            // Bob plays and the list gains a player: both files have something new to save.
            app.mProfile->stats[Stat::Coins] = 12345;
            app.mProfile->AddUserName(L"Dee");
            if (c.readOnly) {
                for (const char* folder : {"users/Bob", "users", ""})
                    ::chmod((Data() + "/" + folder).c_str(), 0555);
            } else {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{16, RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            const bool saved = app.mProfile->SaveProfile() || app.mProfile->SaveProfile();
            app.mProfile->SaveUsers();
            app.mProfile->SaveUsers();
            app.mHighScores->AddScore(0, 99999);
            app.mHighScores->AddScore(0, 99998);
            // The game ends: its last saves fail as well, and what no menu showed is shown now.
            app.mShutdown = true;
            delete app.mHighScores;
            app.mHighScores = nullptr;
            delete app.mProfile;
            app.mProfile = nullptr;
            app.ShowPlayerFileNoticesAtExit();
            const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &none);
            std::ofstream out(scratch / "result");
            out << saved << "\n";
            for (size_t i = 0; i < boxes.texts.size(); ++i)
                if (boxes.captions[i] != "SETTINGS")
                    out << boxes.captions[i] << "\n" << OneLine(StringToWString(boxes.texts[i])) << "\n";
            for (const char* folder : {"users/Bob", "users", ""})
                ::chmod((Data() + "/" + folder).c_str(), 0755);
            return true;
        };
        if (c.readOnly) {
            ASSERT_TRUE(Testing::AsOrdinaryUser(scratch.Path(), playAndSave));
        } else {
            ASSERT_TRUE(Testing::InChildProcess(playAndSave));
        }
        const std::string profileNote =
            std::string("The file users\\Bob\\profile.dat could not be saved: ") + c.why +
            ".|It keeps what it held before. Bob's latest progress is not in it yet.";
        const std::string usersNote =
            std::string("The file users\\users.dat could not be saved: ") + c.why +
            ".|It keeps what it held before. The latest changes to the list of players "
            "are not in it yet.";
        EXPECT_EQ(Lines(scratch / "result"),
                  (std::vector<std::string>{"0", "FATAL ERROR", "Failed to create high score file!",
                                            "NOT SAVED", profileNote + "||" + usersNote}));
        EXPECT_EQ(Files(Data()), before);
    }
}

// A writer killed between writing its temporary and the rename leaves the old file whole; the next
// start removes what it left before anything is written, also where the start writes nothing (Ann's
// folder: the game starts as Bob), and nothing else: another program's file of a like name, and the
// fresh temporary of a writer that still runs, stay.
TEST_F(DamagedPlayerFiles, TheNextStartRemovesWhatAWriterKilledAtItsRenameLeft) {
    // The child's game is started before the filter and never ends: it is killed at Ann's save.
    MessageRecordingGameApp* app = nullptr;
    ASSERT_TRUE(Testing::RunKilledAtRename(
        [&] {
            app = new MessageRecordingGameApp();
            app->mRegKey = kRegKey;
            app->mProfile = nullptr;
            app->mHighScores = nullptr;
            SetAppDataFolder(Data() + "/");
            app->LoadPlayers();
            app->mProfile->SwitchToUser(L"Ann");
        },
        [&] {
            app->mProfile->stats[Stat::Coins] = 12345;
            app->mProfile->SaveProfile();
        }));
    const auto temporaries = [&](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Data() + "/" + folder))
            if (entry.path().filename().string().rfind(Platform::kTemporaryPrefix, 0) == 0)
                names.push_back(entry.path().filename());
        return names;
    };
    const std::vector<std::string> killed = temporaries("users/Ann");
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(scratch.Read("data/users/Ann/profile.dat"), before.at("users/Ann/profile.dat"));

    scratch.WriteFile("data/users/Ann/.sorvan-tmp-notes", "another program's");
    scratch.WriteFile("data/users/.sorvan-tmp-1-2.part", "another program's");
    // A writer that runs holds its temporary (here: one this process holds, freshly made).
    const std::string live = std::string(Platform::kTemporaryPrefix) + std::to_string(::getpid()) + "-777";
    scratch.WriteFile("data/users/Cid/" + live, "being written");

    const StartResult started = StartAndQuit(Data());
    EXPECT_EQ(started.player, L"Bob");
    EXPECT_TRUE(started.messages.empty());
    EXPECT_FALSE(scratch.Exists("data/users/Ann/" + killed[0]));
    EXPECT_EQ(scratch.Read("data/users/Ann/profile.dat"), before.at("users/Ann/profile.dat"));
    EXPECT_EQ(scratch.Read("data/users/Ann/.sorvan-tmp-notes"), "another program's");
    EXPECT_EQ(scratch.Read("data/users/.sorvan-tmp-1-2.part"), "another program's");
    EXPECT_EQ(scratch.Read("data/users/Cid/" + live), "being written");
}

} // namespace Sorvan::Test
