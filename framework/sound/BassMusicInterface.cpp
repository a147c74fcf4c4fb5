#include "framework/sound/BassMusicInterface.h"

#include "framework/core/StringUtil.h"
#include "framework/resources/PakInterface.h"
#include "framework/sound/VolumeRange.h"
#include "platform/audio/AudioMixer.h"

#include <climits>
#include <cmath>
#include <vector>

namespace Sorvan {

using namespace Platform;

namespace {

int Percent(double volume) {
    return static_cast<int>(volume * 100);
}

std::string LowerExtension(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : StringToLower(name.substr(dot + 1));
}

bool ReadPakFile(const std::string& name, std::vector<uint8_t>& out) {
    PakFileHandle* f = PakFOpen(name.c_str(), "rb");
    if (!f) return false;
    PakFSeek(f, 0, SEEK_END);
    int64_t size = PakFTell(f);
    PakFSeek(f, 0, SEEK_SET);
    bool ok = size > 0 && size <= INT_MAX;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = PakFRead(out.data(), 1, static_cast<int>(size), f) == static_cast<size_t>(size);
    }
    PakFClose(f);
    return ok;
}

} // namespace

BassMusicInterface::BassMusicInterface(Window* window) {
    mBound = TakeBassBinding() != nullptr;
    if (!mBound) return;
    // Starting the library must leave the system's master volume as it was.
    uint32_t master = GetAudioMixer().GetMasterVolume();
    BASS_Init(-1, 44100, 0, window, nullptr);
    BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
    GetAudioMixer().SetMasterVolume(master);
    BASS_Start();
    mMusicLoadFlags = BASS_SAMPLE_LOOP | BASS_MUSIC_RAMP | BASS_MUSIC_PRESCAN;
}

BassMusicInterface::~BassMusicInterface() {
    if (mBound) {
        BASS_Stop();
        BASS_Free();
        DropBassBinding();
    }
    mMusicMap.clear();
}

