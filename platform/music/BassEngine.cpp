#include "platform/audio/AudioMixer.h"
#include "platform/music/BassFunctions.h"
#include "platform/music/SoundFiles.h"
#include "platform/os/FileSystem.h"

#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Sorvan::Platform::Bass {

namespace {

thread_local int tError = BASS_OK;
// Set while this thread renders, so that a sync callback freeing a channel does not wait for itself.
thread_local bool tInRender = false;

template <typename T> T Fail(int error, T result) {
    tError = error;
    return result;
}
template <typename T> T Ok(T result) {
    tError = BASS_OK;
    return result;
}

struct Sync {
    HSYNC id;
    BASS_DWORD type;
    BASS_QWORD param;
    SYNCPROC* proc;
    void* user;
};

struct SyncCall {
    SYNCPROC* proc;
    HSYNC id;
    BASS_DWORD channel;
    BASS_DWORD data;
    void* user;
};

struct Channel {
    HCHANNEL handle = 0;
    BASS_DWORD flags = 0;
    int state = BASS_ACTIVE_STOPPED;
    float volume = 1.0f;
    std::vector<Sync> syncs;

    // Modules.
    xmp_context xmp = nullptr;
    int moduleChannels = 0;
    int moduleLength = 0;
    float amplify = 50.0f;
    int bpmOverride = 0;   // 0: the module's own tempo
    int bpmAtOverride = 0; // the module's tempo when the override was set
    int lastBpm = 125;
    std::vector<int16_t> pending; // rendered frames not yet mixed
    size_t pendingPos = 0;
    int order = 0, row = 0; // the render position
    int lastOrder = -1, lastRow = -1;
    int loopCount = -1; // -1: unknown until the next tick
    uint64_t framesOut = 0;

    // Streams.
    std::shared_ptr<MixerBuffer> stream;
    bool pausedByStop = false;

    bool IsModule() const { return xmp != nullptr; }

    ~Channel() {
        if (xmp) {
            xmp_end_player(xmp);
            xmp_release_module(xmp);
            xmp_free_context(xmp);
        }
        if (stream) stream->Stop();
    }
};

class Engine : public MixerSource {
public:
    Engine() { GetAudioMixer().AddSource(this); }

    void MixInto(float* sum, int frames) override;
    void RenderTick(Channel& ch, std::vector<SyncCall>& calls);
    void ApplyStreamGain(Channel& ch) {
        if (ch.stream) ch.stream->SetLinearGain(ch.volume * static_cast<float>(gvolStream) / 10000.0f);
    }
    Channel* Find(BASS_DWORD handle) {
        auto it = channels.find(handle);
        return it == channels.end() ? nullptr : it->second.get();
    }
    HCHANNEL Add(std::unique_ptr<Channel> ch) {
        HCHANNEL h = nextHandle++;
        if (nextHandle == 0) nextHandle = 1;
        ch->handle = h;
        channels[h] = std::move(ch);
        return h;
    }
    // Takes the channel out of the engine; destroyed by the caller outside the lock.
    std::unique_ptr<Channel> Remove(BASS_DWORD handle) {
        auto it = channels.find(handle);
        if (it == channels.end()) return nullptr;
        auto ch = std::move(it->second);
        channels.erase(it);
        return ch;
    }

