#include "framework/core/PathUtils.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "platform/music/FmodFunctions.h"
#include "tests/support/ModuleFixtures.h"
#include "tests/support/OfflineAudio.h"
#include "tests/support/RecordingBass.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/SoundFixtures.h"
#include "tools/modwriter/ModuleWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

using namespace Sorvan;
using namespace Sorvan::Test;

namespace {

std::string ModuleBytes(int channels = 4, int orders = 4) {
    Tools::ModuleDescription m;
    m.channels = channels;
    Tools::ModSample s;
    s.length = 64;
    m.samples = {s};
    for (int p = 0; p < orders; ++p) {
        int i = m.AddPattern();
        for (int r = 0; r < 64; r += 8) {
            m.Cell(i, r, 0).note = Tools::NoteFromName("C-2");
            m.Cell(i, r, 0).instrument = 1;
            m.Cell(i, r, 1).note = Tools::NoteFromName("E-2");
            m.Cell(i, r, 1).instrument = 1;
        }
        m.order.push_back(i);
    }
    auto bytes = Tools::WriteModule(m);
    return std::string(bytes.begin(), bytes.end());
}

int Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

class MusicTest : public ::testing::Test {
protected:
    MusicTest() {
        getcwd(mOldDir, sizeof mOldDir);
        chdir(folder.Path().c_str());
        SetAppDataFolder(folder.Path() + "/data/");
        folder.WriteFile("music/a.mod", ModuleBytes());
        folder.WriteFile("music/b.mod", ModuleBytes(4, 2));
    }
    ~MusicTest() override {
        chdir(mOldDir);
        SetAppDataFolder("");
    }
    std::vector<std::string>& Log() { return RecordingBass::Log(); }
    OfflineAudio audio;
    Testing::ScratchFolder folder;
    RecordingBass bass;
    char mOldDir[4096];
};

} // namespace

TEST_F(MusicTest, LoadingChoosesStreamsByExtensionAndKeepsTheFirstSongOfAnId) {
    BassMusicInterface music(nullptr);
    folder.WriteFile("music/s.ogg", MakeOggVorbis(Sine(440, 22050, 2000, 5000), 1, 22050));
    Log().clear();
    ASSERT_TRUE(music.LoadMusic(1, "music\\S.OGG"));
    EXPECT_EQ(Log(), std::vector<std::string>{"StreamCreateFile"});
    ASSERT_TRUE(music.LoadMusic(2, "music\\a.mod"));
    EXPECT_EQ(Log().back(), "MusicLoad 1"); // from memory, read through the pak layer
    HMUSIC first = music.mMusicMap[2].mHMusic;
    ASSERT_TRUE(music.LoadMusic(2, "music\\b.mod"));
    EXPECT_EQ(music.mMusicMap[2].mHMusic, first);
    EXPECT_EQ(Log().back(), "MusicFree");
    EXPECT_FALSE(music.LoadMusic(3, "music\\missing.mod"));
}

TEST_F(MusicTest, FadesVolumesAndStartPositions) {
    BassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusic(0, "music\\a.mod"));
    music.FadeOut(0, true, 0.01); // at volume 0 the fade does not start
    music.Update();
    EXPECT_EQ(music.mMusicMap[0].mVolumeAdd, 0.0);
    music.PlayMusic(0, 3);
    EXPECT_GE(Count(Log(), "SetPosition 3 1"), 1);
    OfflineAudio::Render(1000);
    EXPECT_EQ(BASS_ChannelGetPosition(music.mMusicMap[0].mHMusic, Platform::BASS_POS_MUSIC_ORDER), 3u);
    music.PlayMusic(0, 0, false, 0x80000000ll | 8 << 16 | 2);
    OfflineAudio::Render(1000);
    EXPECT_EQ(BASS_ChannelGetPosition(music.mMusicMap[0].mHMusic, Platform::BASS_POS_MUSIC_ORDER),
              2u | 8u << 16);
    // A fade of 0.01 lasts 100 updates; FadeOutAll stops at the next update from volume 0.
    music.FadeOut(0, true, 0.01);
    int updates = 0;
    while (music.IsPlaying(0) && updates < 200) {
        music.Update();
        ++updates;
    }
    EXPECT_EQ(updates, 100);
    music.PlayMusic(0);
    music.SetSongVolume(0, 0.0);
    music.FadeOutAll(true, 0.01);
    music.Update();
    EXPECT_FALSE(music.IsPlaying(0));
    Log().clear();
    music.SetVolume(0.5);
    EXPECT_EQ(Log(), (std::vector<std::string>{"SetConfig 6 5000", "SetConfig 5 5000"}));
    music.SetSongVolume(0, 1.5);
    EXPECT_EQ(Log().back(), "SetAttribute 2 1.5");
    music.PlayMusic(0);
    EXPECT_EQ(Count(Log(), "SetAttribute 2 1"), 1); // back to the cap
}

