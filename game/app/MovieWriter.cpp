#include "game/app/MovieWriter.h"

#include "framework/app/SorvanAppBase.h"
#include "framework/core/CriticalSection.h"
#include "framework/core/ModVal.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/sound/DSoundManager.h"
#include "platform/os/Clock.h"
#include "platform/os/Library.h"
#include "platform/video/TheoraEncoder.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace Sorvan {

namespace {

Platform::LibraryModule* gEncoderLibrary = nullptr;
Platform::TECreateTheoraEncoderFunc gCreateEncoder = nullptr;

CriticalSection& LibraryLock() {
    static CriticalSection fallback;
    return gSorvanAppBase ? gSorvanAppBase->mCritSect : fallback;
}

// The writer's frame image: whoever reads its pixels gets the last frame recorded, not one the frame
// thread is still shrinking.
class MovieFrameImage final : public DDImage {
public:
    explicit MovieFrameImage(MovieWriter* owner) : writer(owner) {}
    uint32_t* GetBits() override {
        writer->WaitForFrames();
        return DDImage::GetBits();
    }
    MovieWriter* writer;
};

} // namespace

// Screens read off their display surfaces, each shrunk into the frame and handed to the encoder on a thread
// of the writer's own while the next is drawn; frames go on in the order recorded. The frame is kept from
// one to the next as the frame image is, since the shrink blends over what is there.
struct MovieWriter::FramePipe {
    std::mutex mutex;
    std::condition_variable changed;
    MemoryImage screens[2]{MemoryImage(nullptr), MemoryImage(nullptr)};
    std::vector<int> freeScreens{0, 1};
    std::deque<int> queued;
    MemoryImage frame{nullptr};
    int64_t sent = 0, shrunk = 0;
    bool stop = false;
    // The main thread's own: the frame image holds the frame after `synced` shrinks; the pipe's frame must
    // first be taken from the frame image (at the start, and after a frame copied without the pipe).
    int64_t synced = 0;
    bool stale = true;
    std::thread thread;
};

Platform::TheoraEncoder* CreateVideoEncoder(int width, int height, int framesPerSecond, int sampleRate) {
    Platform::TECreateTheoraEncoderFunc create;
    {
        ScopedLock lock(LibraryLock());
        if (!gEncoderLibrary) {
            Platform::InstallTheoraEncoderLibrary();
            gEncoderLibrary = Platform::OpenLibrary("TheoraEncoder.dll");
            if (!gEncoderLibrary) return nullptr;
        }
        if (!gCreateEncoder) {
            gCreateEncoder = reinterpret_cast<Platform::TECreateTheoraEncoderFunc>(
                Platform::FindLibrarySymbol(gEncoderLibrary, "TE_CreateTheoraEncoder"));
            if (!gCreateEncoder) return nullptr;
        }
        create = gCreateEncoder;
    }
    Platform::TheoraEncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.framesPerSecond = framesPerSecond;
    settings.quality = GetModValFloat(SORVAN_MODVAL_MARKER(0), 0.5f);
    settings.channels = 2;
    settings.nominalRate = 44100;
    settings.sampleRate = sampleRate;
    std::string record;
    Platform::WriteTheoraEncoderSettings(settings, record);
    return create(record.data(), record.size());
}

void ForgetVideoEncoderLibrary() {
    ScopedLock lock(LibraryLock());
    Platform::CloseLibrary(gEncoderLibrary);
    gEncoderLibrary = nullptr;
    gCreateEncoder = nullptr;
}

// --- MovieSoundInstance ---

MovieSoundInstance::MovieSoundInstance(MovieWriter* owner, MovieSample* sound)
    : writer(owner), sample(sound) {}

void MovieSoundInstance::Release() {
    Stop();
    released = true;
}

void MovieSoundInstance::SetBaseVolume(double value) {
    writer->MixAudio();
    baseVolume = value;
}

void MovieSoundInstance::SetBasePan(int value) {
    writer->MixAudio();
    basePan = value;
}

void MovieSoundInstance::AdjustPitch(double semitones) {
    writer->MixAudio();
    pitch = std::pow(1.0594630943592953, semitones);
}