    std::mutex mutex;       // the engine lock: channels and settings
    std::mutex renderMutex; // held for a whole render, syncs included
    std::map<HCHANNEL, std::unique_ptr<Channel>> channels;
    HCHANNEL nextHandle = 1;
    HSYNC nextSync = 1;
    bool initialized = false;
    bool started = true;
    int outputHolds = 0;
    BASS_DWORD buffer = 500;
    BASS_DWORD gvolMusic = 10000, gvolStream = 10000, gvolSample = 10000;
};

Engine& TheEngine() {
    // Never destroyed: the mixer may render while the process exits.
    static auto* engine = new Engine;
    return *engine;
}

std::unique_lock<std::mutex> RenderLock(Engine& e) {
    if (tInRender) return {};
    return std::unique_lock<std::mutex>(e.renderMutex);
}

void Engine::RenderTick(Channel& ch, std::vector<SyncCall>& calls) {
    if (xmp_play_frame(ch.xmp) != 0) {
        ch.state = BASS_ACTIVE_STOPPED;
        return;
    }
    xmp_frame_info fi;
    xmp_get_frame_info(ch.xmp, &fi);
    if (ch.loopCount >= 0 && fi.loop_count != ch.loopCount && !(ch.flags & BASS_SAMPLE_LOOP)) {
        // The tick just rendered starts the song again: without loop it is not heard.
        ch.state = BASS_ACTIVE_STOPPED;
        ch.loopCount = -1;
        ch.lastOrder = ch.lastRow = -1;
        xmp_restart_module(ch.xmp);
        return;
    }
    ch.loopCount = fi.loop_count;
    if (ch.bpmOverride && fi.bpm != ch.bpmAtOverride) {
        // The module set its own tempo: that one holds from now on.
        ch.bpmOverride = 0;
        xmp_set_tempo_factor(ch.xmp, 1.0);
    }
    ch.lastBpm = fi.bpm;
    const auto* samples = static_cast<const int16_t*>(fi.buffer);
    size_t count = static_cast<size_t>(fi.buffer_size) / sizeof(int16_t);
    ch.pending.assign(samples, samples + count);
    ch.pendingPos = 0;
    ch.order = fi.pos;
    ch.row = fi.row;
    if (fi.pos != ch.lastOrder || fi.row != ch.lastRow) {
        ch.lastOrder = fi.pos;
        ch.lastRow = fi.row;
        BASS_DWORD data = static_cast<BASS_DWORD>(fi.pos & 0xFFFF) | static_cast<BASS_DWORD>(fi.row & 0xFFFF)
                                                                         << 16;
        for (const Sync& s : ch.syncs) {
            if ((s.type & 0xFFFFFF) != BASS_SYNC_MUSICPOS) continue;
            BASS_DWORD wantOrder = static_cast<BASS_DWORD>(s.param & 0xFFFF);
            BASS_DWORD wantRow = static_cast<BASS_DWORD>((s.param >> 16) & 0xFFFF);
            if (wantOrder != 0xFFFF && wantOrder != static_cast<BASS_DWORD>(fi.pos)) continue;
            if (wantRow != 0xFFFF && wantRow != static_cast<BASS_DWORD>(fi.row)) continue;
            calls.push_back({s.proc, s.id, ch.handle, data, s.user});
        }
    }
}

void Engine::MixInto(float* sum, int frames) {
    std::lock_guard<std::mutex> render(renderMutex);
    tInRender = true;
    std::vector<HCHANNEL> handles;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!started) {
            tInRender = false;
            return;
        }
        for (auto& [h, ch] : channels)
            if (ch->IsModule() && ch->state == BASS_ACTIVE_PLAYING) handles.push_back(h);
    }
    std::vector<SyncCall> calls;
    for (HCHANNEL h : handles) {
        int done = 0;
        while (done < frames) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                Channel* ch = Find(h);
                if (!ch || ch->state != BASS_ACTIVE_PLAYING || !started) break;
                size_t available = (ch->pending.size() - ch->pendingPos) / 2;
                if (available == 0) {
                    RenderTick(*ch, calls);
                } else {
                    int n = static_cast<int>(std::min<size_t>(available, static_cast<size_t>(frames - done)));
                    float gain =
                        ch->volume * (static_cast<float>(gvolMusic) / 10000.0f) * (ch->amplify / 50.0f);
                    const int16_t* p = ch->pending.data() + ch->pendingPos;
                    float* s = sum + 2 * done;
                    for (int i = 0; i < 2 * n; ++i)
                        s[i] += static_cast<float>(p[i]) * gain;
                    ch->pendingPos += static_cast<size_t>(2 * n);
                    ch->framesOut += static_cast<uint64_t>(n);
                    done += n;
                }
            }
            for (const SyncCall& c : calls)
                c.proc(c.id, c.channel, c.data, c.user);
            calls.clear();
        }
    }
    tInRender = false;
}

