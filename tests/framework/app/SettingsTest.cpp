#include "tests/support/SettingsTest.h"

#include "framework/core/DebugOutput.h"
#include "framework/resources/PakInterface.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "platform/window/Window.h"
#include "platform/window/WindowGeometry.h"
#include "tests/support/OfflineAudio.h"
#include "tests/support/RecordingBass.h"

#include <climits>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace Sorvan::Test {
namespace {

using Sorvan::Platform::REG_BINARY;
using Sorvan::Platform::REG_DWORD;
using Sorvan::Platform::REG_SZ;

TEST_F(SettingsTest, EveryValueTypeRoundTripsWithSubkeys) {
    SorvanAppBase app;
    app.mRegKey = "Tarnwick\\Quest\\"; // one trailing separator is dropped
    ASSERT_TRUE(app.RegistryWriteInteger("Count", -7));
    ASSERT_TRUE(app.RegistryWriteBoolean("Flags\\On", true));
    ASSERT_TRUE(app.RegistryWriteString("A\\B\\Name", "caf\xE9"));
    ASSERT_TRUE(app.RegistryWriteWString("Wide", L"\x20AC x"));
    const uint8_t blob[] = {0, 1, 2, 0xFF};
    ASSERT_TRUE(app.RegistryWriteData("Blob", blob, 4));

    // Where and how the store holds them.
    EXPECT_EQ(Raw("SOFTWARE\\Tarnwick\\Quest", "Count"), (std::vector<uint8_t>{0xF9, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Raw("SOFTWARE\\Tarnwick\\Quest\\Flags", "On"), (std::vector<uint8_t>{1, 0, 0, 0}));
    uint32_t type = 0;
    EXPECT_EQ(Raw("SOFTWARE\\Tarnwick\\Quest\\A\\B", "Name", &type),
              (std::vector<uint8_t>{'c', 0, 'a', 0, 'f', 0, 0xE9, 0, 0, 0}));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(Raw("SOFTWARE\\Tarnwick\\Quest", "Wide"),
              (std::vector<uint8_t>{0xAC, 0x20, ' ', 0, 'x', 0, 0, 0}));
    EXPECT_EQ(Raw("SOFTWARE\\Tarnwick\\Quest", "Blob", &type), (std::vector<uint8_t>{0, 1, 2, 0xFF}));
    EXPECT_EQ(type, REG_BINARY);

    int i = 0;
    bool b = false;
    std::string s;
    std::wstring w;
    EXPECT_TRUE(app.RegistryReadInteger("Count", &i));
    EXPECT_EQ(i, -7);
    EXPECT_TRUE(app.RegistryReadBoolean("Flags\\On", &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(app.RegistryReadString("A\\B\\Name", &s));
    EXPECT_EQ(s, "caf\xE9");
    EXPECT_TRUE(app.RegistryReadWString("Wide", &w));
    EXPECT_EQ(w, L"\x20AC x");
    uint8_t out[8] = {};
    uint32_t count = sizeof out;
    EXPECT_TRUE(app.RegistryReadValue("Blob", &type, out, &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(out[3], 0xFF);

    // Wrong types count as missing; the string reader narrows by truncation.
    EXPECT_FALSE(app.RegistryReadInteger("Wide", &i));
    EXPECT_FALSE(app.RegistryReadString("Count", &s));
    EXPECT_TRUE(app.RegistryReadString("Wide", &s));
    EXPECT_EQ(s, "\xAC x");
    EXPECT_FALSE(app.RegistryReadInteger("Missing", &i));

    // The same key written without the trailing separator is the same key.
    app.mRegKey = "Tarnwick\\Quest";
    EXPECT_TRUE(app.RegistryReadInteger("Count", &i));
    app.RegistryEraseValue(L"Count");
    EXPECT_FALSE(app.RegistryReadInteger("Count", &i));
}

TEST_F(SettingsTest, EmptyKeyFailsEverything) {
    SorvanAppBase app;
    app.mRegKey = "";
    app.mRecordingDemo = true;
    int i = 0;
    EXPECT_FALSE(app.RegistryWriteInteger("X", 1));
    EXPECT_FALSE(app.RegistryReadInteger("X", &i));
    EXPECT_EQ(app.mDemoBuffer.GetDataLen(), 0) << "nothing is recorded";
    app.mRecordingDemo = false;
}

TEST_F(SettingsTest, StringReadTakesOneTryUpTo2046BytesAndTwoBeyond) {
    SorvanAppBase app;
    app.mRegKey = "Strings";
    struct Case {
        size_t chars; // without the terminator
        int reads;    // recorded reads
    } cases[] = {{1, 1}, {1022, 1}, {1023, 2}, {5000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        std::wstring text(c.chars, L'q');
        text[0] = L'\x4E2D';
        ASSERT_TRUE(app.RegistryWriteWString("Long", text));
        app.mDemoBuffer.Clear();
        app.mDemoNextRecordUpdate = 0;
        app.mRecordingDemo = true;
        std::wstring read;
        EXPECT_TRUE(app.RegistryReadWString("Long", &read));
        app.mRecordingDemo = false;
        EXPECT_EQ(read, text);
        // Count the type 11 headers: delay 0, long form, type 11.
        Buffer& b = app.mDemoBuffer;
        b.SeekFront();
        int reads = 0;
        while (!b.AtEnd()) {
            EXPECT_EQ(b.ReadNumBits(4, false), 0);
            EXPECT_EQ(b.ReadNumBits(1, false), 0);
            ASSERT_EQ(b.ReadNumBits(5, false), 11);
            ++reads;
            if (b.ReadNumBits(1, false) == 0) continue;
            EXPECT_EQ(static_cast<uint32_t>(b.ReadNumBits(32, false)), REG_SZ);
            uint32_t n = static_cast<uint32_t>(b.ReadNumBits(32, false));
            EXPECT_EQ(n, (c.chars + 1) * 2);
            for (uint32_t k = 0; k < n; ++k)
                b.ReadNumBits(8, false);
        }
        EXPECT_EQ(reads, c.reads);

        // Played back from the recording alone, the same text comes out.
        Buffer recorded = app.mDemoBuffer;
        ASSERT_TRUE(User().DeleteValue("SOFTWARE\\Strings", "Long") == Sorvan::Platform::RegResult::Ok);
        app.mDemoBuffer = recorded;
        app.mDemoBuffer.SeekFront();
        app.mDemoNextRecordUpdate = 0;
        app.mDemoNeedHeader = true;
        app.mPlayingDemo = true;
        read.clear();
        EXPECT_TRUE(app.RegistryReadWString("Long", &read));
        EXPECT_EQ(read, text);
        EXPECT_FALSE(app.mDemoBroken) << app.mDemoError;
        EXPECT_TRUE(app.mDemoBuffer.AtEnd());
        app.mPlayingDemo = false;
    }
}

TEST_F(SettingsTest, FrameworkSettingsSaveAndLoad) {
    {
        SorvanAppBase app;
        app.mRegKey = "Settings";
        app.mMusicVolume = 0.555;
        app.mSfxVolume = 0.3;
        app.mIsWindowed = false;
        app.mPreferredX = 10;
        app.mPreferredY = 20;
        app.mPreferredWidth = 800;
        app.mPreferredHeight = 600;
        app.mCustomCursorsEnabled = true;
        app.mWaitForVSync = true;
        app.mMuteCount = 2;
        app.mAutoMuteCount = 1;
        app.SaveSettings();
    }
    const std::pair<const char*, uint32_t> stored[] = {
        {"MusicVolume", 55},     {"SfxVolume", 30},        {"Muted", 1},
        {"ScreenMode", 1},       {"PreferredX", 10},       {"PreferredY", 20},
        {"PreferredWidth", 800}, {"PreferredHeight", 600}, {"CustomCursors", 1},
        {"InProgress", 0},       {"WaitForVSync", 1}};
    for (const auto& [name, value] : stored) {
        SCOPED_TRACE(name);
        uint32_t type = 0;
        std::vector<uint8_t> raw = Raw("SOFTWARE\\Settings", name, &type);
        ASSERT_EQ(raw.size(), 4u);
        EXPECT_EQ(type, REG_DWORD);
        EXPECT_EQ(raw[0] | (raw[1] << 8), static_cast<int>(value));
    }

    SorvanAppBase app;
    app.mRegKey = "Settings";
    app.LoadSettings();
    EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.55);
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.3);
    EXPECT_EQ(app.mMuteCount, 1);
    EXPECT_FALSE(app.mIsWindowed);
    EXPECT_EQ(app.mPreferredWidth, 800);
    EXPECT_TRUE(app.mCustomCursorsEnabled);
    EXPECT_TRUE(app.mWaitForVSync);
    EXPECT_TRUE(app.mLastShutdownWasGraceful);
    EXPECT_TRUE(app.mReadFromRegistry);
    EXPECT_EQ(Raw("SOFTWARE\\Settings", "InProgress")[0], 1) << "a run that never saves leaves the marker";

    // The next start sees the marker of a run that did not end cleanly.
    SorvanAppBase again;
    again.mRegKey = "Settings";
    again.LoadSettings();
    EXPECT_FALSE(again.mLastShutdownWasGraceful);
}

TEST_F(SettingsTest, LoadSettingsEdgeCases) {
    SorvanAppBase app;
    app.mRegKey = "Edge";
    app.RegistryWriteInteger("ScreenMode", 0);
    app.mIsWindowed = false;
    app.mForceFullscreen = true;
    app.LoadSettings();
    EXPECT_FALSE(app.mIsWindowed) << "forced full screen wins over the stored windowed mode";
    EXPECT_TRUE(app.mLastShutdownWasGraceful) << "no InProgress value: the default stays";

    // The property replaces the key; in screensaver mode the marker is not set.
    SorvanAppBase saver;
    saver.mRegKey = "Edge";
    saver.SetString("RegistryKey", L"Other");
    saver.mIsScreenSaver = true;
    saver.LoadSettings();
    EXPECT_EQ(saver.mRegKey, "Other");
    EXPECT_TRUE(Raw("SOFTWARE\\Other", "InProgress").empty());
}

std::vector<uint8_t> Dword(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// Every framework setting read back from each extreme the store can hold: the numbers land within the
// setting's range, values of another form count as absent and leave the default.
TEST_F(SettingsTest, EverySettingIsBroughtIntoItsRangeWhereItIsRead) {
    const WinRect screen = WindowSystem::VirtualScreen();
    const struct {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> bytes;
    } stored[] = {
        {"INT_MIN", REG_DWORD, Dword(0x80000000u)},
        {"-1", REG_DWORD, Dword(0xFFFFFFFFu)},
        {"0", REG_DWORD, Dword(0)},
        {"INT_MAX", REG_DWORD, Dword(0x7FFFFFFFu)},
        {"a text", REG_SZ, Sorvan::Platform::RegistryTextBytes(L"100")},
        {"empty binary", REG_BINARY, {}},
        {"two bytes", REG_DWORD, {100, 0}},
    };
    using Get = std::function<double(const SorvanAppBase&)>;
    const struct {
        const char* name;
        Get get;
        double fromNumbers[4]; // after INT_MIN, -1, 0 and INT_MAX
    } settings[] = {
        {"MusicVolume", [](const SorvanAppBase& a) { return a.mMusicVolume; }, {0, 0, 0, 1}},
        {"SfxVolume", [](const SorvanAppBase& a) { return a.mSfxVolume; }, {0, 0, 0, 1}},
        {"Muted", [](const SorvanAppBase& a) { return a.mMuteCount; }, {0, 0, 0, 1}},
        {"ScreenMode", [](const SorvanAppBase& a) { return a.mIsWindowed; }, {0, 0, 1, 0}},
        {"PreferredX",
         [](const SorvanAppBase& a) { return a.mPreferredX; },
         {double(screen.left), -1, double(std::clamp(0, screen.left, screen.right)), double(screen.right)}},
        {"PreferredY",
         [](const SorvanAppBase& a) { return a.mPreferredY; },
         {double(screen.top), -1, double(std::clamp(0, screen.top, screen.bottom)), double(screen.bottom)}},
        {"PreferredWidth",
         [](const SorvanAppBase& a) { return a.mPreferredWidth; },
         {-1, -1, -1, double(screen.Width())}},
        {"PreferredHeight",
         [](const SorvanAppBase& a) { return a.mPreferredHeight; },
         {-1, -1, -1, double(screen.Height())}},
        {"CustomCursors", [](const SorvanAppBase& a) { return a.mCustomCursorsEnabled; }, {1, 1, 0, 1}},
        {"WaitForVSync", [](const SorvanAppBase& a) { return a.mWaitForVSync; }, {1, 1, 0, 1}},
        {"InProgress", [](const SorvanAppBase& a) { return a.mLastShutdownWasGraceful; }, {0, 0, 1, 0}},
    };
    const SorvanAppBase defaults;
    for (size_t i = 0; i < std::size(stored); ++i) {
        User().BeginBatch();
        for (const auto& setting : settings)
            User().SetValue("SOFTWARE\\Range", setting.name, stored[i].type, stored[i].bytes.data(),
                            static_cast<uint32_t>(stored[i].bytes.size()));
        ASSERT_EQ(User().EndBatch(), Sorvan::Platform::RegResult::Ok);
        SorvanAppBase app;
        app.mRegKey = "Range";
        app.LoadSettings();
        for (const auto& setting : settings)
            EXPECT_EQ(setting.get(app), i < 4 ? setting.fromNumbers[i] : setting.get(defaults))
                << setting.name << " stored as " << stored[i].what;
    }
}

// What the program then does with the extremes stays in range: the music library's global volume, the
// sound effects' group volume, and the window's size and place (the sanitizers watch the arithmetic).
TEST_F(SettingsTest, StoredExtremesReachTheLibrariesAndTheWindowInRange) {
    OfflineAudio audio;
    RecordingBass bass;
    const WinRect screen = WindowSystem::VirtualScreen(), work = WindowSystem::WorkArea();
    for (uint32_t stored : {0x80000000u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(stored);
        for (const char* name : {"MusicVolume", "SfxVolume", "PreferredX", "PreferredY", "PreferredHeight"})
            User().SetDword("SOFTWARE\\Range", name, stored);
        SorvanAppBase app;
        app.mRegKey = "Range";
        app.LoadSettings();
        app.mMusicInterface = new BassMusicInterface(nullptr);
        auto* sounds = new DSoundManager(nullptr, false);
        app.mSoundManager = sounds;
        RecordingBass::Log().clear();
        app.SetMusicVolume(app.GetMusicVolume());
        app.SetSfxVolume(app.GetSfxVolume());
        const std::string global = stored == 0x7FFFFFFFu ? "10000" : "0";
        EXPECT_EQ(RecordingBass::Log(),
                  (std::vector<std::string>{"SetConfig 6 " + global, "SetConfig 5 " + global}));
        EXPECT_EQ(sounds->GetGroupVolume(0), stored == 0x7FFFFFFFu ? 1.0 : 0.0);

        int w = 0, h = 0, x = 0, y = 0;
        WindowedClientSize(800, 600, false, AspectRatio{}, true, screen.Height(), app.mPreferredHeight,
                           work.Height(), w, h);
        EXPECT_GT(h, 0);
        EXPECT_LE(h, work.Height());
        EXPECT_GT(w, 0);
        EXPECT_LE(w, screen.Width());
        ClampToWorkArea(app.mPreferredX, app.mPreferredY, w, h, work, x, y);
        EXPECT_GE(x, work.left);
        EXPECT_LE(x + w, work.right);
        EXPECT_GE(y, work.top);
        EXPECT_LE(y + h, work.bottom);
    }
}

// Texts: a tool path longer than any path is not taken; one the store holds but no setting can is not
// read; and a recording that claims such a text fails the demo instead of asking for its size in memory.
TEST_F(SettingsTest, TextSettingsLargerThanTheirUseAreRefused) {
    std::vector<std::string> lines;
    DebugOutputSink previous = SetDebugOutputSink([&](const std::string& text) { lines.push_back(text); });
    SorvanAppBase app;
    app.mRegKey = "Range";
    for (size_t length : {size_t(PATH_MAX) - 1, size_t(PATH_MAX)}) {
        ASSERT_TRUE(app.RegistryWriteString("ResourceToolPath", std::string(length, 't')));
        app.mResourceToolPath = "tool";
        app.LoadSettings();
        EXPECT_EQ(app.mResourceToolPath, length < PATH_MAX ? std::string(length, 't') : "tool");
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "setting ResourceToolPath is longer than any path; not used\n"),
              1);

    // Written in this run, so the store holds it; the reader still refuses it.
    ASSERT_TRUE(
        app.RegistryWriteWString("Huge", std::wstring(Sorvan::Platform::kMaxRegistryValueBytes / 2, L'h')));
    std::wstring text = L"before";
    EXPECT_FALSE(app.RegistryReadWString("Huge", &text));
    EXPECT_EQ(text, L"before");
    EXPECT_EQ(lines.back(),
              "a text setting of 1048578 bytes for 'Huge' is larger than any setting; it is not read\n");

    // Played back: the first try's record says "not found", the second claims nearly 4 GiB.
    app.mDemoBuffer.Clear();
    for (int found : {0, 1}) {
        app.mDemoBuffer.WriteNumBits(0, 4); // no delay
        app.mDemoBuffer.WriteNumBits(0, 1); // long form
        app.mDemoBuffer.WriteNumBits(11, 5);
        app.mDemoBuffer.WriteNumBits(found, 1);
    }
    app.mDemoBuffer.WriteNumBits(static_cast<int32_t>(REG_SZ), 32);
    app.mDemoBuffer.WriteNumBits(static_cast<int32_t>(0xFFFFFFF0u), 32);
    app.mDemoBuffer.SeekFront();
    app.mDemoNextRecordUpdate = 0;
    app.mDemoNeedHeader = true;
    app.mPlayingDemo = true;
    try {
        app.RegistryReadWString("Huge", &text);
        ADD_FAILURE() << "the program should have ended";
    } catch (const ExitCalled& e) {
        EXPECT_EQ(e.code, 1);
    }
    EXPECT_TRUE(app.mDemoBroken);
    EXPECT_NE(app.mDemoError.find("4294967280 bytes for 'Huge' is larger than any setting"),
              std::string::npos)
        << app.mDemoError;
    app.mPlayingDemo = false;
    SetDebugOutputSink(previous);
}

TEST_F(SettingsTest, FileOperationsLive) {
    SorvanAppBase app;
    std::string path = (folder / "deep" / "er" / "file.bin").string();
    const char bytes[] = "abc\0def";
    ASSERT_TRUE(app.WriteBytesToFile(path, bytes, 7));
    EXPECT_TRUE(app.FileExists(path));
    Buffer b;
    ASSERT_TRUE(app.ReadBufferFromFile(path, &b));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetDataPtr()), b.GetDataLen()),
              std::string(bytes, 7));
    EXPECT_FALSE(app.ReadBufferFromFile(path + ".none", &b));
    EXPECT_FALSE(app.FileExists(path + ".none"));

    // A write into a folder that cannot exist fails and leaves nothing behind.
    std::ofstream((folder / "plain").string()) << "x";
    EXPECT_FALSE(app.WriteBytesToFile((folder / "plain" / "sub.bin").string(), bytes, 3));
    // Rewriting replaces the whole file.
    ASSERT_TRUE(app.WriteBytesToFile(path, "Z", 1));
    ASSERT_TRUE(app.ReadBufferFromFile(path, &b));
    EXPECT_EQ(b.GetDataLen(), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "deep" / "er"),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
    // An empty buffer (no data at all) makes an empty file.
    ASSERT_TRUE(app.WriteBytesToFile(path, nullptr, 0));
    ASSERT_TRUE(app.ReadBufferFromFile(path, &b));
    EXPECT_EQ(b.GetDataLen(), 0);
}

// Sizes are 64-bit: a file of 2 GiB or more (a sparse one here) fails whole, never reads as empty or cut,
// as does one longer than a caller's limit.
TEST_F(SettingsTest, FilesTooLongForABufferFailWhole) {
    SorvanAppBase app;
    const std::string path = (folder / "big.dat").string();
    for (int64_t length : {int64_t(2) << 30, int64_t(3) << 30, (int64_t(4) << 30) + 5}) {
        SCOPED_TRACE(length);
        std::ofstream(path) << "head";
        ASSERT_EQ(::truncate(path.c_str(), length), 0);
        Buffer b;
        b.WriteLong(7);
        EXPECT_FALSE(app.ReadBufferFromFile(path, &b));
        std::vector<uint8_t> bytes{1};
        EXPECT_FALSE(app.ReadBufferFromFile(path, &bytes, false));
        EXPECT_FALSE(PakReadWholeFile(path, &bytes));
        EXPECT_TRUE(bytes.empty());
        PakFileHandle* f = PakFOpen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(PakFSeek(f, 0, SEEK_END), 0);
        EXPECT_EQ(PakFTell(f), length);
        PakFClose(f);
    }
    std::ofstream(path, std::ios::trunc) << "0123456789";
    Buffer b;
    EXPECT_FALSE(app.ReadBufferFromFileUpTo(path, &b, 9));
    ASSERT_TRUE(app.ReadBufferFromFileUpTo(path, &b, 10));
    EXPECT_EQ(b.GetDataLen(), 10);
}

TEST_F(SettingsTest, MachineHiveIsReadOnlyAndReadable) {
    {
        Sorvan::Platform::RegistryStore machine(machineHive, false);
        machine.SetDword("SOFTWARE\\Prod", "DontUpdate", 1);
    }
    machineHiveFile.Point(machineHive); // read again, now that it holds the values
    SorvanAppBase app;
    app.mRegKey = "Prod";
    uint8_t data[4] = {};
    uint32_t type = 0, count = 4;
    EXPECT_TRUE(app.RegistryRead(Sorvan::Platform::RegHive::LocalMachine, "DontUpdate", &type, data, &count));
    EXPECT_EQ(data[0], 1);
    auto& hive = Sorvan::Platform::RegistryStore::Hive(Sorvan::Platform::RegHive::LocalMachine);
    EXPECT_EQ(hive.SetDword("SOFTWARE\\Prod", "DontUpdate", 0), Sorvan::Platform::RegResult::ReadOnly);
}

} // namespace
} // namespace Sorvan::Test