BassMusicInfo* BassMusicInterface::Find(int songId) {
    if (!mBound) return nullptr;
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

void BassMusicInterface::SendVolume(const BassMusicInfo& info) {
    SetVolumeAttribute(info.GetHandle(), Percent(info.mVolume));
}

void BassMusicInterface::MusicStart(BASS_DWORD handle, int offset, BASS_DWORD flags, int64_t startPos) {
    BASS_ChannelStop(handle);
    BASS_ChannelFlags(handle, flags, 0xFFFFFFFF);
    if (startPos == 0) {
        BASS_ChannelSetPosition(handle, static_cast<BASS_QWORD>(offset & 0xFFFF), BASS_POS_MUSIC_ORDER);
    } else if (startPos & 0x80000000) {
        BASS_ChannelSetPosition(handle, static_cast<BASS_QWORD>(startPos & 0x7FFFFFFF), BASS_POS_MUSIC_ORDER);
    } else if (!BASS_ChannelSetPosition(handle, static_cast<BASS_QWORD>(startPos), BASS_POS_BYTE)) {
        BASS_ChannelSetPosition(handle, 0, BASS_POS_BYTE);
    }
    BASS_ChannelPlay(handle, 0);
}

void BassMusicInterface::MusicRestart(BASS_DWORD handle) {
    BASS_ChannelPlay(handle, 1);
}

void BassMusicInterface::StreamStart(BASS_DWORD handle, BASS_DWORD flags, bool restart) {
    BASS_ChannelFlags(handle, flags, 0xFFFFFFFF);
    BASS_ChannelPlay(handle, restart ? 1 : 0);
}

void BassMusicInterface::Resume(BASS_DWORD handle) {
    BASS_ChannelPlay(handle, 0);
}

void BassMusicInterface::SetPosition(BASS_DWORD handle, int64_t position) {
    if (position & 0x80000000)
        BASS_ChannelSetPosition(handle, static_cast<BASS_QWORD>(position & 0x7FFFFFFF), BASS_POS_MUSIC_ORDER);
    else
        BASS_ChannelSetPosition(handle, static_cast<BASS_QWORD>(position), BASS_POS_BYTE);
}

void BassMusicInterface::SetVolumeAttribute(BASS_DWORD handle, int percent) {
    if (percent < 0) return;
    BASS_ChannelSetAttribute(handle, BASS_ATTRIB_VOL, static_cast<float>(percent) / 100.0f);
}

void BassMusicInterface::SetChannelVolume(BASS_DWORD handle, int channel, int percent) {
    BASS_ChannelSetAttribute(handle, BASS_ATTRIB_MUSIC_VOL_CHAN + static_cast<BASS_DWORD>(channel),
                             static_cast<float>(percent) / 100.0f);
}

int BassMusicInterface::GetChannelVolume(BASS_DWORD handle, int channel) {
    float value = 0;
    if (!BASS_ChannelGetAttribute(handle, BASS_ATTRIB_MUSIC_VOL_CHAN + static_cast<BASS_DWORD>(channel),
                                  &value) ||
        value < 0)
        return -1;
    return static_cast<int>(value * 100);
}

void BassMusicInterface::SetAmplify(BASS_DWORD handle, unsigned value) {
    BASS_ChannelSetAttribute(handle, BASS_ATTRIB_MUSIC_AMPLIFY, static_cast<float>(value));
}

void BassMusicInterface::SetTempo(BASS_DWORD handle, unsigned bpm) {
    BASS_ChannelSetAttribute(handle, BASS_ATTRIB_MUSIC_BPM, static_cast<float>(bpm));
}

int BassMusicInterface::GetTempo(BASS_DWORD handle) {
    float value = 0;
    BASS_ChannelGetAttribute(handle, BASS_ATTRIB_MUSIC_BPM, &value);
    return static_cast<int>(value);
}

bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    if (!mBound) return false;
    BassMusicInfo info;
    std::string ext = LowerExtension(fileName);
    if (ext == "wav" || ext == "ogg" || ext == "mp3") {
        info.mHStream = BASS_StreamCreateFile(0, fileName.c_str(), 0, 0, 0);
        if (!info.mHStream) return false;
    } else {
        std::vector<uint8_t> data;
        if (!ReadPakFile(fileName, data)) return false;
        info.mHMusic =
            BASS_MusicLoad(1, data.data(), 0, static_cast<BASS_DWORD>(data.size()), mMusicLoadFlags, 0);
        if (!info.mHMusic) return false;
    }
    if (!mMusicMap.emplace(songId, info).second) {
        // The id is taken: the first song stays and this one is not kept. It is freed, since nothing
        // else holds its handle and the library would keep it loaded until the program ends.
        if (info.mHMusic)
            BASS_MusicFree(info.mHMusic);
        else
            BASS_StreamFree(info.mHStream);
    }
    return true;
}

void BassMusicInterface::StartStream(BassMusicInfo& info, int offset, bool noLoop) {
    StreamStart(info.mHStream, noLoop ? 0u : static_cast<BASS_DWORD>(BASS_SAMPLE_LOOP), offset != -1);
    if (offset > 0) SetPosition(info.mHStream, offset);
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop, int64_t startPos) {
    BassMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolume = info->mVolumeCap;
    info->mVolumeAdd = 0;
    info->mStopOnFade = noLoop;
    SendVolume(*info);
    BASS_ChannelStop(info->GetHandle());
    if (info->mHMusic)
        MusicStart(info->mHMusic, offset,
                   (noLoop ? 0u : static_cast<BASS_DWORD>(BASS_SAMPLE_LOOP)) | BASS_MUSIC_POSRESETEX |
                       BASS_MUSIC_RAMP,
                   startPos);
    else
        StartStream(*info, offset, noLoop);
}

void BassMusicInterface::StopMusic(int songId) {
    BassMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolume = 0;
    BASS_ChannelStop(info->GetHandle());
}

void BassMusicInterface::StopAllMusic() {
    if (!mBound) return;
    for (auto& [id, info] : mMusicMap) {
        info.mVolume = 0;
        BASS_ChannelStop(info.GetHandle());
    }
}