bool ReadDiskFile(const std::string& name, std::vector<uint8_t>& out) {
    std::string data;
    if (!ReadWholeFile(MapToDiskPath(name), data)) return false;
    out.assign(data.begin(), data.end());
    return true;
}

HMUSIC LoadModule(Engine& e, const void* data, size_t size, BASS_DWORD flags) {
    if (!data || size == 0 || size > 0x7FFFFFFF) return Fail(BASS_ERROR_FILEFORM, 0u);
    auto ch = std::make_unique<Channel>();
    ch->xmp = xmp_create_context();
    if (!ch->xmp) return Fail(BASS_ERROR_MEM, 0u);
    if (xmp_load_module_from_memory(ch->xmp, data, static_cast<long>(size)) != 0) {
        xmp_free_context(ch->xmp);
        ch->xmp = nullptr;
        return Fail(BASS_ERROR_FILEFORM, 0u);
    }
    if (xmp_start_player(ch->xmp, kMixerRate, 0) != 0) {
        xmp_release_module(ch->xmp);
        xmp_free_context(ch->xmp);
        ch->xmp = nullptr;
        return Fail(BASS_ERROR_FORMAT, 0u);
    }
    xmp_module_info info;
    xmp_get_module_info(ch->xmp, &info);
    ch->moduleChannels = info.mod ? info.mod->chn : 0;
    ch->moduleLength = info.mod ? info.mod->len : 0;
    ch->lastBpm = info.mod ? info.mod->bpm : 125;
    ch->flags = flags;
    std::lock_guard<std::mutex> lock(e.mutex);
    return Ok(e.Add(std::move(ch)));
}

} // namespace

BASS_DWORD GetVersion() {
    return Ok(kBassVersion);
}

int ErrorGetCode() {
    return tError;
}

BASS_BOOL SetConfig(BASS_DWORD option, BASS_DWORD value) {
    Engine& e = TheEngine();
    std::vector<std::shared_ptr<MixerBuffer>> streams;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        switch (option) {
        case BASS_CONFIG_BUFFER:
            e.buffer = value;
            break;
        case BASS_CONFIG_GVOL_MUSIC:
            e.gvolMusic = std::min<BASS_DWORD>(value, 10000);
            break;
        case BASS_CONFIG_GVOL_STREAM:
            e.gvolStream = std::min<BASS_DWORD>(value, 10000);
            for (auto& [h, ch] : e.channels)
                e.ApplyStreamGain(*ch);
            break;
        case BASS_CONFIG_GVOL_SAMPLE:
            e.gvolSample = std::min<BASS_DWORD>(value, 10000);
            break;
        default:
            return Fail(BASS_ERROR_ILLTYPE, 0);
        }
    }
    return Ok(1);
}

BASS_DWORD GetConfig(BASS_DWORD option) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    switch (option) {
    case BASS_CONFIG_BUFFER:
        return Ok(e.buffer);
    case BASS_CONFIG_GVOL_MUSIC:
        return Ok(e.gvolMusic);
    case BASS_CONFIG_GVOL_STREAM:
        return Ok(e.gvolStream);
    case BASS_CONFIG_GVOL_SAMPLE:
        return Ok(e.gvolSample);
    default:
        return Fail(BASS_ERROR_ILLTYPE, static_cast<BASS_DWORD>(-1));
    }
}

BASS_BOOL Init(int device, BASS_DWORD freq, BASS_DWORD, void*, const void*) {
    Engine& e = TheEngine();
    if (device < -1 || device > 1 || freq == 0) return Fail(BASS_ERROR_ILLPARAM, 0);
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (e.initialized) return Fail(BASS_ERROR_ALREADY, 0);
        e.initialized = true;
        e.started = true;
    }
    HoldOutput();
    return Ok(1);
}