// The overall music volume reaches the libraries within 0..1 whatever is asked (a settings file may hold
// anything): the library's integer volume of a larger one would overflow.
TEST_F(MusicTest, TheOverallVolumeReachesTheLibrariesWithinItsRange) {
    BassMusicInterface music(nullptr);
    RecordingFmod fmod;
    FModMusicInterface other;
    const struct {
        double asked;
        const char* sent; // BASS's global volumes, 0..10000
        double master;    // what the FMOD player multiplies its songs' volumes by
    } cases[] = {
        {0.5, "5000", 0.5},    {1.0, "10000", 1.0},      {21474836.47, "10000", 1.0},
        {1e300, "10000", 1.0}, {-21474836.48, "0", 0.0}, {std::nan(""), "0", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Log().clear();
        music.SetVolume(c.asked);
        EXPECT_EQ(Log(), (std::vector<std::string>{std::string("SetConfig 6 ") + c.sent,
                                                   std::string("SetConfig 5 ") + c.sent}));
        other.SetVolume(c.asked);
        EXPECT_EQ(other.mMasterVolume, c.master);
    }
}

TEST(MusicBinding, AMissingEntryPointAndAWrongVersionEndTheProgramWithCode1) {
    ScriptedBoxes boxes;
    ExitTrap trap;
    {
        RecordingBass bass;
        bass.mMissing = "BASS_ChannelSetLink";
        try {
            BassMusicInterface music(nullptr);
            ADD_FAILURE() << "no exit";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 1);
        }
        bass.mMissing.clear();
        bass.mVersion = 0x02030000;
        try {
            BassMusicInterface music(nullptr);
            ADD_FAILURE() << "no exit";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 1);
        }
    }
    {
        RecordingFmod fmod;
        fmod.mMissing = "_FSOUND_Init@12";
        try {
            FModMusicInterface music;
            ADD_FAILURE() << "no exit";
        } catch (const ExitCalled& e) {
            EXPECT_EQ(e.code, 1);
        }
    }
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"BASS_ChannelSetLink function not found in bass.dll",
                                                     "Incompatible version of bass.dll",
                                                     "\"_FSOUND_Init@12\" function not found in fmod.dll"}));
}