void MovieSoundInstance::SetVolume(double value) {
    writer->MixAudio();
    volume = value;
}

void MovieSoundInstance::SetPan(int value) {
    writer->MixAudio();
    pan = value;
}

bool MovieSoundInstance::Play(bool looping, bool release) {
    Stop();
    hasPlayed = true;
    autoRelease = release;
    loop = looping;
    playing = true;
    return true;
}

void MovieSoundInstance::Stop() {
    writer->MixAudio();
    position = 0;
    playing = false;
    autoRelease = false;
}

bool MovieSoundInstance::IsReleased() {
    if (!released && autoRelease && hasPlayed && !playing) Release();
    return released;
}

// --- MovieWriter ---

MovieWriter::MovieWriter() : names(kMaxSounds), baseVolumes(kMaxSounds, 1.0), basePans(kMaxSounds, 0) {
    groupVolumes.fill(1.0);
}

MovieWriter::~MovieWriter() {
    MixAudio();
    StopFramePipe();
    delete frameImage;
    frameImage = nullptr;
    ReleaseChannels();
    ReleaseSounds();
    if (encoder) {
        // Unblocks a waiting encoding step, so the worker can end.
        encoder->Finish();
        worker.WaitForTask();
        encoder->Release();
        encoder = nullptr;
    }
    result.Clear();
}

int MovieWriter::LoadSound(const std::string& path) {
    (void)path;
    return -1;
}

bool MovieWriter::LoadSoundWithId(unsigned id, const std::string& path) {
    (void)id;
    (void)path;
    return false;
}

void MovieWriter::ReleaseSound(int id) {
    if (id < 0 || id >= static_cast<int>(kMaxSounds)) return;
    sounds[id].reset();
    names[id].clear();
}

void MovieWriter::SetGroupVolume(int group, double value) {
    if (group >= 0 && group < kMaxGroups) groupVolumes[group] = value;
}

// Ids arrive unsigned: a negative id is above 4095 here and refused like the others.
bool MovieWriter::SetBaseVolume(unsigned id, double value) {
    if (id >= kMaxSounds) return false;
    baseVolumes[id] = value;
    return true;
}

bool MovieWriter::SetBasePan(unsigned id, int value) {
    if (id >= kMaxSounds) return false;
    basePans[id] = value;
    return true;
}

SoundInstance* MovieWriter::GetSoundInstance(unsigned id) {
    if (id >= kMaxSounds) return nullptr;
    uint32_t now = GetTickCount();
    if (now - lastSweepTick > 1000) {
        for (MovieSoundInstance*& channel : channels)
            if (channel && channel->IsReleased()) {
                delete channel;
                channel = nullptr;
            }
        lastSweepTick = now;
    }
    int free = -1;
    for (int i = 0; i < kMaxChannels && free < 0; ++i) {
        if (channels[i] && channels[i]->IsReleased()) {
            delete channels[i];
            channels[i] = nullptr;
        }
        if (!channels[i]) free = i;
    }
    if (free < 0 || !sounds[id]) return nullptr;
    auto* instance = new MovieSoundInstance(this, sounds[id].get());
    instance->basePan = basePans[id];
    instance->baseVolume = baseVolumes[id];
    channels[free] = instance;
    return instance;
}

void MovieWriter::ReleaseSounds() {
    for (unsigned id = 0; id < kMaxSounds; ++id)
        sounds[id].reset();
}

void MovieWriter::ReleaseChannels() {
    for (MovieSoundInstance*& channel : channels) {
        delete channel;
        channel = nullptr;
    }
}

void MovieWriter::StopAllSounds() {
    for (MovieSoundInstance* channel : channels)
        if (channel) {
            bool keep = channel->autoRelease;
            channel->Stop();
            channel->autoRelease = keep;
        }
}

int MovieWriter::GetFreeSoundId() {
    for (unsigned id = 0; id < kMaxSounds; ++id)
        if (!sounds[id]) return static_cast<int>(id);
    return -1;
}

int MovieWriter::GetNumSounds() {
    int n = 0;
    for (const auto& s : sounds)
        n += s != nullptr;
    return n;
}

bool MovieWriter::SetSample(unsigned id, std::unique_ptr<MovieSample> sample, const std::string& name) {
    if (id >= kMaxSounds) return false;
    sounds[id] = std::move(sample);
    names[id] = name;
    return true;
}

