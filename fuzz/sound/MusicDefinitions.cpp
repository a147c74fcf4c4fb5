// A "properties\music.xml" of outside bytes read by the game's music (songs name no loadable file,
// so the definitions, lists and error reports are what runs).
#include "framework/sound/CustomBassMusicInterface.h"
#include "fuzz/resources/FuzzFile.h"
#include "platform/audio/AudioMixer.h"
#include "platform/window/MessageBox.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {
class NoOutput : public Sorvan::Platform::AudioOutput {
public:
    bool Open(Sorvan::Platform::AudioMixer&) override { return true; }
    void Close() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NoOutput output;
    static bool ready =
        (Sorvan::Platform::SetAudioOutput(&output),
         Sorvan::SetMessageBoxHandler([](const Sorvan::MessageBoxRequest&) { return 1; }), true);
    (void)ready;
    const std::string path = SorvanFuzz::WriteInput(".xml", data, size);
    {
        Sorvan::CustomBassMusicInterface music(nullptr);
        music.LoadMusicDefinitions(path);
        music.QueueEvent(L"Play", L"A", false);
        music.Update();
    }
    return 0;
}
