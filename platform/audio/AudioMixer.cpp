#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Sorvan::Platform {

struct SampleBlock {
    std::vector<uint8_t> bytes;
};

bool PcmFormat::IsValid() const {
    return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
           samplesPerSec >= kMixerFrequencyMin && samplesPerSec <= kMixerFrequencyMax;
}

float MixerGain(int32_t v) {
    if (v <= kMixerVolumeMin) return 0.0f;
    return static_cast<float>(std::pow(10.0, v / 2000.0));
}

namespace {

uint64_t StepFor(uint32_t frequency) {
    return (static_cast<uint64_t>(frequency) << 32) / kMixerRate;
}

inline float SampleValue(const uint8_t* p) {
    return static_cast<float>((static_cast<int>(*p) - 128) * 256);
}
inline float SampleValue(const int16_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<float>(v);
}

} // namespace

MixerBuffer::MixerBuffer(AudioMixer* mixer, std::shared_ptr<SampleBlock> block, const PcmFormat& format)
    : mMixer(mixer), mBlock(std::move(block)), mFormat(format), mFrequency(format.samplesPerSec) {
    mStep = StepFor(mFrequency);
}

MixerBuffer::~MixerBuffer() = default;

std::shared_ptr<MixerBuffer> MixerBuffer::Duplicate() {
    auto copy = std::make_shared<MixerBuffer>(mMixer, mBlock, mFormat);
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    copy->mLoopFirst = mLoopFirst;
    copy->mLoopLast = mLoopLast;
    return copy;
}

uint32_t MixerBuffer::GetSize() const {
    return static_cast<uint32_t>(mBlock->bytes.size());
}

uint32_t MixerBuffer::GetFrameCount() const {
    return GetSize() / mFormat.BlockAlign();
}

bool MixerBuffer::Lock(uint32_t offset, uint32_t bytes, void** region, uint32_t* regionBytes) {
    uint32_t size = GetSize();
    if (!region || !regionBytes || offset > size) return false;
    *region = mBlock->bytes.data() + offset;
    *regionBytes = std::min(bytes, size - offset);
    return true;
}

bool MixerBuffer::Unlock(void* region, uint32_t regionBytes) {
    const uint8_t* start = mBlock->bytes.data();
    const uint8_t* p = static_cast<const uint8_t*>(region);
    return p >= start && p + regionBytes <= start + mBlock->bytes.size();
}

bool MixerBuffer::Play(bool looping) {
    {
        std::lock_guard<std::mutex> lock(mMixer->mMutex);
        mLooping = looping;
        if (mPlaying) return true;
        mPlaying = true;
    }
    mMixer->StartPlaying(shared_from_this());
    return true;
}

void MixerBuffer::Stop() {
    std::shared_ptr<MixerBuffer> self; // released after the lock, never inside it
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    if (!mPlaying) return;
    mPlaying = false;
    auto& playing = mMixer->mPlaying;
    auto it = std::find_if(playing.begin(), playing.end(), [this](const auto& b) { return b.get() == this; });
    if (it != playing.end()) {
        self = std::move(*it);
        playing.erase(it);
    }
}

bool MixerBuffer::IsPlaying() {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    return mPlaying;
}

bool MixerBuffer::SetCurrentPosition(uint32_t byteOffset) {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    if (byteOffset > GetSize()) return false;
    mPosition = static_cast<uint64_t>(byteOffset / mFormat.BlockAlign()) << 32;
    return true;
}

uint32_t MixerBuffer::GetCurrentPosition() {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    return static_cast<uint32_t>(mPosition >> 32) * mFormat.BlockAlign();
}

bool MixerBuffer::SetVolume(int32_t volume) {
    if (volume < kMixerVolumeMin || volume > kMixerVolumeMax) return false;
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    mVolume = volume;
    UpdateGains();
    return true;
}

int32_t MixerBuffer::GetVolume() {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    return mVolume;
}