void MovieWriter::StartEncoding(int width, int height, int updatesPerFrame) {
    StopFramePipe();
    // The work buffer first: the mix below may already produce samples.
    workBuffer.assign(kWorkBufferValues, 0);
    workCount = 0;

    auto* source = gSorvanAppBase ? dynamic_cast<DSoundManager*>(gSorvanAppBase->mSoundManager) : nullptr;
    for (unsigned id = 0; source && id < kMaxSounds; ++id) {
        std::shared_ptr<Platform::MixerBuffer> buffer = source->GetSoundBuffer(id);
        if (!buffer) continue;
        Platform::PcmFormat format = buffer->GetFormat();
        void* region = nullptr;
        uint32_t bytes = 0;
        if (!buffer->Lock(0, buffer->GetSize(), &region, &bytes)) continue;
        auto sample = std::make_unique<MovieSample>();
        sample->data.assign(static_cast<const uint8_t*>(region), static_cast<const uint8_t*>(region) + bytes);
        buffer->Unlock(region, bytes);
        int block = format.BlockAlign();
        sample->sampleCount = block > 0 ? static_cast<int>(bytes / static_cast<uint32_t>(block)) : 0;
        sample->sampleRate = static_cast<int>(format.samplesPerSec);
        sample->bitsPerSample = format.bitsPerSample;
        sample->stereo = format.channels == 2;
        SetSample(id, std::move(sample), source->GetSourceName(id));
    }

    MixAudio();

    int framesPerSecond = 100 / std::max(updatesPerFrame, 1);
    encoder = CreateVideoEncoder(width, height, framesPerSecond, sampleRate);

    delete frameImage;
    frameImage = new MovieFrameImage(this);
    frameImage->Create(width, height);
    frameImage->mFlags |= 0x10;
}

void MovieWriter::RecordFrame(Image* image) {
    MixAudio();
    CopyFrame(image);
    if (encoder && framesEncoded >= 3 && !mTaskRunning.load()) {
        mTaskRunning = true;
        worker.DoTask(&MovieWriter::EncodingTask, this);
    }
}

void MovieWriter::EncodingTask(void* argument) {
    auto* writer = static_cast<MovieWriter*>(argument);
    double start = Platform::ThreadUserSeconds();
    while (writer->encoder && writer->encoder->EncodeStep()) {
    }
    writer->workerUserSeconds = writer->workerUserSeconds.load() + (Platform::ThreadUserSeconds() - start);
    writer->mTaskRunning = false;
}

void MovieWriter::CopyFrame(Image* image) {
    if (!frameImage || !image) return;
    auto* screen = dynamic_cast<DDImage*>(image);
    if (encoder && screen && SendToFramePipe(screen)) {
        ++framesEncoded;
        return;
    }
    // The frame image must hold the frames before this one.
    WaitForFrames();
    if (mPipe) mPipe->stale = true;
    // Drawn into the frame's own pixels, which the encoder reads: through the display surface the frame
    // would be converted out and read back every time, and without a display nothing would land.
    // A screen held on its surface is read there, not read back into fresh pixels every frame.
    if (!screen || !screen->FilteredCopyFromSurface(frameImage)) {
        Rect whole(0, 0, frameImage->mWidth, frameImage->mHeight);
        frameImage->MemoryImage::StretchBlt(image, whole, Rect(0, 0, image->mWidth, image->mHeight), whole,
                                            Color::White, 0, false, false);
    }
    if (!encoder) return;
    if (encoder->AddVideoFrame(frameImage->GetBits())) ++framesEncoded;
}