BASS_BOOL Free() {
    Engine& e = TheEngine();
    std::map<HCHANNEL, std::unique_ptr<Channel>> gone;
    {
        auto render = RenderLock(e);
        std::lock_guard<std::mutex> lock(e.mutex);
        if (!e.initialized) return Fail(BASS_ERROR_INIT, 0);
        e.initialized = false;
        gone.swap(e.channels);
    }
    gone.clear();
    ReleaseOutput();
    return Ok(1);
}

BASS_BOOL Start() {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.initialized) return Fail(BASS_ERROR_INIT, 0);
    e.started = true;
    for (auto& [h, ch] : e.channels)
        if (ch->pausedByStop && ch->stream) {
            ch->pausedByStop = false;
            ch->stream->Play((ch->flags & BASS_SAMPLE_LOOP) != 0);
        }
    return Ok(1);
}

BASS_BOOL Stop() {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.initialized) return Fail(BASS_ERROR_INIT, 0);
    e.started = false;
    for (auto& [h, ch] : e.channels)
        if (ch->stream && ch->state == BASS_ACTIVE_PLAYING && ch->stream->IsPlaying()) {
            ch->stream->Stop();
            ch->pausedByStop = true;
        }
    return Ok(1);
}

HMUSIC LoadModuleFromMemory(const void* data, size_t size, BASS_DWORD flags) {
    return LoadModule(TheEngine(), data, size, flags);
}

void HoldOutput() {
    Engine& e = TheEngine();
    bool start;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        start = e.outputHolds++ == 0;
    }
    if (start) GetAudioMixer().StartOutput();
}

void ReleaseOutput() {
    Engine& e = TheEngine();
    bool stop;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (e.outputHolds == 0) return;
        stop = --e.outputHolds == 0;
    }
    if (stop) GetAudioMixer().StopOutput();
}

HMUSIC MusicLoad(BASS_BOOL fromMemory, const void* file, BASS_QWORD offset, BASS_DWORD length,
                 BASS_DWORD flags, BASS_DWORD) {
    Engine& e = TheEngine();
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (!e.initialized) return Fail(BASS_ERROR_INIT, 0u);
    }
    if (!file) return Fail(BASS_ERROR_FILEOPEN, 0u);
    if (fromMemory) return LoadModule(e, static_cast<const uint8_t*>(file) + offset, length, flags);
    std::vector<uint8_t> bytes;
    if (!ReadDiskFile(static_cast<const char*>(file), bytes)) return Fail(BASS_ERROR_FILEOPEN, 0u);
    if (offset > bytes.size()) return Fail(BASS_ERROR_FILEFORM, 0u);
    size_t n = bytes.size() - static_cast<size_t>(offset);
    if (length != 0) n = std::min<size_t>(n, length);
    return LoadModule(e, bytes.data() + offset, n, flags);
}

BASS_BOOL MusicFree(HMUSIC handle) {
    Engine& e = TheEngine();
    std::unique_ptr<Channel> gone;
    {
        auto render = RenderLock(e);
        std::lock_guard<std::mutex> lock(e.mutex);
        Channel* ch = e.Find(handle);
        if (!ch || !ch->IsModule()) return Fail(BASS_ERROR_HANDLE, 0);
        gone = e.Remove(handle);
    }
    return Ok(1);
}

