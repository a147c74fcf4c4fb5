#include "framework/core/PathUtils.h"
#include "framework/sound/CustomBassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "tests/support/ModuleFixtures.h"
#include "tests/support/OfflineAudio.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace Sorvan;
using namespace Sorvan::Test;

// The three threads that share sound and music, as the game runs them: the mixing thread renders
// (row callbacks included), the main thread queues events, updates and steps the board's curves,
// the loading thread fills sound slots while the main thread plays others. Meant to be run under
// ThreadSanitizer too (a build with SORVAN_TSAN); here it checks that nothing is lost or stuck.
TEST(SoundThreads, MixingMainAndLoadingThreadsShareMusicAndSlots) {
    Testing::ScratchFolder folder;
    char oldDir[4096];
    ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    SetAppDataFolder(folder.Path() + "/data/");
    auto module = FourChannelModule();
    folder.WriteFile("music/four.mod", std::string(module.begin(), module.end()));
    folder.WriteFile("properties/music.xml", R"(<Music>
  <DefaultEvents><Event Name="Down" Volume="b#1,0.2,0.1,1,#         ~~"/></DefaultEvents>
  <Song Name="Four" File="music\four.mod">
    <Event Name="Beat" RowSync="1,5,9,13,17,21,25,29" Tracks="1-2" Volume="0" MultVolume=""/>
    <Event Name="Up" Tracks="3-4" Volume="b#0,1,0.05,1,#         ~~" Tempo="140"/>
  </Song>
  <Song Name="Again" File="MUSIC\FOUR.MOD" Offset="1"/>
</Music>
)");
    for (int i = 0; i < 8; ++i)
        folder.WriteFile("sounds/s" + std::to_string(i) + ".wav",
                         MakeWav(1, 22050, 16, PcmBytes(Sine(300 + 50 * i, 22050, 2000, 6000))));
    ScriptedBoxes boxes;
    OfflineAudio audio;
    {
        DSoundManager sounds(reinterpret_cast<Window*>(0x10), false);
        CustomBassMusicInterface music(nullptr);
        ASSERT_TRUE(music.LoadMusicDefinitions());
        music.QueueEvent(L"Play", L"Four", false);
        music.Update();

        std::atomic<bool> done{false};
        std::atomic<int> rendered{0}, loaded{0};
        std::thread mixing([&] {
            while (!done) {
                OfflineAudio::Render(441, 441);
                ++rendered;
            }
        });
        std::thread loading([&] {
            for (int round = 0; round < 40; ++round)
                for (unsigned i = 0; i < 8; ++i)
                    if (sounds.LoadSoundWithId(100 + i, "sounds\\s" + std::to_string(i))) ++loaded;
        });
        const wchar_t* events[] = {L"Beat", L"Up", L"Down", L"Beat", L"Play"};
        for (int update = 0; update < 600; ++update) {
            if (update % 7 == 0) music.QueueEvent(events[update / 7 % 5], L"", false);
            if (update % 150 == 75) music.QueueEvent(L"Play", L"Again", false);
            if (update % 150 == 149) music.QueueEvent(L"Play", L"Four", true);
            music.Update();
            {
                // The board's step.
                auto lock = music.LockMusic();
                if (MusicSongState* song = music.FindSong(music.mCurrentSong))
                    for (MusicChannelState& c : song->mChannels)
                        c.mVolumeCurve.SetPosition(std::min(0.99, update / 600.0));
            }
            music.SetCurrentSongTempo(96 + update % 40);
            if (SoundInstance* s = sounds.GetSoundInstance(100 + update % 8)) s->Play(false, true);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        loading.join();
        done = true;
        mixing.join();
        EXPECT_GT(rendered.load(), 0);
        EXPECT_EQ(loaded.load(), 40 * 8);
        EXPECT_EQ(sounds.GetNumSounds(), 8);
        music.StopAllMusic();
    }
    EXPECT_TRUE(boxes.texts.empty());
    ASSERT_EQ(chdir(oldDir), 0);
    SetAppDataFolder("");
}