TEST_F(MusicTest, FmodSamplesPlayOnTheirSongsChannels) {
    RecordingFmod fmod;
    Window* window = reinterpret_cast<Window*>(0x10);
    DSoundManager sounds(window, true);
    FModMusicInterface music;
    folder.WriteFile("a/tone.ogg", MakeOggVorbis(Sine(440, 22050, 3000, 5000), 1, 22050));
    folder.WriteFile("b/tone.ogg", MakeOggVorbis(Sine(440, 44100, 3000, 5000), 1, 44100));
    ASSERT_TRUE(music.LoadSample(3, "a\\tone", false));
    ASSERT_TRUE(music.LoadSample(4, "b\\tone", true));
    EXPECT_TRUE(folder.Exists("data/cached/a_tone.wav"));
    EXPECT_TRUE(folder.Exists("data/cached/b_tone.wav")); // two folders, two copies
    music.PlayMusic(3);
    music.PlayMusic(4);
    EXPECT_EQ(Count(RecordingFmod::Log(), "FSOUND_PlaySound 3 -> 3"), 1);
    EXPECT_EQ(Count(RecordingFmod::Log(), "FSOUND_PlaySound 4 -> 4"), 1);
    EXPECT_FALSE(music.IsPlaying(3));
    EXPECT_EQ(RecordingFmod::Log().back(), "FMUSIC_IsPlaying null");
    music.FadeOutAll(true, 0.01);
    for (int i = 0; i < 101; ++i)
        music.Update();
    EXPECT_EQ(Count(RecordingFmod::Log(), "FSOUND_StopSound 3"), 1);
    EXPECT_EQ(Count(RecordingFmod::Log(), "FSOUND_StopSound 4"), 1);
    // Intro and loop of different rates fail and free both samples.
    int live = Platform::Fmod::Sound::LiveSampleCount();
    EXPECT_FALSE(music.LoadIntroAndLoop(5, "a\\tone", "b\\tone", true));
    EXPECT_EQ(Platform::Fmod::Sound::LiveSampleCount(), live);
    folder.WriteFile("c/loop.ogg", MakeOggVorbis(Sine(440, 22050, 1000, 5000), 1, 22050));
    ASSERT_TRUE(music.LoadIntroAndLoop(6, "a\\tone", "c\\loop", true));
    EXPECT_EQ(RecordingFmod::Log().back(), "FSOUND_Sample_SetLoopPoints 3000 3999");
    // A newer source rebuilds its copy.
    struct stat before;
    stat((folder / "data/cached/a_tone.wav").c_str(), &before);
    struct timespec later[2] = {{before.st_mtim.tv_sec + 100, 0}, {before.st_mtim.tv_sec + 100, 0}};
    utimensat(AT_FDCWD, (folder / "a/tone.ogg").c_str(), later, 0);
    // The copy dated back, so that a rewrite within the same second still shows.
    struct timespec earlier[2] = {{before.st_mtim.tv_sec - 10, 0}, {before.st_mtim.tv_sec - 10, 0}};
    utimensat(AT_FDCWD, (folder / "data/cached/a_tone.wav").c_str(), earlier, 0);
    before.st_mtim.tv_sec -= 10;
    RecordingFmod::Log().clear();
    ASSERT_TRUE(music.LoadSample(7, "a\\tone", false));
    EXPECT_EQ(RecordingFmod::Log(), (std::vector<std::string>{"FSOUND_Sample_Load ok"}));
    struct stat after;
    stat((folder / "data/cached/a_tone.wav").c_str(), &after);
    EXPECT_GT(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST_F(MusicTest, Mp3IsTriedThroughFmodOnlyWithTheFlagAndFails) {
    folder.WriteFile("s.mp3", "ID3 not decodable here");
    Window* window = reinterpret_cast<Window*>(0x10);
    {
        RecordingFmod fmod;
        DSoundManager sounds(window, true);
        EXPECT_FALSE(sounds.LoadSoundWithId(0, "s"));
        EXPECT_EQ(Count(RecordingFmod::Log(), "FSOUND_Sample_Load failed"), 1);
    }
    {
        RecordingFmod fmod;
        DSoundManager sounds(window, false);
        EXPECT_FALSE(sounds.LoadSoundWithId(0, "s"));
        EXPECT_EQ(Count(RecordingFmod::Log(), "FSOUND_Sample_Load failed"), 0);
    }
}

// --- The game's music ---

namespace {

const char* kMusicXml = R"(<Music>
  <DefaultEvents>
    <Event Name="FadeOut" Volume="0"/>
  </DefaultEvents>
  <Song Name="MainMenu" File="music\a.mod" Offset="1">
    <Event Name="Quiet" Tracks="2-3" Volume="0"/>
    <Event Name="OnBeat" RowSync="1,17" Tempo="150"/>
    <Event Name="Half" Volume="0.5"/>
  </Song>
  <Song Name="Zarn" File="MUSIC\A.MOD"/>
  <Song Name="Other" File="music\b.mod" NoLoop=""/>
</Music>
)";

class GameMusicTest : public MusicTest {
protected:
    void Define(const std::string& xml) { folder.WriteFile("properties/music.xml", xml); }
    uint64_t Position(CustomBassMusicInterface& m, const wchar_t* song) {
        return BASS_ChannelGetPosition(m.mMusicMap[m.FindSong(song)->mSongId].mHMusic,
                                       Platform::BASS_POS_MUSIC_ORDER);
    }
    ScriptedBoxes boxes;
};

} // namespace

TEST(MusicLists, CountFromOneAndSkipNonsense) {
    EXPECT_EQ(ParseMusicList(L"1,3-5"), (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(ParseMusicList(L"0-3"), std::vector<int>{});
    EXPECT_EQ(ParseMusicList(L"0,2"), std::vector<int>{1});
}

TEST_F(GameMusicTest, DefinitionsShareModulesAcrossLetterCase) {
    Define(kMusicXml);
    CustomBassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusicDefinitions());
    EXPECT_TRUE(boxes.texts.empty());
    ASSERT_NE(music.FindSong(L"MainMenu"), nullptr);
    EXPECT_EQ(music.FindSong(L"MainMenu")->mSongId, music.FindSong(L"Zarn")->mSongId);
    EXPECT_EQ(music.mMusicMap.size(), 2u);
    EXPECT_EQ(music.FindSong(L"MainMenu")->mChannels.size(), 4u);
    EXPECT_EQ(music.FindSong(L"MainMenu")->mBaseTempo, 125);
    EXPECT_FALSE(music.FindSong(L"Other")->mLoop);
    auto half = music.FindSong(L"MainMenu")->mEvents.find(L"HALF");
    ASSERT_NE(half, music.FindSong(L"MainMenu")->mEvents.end());
    EXPECT_EQ(half->second.mVolume, "0.5");
}

TEST_F(GameMusicTest, DefinitionErrorsAreReportedOnceWithTheirLine) {
    struct Case {
        const char* xml;
        const char* text;
    } cases[] = {
        {"<Sound/>", "Invalid Section 'Sound'"},
        {"<Music>hello</Music>", "Element Not Expected 'hello'"},
        {"<Music><Song File=\"x\"/></Music>", "'Name' not specified on Song"},
        {"<Music><Song Name=\"x\"/></Music>", "'File' not specified on Song"},
        {"<Music><DefaultEvents><Event/></DefaultEvents></Music>", "'Name' not specified on Event"},
        {"<Music><Song Name=\"x\" File=\"music\\nothere.mod\"/></Music>",
         "Unable to load music: music\\nothere.mod"},
        {"<Music>\n<Song Name=\"x\" File=\"music\\a.mod\"/>\n<Song Name=\"x\" File=\"music\\b.mod\"/>\n<Song "
         "Name=\"x\" File=\"music\\b.mod\"/></Music>",
         "Song with name x already specified!"},
    };
    for (const Case& c : cases) {
        boxes.texts.clear();
        boxes.captions.clear();
        Define(c.xml);
        CustomBassMusicInterface music(nullptr);
        EXPECT_FALSE(music.LoadMusicDefinitions()) << c.xml;
        ASSERT_EQ(boxes.texts.size(), 1u) << c.xml;
        EXPECT_EQ(boxes.texts[0].substr(0, boxes.texts[0].find(" in\r\n")), c.text);
        EXPECT_NE(boxes.texts[0].find("properties\\music.xml line: "), std::string::npos);
        EXPECT_EQ(boxes.captions[0], "MUSIC ERROR");
    }
}

TEST_F(GameMusicTest, PlayForTheCurrentSongAppliesEventsAndRestartStartsAgain) {
    Define(kMusicXml);
    CustomBassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusicDefinitions());
    music.QueueEvent(L"Play", L"MainMenu", false);
    music.Update();
    EXPECT_EQ(music.mCurrentSong, L"MainMenu");
    OfflineAudio::Render(3000);
    EXPECT_EQ(Position(music, L"MainMenu") & 0xFFFF, 1u); // its offset
    OfflineAudio::Render(5292 * 3);
    uint64_t moved = Position(music, L"MainMenu");
    EXPECT_GT(moved >> 16, 0u);
    music.QueueEvent(L"Half", L"MainMenu", false);
    music.Update();
    OfflineAudio::Render(1000);
    EXPECT_GE(Position(music, L"MainMenu") >> 16, moved >> 16);                    // not restarted
    EXPECT_EQ(music.mMusicMap[music.FindSong(L"MainMenu")->mSongId].mVolume, 0.0); // "0.5" reads as 0
    music.QueueEvent(L"Play", L"MainMenu", true);
    music.Update();
    OfflineAudio::Render(500);
    EXPECT_EQ(Position(music, L"MainMenu"), 1u);
}

TEST_F(GameMusicTest, RowSyncHoldsTheQueueUntilItsRow) {
    Define(kMusicXml);
    CustomBassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusicDefinitions());
    music.QueueEvent(L"Play", L"MainMenu", false);
    music.Update();
    OfflineAudio::Render(5292 * 2);
    music.QueueEvent(L"OnBeat", L"", false);
    music.QueueEvent(L"Quiet", L"", false);
    music.Update();
    EXPECT_EQ(music.mEventQueue.size(), 2u); // row 2 is not 0 or 16
    // The row callbacks apply it on row 16 (frame 16 * 5292), the next pass takes "Quiet".
    OfflineAudio::Render(5292 * 15, 700);
    EXPECT_TRUE(music.mEventQueue.empty());
    float bpm = 0;
    BASS_ChannelGetAttribute(music.mMusicMap[0].mHMusic, Platform::BASS_ATTRIB_MUSIC_BPM, &bpm);
    EXPECT_EQ(bpm, 150.0f);
    float v1 = 1, v0 = 0;
    BASS_ChannelGetAttribute(music.mMusicMap[0].mHMusic, Platform::BASS_ATTRIB_MUSIC_VOL_CHAN + 1, &v1);
    BASS_ChannelGetAttribute(music.mMusicMap[0].mHMusic, Platform::BASS_ATTRIB_MUSIC_VOL_CHAN + 0, &v0);
    EXPECT_EQ(v1, 0.0f);
    EXPECT_EQ(v0, 1.0f);
    EXPECT_EQ(music.FindSong(L"MainMenu")->mVolumeCurve.GetValue(), 1.0);
}

