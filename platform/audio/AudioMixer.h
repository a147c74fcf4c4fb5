#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One mixer for every sound the program makes: sample buffers shaped like the DirectSound ones
// (lockable PCM, volume, pan, frequency, duplicates sharing their samples) and sources that add
// their own output (music). Render has no device in it; an AudioOutput pulls from it.
//
// The arithmetic, so that tests can compute exact samples:
//  - a sample is a float: 16-bit signed as it is, 8-bit unsigned as (b - 128) * 256;
//  - between two frames the value is s0 + (s1 - s0) * t, t the position's fraction (32 bits) as a
//    float; past the last frame of a one-shot the last frame is held, of a loop the loop start
//    follows;
//  - gain(v) = (float)10^(v / 2000) for v in hundredths of a decibel, and exactly 0 at -10000;
//    pan p < 0 multiplies the right side by gain(p), p > 0 the left side by gain(-p);
//    a buffer's side gain is gain(volume) * pan gain * linear gain, as floats;
//  - each side sums value * side gain of every playing buffer, then adds the sources' output;
//  - v = sum * (float)master / 65535.0f, out = round-half-even(v * limiter gain);
//  - the limiter gain is exactly 1 while no frame's v (either side) lies beyond 16-bit full scale, so
//    that such output is the sum itself. A frame beyond it gets a gain that brings its larger side to
//    kMixerLimitCeiling; within a render the gain falls towards such a frame by at most
//    kMixerLimitAttack per frame before it, and afterwards climbs back by kMixerLimitRelease per frame.
//    A loud mix is thus scaled, never clipped: no output reaches full scale unless its sum did.
namespace Sorvan::Platform {

constexpr int kMixerRate = 44100;
// The most frames an output asks for at once.
constexpr int kMixerMaxFrames = 1024;

constexpr int32_t kMixerVolumeMin = -10000;
constexpr int32_t kMixerVolumeMax = 0;
constexpr int32_t kMixerPanLeft = -10000;
constexpr int32_t kMixerPanRight = 10000;
constexpr uint32_t kMixerFrequencyMin = 100;
constexpr uint32_t kMixerFrequencyMax = 100000;
// About 1 dB below full scale.
constexpr float kMixerLimitCeiling = 29200.0f;
constexpr float kMixerLimitAttack = 1.0f / 256;
// From silence back to unity in half a second.
constexpr float kMixerLimitRelease = 1.0f / 22050;

struct PcmFormat {
    uint16_t channels = 1;
    uint32_t samplesPerSec = 22050;
    uint16_t bitsPerSample = 16;

    uint16_t BlockAlign() const { return static_cast<uint16_t>(channels * bitsPerSample / 8); }
    uint32_t BytesPerSec() const { return samplesPerSec * BlockAlign(); }
    // Mono or stereo, 8 or 16 bits, a rate the mixer can play.
    bool IsValid() const;
};

float MixerGain(int32_t hundredthsOfDecibel);

class AudioMixer;
struct SampleBlock;

// A buffer of PCM frames and the state of its playback. Duplicates share the sample block and
// keep their own position, volume, pan and frequency; the block lives while any buffer holds it.
class MixerBuffer : public std::enable_shared_from_this<MixerBuffer> {
public:
    MixerBuffer(AudioMixer* mixer, std::shared_ptr<SampleBlock> block, const PcmFormat& format);
    ~MixerBuffer();
    MixerBuffer(const MixerBuffer&) = delete;
    MixerBuffer& operator=(const MixerBuffer&) = delete;

    std::shared_ptr<MixerBuffer> Duplicate();
    // The first region only: the buffers are not circular.
    bool Lock(uint32_t offset, uint32_t bytes, void** region, uint32_t* regionBytes);
    bool Unlock(void* region, uint32_t regionBytes);
    PcmFormat GetFormat() const { return mFormat; }
    uint32_t GetSize() const;
    uint32_t GetFrameCount() const;

