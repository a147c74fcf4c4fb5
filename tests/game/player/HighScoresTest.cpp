#include "game/player/HighScores.h"

#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Sorvan::Test {

namespace {

class ScoresApp : public TestGameApp {
public:
    ~ScoresApp() override { Background::WaitForAllLoads(); }
    int64_t GetTimeStamp() override { return now; }
    void ShowFatalErrorW(const std::wstring& text) override { errors.push_back(text); }
    int64_t now = 0x0102030405060708;
    std::vector<std::wstring> errors;
};

class HighScoresFile : public ::testing::Test {
protected:
    std::string FilePath() const { return scratch / "users/hiscores.dat"; }
    std::string FileBytes() const {
        std::ifstream in(FilePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void SetFile(const std::string& bytes) const { scratch.WriteFile("users/hiscores.dat", bytes); }
    static std::string Bytes(const HighScores& table) {
        Buffer out;
        table.Write(out);
        return std::string(reinterpret_cast<const char*>(out.GetDataPtr()),
                           static_cast<size_t>(out.GetDataLen()));
    }
    static void SetScores(HighScores& table, std::initializer_list<int> values) {
        int i = 0;
        for (int v : values)
            table.scores[i++] = v;
    }

    Testing::ScratchFolder scratch;
    ScratchAppData data{scratch};
    Testing::ScopedHive userHive{Platform::RegHive::CurrentUser, scratch / "user.reg"};
    ScoresApp app;
};

std::string LE(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// The score of the named entry; 0 when none is named so.
int ScoreOf(const HighScores& table, const std::wstring& name) {
    for (int i = 0; i < HighScores::kSize; ++i)
        if (table.names[i] == name) return table.scores[i];
    return 0;
}

std::string Entry(const std::string& name, int score, uint32_t check, int64_t time, size_t declared) {
    return LE(declared, 2) + name + LE(static_cast<uint32_t>(score), 4) + LE(check, 4) +
           LE(static_cast<uint64_t>(time), 8);
}

} // namespace

TEST_F(HighScoresFile, PlacesFollowTheScoresBelowEqualOnes) {
    HighScores table;
    EXPECT_EQ(table.FindPlace(0, 1000), 1);
    EXPECT_EQ(table.AddScore(0, 0), 0);
    EXPECT_EQ(table.lastPlace, -1);

    SetScores(table, {500, 400, 400, 100, 0, 0, 0, 0, 0, 0});
    app.profile.currentUser = L"Ann";
    EXPECT_EQ(table.AddScore(0, 400), 4);
    EXPECT_EQ(table.lastPlace, 3);
    const int expected[10] = {500, 400, 400, 400, 100, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(table.scores[i], expected[i]) << i;
    EXPECT_EQ(table.names[3], L"Ann");
    EXPECT_EQ(table.times[3], app.now);

    SetScores(table, {50, 50, 50, 50, 50, 50, 50, 50, 50, 50});
    table.names[9] = L"last";
    EXPECT_EQ(table.AddScore(0, 50), 0);
    EXPECT_EQ(table.AddScore(0, 51), 1);
    EXPECT_EQ(table.scores[0], 51);
    EXPECT_EQ(table.scores[9], 50);
    EXPECT_EQ(table.names[9], L"");
}

TEST_F(HighScoresFile, GoldenBytesAndTheirRoundTrip) {
    HighScores table;
    table.names[0] = L"B\x0141x"; // U+0141 is stored as its low byte 0x41
    table.scores[0] = 1000;
    table.times[0] = 0x0000000065A0BC00;
    std::string expected = LE(0xB9E7E3F9, 4);
    // 1000 ^ 0x5A17C3E9, then 'B' * 7, 'A' * 7, 'x' * 7
    uint32_t check = (1000u ^ 0x5A17C3E9u) ^ (0x42 * 7) ^ (0x41 * 7) ^ (0x78 * 7);
    expected += Entry("BAx", 1000, check, 0x65A0BC00, 3);
    for (int i = 1; i < 10; ++i)
        expected += Entry("", 0, 0x5A17C3E9, 0, 0);
    EXPECT_EQ(expected.substr(0, 4), std::string("\xF9\xE3\xE7\xB9", 4));
    EXPECT_EQ(Bytes(table), expected);

    table.Save();
    EXPECT_EQ(FileBytes(), expected);
    HighScores loaded;
    EXPECT_EQ(loaded.names[0], L"BAx");
    EXPECT_EQ(loaded.scores[0], 1000);
    EXPECT_EQ(loaded.times[0], 0x65A0BC00);
    EXPECT_EQ(Bytes(loaded), expected);

    // A signed name byte enters the check as a negative number.
    EXPECT_EQ(HighScores::CheckValue(0, "\xE9"), 0x5A17C3E9u ^ static_cast<uint32_t>(-23 * 7));
}

TEST_F(HighScoresFile, EditedScoresLoseAllButTheirRemainder) {
    std::string file = LE(0xB9E7E3F9, 4);
    file += Entry("Ann", 12345, HighScores::CheckValue(1, "Ann"), 5, 3);
    file += Entry("Bob", -300, HighScores::CheckValue(7, "Bob"), 6, 3);
    for (int i = 2; i < 10; ++i)
        file += Entry("", 0, 0x5A17C3E9, 0, 0);
    SetFile(file);
    HighScores table;
    EXPECT_EQ(table.scores[0], 57);
    // Best first: the cut score stands below the empty entries.
    EXPECT_EQ(table.scores[9], -44);
    EXPECT_EQ(table.names[9], L"Bob");
    EXPECT_EQ(table.times[9], 6);
}

TEST_F(HighScoresFile, ALongNameIsCutAndTheRestOfItSkipped) {
    std::string name(300, 'n');
    std::string first = name.substr(0, 255);
    std::string file = LE(0xB9E7E3F9, 4);
    file += Entry(name, 777, HighScores::CheckValue(777, first), 9, 300);
    file += Entry("Cid", 5, HighScores::CheckValue(5, "Cid"), 10, 3);
    for (int i = 2; i < 10; ++i)
        file += Entry("", 0, 0x5A17C3E9, 0, 0);
    SetFile(file);
    HighScores table;
    EXPECT_EQ(table.names[0], std::wstring(255, L'n'));
    EXPECT_EQ(table.scores[0], 777);
    EXPECT_EQ(table.times[0], 9);
    EXPECT_EQ(table.names[1], L"Cid");
    EXPECT_EQ(table.scores[1], 5);
}

TEST_F(HighScoresFile, EveryTruncationKeepsTheWholeEntriesOnly) {
    HighScores full;
    for (int i = 0; i < 10; ++i) {
        full.names[i] = std::wstring(static_cast<size_t>(i), L'a' + static_cast<wchar_t>(i));
        full.scores[i] = 1000 - i;
        full.times[i] = 100 + i;
    }
    const std::string bytes = Bytes(full);
    size_t entryEnd[10];
    for (size_t i = 0, at = 4; i < 10; ++i)
        entryEnd[i] = at += 2 + i + 16;
    ASSERT_EQ(entryEnd[9], bytes.size());
    HighScores table;
    for (size_t n = 0; n <= bytes.size(); ++n) {
        // An exact-size copy, so the sanitizer sees any read past the end.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_EQ(table.Read(cut.empty() ? nullptr : cut.data(), n), n == bytes.size()) << n;
        int whole = 0;
        while (whole < 10 && entryEnd[whole] <= n)
            ++whole;
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(testing::Message() << n << " bytes, entry " << i);
            EXPECT_EQ(table.scores[i], i < whole ? 1000 - i : 0);
            EXPECT_EQ(table.names[i], i < whole ? full.names[i] : L"");
        }
    }
}

TEST_F(HighScoresFile, AWrongMagicGivesAFreshTable) {
    SetFile(std::string("\xF9\xE3\xE7\xB8", 4) + Entry("Ann", 1, HighScores::CheckValue(1, "Ann"), 1, 3));
    HighScores table;
    EXPECT_EQ(table.names[0], L"");
    EXPECT_EQ(table.scores[0], 0);
}

// A file that is not whole is moved aside with its bytes and told of once; the table keeps what could be
// read, and saving writes a whole file beside the kept one.
TEST_F(HighScoresFile, ADamagedFileIsKeptAsideAndNeverSavedOver) {
    HighScores full;
    full.names[0] = L"Ann";
    full.scores[0] = 481700;
    full.names[1] = L"Bob";
    full.scores[1] = 9000;
    const std::string whole = Bytes(full);
    std::string edited = whole;
    edited[4 + 2 + 3] ^= 1; // Ann's score, without its check value
    struct Case {
        const char* what;
        std::string bytes;
        int64_t length; // the file's length on disk when it is made longer than its bytes
        std::string why;
        int annScore;
    } cases[] = {
        {"empty", "", 0, "is empty", 0},
        {"wrong magic", "XXXX" + whole.substr(4), 0, "is not a table of high scores", 0},
        {"cut inside the second entry", whole.substr(0, 30), 0, "ends inside entry 2", 481700},
        {"a byte beyond the tenth entry", whole + "!", 0, "holds bytes beyond its tenth entry", 481700},
        {"an edited score", edited, 0, "holds a score that does not match its check value", 481701 % 256},
        {"3 GiB", whole, int64_t(3) << 30, "is 3221225472 bytes long", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((FilePath() + ".damaged").c_str());
        SetFile(c.bytes);
        if (c.length) {
            ASSERT_EQ(::truncate(FilePath().c_str(), c.length), 0);
        }
        app.mPlayerFileNotices.clear();
        HighScores table;
        EXPECT_EQ(ScoreOf(table, L"Ann"), c.annScore);
        ASSERT_EQ(app.mPlayerFileNotices.size(), 1u);
        EXPECT_NE(app.mPlayerFileNotices[0].find(L"users\\hiscores.dat " + StringToWString(c.why) + L"."),
                  std::wstring::npos)
            << WStringToString(app.mPlayerFileNotices[0]);
        EXPECT_FALSE(scratch.Exists("users/hiscores.dat"));
        table.Save();
        HighScores again;
        EXPECT_EQ(app.mPlayerFileNotices.size(), 1u) << "the saved file reads whole";
        EXPECT_EQ(ScoreOf(again, L"Ann"), c.annScore);
        if (c.length) {
            struct stat st;
            ASSERT_EQ(::stat((FilePath() + ".damaged").c_str(), &st), 0);
            EXPECT_EQ(st.st_size, c.length);
        } else {
            EXPECT_EQ(scratch.Read("users/hiscores.dat.damaged"), c.bytes);
        }
    }
}

// When every name aside is taken, the damaged file stays where it is and no save writes over it.
TEST_F(HighScoresFile, ADamagedFileThatCannotBeMovedAsideStaysAsItIs) {
    SetFile("damaged");
    scratch.WriteFile("users/hiscores.dat.damaged", "older");
    for (int n = 2; n < 1000; ++n)
        scratch.WriteFile("users/hiscores.dat.damaged." + std::to_string(n), "older");
    HighScores table;
    app.profile.currentUser = L"Ann";
    EXPECT_EQ(table.AddScore(0, 10), 1);
    table.Save();
    EXPECT_EQ(FileBytes(), "damaged");
    ASSERT_EQ(app.mPlayerFileNotices.size(), 1u);
    EXPECT_NE(app.mPlayerFileNotices[0].find(L"It is left as it is and will not be written over."),
              std::wstring::npos);
    EXPECT_TRUE(app.errors.empty());
    app.profile.currentUser.clear();
}

TEST_F(HighScoresFile, AReadOnlyFileIsReplaced) {
    SetFile("old");
    ASSERT_EQ(::chmod(FilePath().c_str(), 0444), 0);
    HighScores table;
    app.profile.currentUser = L"Ann";
    EXPECT_EQ(table.AddScore(0, 10), 1);
    EXPECT_EQ(FileBytes(), Bytes(table));
    EXPECT_TRUE(app.errors.empty());
}

// The box names the support address where the content sets one; without one, the sentence that would
// name it is left out.
TEST_F(HighScoresFile, AFailedSaveSaysSoAndChangesNothingOnDisk) {
    const struct {
        const wchar_t* support;
        const wchar_t* text;
    } cases[] = {
        {L"support.example",
         L"Failed to create high score file!\nPlease contact Customer Suppport at support.example."},
        {L"", L"Failed to create high score file!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WStringToString(c.support));
        std::filesystem::remove_all(FilePath());
        app.errors.clear();
        app.SetString("SupportURL", c.support);
        // A folder put in the file's place once the table is loaded cannot be replaced by the rename.
        HighScores table;
        scratch.WriteFile("users/hiscores.dat/keep", "k");
        table.scores[0] = 9;
        table.Save();
        EXPECT_EQ(app.errors, std::vector<std::wstring>{c.text});
        EXPECT_TRUE(scratch.Exists("users/hiscores.dat/keep"));
    }
}

// The table is written only when it holds something new: not by a quit, nor by a score that takes no
// place. A session without a new score leaves the file as it is (not even written again with the same
// bytes) and, where the table cannot be written (a folder in its place), tells of no failed save.
TEST_F(HighScoresFile, TheTableIsWrittenOnlyWhenItChanged) {
    HighScores full{HighScores::Detached{}};
    for (int i = 0; i < HighScores::kSize; ++i) {
        full.names[i] = L"P" + std::to_wstring(i);
        full.scores[i] = 1000 - i;
    }
    const struct {
        const char* what;
        std::string file; // empty: no file, and a folder comes in its place once the table is read
        int offered;      // 0: no game
    } cases[] = {
        {"a quit, no file", "", 0},
        {"a score that takes no place, no file", "", -5},
        {"a quit, a table", Bytes(full), 0},
        {"a score that takes no place, a table", Bytes(full), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(scratch / "users");
        if (!c.file.empty()) SetFile(c.file);
        struct stat before {};
        ASSERT_EQ(::stat(FilePath().c_str(), &before) == 0, !c.file.empty());
        app.errors.clear();
        {
            HighScores table;
            if (c.file.empty()) scratch.WriteFile("users/hiscores.dat/keep", "k");
            if (c.offered) {
                app.profile.currentUser = L"Ann";
                EXPECT_EQ(table.AddScore(0, c.offered), 0);
                app.profile.currentUser.clear();
            }
        }
        EXPECT_EQ(app.errors, std::vector<std::wstring>{});
        if (c.file.empty()) {
            EXPECT_TRUE(scratch.Exists("users/hiscores.dat/keep"));
            continue;
        }
        struct stat after {};
        ASSERT_EQ(::stat(FilePath().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "not written again";
        EXPECT_EQ(FileBytes(), c.file);
    }
}

// Two copies of the game on one data folder (the data folder's lock could not keep the second out): the
// table one copy saved is not saved over by the other, which read it before; the other is told once, and
// its later saves leave the table alone too. A copy with nothing new keeps quiet.
TEST_F(HighScoresFile, ATableAnotherCopySavedIsNotSavedOver) {
    const struct {
        const char* what;
        bool table;       // a table at the start, else no file
        int secondOffers; // 0: the second copy plays no game
    } cases[] = {
        {"no file, the second copy idle", false, 0},
        {"no file, the second copy plays", false, 300},
        {"a table, the second copy idle", true, 0},
        {"a table, the second copy plays", true, 300},
    };
    HighScores old{HighScores::Detached{}};
    old.names[0] = L"Old";
    old.scores[0] = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(scratch / "users");
        if (c.table) SetFile(Bytes(old));
        app.errors.clear();
        std::string saved;
        {
            HighScores first, second;
            app.profile.currentUser = L"Ann";
            EXPECT_EQ(first.AddScore(0, 5750), 1);
            saved = Bytes(first);
            ASSERT_EQ(FileBytes(), saved);
            app.profile.currentUser = L"Bob";
            if (c.secondOffers) {
                EXPECT_EQ(second.AddScore(0, c.secondOffers), 1);
                EXPECT_EQ(second.AddScore(0, c.secondOffers + 1), 1);
            }
            app.profile.currentUser.clear();
        }
        EXPECT_EQ(FileBytes(), saved);
        if (c.secondOffers) {
            EXPECT_EQ(app.errors,
                      std::vector<std::wstring>{
                          L"The high scores were changed by another copy of the game after this "
                          L"one read them.\nThey keep what the other copy saved: this copy does not "
                          L"save over them, so its latest scores are not in them."});
        } else {
            EXPECT_TRUE(app.errors.empty());
        }
    }
}

// One edited score byte cuts that score down; the table read back is still best first, so a new score
// takes its true place. A file whose every check holds but whose entries are out of order (it was not
// written by the game) is sorted the same way and told of as damaged.
TEST_F(HighScoresFile, ATableReadBackIsBestFirst) {
    HighScores full{HighScores::Detached{}};
    const std::pair<const wchar_t*, int> entries[] = {
        {L"Ann", 1020}, {L"Bob", 950}, {L"Cid", 800}, {L"Dee", 800}};
    for (int i = 0; i < 4; ++i) {
        full.names[i] = entries[i].first;
        full.scores[i] = entries[i].second;
        full.times[i] = 10 + i;
    }
    std::string edited = Bytes(full);
    edited[4 + 2 + 3 + 1] ^= 1; // the second byte of Ann's score: 1020 becomes 764, cut to 252
    std::string why;
    HighScores table{HighScores::Detached{}};
    EXPECT_FALSE(table.Read(reinterpret_cast<const uint8_t*>(edited.data()), edited.size(), &why));
    EXPECT_EQ(why, "holds a score that does not match its check value");
    const std::wstring order[] = {L"Bob", L"Cid", L"Dee", L"Ann"};
    const int scores[] = {950, 800, 800, 252};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table.names[i], order[i]) << i;
        EXPECT_EQ(table.scores[i], scores[i]) << i;
    }
    EXPECT_EQ(table.times[3], 10);
    EXPECT_EQ(table.FindPlace(0, 900), 2);

    // Through the file: set aside, told, and the next score in its place.
    SetFile(edited);
    HighScores loaded;
    EXPECT_EQ(app.mPlayerFileNotices.size(), 1u);
    app.profile.currentUser = L"Eve";
    EXPECT_EQ(loaded.AddScore(0, 900), 2);
    app.profile.currentUser.clear();

    // Checks that hold, entries out of order: equal scores keep their stored order.
    HighScores unsorted{HighScores::Detached{}};
    unsorted.names[0] = L"Low";
    unsorted.scores[0] = 5;
    unsorted.names[1] = L"High";
    unsorted.scores[1] = 9;
    unsorted.names[2] = L"Also5";
    unsorted.scores[2] = 5;
    const std::string bytes = Bytes(unsorted);
    EXPECT_FALSE(table.Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &why));
    EXPECT_EQ(why, "holds its entries out of order");
    EXPECT_EQ(table.names[0], L"High");
    EXPECT_EQ(table.names[1], L"Low");
    EXPECT_EQ(table.names[2], L"Also5");
}

// The reader takes 255 bytes of a name; the writer stores no more, so a longer name's score reads back
// with its check value holding.
TEST_F(HighScoresFile, ALongNameIsStoredAsTheReaderTakesIt) {
    HighScores table{HighScores::Detached{}};
    table.names[0] = std::wstring(5000, L'n');
    table.scores[0] = 777;
    HighScores back{HighScores::Detached{}};
    const std::string bytes = Bytes(table);
    EXPECT_TRUE(back.Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(back.names[0], std::wstring(255, L'n'));
    EXPECT_EQ(back.scores[0], 777);
}

// However many saves fail in a row, the player is told once; a save that works ends the run. (Each save
// has a new score to write: a table with nothing new is not written.)
TEST_F(HighScoresFile, ARunOfFailedSavesIsToldOnce) {
    HighScores table;
    table.scores[0] = 9;
    scratch.WriteFile("users/hiscores.dat/keep", "k");
    table.Save();
    table.Save();
    EXPECT_EQ(app.errors.size(), 1u);
    std::filesystem::remove_all(FilePath());
    table.Save();
    EXPECT_EQ(FileBytes(), Bytes(table));
    std::filesystem::remove(FilePath());
    scratch.WriteFile("users/hiscores.dat/keep", "k");
    table.scores[0] = 10;
    table.Save();
    EXPECT_EQ(app.errors.size(), 2u);
}

TEST_F(HighScoresFile, ASaveKilledOnTheWayLeavesAWholeFile) {
    HighScores table;
    const auto setA = [&] {
        table.names[0] = L"Ann";
        table.scores[0] = 100;
    };
    const auto setB = [&] {
        table.names[0] = std::wstring(200, L'b');
        table.scores[0] = 200;
    };
    setB();
    const std::string bytesB = Bytes(table);
    setA();
    const std::string bytesA = Bytes(table);
    table.Save();
    for (int round = 0; round < 5; ++round) {
        // What the last child left is what the next one reads: it is its own, not another copy's.
        table.Load();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // One table whose every save holds something new.
            for (;;) {
                setB();
                table.Save();
                setA();
                table.Save();
            }
        }
        ::usleep(20000 + 7000 * round);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = FileBytes();
        EXPECT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace Sorvan::Test