bool MixerBuffer::SetPan(int32_t pan) {
    if (pan < kMixerPanLeft || pan > kMixerPanRight) return false;
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    mPan = pan;
    UpdateGains();
    return true;
}

int32_t MixerBuffer::GetPan() {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    return mPan;
}

bool MixerBuffer::SetFrequency(uint32_t frequency) {
    if (frequency < kMixerFrequencyMin || frequency > kMixerFrequencyMax) return false;
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    mFrequency = frequency;
    mStep = StepFor(frequency);
    return true;
}

uint32_t MixerBuffer::GetFrequency() {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    return mFrequency;
}

void MixerBuffer::SetLinearGain(float gain) {
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    mLinearGain = std::max(gain, 0.0f);
    UpdateGains();
}

bool MixerBuffer::SetLoopPoints(uint32_t firstFrame, uint32_t lastFrame) {
    if (firstFrame > lastFrame || lastFrame >= GetFrameCount()) return false;
    std::lock_guard<std::mutex> lock(mMixer->mMutex);
    mLoopFirst = firstFrame;
    mLoopLast = lastFrame;
    return true;
}

void MixerBuffer::UpdateGains() {
    float volume = MixerGain(mVolume);
    float left = mPan > 0 ? MixerGain(-mPan) : 1.0f;
    float right = mPan < 0 ? MixerGain(mPan) : 1.0f;
    mGainLeft = volume * left * mLinearGain;
    mGainRight = volume * right * mLinearGain;
}

// Adds this buffer's next `frames` frames to sum; false once a one-shot has ended.
template <typename Sample, int Channels> bool MixerBuffer::MixInto(float* sum, int frames) {
    const auto* data = reinterpret_cast<const Sample*>(mBlock->bytes.data());
    uint32_t count = GetFrameCount();
    if (count == 0) return false;
    uint32_t last = mLooping ? std::min(mLoopLast, count - 1) : count - 1;
    uint32_t first = mLooping ? std::min(mLoopFirst, last) : 0;
    uint64_t span = static_cast<uint64_t>(last - first + 1) << 32;
    const float gl = mGainLeft, gr = mGainRight;
    for (int f = 0; f < frames; ++f) {
        uint32_t index = static_cast<uint32_t>(mPosition >> 32);
        if (index > last) {
            if (!mLooping) return false;
            mPosition = (static_cast<uint64_t>(first) << 32) +
                        (mPosition - (static_cast<uint64_t>(first) << 32)) % span;
            index = static_cast<uint32_t>(mPosition >> 32);
        }
        uint32_t next = index < last ? index + 1 : (mLooping ? first : index);
        float t = static_cast<float>(static_cast<uint32_t>(mPosition)) * (1.0f / 4294967296.0f);
        const Sample* a = data + static_cast<size_t>(index) * Channels;
        const Sample* b = data + static_cast<size_t>(next) * Channels;
        float l0 = SampleValue(a), l1 = SampleValue(b);
        float left = l0 + (l1 - l0) * t;
        float right = left;
        if (Channels == 2) {
            float r0 = SampleValue(a + 1), r1 = SampleValue(b + 1);
            right = r0 + (r1 - r0) * t;
        }
        sum[2 * f] += left * gl;
        sum[2 * f + 1] += right * gr;
        mPosition += mStep;
        // A one-shot is over as soon as its last frame has been heard.
        if (!mLooping && (mPosition >> 32) > last) return false;
    }
    return true;
}

AudioMixer::~AudioMixer() {
    if (mOpenOutput) mOpenOutput->Close();
}

std::shared_ptr<MixerBuffer> AudioMixer::CreateBuffer(const PcmFormat& format, uint32_t bytes) {
    if (!format.IsValid() || bytes == 0 || bytes % format.BlockAlign() != 0) return nullptr;
    auto block = std::make_shared<SampleBlock>();
    block->bytes.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
    return std::make_shared<MixerBuffer>(this, std::move(block), format);
}