    bool Play(bool looping);
    void Stop();
    bool IsPlaying();
    bool SetCurrentPosition(uint32_t byteOffset);
    uint32_t GetCurrentPosition();

    // Values outside the ranges above are refused and the old value stays.
    bool SetVolume(int32_t volume);
    int32_t GetVolume();
    bool SetPan(int32_t pan);
    int32_t GetPan();
    bool SetFrequency(uint32_t frequency);
    uint32_t GetFrequency();
    // A further factor on both sides, for players that count volume linearly.
    void SetLinearGain(float gain);
    // Frames first..last, inclusive, repeat while looping; false when they lie outside the buffer.
    bool SetLoopPoints(uint32_t firstFrame, uint32_t lastFrame);

private:
    friend class AudioMixer;
    template <typename Sample, int Channels> bool MixInto(float* sum, int frames);
    void UpdateGains();

    AudioMixer* mMixer;
    std::shared_ptr<SampleBlock> mBlock;
    PcmFormat mFormat;
    // Everything below is guarded by the mixer's lock.
    uint64_t mPosition = 0; // frames in the high 32 bits, fraction in the low ones
    uint64_t mStep = 0;
    uint32_t mFrequency;
    int32_t mVolume = 0;
    int32_t mPan = 0;
    float mLinearGain = 1.0f;
    float mGainLeft = 1.0f;
    float mGainRight = 1.0f;
    uint32_t mLoopFirst = 0;
    uint32_t mLoopLast = UINT32_MAX; // UINT32_MAX: the last frame
    bool mLooping = false;
    bool mPlaying = false;
};

// What adds its own output to every render (the music player).
class MixerSource {
public:
    virtual ~MixerSource() = default;
    // Adds `frames` stereo frames to sum (left, right interleaved). Called on the rendering thread
    // without the mixer's lock held.
    virtual void MixInto(float* sum, int frames) = 0;
};

class AudioMixer {
public:
    AudioMixer() = default;
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Null when the format is not valid or the size is 0 or not whole frames.
    std::shared_ptr<MixerBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes);

    // Interleaved 16-bit stereo frames at kMixerRate.
    void Render(int16_t* out, int frames);

    void AddSource(MixerSource* source);
    // Returns once no render uses the source any more.
    void RemoveSource(MixerSource* source);

    // The system master volume, 0..65535 (65535 at start), applied last.
    void SetMasterVolume(uint32_t volume);
    uint32_t GetMasterVolume();

    // Buffers playing now.
    int PlayingCount();

    // Output through the installed AudioOutput, counted: the first Start opens it, the last Stop
    // closes it. False when no output could be opened.
    bool StartOutput();
    void StopOutput();

private:
    friend class MixerBuffer;
    void StartPlaying(const std::shared_ptr<MixerBuffer>& buffer);

    // Scales v (the summed frames after the master volume, in place) to what the output can hold.
    void Limit(float* v, int frames);

    std::mutex mMutex;
    std::vector<std::shared_ptr<MixerBuffer>> mPlaying;
    uint32_t mMaster = 65535;
    // The limiter's gain after the last frame rendered; only Render uses it.
    float mLimiterGain = 1.0f;
    std::vector<float> mFrameGain;
    std::mutex mSourceMutex;
    std::vector<MixerSource*> mSources;
    std::mutex mOutputMutex;
    int mOutputUsers = 0;
    class AudioOutput* mOpenOutput = nullptr;
};

// The process-wide mixer.
AudioMixer& GetAudioMixer();

// Where rendered sound goes. The default plays through SDL (44100 Hz, stereo, 16-bit, 1024 frames
// ahead) and falls back to SDL's dummy driver when no device opens.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual bool Open(AudioMixer& mixer) = 0;
    virtual void Close() = 0;
};

AudioOutput& SdlAudioOutput();
// Installs the output the mixer opens next (null: SDL); returns the previous one. Tests install an
// output that never pulls, and render themselves.
AudioOutput* SetAudioOutput(AudioOutput* output);

} // namespace Sorvan::Platform