TEST_F(GameMusicTest, AnUnknownSongStopsAllMusicAndTempoIsHeld) {
    Define(kMusicXml);
    CustomBassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusicDefinitions());
    music.QueueEvent(L"Play", L"MainMenu", false);
    music.Update();
    Log().clear();
    music.SetCurrentSongTempo(300);
    music.SetCurrentSongTempo(-5);
    EXPECT_EQ(Log(), (std::vector<std::string>{"SetAttribute 259 255", "SetAttribute 259 0"}));
    float bpm = 0;
    BASS_ChannelGetAttribute(music.mMusicMap[0].mHMusic, Platform::BASS_ATTRIB_MUSIC_BPM, &bpm);
    EXPECT_EQ(bpm, 255.0f);
    {
        auto lock = music.LockMusic();
        for (MusicChannelState& c : music.FindSong(L"MainMenu")->mChannels)
            c.mVolumeCurve.SetPosition(0.5);
    }
    music.QueueEvent(L"Play", L"NoSuchSong", false);
    music.Update();
    EXPECT_TRUE(music.mCurrentSong.empty());
    EXPECT_FALSE(music.IsPlaying(0));
}

namespace {

const char* kFourChannelXml = R"(<Music>
  <Song Name="Four" File="music\four.mod">
    <Event Name="Quiet" Tracks="2-3" Volume="0"/>
    <Event Name="Fade" Tracks="1" Volume="b#1,0,0.25,1,#         ~~"/>
  </Song>
</Music>
)";