bool MovieWriter::SendToFramePipe(DDImage* screen) {
    if (screen->mBits || !screen->mSurface || screen->mNoLock || screen->mWidth <= 0 ||
        screen->mHeight <= 0 || frameImage->mWidth <= 0 || frameImage->mHeight <= 0)
        return false;
    if (!mPipe) {
        mPipe = std::make_unique<FramePipe>();
        try {
            mPipe->thread = std::thread([this] { FrameThread(); });
        } catch (const std::system_error&) {
            mPipe.reset();
            return false;
        }
    }
    FramePipe& pipe = *mPipe;
    if (pipe.stale) {
        WaitForFrames();
        const size_t n = static_cast<size_t>(frameImage->mWidth) * frameImage->mHeight;
        if (pipe.frame.mWidth != frameImage->mWidth || pipe.frame.mHeight != frameImage->mHeight)
            pipe.frame.Create(frameImage->mWidth, frameImage->mHeight);
        std::memcpy(pipe.frame.GetBits(), frameImage->DDImage::GetBits(), n * sizeof(uint32_t));
        pipe.frame.BitsChanged();
        pipe.stale = false;
    }
    int slot;
    {
        std::unique_lock<std::mutex> lock(pipe.mutex);
        pipe.changed.wait(lock, [&] { return !pipe.freeScreens.empty(); });
        slot = pipe.freeScreens.back();
        pipe.freeScreens.pop_back();
    }
    auto giveBack = [&] {
        std::lock_guard<std::mutex> lock(pipe.mutex);
        pipe.freeScreens.push_back(slot);
    };
    // Read in place as the filtered copy reads it: an 8-8-8 surface's pixel is its own value made opaque.
    if (!screen->LockSurface()) {
        giveBack();
        return false;
    }
    const DDSURFACEDESC& d = screen->mLockedSurfaceDesc;
    const int width = screen->mWidth, height = screen->mHeight;
    bool readable = d.lpSurface && d.dwRGBBitCount == 32 && d.dwRBitMask == 0xFF0000 &&
                    d.dwGBitMask == 0xFF00 && d.dwBBitMask == 0xFF && d.lPitch > 0 && d.lPitch % 4 == 0 &&
                    d.dwWidth >= width && d.dwHeight >= height;
    if (readable) {
        MemoryImage& shot = pipe.screens[slot];
        if (shot.mWidth != width || shot.mHeight != height) shot.Create(width, height);
        uint32_t* out = shot.GetBits();
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(d.lpSurface) +
                                                                static_cast<size_t>(y) * d.lPitch);
            uint32_t* to = out + static_cast<size_t>(y) * width;
            for (int x = 0; x < width; ++x)
                to[x] = row[x] | 0xFF000000u;
        }
        shot.BitsChangedAllOpaque();
    }
    screen->UnlockSurface();
    if (!readable) {
        giveBack();
        return false;
    }
    screen->mDrawn = true;
    {
        std::lock_guard<std::mutex> lock(pipe.mutex);
        pipe.queued.push_back(slot);
        ++pipe.sent;
    }
    pipe.changed.notify_all();
    return true;
}

void MovieWriter::FrameThread() {
    FramePipe& pipe = *mPipe;
    std::unique_lock<std::mutex> lock(pipe.mutex);
    for (;;) {
        pipe.changed.wait(lock, [&] { return pipe.stop || !pipe.queued.empty(); });
        if (pipe.queued.empty()) return;
        int slot = pipe.queued.front();
        pipe.queued.pop_front();
        lock.unlock();
        // The screen and the frame are this thread's until the frame is counted as shrunk.
        MemoryImage& shot = pipe.screens[slot];
        Rect whole(0, 0, pipe.frame.mWidth, pipe.frame.mHeight);
        pipe.frame.StretchBlt(&shot, whole, Rect(0, 0, shot.mWidth, shot.mHeight), whole, Color::White, 0,
                              false, false);
        encoder->AddVideoFrame(pipe.frame.GetBits());
        lock.lock();
        pipe.freeScreens.push_back(slot);
        ++pipe.shrunk;
        pipe.changed.notify_all();
    }
}

void MovieWriter::WaitForFrames() {
    if (!mPipe) return;
    FramePipe& pipe = *mPipe;
    int64_t shrunk;
    {
        std::unique_lock<std::mutex> lock(pipe.mutex);
        pipe.changed.wait(lock, [&] { return pipe.shrunk == pipe.sent; });
        shrunk = pipe.shrunk;
    }
    if (shrunk == pipe.synced || !frameImage) return;
    pipe.synced = shrunk;
    if (frameImage->mWidth != pipe.frame.mWidth || frameImage->mHeight != pipe.frame.mHeight) return;
    std::memcpy(frameImage->DDImage::GetBits(), pipe.frame.GetBits(),
                static_cast<size_t>(frameImage->mWidth) * frameImage->mHeight * sizeof(uint32_t));
    frameImage->BitsChanged();
}

