#pragma once
#include "framework/core/WorkerThread.h"
#include "framework/resources/Buffer.h"
#include "framework/sound/SoundManager.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sorvan {

namespace Platform {
class TheoraEncoder;
}

class DDImage;
class Image;
class MovieWriter;

// One sound copied out of the application's sound manager: PCM frames of 8 or 16 bits, mono or stereo.
struct MovieSample {
    std::vector<uint8_t> data;
    int sampleCount = 0; // frames
    int sampleRate = 0;
    int bitsPerSample = 0;
    bool stereo = false;
};

// A sound played into the video: the writer mixes it in game time. Every change first brings the mix
// up to date, so that it takes effect at the right sample.
class MovieSoundInstance : public SoundInstance {
public:
    MovieSoundInstance(MovieWriter* writer, MovieSample* sample);

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetVolumeGroup(int group) override { (void)group; }
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override { return playing; }
    bool IsReleased() override;
    double GetVolume() override { return volume; }

    MovieWriter* writer;
    MovieSample* sample;
    bool autoRelease = false;
    bool hasPlayed = false;
    bool released = false;
    bool playing = false;
    double pitch = 1.0;    // playback-rate factor
    double position = 0.0; // in sample frames
    bool loop = false;
    int basePan = 0;
    double baseVolume = 1.0;
    int pan = 0;
    double volume = 1.0;
};

// The sound manager of a replay rendering: every sound the replayed game starts is mixed here, in game
// time (clock: game updates, 100 a second), into 16-bit stereo at 44100 Hz; frames come from the
// renderer. Both go to the video encoder library, whose encoding step runs on the writer's worker;
// after FinishEncoding the encoded file lies in result.
class MovieWriter : public SoundManager {
public:
    static constexpr int kWorkBufferValues = 10000; // 5000 stereo samples, 20000 bytes

    MovieWriter();
    ~MovieWriter() override;

    bool Initialized() override { return true; }
    int LoadSound(const std::string& path) override;
    bool LoadSoundWithId(unsigned id, const std::string& path) override;
    void ReleaseSound(int id) override;
    void SetGroupVolume(int group, double volume) override;
    void SetVolume(double volume) override { SetGroupVolume(0, volume); }
    bool SetBaseVolume(unsigned id, double volume) override;
    bool SetBasePan(unsigned id, int pan) override;
    SoundInstance* GetSoundInstance(unsigned id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override { return 1.0; }
    void SetMasterVolume(double volume) override { (void)volume; }
    void Flush() override { MixAudio(); }
    void SetCooperativeWindow(Window* window, bool flag) override {
        (void)window;
        (void)flag;
    }
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    // Copies the application's loaded sounds, creates the encoder (null when the library is missing)
    // and the video-sized frame image.
    void StartEncoding(int width, int height, int updatesPerFrame);
    void RecordFrame(Image* image);
    // A screen held on its display surface is read off it here and shrunk into the frame on the writer's
    // frame thread while the caller draws on; frameImage's pixels (GetBits) wait for it.
    void CopyFrame(Image* image);
    // Waits for the frames read off the screen and brings frameImage up to the last of them.
    void WaitForFrames();
    // Ends the streams and waits for the worker; result holds the file, or stays empty when there was
    // no encoder or the encoding failed.
    void FinishEncoding();
    // Brings the mix up to the clock; what is mixed goes to the encoder in pieces of the work buffer.
    void MixAudio();
    // The clock in milliseconds: released channels are swept by game time.
    uint32_t GetTickCount() const { return static_cast<uint32_t>(clock) * 10u; }
    // Installs a copied sound in the slot (tests and StartEncoding); false for an id above 4095.
    bool SetSample(unsigned id, std::unique_ptr<MovieSample> sample, const std::string& name);

    std::array<std::unique_ptr<MovieSample>, kMaxSounds> sounds;
    std::vector<std::string> names;
    std::vector<double> baseVolumes;
    std::vector<int> basePans;
    std::array<MovieSoundInstance*, kMaxChannels> channels{};
    std::array<double, kMaxGroups> groupVolumes; // kept, not applied to the mix
    uint32_t lastSweepTick = 0;
    int sampleRate = 44100;
    int lastMixedClock = 0;
    double pendingSeconds = 0;
    int clock = 0;
    Buffer result;
    bool largeVideo = true;
    DDImage* frameImage = nullptr;
    std::vector<int16_t> workBuffer;
    int workCount = 0;
    Platform::TheoraEncoder* encoder = nullptr;
    // At the game's own priority: the frame queue is bounded, so a starved encoder holds the render back.
    WorkerThread worker{Platform::ThreadPriority::Normal};
    int framesEncoded = 0;
    // User CPU seconds the worker spent encoding.
    std::atomic<double> workerUserSeconds{0};
    // The encoder reported a failure or gave no file: the caller reports it.
    bool encodingFailed = false;

private:
    struct FramePipe;
    static void EncodingTask(void* writer);
    bool SendToFramePipe(DDImage* screen);
    void FrameThread();
    // Waits for the frames sent, brings frameImage up to them and ends the frame thread.
    void StopFramePipe();
    std::unique_ptr<FramePipe> mPipe;
    void MixOneSample();
    void SendWorkBuffer();
    std::atomic<bool> mTaskRunning{false};
};

// Creates an encoder through the library looked up by name ("TheoraEncoder.dll", entry
// "TE_CreateTheoraEncoder"), which is loaded once per process under the application's critical
// section; null when the library or its entry is missing or the encoder refuses the settings.
Platform::TheoraEncoder* CreateVideoEncoder(int width, int height, int framesPerSecond, int sampleRate);
// Forgets the loaded library, so that the next CreateVideoEncoder looks the name up again (tests).
void ForgetVideoEncoderLibrary();

} // namespace Sorvan