float ChannelVolume(CustomBassMusicInterface& m, int channel) {
    float v = -1;
    BASS_ChannelGetAttribute(m.mMusicMap[0].mHMusic, Platform::BASS_ATTRIB_MUSIC_VOL_CHAN + channel, &v);
    return v;
}

} // namespace

TEST_F(GameMusicTest, TracksSilenceTheirChannelsFromTheTickAfterTheRowThatAppliesThem) {
    auto file = FourChannelModule();
    folder.WriteFile("music/four.mod", std::string(file.begin(), file.end()));
    Define(kFourChannelXml);
    CustomBassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusicDefinitions());
    music.SetVolume(1.0);
    music.QueueEvent(L"Play", L"Four", false);
    music.Update();
    // Into row 2 (tick 12); queued now, the event waits for the next row's callback: row 3 starts
    // at tick 18, so channels 1 and 2 are silent from tick 19.
    auto heard = OfflineAudio::Render(5292 * 2 + 100, 700);
    music.QueueEvent(L"Quiet", L"", false);
    auto rest = OfflineAudio::Render(5292 * 4, 700);
    heard.insert(heard.end(), rest.begin(), rest.end());
    EXPECT_TRUE(music.mEventQueue.empty());
    EXPECT_EQ(heard, ReferenceModuleRender(file, heard.size() / 2, 19, {1, 2}));
    EXPECT_NE(heard, ReferenceModuleRender(file, heard.size() / 2));
    EXPECT_EQ(ChannelVolume(music, 0), 1.0f);
    EXPECT_EQ(ChannelVolume(music, 1), 0.0f);
    EXPECT_EQ(ChannelVolume(music, 2), 0.0f);
    EXPECT_EQ(ChannelVolume(music, 3), 1.0f);
    auto lock = music.LockMusic();
    EXPECT_EQ(music.FindSong(L"Four")->mVolumeCurve.GetValue(), 1.0);
}

TEST_F(GameMusicTest, ADefinitionCurveFadesItsChannelOverItsSteps) {
    auto file = FourChannelModule();
    folder.WriteFile("music/four.mod", std::string(file.begin(), file.end()));
    Define(kFourChannelXml);
    CustomBassMusicInterface music(nullptr);
    ASSERT_TRUE(music.LoadMusicDefinitions());
    music.QueueEvent(L"Play", L"Four", false);
    music.Update();
    music.QueueEvent(L"Fade", L"", false);
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        music.Update();
        seen.push_back(ChannelVolume(music, 0));
        EXPECT_EQ(ChannelVolume(music, 1), 1.0f);
    }
    // One step of 0.25 per update from 1 down to 0, in whole percent of the curve, then it holds.
    CurvedVal twin;
    twin.SetDefinition("b#1,0,0.25,1,#         ~~");
    std::vector<float> expected;
    for (int i = 0; i < 6; ++i) {
        twin.Step();
        expected.push_back(static_cast<float>(static_cast<int>(twin.GetValue() * 100) / 100.0));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen[0], 0.75f);
    EXPECT_EQ(seen[3], 0.0f);
    EXPECT_TRUE(music.mIdle);
}