void MovieWriter::StopFramePipe() {
    if (!mPipe) return;
    WaitForFrames();
    {
        std::lock_guard<std::mutex> lock(mPipe->mutex);
        mPipe->stop = true;
    }
    mPipe->changed.notify_all();
    mPipe->thread.join();
    mPipe.reset();
}

void MovieWriter::FinishEncoding() {
    MixAudio();
    StopFramePipe();
    if (encoder) {
        encoder->Finish();
        worker.WaitForTask();
        // With fewer than three frames no task ran: what is queued is encoded here.
        while (encoder->EncodeStep()) {
        }
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (encoder->GetOutput(&data, &size) && size > 0)
            result.SetData(data, static_cast<int>(size));
        else
            encodingFailed = true;
        encoder->Release();
        encoder = nullptr;
    }
    workBuffer.clear();
    workBuffer.shrink_to_fit();
    workCount = 0;
}

void MovieWriter::SendWorkBuffer() {
    if (encoder && workCount > 0) encoder->AddAudio(workBuffer.data(), workCount * 2);
    workCount = 0;
}

void MovieWriter::MixAudio() {
    if (workBuffer.empty()) {
        lastMixedClock = clock;
        return;
    }
    pendingSeconds += (clock - lastMixedClock) / 100.0;
    const double step = 1.0 / sampleRate;
    while (pendingSeconds >= step) {
        // A clock jump of many seconds is handed on whenever the buffer is full.
        if (workCount + 2 > kWorkBufferValues) SendWorkBuffer();
        MixOneSample();
        pendingSeconds -= step;
    }
    SendWorkBuffer();
    lastMixedClock = clock;
}

namespace {

int16_t ToSample(double value) {
    double scaled = value * 32767.0;
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    int v = static_cast<int>(scaled);
    return static_cast<int16_t>(v < -32767 ? -32768 : v);
}

} // namespace

void MovieWriter::MixOneSample() {
    double left = 0, right = 0;
    for (MovieSoundInstance* ch : channels) {
        if (!ch || !ch->playing) continue;
        MovieSample* s = ch->sample;
        if (!s || s->sampleCount <= 0) {
            ch->playing = false;
            continue;
        }
        int p = ch->pan + ch->basePan;
        double g = ch->volume * ch->baseVolume * 0.75;
        double gainLeft = g, gainRight = g;
        if (p > 0) gainLeft = g * std::pow(10.0, -p / 1000.0);
        if (p < 0) gainRight = g * std::pow(10.0, p / 1000.0);

        int i = static_cast<int>(ch->position);
        double l = 0, r = 0;
        size_t block = static_cast<size_t>(s->bitsPerSample / 8) * (s->stereo ? 2 : 1);
        bool inside = static_cast<size_t>(i + 1) * block <= s->data.size();
        if (inside && s->bitsPerSample == 16) {
            size_t at = static_cast<size_t>(i) * (s->stereo ? 4 : 2);
            int16_t a, b;
            std::memcpy(&a, &s->data[at], 2);
            b = a;
            if (s->stereo) std::memcpy(&b, &s->data[at + 2], 2);
            l = a / 32767.0;
            r = b / 32767.0;
        } else if (inside && s->bitsPerSample == 8) {
            size_t at = static_cast<size_t>(i) * (s->stereo ? 2 : 1);
            l = (s->data[at] - 128) / 127.0;
            r = s->stereo ? (s->data[at + 1] - 128) / 127.0 : l;
        }
        left += gainLeft * l;
        right += gainRight * r;

        ch->position += (1.0 / sampleRate) * s->sampleRate * ch->pitch;
        if (ch->position >= s->sampleCount) {
            if (ch->loop)
                ch->position = std::fmod(ch->position, static_cast<double>(s->sampleCount));
            else
                ch->playing = false;
        }
    }
    workBuffer[workCount++] = ToSample(left);
    workBuffer[workCount++] = ToSample(right);
}

} // namespace Sorvan
