// The game's settings, the client identifier and the stats-call queue.
#include "framework/core/StringUtil.h"
#include "game/app/ClientId.h"
#include "game/app/StatsTransport.h"
#include "game/player/GameData.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScopedHive.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/game/TestGameApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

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
        User().SetString(kKey, "ClientId", u"kept");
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
