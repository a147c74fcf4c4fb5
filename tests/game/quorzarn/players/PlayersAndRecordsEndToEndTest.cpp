// The optimised game with its default content driven by the test driver under a virtual X server through
// a player's history: the welcome, a whole game of mouse-dragged moves that raises the rank and earns
// badges, the post-game shop and showcase, the records screen and the players dialog. The session is
// recorded as a demo and played back into fresh folders. The screenshots stay in the build tree
// (screenshots/players-e2e).
#include "framework/resources/Buffer.h"
#include "game/app/RankBarWidget.h"
#include "game/player/HighScores.h"
#include "game/player/Profile.h"
#include "tests/game/quorzarn/DriverRuns.h"
#include "tests/support/XvfbRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Sorvan::Test::Lines;
using Sorvan::Test::OnPath;
using Sorvan::Test::ReadText;

using Sorvan::Test::ClientBox;
using Sorvan::Test::CommaNumbers;
using Sorvan::Test::ExpectPlaybackShowsTheRecordedScreens;
using Sorvan::Test::LineField;
using Sorvan::Test::LineText;
using Sorvan::Test::OnlyLine;
using Sorvan::Test::ParseClientBox;
using Sorvan::Test::Picture;
using Sorvan::Test::ScreenLine;
using Sorvan::Test::ScreenLines;

// The gold of the bar art (red well above blue) and the teal of the empty bar (blue above red).
bool Gold(uint32_t p) {
    const int r = (p >> 16) & 0xFF, b = p & 0xFF;
    return r > 150 && r > b + 80;
}
bool Teal(uint32_t p) {
    const int r = (p >> 16) & 0xFF, b = p & 0xFF;
    return b > r + 60;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class T> T LittleEndian(const std::string& bytes, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes.at(at + i))) << (8 * i);
    return static_cast<T>(v);
}

// Lifetime points at which a rank is complete: 250,000 x r(r+1)/2.
uint64_t PointsForRank(int rank) {
    return rank <= 0 ? 0 : 250000ull * static_cast<uint64_t>(rank) * (rank + 1) / 2;
}
int RankForPoints(int64_t points) {
    int rank = 0;
    while (PointsForRank(rank + 1) <= static_cast<uint64_t>(points))
        ++rank;
    return rank;
}

std::string Day(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::vector<fs::path> FilesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code error;
    if (!fs::exists(root)) return files;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    return files;
}

