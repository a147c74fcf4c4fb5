// The game's settings, the client identifier and the stats-call queue.
#include "framework/core/DebugOutput.h"
#include "framework/core/StringUtil.h"
#include "game/app/ClientId.h"
#include "game/app/StatsTransport.h"
#include "game/player/GameData.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/ScratchPlayers.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

namespace Sorvan::Test {
namespace {

using Platform::RegHive;
using Platform::RegistryStore;

const char* const kKey = "SOFTWARE\\Tarnwick\\VantrelZarn";

// A transport whose answers the test scripts: each GetState takes the next state (Pending when none
// is left); it notes every call started and dropped.
class ScriptedTransport : public StatsTransport {
public:
    int Start(const std::string& call) override {
        started.push_back(call);
        return nextHandle++;
    }
    State GetState(int handle) override {
        asked.push_back(handle);
        if (states.empty()) return Pending;
        State s = states.front();
        states.pop_front();
        return s;
    }
    void Drop(int handle) override { dropped.push_back(handle); }

    std::deque<State> states;
    std::vector<std::string> started;
    std::vector<int> asked, dropped;
    int nextHandle = 7;
};

// The game application over a settings store and a data folder of the test's own.
class Quor3AppSettingsTest : public ::testing::Test {
protected:
    Quor3AppSettingsTest() {
        app = std::make_unique<TestGameApp>();
        app->mRegKey = "Tarnwick\\VantrelZarn";
    }
    static RegistryStore& User() { return RegistryStore::Hive(RegHive::CurrentUser); }
    static std::vector<uint8_t> Raw(const std::string& name, uint32_t* type = nullptr) {
        uint32_t size = 0;
        if (User().QueryValue(kKey, name, type, nullptr, &size) != Platform::RegResult::Ok) return {};
        std::vector<uint8_t> data(size);
        User().QueryValue(kKey, name, type, data.data(), &size);
        return data;
    }
    static int Dword(const std::string& name) {
        std::vector<uint8_t> d = Raw(name);
        return d.size() == 4 ? static_cast<int>(d[0] | d[1] << 8 | d[2] << 16 | uint32_t(d[3]) << 24) : -1;
    }
    static std::string Text(const std::string& name) {
        std::vector<uint8_t> d = Raw(name);
        std::string s;
        for (size_t i = 0; i + 1 < d.size() && d[i]; i += 2)
            s += static_cast<char>(d[i]);
        return s;
    }