HSTREAM StreamCreateFile(BASS_BOOL fromMemory, const void* file, BASS_QWORD, BASS_QWORD, BASS_DWORD flags) {
    Engine& e = TheEngine();
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        if (!e.initialized) return Fail(BASS_ERROR_INIT, 0u);
    }
    if (fromMemory || !file) return Fail(BASS_ERROR_NOTAVAIL, 0u);
    std::string name = static_cast<const char*>(file);
    if (!EntryExists(MapToDiskPath(name))) return Fail(BASS_ERROR_FILEOPEN, 0u);
    auto buffer = LoadSoundFileBuffer(name);
    if (!buffer) return Fail(BASS_ERROR_FILEFORM, 0u);
    auto ch = std::make_unique<Channel>();
    ch->stream = std::move(buffer);
    ch->flags = flags;
    std::lock_guard<std::mutex> lock(e.mutex);
    e.ApplyStreamGain(*ch);
    return Ok(e.Add(std::move(ch)));
}

BASS_BOOL StreamFree(HSTREAM handle) {
    Engine& e = TheEngine();
    std::unique_ptr<Channel> gone;
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        Channel* ch = e.Find(handle);
        if (!ch || !ch->stream) return Fail(BASS_ERROR_HANDLE, 0);
        gone = e.Remove(handle);
    }
    return Ok(1);
}

BASS_DWORD ChannelIsActive(BASS_DWORD handle) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, static_cast<BASS_DWORD>(BASS_ACTIVE_STOPPED));
    if (ch->stream && ch->state == BASS_ACTIVE_PLAYING && !ch->pausedByStop && !ch->stream->IsPlaying())
        ch->state = BASS_ACTIVE_STOPPED; // a one-shot stream ran out
    return Ok(static_cast<BASS_DWORD>(ch->state));
}

BASS_DWORD ChannelFlags(BASS_DWORD handle, BASS_DWORD flags, BASS_DWORD mask) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, static_cast<BASS_DWORD>(-1));
    ch->flags = (flags & mask) | (ch->flags & ~mask);
    if (ch->stream && ch->state == BASS_ACTIVE_PLAYING) ch->stream->Play((ch->flags & BASS_SAMPLE_LOOP) != 0);
    return Ok(ch->flags);
}

BASS_BOOL ChannelPlay(BASS_DWORD handle, BASS_BOOL restart) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, 0);
    if (ch->IsModule()) {
        if (restart) {
            xmp_restart_module(ch->xmp);
            ch->pending.clear();
            ch->pendingPos = 0;
            ch->order = ch->row = 0;
            ch->lastOrder = ch->lastRow = -1;
            ch->loopCount = -1;
            ch->framesOut = 0;
        }
    } else {
        if (restart) ch->stream->SetCurrentPosition(0);
        ch->pausedByStop = !e.started;
        if (e.started) ch->stream->Play((ch->flags & BASS_SAMPLE_LOOP) != 0);
    }
    ch->state = BASS_ACTIVE_PLAYING;
    return Ok(1);
}

BASS_BOOL ChannelStop(BASS_DWORD handle) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, 0);
    ch->state = BASS_ACTIVE_STOPPED;
    if (ch->stream) {
        ch->stream->Stop();
        ch->pausedByStop = false;
    } else {
        // What was rendered ahead is dropped, so a new position is heard at once.
        ch->pending.clear();
        ch->pendingPos = 0;
    }
    return Ok(1);
}

BASS_BOOL ChannelPause(BASS_DWORD handle) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, 0);
    if (ch->state != BASS_ACTIVE_PLAYING) return Fail(BASS_ERROR_NOTAVAIL, 0);
    ch->state = BASS_ACTIVE_PAUSED;
    if (ch->stream) ch->stream->Stop();
    return Ok(1);
}