void BassMusicInterface::UnloadMusic(int songId) {
    if (!Find(songId)) return;
    StopMusic(songId);
    BassMusicInfo* info = Find(songId);
    if (!info) return;
    if (info->mHStream)
        BASS_StreamFree(info->mHStream);
    else
        BASS_MusicFree(info->mHMusic);
    mMusicMap.erase(songId);
}

void BassMusicInterface::UnloadAllMusic() {
    if (!mBound) return;
    StopAllMusic();
    for (auto& [id, info] : mMusicMap) {
        if (info.mHStream)
            BASS_StreamFree(info.mHStream);
        else
            BASS_MusicFree(info.mHMusic);
    }
    mMusicMap.clear();
}

void BassMusicInterface::PauseMusic(int songId) {
    if (BassMusicInfo* info = Find(songId)) BASS_ChannelPause(info->GetHandle());
}

void BassMusicInterface::PauseAllMusic() {
    if (!mBound) return;
    for (auto& [id, info] : mMusicMap)
        if (BASS_ChannelIsActive(info.GetHandle()) == BASS_ACTIVE_PLAYING)
            BASS_ChannelPause(info.GetHandle());
}

void BassMusicInterface::ResumeMusic(int songId) {
    if (BassMusicInfo* info = Find(songId)) Resume(info->GetHandle());
}

void BassMusicInterface::ResumeAllMusic() {
    if (!mBound) return;
    for (auto& [id, info] : mMusicMap)
        if (BASS_ChannelIsActive(info.GetHandle()) == BASS_ACTIVE_PAUSED) Resume(info.GetHandle());
}

void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    BassMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolumeAdd = speed;
    info->mStopOnFade = noLoop;
    BASS_ChannelStop(info->GetHandle());
    SendVolume(*info);
    if (info->mHMusic) {
        if (offset == -1)
            MusicRestart(info->mHMusic);
        else
            MusicStart(info->mHMusic, offset,
                       noLoop ? static_cast<BASS_DWORD>(BASS_MUSIC_RAMP)
                              : static_cast<BASS_DWORD>(BASS_MUSIC_RAMP | BASS_SAMPLE_LOOP),
                       0);
    } else {
        StartStream(*info, offset, noLoop);
    }
}

void BassMusicInterface::FadeOut(int songId, bool stopSong, double speed) {
    BassMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolumeAdd = info->mVolume == 0.0 ? 0.0 : -speed;
    info->mStopOnFade = stopSong;
}

void BassMusicInterface::FadeOutAll(bool stopSongs, double speed) {
    if (!mBound) return;
    for (auto& [id, info] : mMusicMap) {
        info.mVolumeAdd = -speed;
        info.mStopOnFade = stopSongs;
    }
}

void BassMusicInterface::SetSongVolume(int songId, double volume) {
    BassMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolume = volume;
    SendVolume(*info);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double maxVolume) {
    BassMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolumeCap = maxVolume;
    info->mVolume = std::min(info->mVolume, maxVolume);
    SendVolume(*info);
}

bool BassMusicInterface::IsPlaying(int songId) {
    BassMusicInfo* info = Find(songId);
    return info && BASS_ChannelIsActive(info->GetHandle()) == BASS_ACTIVE_PLAYING;
}

void BassMusicInterface::SetVolume(double volume) {
    if (!mBound) return;
    auto n = static_cast<BASS_DWORD>(static_cast<int>(VolumeInRange(volume) * 10000));
    BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, n);
    BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, n);
}

void BassMusicInterface::SetMusicAmplify(int songId, double amplify) {
    if (BassMusicInfo* info = Find(songId))
        SetAmplify(info->GetHandle(), static_cast<unsigned>(amplify * 100));
}

void BassMusicInterface::Update() {
    if (!mBound) return;
    for (auto& [id, info] : mMusicMap) {
        if (info.mVolumeAdd == 0.0) continue;
        if (StepMusicFade(info.mVolume, info.mVolumeAdd, info.mVolumeCap) && info.mStopOnFade)
            BASS_ChannelStop(info.GetHandle());
        SendVolume(info);
    }
}

} // namespace Sorvan