TEST(PlayersAndRecordsEndToEnd, AGameRaisesTheRankAndIsKeptInTheRecordsThenPlayersComeAndGo) {
    if (!OnPath("xvfb-run") || !OnPath("Xvfb")) GTEST_SKIP() << "xvfb-run and Xvfb are needed for this test";
    fs::path driver = Sorvan::Test::DriverProgram();
    ASSERT_TRUE(!driver.empty() && fs::exists(driver)) << driver;
    fs::path shots = Sorvan::Test::FreshScreenshots("players-e2e");

    const Sorvan::Test::XvfbRunFolder runFolder;
    fs::path dir = runFolder.Path();
    std::string record, playback;
    const std::time_t started = std::time(nullptr);
    ASSERT_TRUE(Sorvan::Test::RecordAndPlayBack(dir, driver, shots, "players", 850, 1750, record, playback));
    const std::time_t ended = std::time(nullptr);

    // The whole scenario, in order.
    const std::vector<std::string> order{
        "new-player",  "name-typed",     "menu",         "board",           "go",
        "moves",       "time-up",        "rankbar-fill", "rankbar-flash",   "rankbar-crest",
        "badge-award", "badges-awarded", "post-game",    "boost-need",      "boost-bought",
        "boost-sold",  "boost-rebought", "showcase",     "post-game-again", "menu-after-game",
        "records",     "menu-back",      "players",      "new-user",        "player-added",
        "switched",    "rename",         "renamed",      "delete",          "deleted",
        "menu-again",  "quit",           "goodbye"};
    std::map<std::string, int> at;
    for (const ScreenLine& screen : ScreenLines(record))
        at[screen.name] = screen.update;
    for (size_t i = 0; i < order.size(); ++i) {
        ASSERT_TRUE(at.count(order[i])) << order[i] << " was not reached\n" << record;
        if (i > 0) {
            EXPECT_GT(at[order[i]], at[order[i - 1]]) << order[i];
        }
    }
    // The shop slides in and the buttons rise before the post-game screen settles.
    for (const char* screen : {"shop-sliding", "buttons-rising"}) {
        ASSERT_TRUE(at.count(screen)) << screen << "\n" << record;
        EXPECT_LT(at[screen], at["post-game"]) << screen;
    }

    // "ann" is typed and the field shows "Ann"; "bob" becomes "Bob".
    std::vector<std::string> names = Lines(record, "name ");
    ASSERT_EQ(names.size(), 3u) << record;
    EXPECT_EQ(names[0], "name Ann");
    EXPECT_EQ(names[1], "name Bob");
    EXPECT_EQ(names[2], "name Cid");

    // The game: a whole one of dragged moves, and the rank it raised.
    const std::string nearRank = OnlyLine(record, "near-rank "), gameOver = OnlyLine(record, "game-over "),
                      postGame = OnlyLine(record, "post-game ");
    const long long pointsBefore = LineField(nearRank, "points");
    const int rankBefore = static_cast<int>(LineField(nearRank, "rank"));
    EXPECT_EQ(rankBefore, RankForPoints(pointsBefore));
    EXPECT_EQ(PointsForRank(rankBefore + 1) - static_cast<uint64_t>(pointsBefore), 1000u);
    // The score still grows after the time is up, while the special gems go off.
    const int score = static_cast<int>(LineField(postGame, "score"));
    EXPECT_GE(score, LineField(gameOver, "score")) << gameOver;
    EXPECT_GT(score, 1000) << postGame;
    EXPECT_GE(Lines(record, "scored ").size(), 10u) << "a whole game of moves\n" << record;
    const std::string rankUp = OnlyLine(record, "rank-up ");
    EXPECT_EQ(LineField(rankUp, "points"), pointsBefore + score);
    EXPECT_EQ(LineField(rankUp, "rank"), RankForPoints(pointsBefore + score));
    EXPECT_GT(LineField(rankUp, "rank"), rankBefore);

    // The awards the board made, presented.
    const std::string awards = OnlyLine(record, "awards ");
    std::map<int, int> awarded;
    {
        std::istringstream in(awards);
        std::string word;
        in >> word >> word >> word; // "awards", the update, "count=N"
        while (in >> word)
            awarded[std::atoi(word.c_str())] = std::atoi(word.c_str() + word.find(':') + 1);
    }
    EXPECT_FALSE(awarded.empty()) << awards;
    EXPECT_EQ(LineField(awards, "count"), static_cast<long long>(awarded.size())) << awards;

    // The shop: the dearest boost's tip says what is missing; the cheapest is bought with the coins the
    // player was given before the game, sold back while unused for the full price and bought again.
    EXPECT_GE(LineField(postGame, "coins"), LineField(nearRank, "coins")) << postGame;
    const std::string need = OnlyLine(record, "need "), buy = OnlyLine(record, "buy ");
    EXPECT_LT(LineField(need, "coins"), LineField(need, "price")) << need;
    const std::string tip = OnlyLine(record, "tip ");
    EXPECT_NE(
        tip.find("Need " + std::to_string(LineField(need, "price") - LineField(need, "coins")) + " Coins"),
        std::string::npos)
        << tip;
    const int coinsBefore = static_cast<int>(LineField(postGame, "coins"));
    const int coinsAfter = coinsBefore - static_cast<int>(LineField(buy, "price"));
    const int boughtBoost = static_cast<int>(LineField(buy, "boost"));
    EXPECT_EQ(LineField(buy, "coins"), coinsBefore) << buy;
    EXPECT_GE(coinsAfter, 0) << buy;
    for (auto [step, coins, uses] :
         {std::tuple{"bought ", coinsAfter, 3}, std::tuple{"sold ", coinsBefore, 0},
          std::tuple{"rebought ", coinsAfter, 3}}) {
        const std::string line = OnlyLine(record, step);
        EXPECT_EQ(LineField(line, "coins"), coins) << line;
        EXPECT_EQ(LineField(line, "uses"), uses) << line;
    }

    // The post-game screen waited past the board's game-over wait for the player's choice.
    EXPECT_EQ(LineField(OnlyLine(record, "lingered "), "waiting"), 1);

    // The players dialog: Bob added, switched to, renamed Cid and deleted; Ann is left.
    for (auto [what, player, players] :
         {std::tuple{"added ", "Bob", 2}, std::tuple{"switched ", "Bob", 2}, std::tuple{"renamed ", "Cid", 2},
          std::tuple{"deleted ", "Ann", 1}}) {
        const std::string line = OnlyLine(record, what);
        EXPECT_EQ(LineText(line, "player"), player) << line;
        EXPECT_EQ(LineField(line, "players"), players) << line;
    }

    // profile.dat: Ann's, the only one left, with the game counted, the points, the coins after the
    // purchase, the boost's three games and the badge levels the board awarded.
    fs::path users;
    for (const fs::path& file : FilesUnder(dir / "recorded" / "data"))
        if (file.filename() == "users.dat") users = file.parent_path();
    ASSERT_FALSE(users.empty()) << "no users.dat";
    std::vector<fs::path> profiles;
    for (const fs::path& file : FilesUnder(users))
        if (file.filename() == "profile.dat") profiles.push_back(file);
    ASSERT_EQ(profiles.size(), 1u) << "only Ann's profile is left";
    EXPECT_EQ(profiles[0].parent_path().filename(), "Ann");
    {
        const std::string bytes = ReadBytes(profiles[0]);
        Sorvan::Buffer buffer;
        buffer.SetData(bytes.data(), static_cast<int>(bytes.size()));
        Sorvan::Profile profile;
        ASSERT_TRUE(profile.ReadProfile(buffer, L"Ann"));
        EXPECT_EQ(profile.gamesFinished, 1);
        EXPECT_EQ(profile.offlineGamesStarted, 1);
        EXPECT_EQ(profile.stats[Sorvan::Stat::BestScore], score);
        EXPECT_EQ(profile.offlineLifetimePoints, pointsBefore + score);
        EXPECT_EQ(profile.stats[Sorvan::Stat::Coins], coinsAfter);
        for (int boost = 0; boost < Sorvan::Profile::kBoostCount; ++boost)
            EXPECT_EQ(profile.offlineBoostGames[boost], boost == boughtBoost ? 3 : 0) << boost;
        for (int badge = 0; badge < Sorvan::Profile::kBadgeCount; ++badge)
            EXPECT_EQ(profile.badgeLevels[badge], awarded.count(badge) ? awarded[badge] : 0) << badge;
    }

    // hiscores.dat: the game's score at the top under "Ann", dated today, the other nine empty.
    {
        const std::string bytes = ReadBytes(users / "hiscores.dat");
        ASSERT_GE(bytes.size(), 4u + 3 + 16 + 9 * 18);
        EXPECT_EQ(LittleEndian<uint32_t>(bytes, 0), Sorvan::HighScores::kMagic);
        ASSERT_EQ(LittleEndian<uint16_t>(bytes, 4), 3);
        EXPECT_EQ(bytes.substr(6, 3), "Ann");
        EXPECT_EQ(LittleEndian<int32_t>(bytes, 9), score);
        EXPECT_EQ(LittleEndian<uint32_t>(bytes, 13), Sorvan::HighScores::CheckValue(score, "Ann"));
        const int64_t when = LittleEndian<int64_t>(bytes, 17);
        EXPECT_GE(when, started);
        EXPECT_LE(when, ended);
        EXPECT_EQ(Day(static_cast<std::time_t>(when)), Day(ended));
        ASSERT_EQ(bytes.size(), 25u + 9 * 18);
        for (size_t entry = 25; entry < bytes.size(); entry += 18) {
            EXPECT_EQ(LittleEndian<uint16_t>(bytes, entry), 0) << entry;
            EXPECT_EQ(LittleEndian<int32_t>(bytes, entry + 2), 0) << entry;
        }
    }

    // Every screenshot shows something, and the demo played back shows the same pictures at the same
    // update numbers.
    EXPECT_EQ(playback, record) << ReadText(dir / "playback.out");
    std::map<std::string, Picture> recorded;
    ASSERT_NO_FATAL_FAILURE(ExpectPlaybackShowsTheRecordedScreens(shots, record, recorded));

    // The records screen: the rank bar filled as far as the points go into the rank, and the top ten's
    // first row, the player's own, on the gold background.
    const std::string records = OnlyLine(record, "records ");
    const long long points = LineField(records, "points");
    EXPECT_EQ(points, pointsBefore + score);
    const int rank = RankForPoints(points);
    EXPECT_EQ(LineField(records, "rank"), rank);
    const ClientBox fill = ParseClientBox(LineText(records, "fill")),
                    row = ParseClientBox(LineText(records, "row0"));
    const Picture& screen = recorded["records"];
    ASSERT_GT(fill.w, 0) << records;
    ASSERT_LE(fill.x + fill.w, screen.width);
    const float fraction =
        static_cast<float>(static_cast<double>(points - PointsForRank(rank)) /
                           static_cast<double>(PointsForRank(rank + 1) - PointsForRank(rank)));
    const int filled = static_cast<int>(Sorvan::RankBarWidget::FillShown(fraction) * fill.w);
    ASSERT_GT(filled, 4) << "the fill shows";
    ASSERT_LT(filled, fill.w - 4) << "the fill ends inside the bar";
    const int mid = fill.y + fill.h / 2;
    for (int x = fill.x + 2; x < fill.x + filled; ++x)
        EXPECT_TRUE(Gold(screen.At(x, mid))) << "filled at " << x - fill.x << " of " << filled;
    for (int x = fill.x + filled; x < fill.x + fill.w - 2; ++x)
        EXPECT_TRUE(Teal(screen.At(x, mid))) << "empty at " << x - fill.x << " past " << filled;
    EXPECT_EQ(LineField(records, "kind0"), 2) << "the player's own row";
    ASSERT_GT(row.w, 40);
    // Left of the place number and right of the name, date and score.
    for (auto [from, to] : {std::pair{6, 15}, std::pair{190, row.w - 12}})
        for (int x = row.x + from; x < row.x + to; ++x)
            EXPECT_TRUE(Gold(screen.At(x, row.y + row.h / 2))) << "row 0 at " << x - row.x;
    EXPECT_FALSE(Gold(screen.At(row.x + 10, row.y + row.h + row.h / 2))) << "no second row";

    // No part of a screen runs into another: the places the driver read from the widgets, in client
    // pixels. The badge grids' names are checked pairwise as well.
    std::map<std::string, std::map<std::string, ClientBox>> layouts;
    for (const std::string& line : Lines(record, "layout ")) {
        std::istringstream in(line);
        std::string word, screenName;
        in >> word >> screenName;
        while (in >> word) {
            const size_t eq = word.find('=');
            layouts[screenName][word.substr(0, eq)] = ParseClientBox(word.substr(eq + 1));
        }
    }
    auto meets = [](const ClientBox& a, const ClientBox& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    struct Apart {
        const char *screen, *a, *b;
    };
    const Apart apart[] = {
        {"records", "tab", "best"},
        {"records", "tab", "rows"},
        {"records", "tab", "showcase"},
        // The best score stands above the list, which clips its rows.
        {"records", "best", "rows"},
        {"records", "best", "showcase"},
        {"records", "rows", "showcase"},
        {"records", "rows", "bar"},
        {"records", "showcase", "bar"},
        {"records", "name0", "date0"},
        {"records", "date0", "score0"},
        {"rankbar", "crest", "text0"},
        {"rankbar", "crest", "text1"},
        {"rankbar", "text0", "ok"},
        {"rankbar", "text1", "ok"},
        {"badge-award", "title", "plaque"},
        {"badge-award", "caption", "ok"},
        {"showcase", "name11", "ok"},
        // The top ten's list leaves the RECORDS ball, which leads back, in sight, and so does the page.
        {"records", "rows", "ball"},
        {"records", "page", "ball"},
        // The offline results: the page, the list, the panel, the bar with its tab and connect button,
        // the shop and the buttons, each apart.
        {"post-game", "page", "rows"},
        {"post-game", "page", "panel"},
        {"post-game", "rows", "panel"},
        {"post-game", "page", "bar"},
        {"post-game", "rows", "bar"},
        {"post-game", "rows", "shop"},
        {"post-game", "page", "shop"},
        {"post-game", "rows", "badges"},
        {"post-game", "rows", "playagain"},
        {"post-game", "bar", "playagain"},
        {"post-game", "tab", "connect"},
        {"post-game", "page", "connect"},
        {"post-game", "page", "tab"},
        {"post-game", "shop", "connect"},
        {"post-game", "rows", "connect"},
    };
    for (const Apart& pair : apart) {
        ASSERT_TRUE(layouts[pair.screen].count(pair.a) && layouts[pair.screen].count(pair.b))
            << pair.screen << " " << pair.a << " " << pair.b << "\n"
            << record;
        const ClientBox a = layouts[pair.screen][pair.a], b = layouts[pair.screen][pair.b];
        EXPECT_GT(a.w * a.h, 0) << pair.screen << " " << pair.a;
        EXPECT_FALSE(meets(a, b)) << pair.screen << ": " << pair.a << " meets " << pair.b;
    }
    for (const char* part : {"best", "rows", "showcase", "bar"}) {
        const ClientBox page = layouts["records"]["page"], r = layouts["records"][part];
        EXPECT_TRUE(r.x >= page.x && r.y >= page.y && r.x + r.w <= page.x + page.w &&
                    r.y + r.h <= page.y + page.h)
            << part << " lies on the records page";
    }
    // Every part of the two screens is on the window.
    for (const char* screenName : {"records", "post-game"})
        for (const auto& [part, r] : layouts[screenName])
            if (std::string(part) != "page")
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 800 && r.y + r.h <= 600)
                    << screenName << " " << part << " lies on the window";
    for (const char* grid : {"badge-award", "showcase"})
        for (int i = 0; i < 12; ++i)
            for (int j = i + 1; j < 12; ++j) {
                const std::string a = "name" + std::to_string(i), b = "name" + std::to_string(j);
                ASSERT_TRUE(layouts[grid].count(a) && layouts[grid].count(b)) << grid;
                EXPECT_FALSE(meets(layouts[grid][a], layouts[grid][b]))
                    << grid << ": " << a << " meets " << b;
            }

    // Playback wrote no player file.
    for (const fs::path& file : FilesUnder(dir / "played"))
        EXPECT_EQ(file.string().find("users"), std::string::npos) << file;
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