BASS_BOOL ChannelSetAttribute(BASS_DWORD handle, BASS_DWORD attribute, float value) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, 0);
    if (attribute == BASS_ATTRIB_VOL) {
        if (!(value >= 0.0f)) return Fail(BASS_ERROR_ILLPARAM, 0);
        ch->volume = value;
        e.ApplyStreamGain(*ch);
        return Ok(1);
    }
    if (!ch->IsModule()) return Fail(BASS_ERROR_ILLTYPE, 0);
    if (attribute == BASS_ATTRIB_MUSIC_AMPLIFY) {
        if (!(value >= 0.0f && value <= 100.0f)) return Fail(BASS_ERROR_ILLPARAM, 0);
        ch->amplify = std::floor(value);
        return Ok(1);
    }
    if (attribute == BASS_ATTRIB_MUSIC_BPM) {
        if (!(value >= 1.0f && value <= 255.0f)) return Fail(BASS_ERROR_ILLPARAM, 0);
        int bpm = static_cast<int>(value);
        xmp_frame_info fi;
        xmp_get_frame_info(ch->xmp, &fi);
        int own = fi.bpm > 0 ? fi.bpm : ch->lastBpm;
        if (xmp_set_tempo_factor(ch->xmp, static_cast<double>(own) / bpm) != 0)
            return Fail(BASS_ERROR_NOTAVAIL, 0);
        ch->bpmOverride = bpm == own ? 0 : bpm;
        ch->bpmAtOverride = own;
        return Ok(1);
    }
    if (attribute >= BASS_ATTRIB_MUSIC_VOL_CHAN && attribute < BASS_ATTRIB_MUSIC_VOL_CHAN + 0x100) {
        int n = static_cast<int>(attribute - BASS_ATTRIB_MUSIC_VOL_CHAN);
        if (n >= ch->moduleChannels) return Fail(BASS_ERROR_ILLTYPE, 0);
        if (!(value >= 0.0f && value <= 1.0f)) return Fail(BASS_ERROR_ILLPARAM, 0);
        xmp_channel_vol(ch->xmp, n, static_cast<int>(std::lround(value * 100.0f)));
        return Ok(1);
    }
    return Fail(BASS_ERROR_ILLTYPE, 0);
}

BASS_BOOL ChannelGetAttribute(BASS_DWORD handle, BASS_DWORD attribute, float* value) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, 0);
    if (!value) return Fail(BASS_ERROR_ILLPARAM, 0);
    if (attribute == BASS_ATTRIB_VOL) {
        *value = ch->volume;
        return Ok(1);
    }
    if (!ch->IsModule()) return Fail(BASS_ERROR_ILLTYPE, 0);
    if (attribute == BASS_ATTRIB_MUSIC_AMPLIFY) {
        *value = ch->amplify;
        return Ok(1);
    }
    if (attribute == BASS_ATTRIB_MUSIC_BPM) {
        *value = static_cast<float>(ch->bpmOverride ? ch->bpmOverride : ch->lastBpm);
        return Ok(1);
    }
    if (attribute >= BASS_ATTRIB_MUSIC_VOL_CHAN && attribute < BASS_ATTRIB_MUSIC_VOL_CHAN + 0x100) {
        int n = static_cast<int>(attribute - BASS_ATTRIB_MUSIC_VOL_CHAN);
        if (n >= ch->moduleChannels) return Fail(BASS_ERROR_ILLTYPE, 0);
        *value = static_cast<float>(xmp_channel_vol(ch->xmp, n, -1)) / 100.0f;
        return Ok(1);
    }
    return Fail(BASS_ERROR_ILLTYPE, 0);
}

BASS_QWORD ChannelGetLength(BASS_DWORD handle, BASS_DWORD mode) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, static_cast<BASS_QWORD>(-1));
    if (ch->stream) {
        if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, static_cast<BASS_QWORD>(-1));
        return Ok(static_cast<BASS_QWORD>(ch->stream->GetSize()));
    }
    if (mode == BASS_POS_MUSIC_ORDER) return Ok(static_cast<BASS_QWORD>(ch->moduleLength));
    xmp_frame_info fi;
    xmp_get_frame_info(ch->xmp, &fi);
    return Ok(static_cast<BASS_QWORD>(fi.total_time) * kMixerRate / 1000 * 4);
}