void AudioMixer::StartPlaying(const std::shared_ptr<MixerBuffer>& buffer) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!buffer->mPlaying) return;
    if (std::find(mPlaying.begin(), mPlaying.end(), buffer) == mPlaying.end()) mPlaying.push_back(buffer);
}

void AudioMixer::Render(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::vector<std::shared_ptr<MixerBuffer>> ended;
    std::vector<float> sum(static_cast<size_t>(frames) * 2, 0.0f);
    uint32_t master;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (size_t i = 0; i < mPlaying.size();) {
            MixerBuffer& b = *mPlaying[i];
            bool more;
            if (b.mFormat.bitsPerSample == 8)
                more = b.mFormat.channels == 2 ? b.MixInto<uint8_t, 2>(sum.data(), frames)
                                               : b.MixInto<uint8_t, 1>(sum.data(), frames);
            else
                more = b.mFormat.channels == 2 ? b.MixInto<int16_t, 2>(sum.data(), frames)
                                               : b.MixInto<int16_t, 1>(sum.data(), frames);
            if (more) {
                ++i;
                continue;
            }
            b.mPlaying = false;
            b.mPosition = 0;
            ended.push_back(std::move(mPlaying[i]));
            mPlaying.erase(mPlaying.begin() + static_cast<std::ptrdiff_t>(i));
        }
        master = mMaster;
    }
    {
        std::lock_guard<std::mutex> lock(mSourceMutex);
        for (MixerSource* source : mSources)
            source->MixInto(sum.data(), frames);
    }
    const float gain = static_cast<float>(master) / 65535.0f;
    for (float& v : sum)
        v *= gain;
    Limit(sum.data(), frames);
    for (size_t i = 0; i < sum.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::nearbyint(sum[i]), -32768.0f, 32767.0f));
}

void AudioMixer::Limit(float* v, int frames) {
    const size_t n = static_cast<size_t>(frames);
    mFrameGain.resize(n);
    bool loud = false;
    for (size_t f = 0; f < n; ++f) {
        const float l = v[2 * f], r = v[2 * f + 1];
        const float peak = std::max(std::fabs(l), std::fabs(r));
        const bool over = std::max(l, r) > 32767.0f || std::min(l, r) < -32768.0f;
        mFrameGain[f] = over ? kMixerLimitCeiling / peak : 1.0f;
        loud = loud || over;
    }
    if (!loud && mLimiterGain == 1.0f) return;
    // Towards a loud frame the gain falls gradually, as far ahead as this render reaches.
    for (size_t f = n - 1; f-- > 0;)
        mFrameGain[f] = std::min(mFrameGain[f], mFrameGain[f + 1] + kMixerLimitAttack);
    float g = mLimiterGain;
    for (size_t f = 0; f < n; ++f) {
        g = std::min({mFrameGain[f], g + kMixerLimitRelease, 1.0f});
        v[2 * f] *= g;
        v[2 * f + 1] *= g;
    }
    mLimiterGain = g;
}

void AudioMixer::AddSource(MixerSource* source) {
    std::lock_guard<std::mutex> lock(mSourceMutex);
    if (std::find(mSources.begin(), mSources.end(), source) == mSources.end()) mSources.push_back(source);
}

void AudioMixer::RemoveSource(MixerSource* source) {
    std::lock_guard<std::mutex> lock(mSourceMutex);
    mSources.erase(std::remove(mSources.begin(), mSources.end(), source), mSources.end());
}

void AudioMixer::SetMasterVolume(uint32_t volume) {
    std::lock_guard<std::mutex> lock(mMutex);
    mMaster = std::min<uint32_t>(volume, 65535);
}

uint32_t AudioMixer::GetMasterVolume() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMaster;
}

int AudioMixer::PlayingCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(mPlaying.size());
}

AudioMixer& GetAudioMixer() {
    // Never destroyed: the output thread may still render while the process exits.
    static auto* mixer = new AudioMixer;
    return *mixer;
}

} // namespace Sorvan::Platform