    Testing::ScratchFolder scratch;
    Testing::ScopedEnvironment dataHome{"XDG_DATA_HOME", (scratch / "data").c_str()};
    Testing::ScopedEnvironment configHome{"XDG_CONFIG_HOME", (scratch / "config").c_str()};
    Testing::ScopedHive userHive{RegHive::CurrentUser, scratch / "user.reg"};
    Testing::ScopedHive machineHive{RegHive::LocalMachine, scratch / "machine.reg"};
    std::unique_ptr<TestGameApp> app;
};

TEST_F(Quor3AppSettingsTest, GameDataHasItsGoldenBytesEveryFieldInItsPlace) {
    Profile p;
    p.lastSocialId = L"100000000005"; // above 32 bits: 0x17_4876E805
    p.userNames = {L"Ann", L"Bo", L"Cy"};
    p.stats[Stat::SecondsPlayed] = 4000000; // 66666 minutes, capped
    p.onlineGamesStarted = 70000;
    p.offlineGamesStarted = 12;
    p.offlineLifetimePoints = 5000000123LL; // 5,000,000 thousands
    EXPECT_EQ(MakeGameData(p), (std::vector<uint8_t>{0x05, 0xE8, 0x76, 0x48, 0x17, 0, 0, 0, 3, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 12, 0, 0x40, 0x4B, 0x4C, 0x00}));

    struct Case {
        const wchar_t* id;
        uint8_t low0, high0;
    };
    for (Case c : {Case{L"", 0, 0}, Case{L"facebook", 0, 0}, Case{L"42", 42, 0}, Case{L"-1", 0xFF, 0xFF}}) {
        Profile q;
        q.lastSocialId = c.id;
        q.stats[Stat::SecondsPlayed] = 3599;
        std::vector<uint8_t> d = MakeGameData(q);
        ASSERT_EQ(d.size(), 19u);
        EXPECT_EQ(d[0], c.low0) << WStringToString(c.id);
        EXPECT_EQ(d[4], c.high0) << WStringToString(c.id);
        EXPECT_EQ(d[9], 59); // whole minutes
    }
}

TEST_F(Quor3AppSettingsTest, SavedValuesAndTheirForms) {
    app->profile.currentUser = L"Tester";
    app->profile.userNames = {L"Tester"};
    app->mVoiceVolume = 0.999;
    app->mClientId = "0123456789abcdef0123456789abcdef";
    app->mTipIndex = 5;
    app->mStatsCalls = "\nscore=1";
    app->SaveSettings();
    uint32_t type = 0;
    EXPECT_EQ(Raw("GameData", &type), MakeGameData(app->profile));
    EXPECT_EQ(type, Platform::REG_BINARY);
    EXPECT_EQ(Text("LastUser"), "Tester");
    EXPECT_EQ(Dword("VoiceVolume"), 99);
    EXPECT_EQ(Text("ClientId"), app->mClientId);
    EXPECT_EQ(Dword("TipIdx"), 5);
    EXPECT_EQ(Text("QueuedStatsCalls"), "\nscore=1");
    EXPECT_TRUE(Raw("ArtRes").empty()); // unchanged art is not written

    app->mArtRes = 768;
    app->mArtResChanged = true;
    app->mVoiceVolume = 0.85;
    app->SaveSettings();
    EXPECT_EQ(Dword("ArtRes"), 768);
    EXPECT_EQ(Dword("VoiceVolume"), 85);

    // Without a profile neither the summary nor the last user is written.
    User().DeleteValue(kKey, "GameData");
    User().DeleteValue(kKey, "LastUser");
    app->mProfile = nullptr;
    app->SaveSettings();
    EXPECT_TRUE(Raw("GameData").empty());
    EXPECT_TRUE(Raw("LastUser").empty());
    app->mProfile = &app->profile;

    auto next = std::make_unique<TestGameApp>();
    next->mRegKey = app->mRegKey;
    next->LoadSettings();
    EXPECT_EQ(next->mVoiceVolume, 0.85);
    EXPECT_EQ(next->mArtRes, 768);
    EXPECT_EQ(next->mWidth, 1024);
    EXPECT_EQ(next->mHeight, 768);
    EXPECT_EQ(next->mClientId, app->mClientId);
    EXPECT_EQ(next->mTipIndex, 5);
    EXPECT_EQ(next->mStatsCalls, "\nscore=1");
}

TEST_F(Quor3AppSettingsTest, StoredArtResolutionAndTheCommandLine) {
    struct Case {
        int stored; // -1 absent
        bool fromCommandLine;
        int artBefore;
        int art, width, height;
    };
    for (Case c : {Case{1200, false, 600, 1200, 1600, 1200}, Case{600, false, 768, 600, 800, 600},
                   Case{-1, false, 768, 768, 1024, 768}, Case{1000, false, 768, 768, 1024, 768},
                   Case{0, false, 600, 600, 800, 600}, Case{1200, true, 768, 768, 1920, 1200}}) {
        User().DeleteValue(kKey, "ArtRes");
        if (c.stored >= 0) User().SetDword(kKey, "ArtRes", static_cast<uint32_t>(c.stored));
        User().SetString(kKey, "ClientId", u"0123456789abcdef0123456789abcdef");
        TestGameApp a;
        a.mRegKey = app->mRegKey;
        a.mArtRes = c.artBefore;
        a.mArtResFromCommandLine = c.fromCommandLine;
        a.LoadSettings();
        EXPECT_EQ(a.mArtRes, c.art) << c.stored << c.fromCommandLine;
        EXPECT_EQ(a.mWidth, c.width) << c.stored << c.fromCommandLine;
        EXPECT_EQ(a.mHeight, c.height) << c.stored << c.fromCommandLine;
    }
}

std::vector<uint8_t> DwordBytes(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<uint8_t> TextBytes(const std::string& text) {
    return Platform::RegistryTextBytes(StringToWString(text));
}

const std::string kClientId = "0123456789abcdef0123456789abcdef";

// The game's numbers read back from each extreme the store can hold: within their ranges, and values of
// another form count as absent.
TEST_F(Quor3AppSettingsTest, EveryNumberIsBroughtIntoItsRangeWhereItIsRead) {
    const struct {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> bytes;
    } stored[] = {
        {"INT_MIN", Platform::REG_DWORD, DwordBytes(0x80000000u)},
        {"-1", Platform::REG_DWORD, DwordBytes(0xFFFFFFFFu)},
        {"0", Platform::REG_DWORD, DwordBytes(0)},
        {"INT_MAX", Platform::REG_DWORD, DwordBytes(0x7FFFFFFFu)},
        {"a text", Platform::REG_SZ, TextBytes("85")},
        {"empty binary", Platform::REG_BINARY, {}},
        {"two bytes", Platform::REG_DWORD, {85, 0}},
    };
    const struct {
        const char* name;
        std::function<double(const TestGameApp&)> get;
        double fromNumbers[4]; // after INT_MIN, -1, 0 and INT_MAX
    } settings[] = {
        {"VoiceVolume", [](const TestGameApp& a) { return a.mVoiceVolume; }, {0, 0, 0, 1}},
        {"TipIdx", [](const TestGameApp& a) { return a.mTipIndex; }, {0, 0, 0, INT_MAX - 1}},
        {"ArtRes",
         [](const TestGameApp& a) { return a.mArtRes; },
         {768, 768, 768, 768}}, // none is an art set
    };
    User().SetString(kKey, "ClientId", std::u16string(kClientId.begin(), kClientId.end()));
    for (size_t i = 0; i < std::size(stored); ++i) {
        User().BeginBatch();
        for (const auto& setting : settings)
            User().SetValue(kKey, setting.name, stored[i].type, stored[i].bytes.data(),
                            static_cast<uint32_t>(stored[i].bytes.size()));
        ASSERT_EQ(User().EndBatch(), Platform::RegResult::Ok);
        TestGameApp a, defaults;
        a.mRegKey = defaults.mRegKey = app->mRegKey;
        a.mArtRes = defaults.mArtRes = 768;
        a.LoadSettings();
        for (const auto& setting : settings)
            EXPECT_EQ(setting.get(a), i < 4 ? setting.fromNumbers[i] : setting.get(defaults))
                << setting.name << " stored as " << stored[i].what;
    }
    // The tip the menu shows next and the one after, from the largest index kept: the step on at shutdown
    // does not overflow.
    User().SetDword(kKey, "TipIdx", 0x7FFFFFFFu);
    app->LoadSettings();
    ASSERT_EQ(app->mTipIndex, INT_MAX - 1);
    ++app->mTipIndex;
    app->SaveSettings();
    EXPECT_EQ(Dword("TipIdx"), INT_MAX);
}

// The game's texts: a client identifier of any other form than the game makes is replaced by a new one
// (it goes into requests and records as it stands), and a queue of calls longer than the game can make is
// refused, with a line saying so.
TEST_F(Quor3AppSettingsTest, TextsOfAnotherFormOrSizeAreRefused) {
    std::vector<std::string> lines;
    DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { lines.push_back(text); });
    const struct {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> bytes;
        bool kept;
    } ids[] = {
        {"its own form", Platform::REG_SZ, TextBytes(kClientId), true},
        {"a word", Platform::REG_SZ, TextBytes("kept"), false},
        {"capitals", Platform::REG_SZ, TextBytes("0123456789ABCDEF0123456789ABCDEF"), false},
        {"33 digits", Platform::REG_SZ, TextBytes(kClientId + "0"), false},
        {"a comma", Platform::REG_SZ, TextBytes("0123456789abcdef0123456789abcde,"), false},
        {"empty", Platform::REG_SZ, TextBytes(""), false},
        {"a number", Platform::REG_DWORD, DwordBytes(0x7FFFFFFFu), false},
        {"empty binary", Platform::REG_BINARY, {}, false},
    };
    for (const auto& c : ids) {
        SCOPED_TRACE(c.what);
        User().SetValue(kKey, "ClientId", c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        TestGameApp a;
        a.mRegKey = app->mRegKey;
        a.LoadSettings();
        EXPECT_EQ(a.mClientId.size(), 32u);
        EXPECT_EQ(a.mClientId.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(a.mClientId == kClientId, c.kept);
        EXPECT_EQ(Text("ClientId"), a.mClientId) << "a new one is saved at once";
    }
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(),
                   "setting ClientId is no client identifier (32 lowercase hexadecimal digits); a new one "
                   "is made\n"),
        4);

    const struct {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> bytes;
        size_t length; // of the queue read
    } queues[] = {
        {"calls", Platform::REG_SZ, TextBytes("\nA\nB"), 4},
        {"as long as a queue can be", Platform::REG_SZ, TextBytes(std::string(65536, 'q')), 65536},
        {"one character longer", Platform::REG_SZ, TextBytes(std::string(65537, 'q')), 0},
        {"a number", Platform::REG_DWORD, DwordBytes(0x80000000u), 0},
        {"empty binary", Platform::REG_BINARY, {}, 0},
    };
    for (const auto& c : queues) {
        SCOPED_TRACE(c.what);
        User().SetValue(kKey, "QueuedStatsCalls", c.type, c.bytes.data(),
                        static_cast<uint32_t>(c.bytes.size()));
        TestGameApp a;
        a.mRegKey = app->mRegKey;
        a.LoadSettings();
        EXPECT_EQ(a.mStatsCalls.size(), c.length);
    }
    EXPECT_EQ(lines.back(), "setting QueuedStatsCalls holds 65537 characters, more than a queue of calls can "
                            "(65536); the queue starts empty\n");
    SetDebugOutputSink(previous);

    // Nor does a call make the queue longer than that.
    app->mStatsCalls = std::string(100, 'x');
    app->QueueStatsCall(std::string(65436, 'y'));
    EXPECT_EQ(app->mStatsCalls.size(), 100u);
    app->QueueStatsCall(std::string(65435, 'y'));
    EXPECT_EQ(app->mStatsCalls.size(), 65536u);
}

// A settings file as the store writes it (magic, then counted keys, each with its counted values of
// length-prefixed name, type and bytes): one key with the client identifier and a queue of `queueUnits`
// characters. Written plainly, as a user's editor would, not flushed to disk as the store does, which for
// 48 MB would be most of the test's time.
void WriteHiveWithQueue(const std::string& file, size_t queueUnits) {
    std::string out;
    out.reserve(queueUnits * 2 + 256);
    out.append("SRVREG1\n", 8);
    auto u32 = [&](size_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto text = [&](const std::string& s) {
        u32(s.size());
        out += s;
    };
    u32(1);
    text(kKey);
    u32(2);
    text("ClientId");
    u32(Platform::REG_SZ);
    const std::vector<uint8_t> id = TextBytes(kClientId);
    text(std::string(id.begin(), id.end()));
    text("QueuedStatsCalls");
    u32(Platform::REG_SZ);
    u32(queueUnits * 2 + 2);
    for (size_t i = 0; i < queueUnits; ++i)
        out.append("q\0", 2);
    out.append(2, '\0');
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(out.data(), static_cast<std::streamsize>(out.size()));
}

// The case: a queue of 48 MB in the store (under the store's file limit) is left out when the store
// is read, the game starts with an empty queue, and the settings written next hold the small queue.
TEST_F(Quor3AppSettingsTest, AQueueOf48MBIsLeftOutAndNotWrittenBack) {
    const std::string file = scratch / "user.reg";
    WriteHiveWithQueue(file, 24u << 20);
    userHive.Point(file); // the next start reads the file
    app->LoadSettings();
    EXPECT_NE(User().LoadProblem().find("QueuedStatsCalls of 50331650 bytes, more than any setting"),
              std::string::npos)
        << User().LoadProblem();
    EXPECT_EQ(app->mStatsCalls, "");
    EXPECT_EQ(app->mClientId, kClientId);
    app->QueueStatsCall("A");
    app->SaveSettings();
    EXPECT_EQ(Text("QueuedStatsCalls"), "\nA");
    EXPECT_LT(std::filesystem::file_size(file), 4096u);
}

// The last player as the store holds it: a name of the list, a name of no player, or a value of another
// form or size; the start then selects a player of the list. A name longer than a player's folder name can
// be is not used (the profile took it for a player whose files cannot be opened, and listed it).
TEST_F(Quor3AppSettingsTest, TheStoredLastPlayerOfAnyFormLeadsToAPlayerOfTheList) {
    const std::string file = scratch / "user.reg";
    ScratchAppData data(scratch.Path() + "/players");
    MessageRecordingGameApp game;
    game.mRegKey = app->mRegKey;
    for (const wchar_t* name : {L"Ann", L"Bob"}) { // Bob, made last, is the list's last player
        ASSERT_TRUE(game.profile.CreateUser(name, true));
        ASSERT_TRUE(game.profile.SaveProfile());
    }
    game.profile.SaveUsers();
    const std::string listed = scratch.Read("players/users/users.dat");
    const struct {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> bytes;
        const wchar_t* player;
    } cases[] = {
        {"a player", Platform::REG_SZ, TextBytes("Ann"), L"Ann"},
        {"no player", Platform::REG_SZ, TextBytes("Cy"), L"Ann"}, // the list's first
        {"empty", Platform::REG_SZ, TextBytes(""), L"Ann"},
        {"as long as a name can be", Platform::REG_SZ, TextBytes(std::string(255, 'n')), L"Ann"},
        {"one longer", Platform::REG_SZ, TextBytes(std::string(256, 'n')), L"Bob"}, // the list's last stands
        {"larger than any setting", Platform::REG_SZ, TextBytes(std::string(600000, 'n')), L"Bob"},
        {"a number", Platform::REG_DWORD, DwordBytes(0x7FFFFFFFu), L"Bob"},
        {"empty binary", Platform::REG_BINARY, {}, L"Bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.WriteFile("players/users/users.dat", listed);
        ASSERT_EQ(
            User().SetValue(kKey, "LastUser", c.type, c.bytes.data(), static_cast<uint32_t>(c.bytes.size())),
            Platform::RegResult::Ok);
        userHive.Point(file);
        game.mProfile = nullptr;
        game.mHighScores = nullptr;
        game.LoadPlayers();
        EXPECT_EQ(game.mProfile->currentUser, c.player);
        EXPECT_EQ(game.mProfile->userNames, (std::vector<std::wstring>{L"Ann", L"Bob"}));
        delete game.mHighScores;
        delete game.mProfile;
        game.mProfile = &game.profile;
        game.mHighScores = nullptr;
    }
}

TEST_F(Quor3AppSettingsTest, AMissingClientIdIsMadeAndSavedWithoutLosingTheQueue) {
    User().SetDword(kKey, "TipIdx", 9);
    User().SetString(kKey, "QueuedStatsCalls", u"\nA\nB");
    app->LoadSettings();
    ASSERT_EQ(app->mClientId.size(), 32u);
    EXPECT_EQ(app->mClientId.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Text("ClientId"), app->mClientId);
    EXPECT_EQ(Dword("TipIdx"), 9);
    EXPECT_EQ(Text("QueuedStatsCalls"), "\nA\nB");
    EXPECT_EQ(app->mStatsCalls, "\nA\nB");
    EXPECT_EQ(app->mVoiceVolume, 0.85); // absent: the default stays

    // A second start keeps the identifier.
    TestGameApp again;
    again.mRegKey = app->mRegKey;
    again.LoadSettings();
    EXPECT_EQ(again.mClientId, app->mClientId);
}

TEST_F(Quor3AppSettingsTest, TheQueueSendsTheEmptyFirstLineThenEachCallOnDelivery) {
    ScriptedTransport t;
    app->mStatsTransport = &t;
    app->QueueStatsCall("A");
    EXPECT_EQ(app->mStatsCalls, "\nA");
    app->PumpStatsCalls();
    EXPECT_EQ(t.started, std::vector<std::string>{""});
    app->QueueStatsCall("B");
    app->PumpStatsCalls(); // still pending
    EXPECT_EQ(t.started.size(), 1u);
    t.states = {StatsTransport::Delivered};
    app->PumpStatsCalls(); // the empty line goes, A is sent at once
    EXPECT_EQ(t.started, (std::vector<std::string>{"", "A"}));
    EXPECT_EQ(t.dropped, std::vector<int>{7});
    EXPECT_EQ(app->mStatsCalls, "A\nB");
    EXPECT_EQ(app->mStatsCallHandle, 8);
    t.states = {StatsTransport::Delivered, StatsTransport::Delivered};
    app->PumpStatsCalls();
    app->PumpStatsCalls();
    EXPECT_EQ(t.started, (std::vector<std::string>{"", "A", "B"}));
    EXPECT_EQ(app->mStatsCalls, "");
    EXPECT_EQ(app->mStatsCallHandle, -1);
    app->PumpStatsCalls(); // nothing left, nothing asked
    EXPECT_EQ(t.asked.size(), 4u);
    app->mStatsTransport = nullptr;
}

TEST_F(Quor3AppSettingsTest, TheQueueTakesCallsUntilItHolds4096Characters) {
    app->mStatsCalls = std::string(4095, 'x');
    app->QueueStatsCall("more");
    EXPECT_EQ(app->mStatsCalls.size(), 4100u); // one more call, past the limit
    app->mStatsCalls = std::string(4096, 'x');
    app->QueueStatsCall("dropped");
    EXPECT_EQ(app->mStatsCalls, std::string(4096, 'x'));
}

TEST_F(Quor3AppSettingsTest, AFailedTransportKeepsTheQueueAndSavesIt) {
    for (StatsTransport::State failure : {StatsTransport::Failed, StatsTransport::Gone}) {
        ScriptedTransport t;
        TestGameApp a;
        a.mRegKey = app->mRegKey;
        a.mStatsTransport = &t;
        a.QueueStatsCall("A");
        a.PumpStatsCalls();
        t.states = {failure};
        a.PumpStatsCalls();
        EXPECT_TRUE(a.mStatsTransportFailed);
        EXPECT_EQ(a.mStatsCallHandle, -1);
        EXPECT_EQ(t.dropped, std::vector<int>{7});
        a.QueueStatsCall("B");
        a.PumpStatsCalls(); // no further call is started
        EXPECT_EQ(t.started, std::vector<std::string>{""});
        a.SaveSettings();
        EXPECT_EQ(Text("QueuedStatsCalls"), "\nA\nB");
    }
    // The default transport answers that the service is gone: the calls stay queued.
    app->QueueStatsCall("C");
    app->PumpStatsCalls();
    app->PumpStatsCalls();
    EXPECT_TRUE(app->mStatsTransportFailed);
    EXPECT_EQ(app->mStatsCalls, "\nC");
}

TEST_F(Quor3AppSettingsTest, CancelDropsOnlyACallInFlight) {
    ScriptedTransport t;
    app->mStatsTransport = &t;
    app->CancelStatsCall();
    EXPECT_TRUE(t.dropped.empty());
    app->QueueStatsCall("A");
    app->PumpStatsCalls();
    app->CancelStatsCall();
    EXPECT_EQ(t.dropped, std::vector<int>{7});
    EXPECT_EQ(app->mStatsCallHandle, -1);
    EXPECT_EQ(app->mStatsCalls, "\nA"); // the call stays queued
    app->mStatsTransport = nullptr;
}

// The application taken apart with a call on its way drops that call, and only then.
TEST_F(Quor3AppSettingsTest, TheApplicationGivesUpTheCallInFlightWhenItGoes) {
    for (bool inFlight : {true, false}) {
        ScriptedTransport t;
        {
            TestGameApp a;
            a.mRegKey = app->mRegKey;
            a.mStatsTransport = &t;
            a.QueueStatsCall("A");
            if (inFlight) a.PumpStatsCalls();
            EXPECT_TRUE(t.dropped.empty());
        }
        EXPECT_EQ(t.dropped, inFlight ? std::vector<int>{7} : std::vector<int>{}) << inFlight;
    }
}

TEST(ClientId, OnlyAddressesThatAreNotAllZerosEnterTheDigest) {
    const AdapterAddress a{0, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}, zero{};
    AdapterAddress kept[16];
    int count = 16;
    CollectAdapterAddresses({zero, a}, &count, kept);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(kept[0], a);
    EXPECT_EQ(MakeClientIdFrom(kept, count, 0x11223344, 0x55667788, 0x99AABBCC, 0x0DDEEFF0),
              "7944ef07bd0dbf513d328b27a552c2e6");
    // No adapter and no volume: the time alone still makes one.
    EXPECT_EQ(MakeClientIdFrom(nullptr, 0, 0, 1000, 2000, 0), "d1d5573df07729b14e56d445e6924657");

    std::vector<AdapterAddress> many(20, a);
    count = 16;
    CollectAdapterAddresses(many, &count, kept);
    EXPECT_EQ(count, 16);
    count = 16;
    CollectAdapterAddresses({}, &count, kept);
    EXPECT_EQ(count, 0);

    std::string id = MakeClientId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
}

} // namespace
} // namespace Sorvan::Test