BASS_BOOL ChannelSetPosition(BASS_DWORD handle, BASS_QWORD position, BASS_DWORD mode) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, 0);
    if (ch->stream) {
        if (mode != BASS_POS_BYTE || position >= ch->stream->GetSize()) return Fail(BASS_ERROR_POSITION, 0);
        ch->stream->SetCurrentPosition(static_cast<uint32_t>(position));
        return Ok(1);
    }
    if (mode == BASS_POS_MUSIC_ORDER) {
        int order = static_cast<int>(position & 0xFFFF);
        int row = static_cast<int>((position >> 16) & 0x7FFF);
        if (order >= ch->moduleLength) return Fail(BASS_ERROR_POSITION, 0);
        xmp_frame_info fi;
        xmp_get_frame_info(ch->xmp, &fi);
        if (fi.pos == order && ch->loopCount >= 0) {
            // The player ignores a jump to the order it is in: the row is set directly.
            xmp_set_row(ch->xmp, row);
        } else if (xmp_set_position(ch->xmp, order), row > 0) {
            // A row is reached only once the new order plays: one tick there, not heard, then the row.
            xmp_play_frame(ch->xmp);
            xmp_set_row(ch->xmp, row);
        }
        ch->order = order;
        ch->row = row;
    } else if (mode == BASS_POS_BYTE) {
        xmp_frame_info fi;
        xmp_get_frame_info(ch->xmp, &fi);
        BASS_QWORD ms = position / 4 * 1000 / kMixerRate;
        if (fi.total_time > 0 && ms >= static_cast<BASS_QWORD>(fi.total_time))
            return Fail(BASS_ERROR_POSITION, 0);
        xmp_seek_time(ch->xmp, static_cast<int>(ms));
        ch->framesOut = position / 4;
    } else {
        return Fail(BASS_ERROR_NOTAVAIL, 0);
    }
    ch->pending.clear();
    ch->pendingPos = 0;
    ch->lastOrder = ch->lastRow = -1;
    ch->loopCount = -1;
    return Ok(1);
}

BASS_QWORD ChannelGetPosition(BASS_DWORD handle, BASS_DWORD mode) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, static_cast<BASS_QWORD>(-1));
    if (ch->stream) {
        if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, static_cast<BASS_QWORD>(-1));
        return Ok(static_cast<BASS_QWORD>(ch->stream->GetCurrentPosition()));
    }
    if (mode == BASS_POS_MUSIC_ORDER)
        return Ok(static_cast<BASS_QWORD>(ch->order & 0xFFFF) | static_cast<BASS_QWORD>(ch->row & 0xFFFF)
                                                                    << 16);
    if (mode == BASS_POS_BYTE) return Ok(ch->framesOut * 4);
    return Fail(BASS_ERROR_NOTAVAIL, static_cast<BASS_QWORD>(-1));
}

HSYNC ChannelSetSync(BASS_DWORD handle, BASS_DWORD type, BASS_QWORD param, SYNCPROC* proc, void* user) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, 0u);
    if (!proc || (type & 0xFFFFFF) != BASS_SYNC_MUSICPOS || !ch->IsModule())
        return Fail(BASS_ERROR_ILLTYPE, 0u);
    HSYNC id = e.nextSync++;
    ch->syncs.push_back({id, type, param, proc, user});
    return Ok(id);
}

BASS_BOOL ChannelRemoveSync(BASS_DWORD handle, HSYNC sync) {
    Engine& e = TheEngine();
    std::lock_guard<std::mutex> lock(e.mutex);
    Channel* ch = e.Find(handle);
    if (!ch) return Fail(BASS_ERROR_HANDLE, 0);
    auto it =
        std::find_if(ch->syncs.begin(), ch->syncs.end(), [sync](const Sync& s) { return s.id == sync; });
    if (it == ch->syncs.end()) return Fail(BASS_ERROR_HANDLE, 0);
    ch->syncs.erase(it);
    return Ok(1);
}

BASS_BOOL NotAvailable() {
    return Fail(BASS_ERROR_NOTAVAIL, 0);
}

} // namespace Sorvan::Platform::Bass
