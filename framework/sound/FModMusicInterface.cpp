#include "framework/sound/FModMusicInterface.h"

#include "framework/core/PathUtils.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/SoundFile.h"
#include "framework/sound/VolumeRange.h"
#include "platform/os/FileSystem.h"

#include <cstring>
#include <vector>

namespace Sorvan {

namespace {

struct SampleShape {
    int channels;
    int bits;
    int frequency;
    int BlockAlign() const { return channels * bits / 8; }
};

SampleShape ShapeOf(FMOD_INSTANCE* f, FSOUND_SAMPLE* sample) {
    unsigned mode = f->FSOUND_Sample_GetMode(sample);
    SampleShape s{(mode & 0x20) ? 1 : 2, (mode & 0x8) ? 8 : 16, 0};
    f->FSOUND_Sample_GetDefaults(sample, &s.frequency, nullptr, nullptr, nullptr);
    return s;
}

// The copy's name: the path with its folders flattened, so that two folders holding files of one
// name keep two copies.
std::string CacheNameOf(const std::string& path) {
    std::string name;
    for (char c : path)
        name += (c == '\\' || c == '/' || c == ':') ? '_' : c;
    return name;
}

} // namespace

FModMusicInterface::FModMusicInterface() {
    mFMod = TakeFModBinding();
}

FModMusicInterface::~FModMusicInterface() {
    // Samples are this object's own; modules stay with the library, which has no call to free them.
    if (mFMod)
        for (auto& [id, info] : mMusicMap)
            if (info.mHSample) {
                mFMod->FSOUND_StopSound(id);
                mFMod->FSOUND_Sample_Free(info.mHSample);
            }
    if (mFMod) DropFModBinding();
    mMusicMap.clear();
}

FModMusicInfo* FModMusicInterface::Find(int songId) {
    if (!mFMod) return nullptr;
    auto it = mMusicMap.find(songId);
    return it == mMusicMap.end() ? nullptr : &it->second;
}

void FModMusicInterface::SendVolume(int songId, const FModMusicInfo& info) {
    if (info.mHMusic)
        mFMod->FMUSIC_SetMasterVolume(info.mHMusic,
                                      static_cast<int>(info.mVolume * mMasterVolume * mMusicVolumeScale));
    else
        mFMod->FSOUND_SetVolume(songId, static_cast<int>(info.mVolume * mMasterVolume * mSampleVolumeScale));
}

bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    if (!mFMod) return false;
    FMUSIC_MODULE* module = mFMod->FMUSIC_LoadSong(fileName.c_str());
    if (!module) return false;
    FModMusicInfo info;
    info.mHMusic = module;
    mMusicMap.emplace(songId, info);
    return true;
}

void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop, int64_t) {
    FModMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolume = info->mVolumeCap;
    info->mVolumeAdd = 0;
    if (info->mHMusic) {
        SendVolume(songId, *info);
        mFMod->FMUSIC_SetLooping(info->mHMusic, noLoop ? 1 : 2);
        mFMod->FMUSIC_PlaySong(info->mHMusic);
        mFMod->FMUSIC_SetOrder(info->mHMusic, offset);
    } else {
        mFMod->FSOUND_PlaySound(songId, info->mHSample);
        mFMod->FSOUND_SetLoopMode(songId, info->mRepeats ? 2 : 1);
        SendVolume(songId, *info);
    }
}

void FModMusicInterface::StopMusic(int songId) {
    FModMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolume = 0;
    if (info->mHMusic)
        mFMod->FMUSIC_StopSong(info->mHMusic);
    else
        mFMod->FSOUND_StopSound(songId);
}

void FModMusicInterface::StopAllMusic() {
    if (!mFMod) return;
    for (auto& [id, info] : mMusicMap)
        StopMusic(id);
}

void FModMusicInterface::PauseMusic(int songId) {
    FModMusicInfo* info = Find(songId);
    if (!info) return;
    if (info->mHMusic)
        mFMod->FMUSIC_SetPaused(info->mHMusic, 1);
    else
        mFMod->FSOUND_SetPaused(songId, 1);
}

void FModMusicInterface::ResumeMusic(int songId) {
    FModMusicInfo* info = Find(songId);
    if (!info) return;
    if (info->mHMusic)
        mFMod->FMUSIC_SetPaused(info->mHMusic, 0);
    else
        mFMod->FSOUND_SetPaused(songId, 0);
}

void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    FModMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolumeAdd = speed;
    if (info->mHMusic) {
        SendVolume(songId, *info);
        mFMod->FMUSIC_SetLooping(info->mHMusic, noLoop ? 1 : 2);
        if (!mFMod->FMUSIC_IsPlaying(info->mHMusic)) mFMod->FMUSIC_PlaySong(info->mHMusic);
        if (offset != -1) mFMod->FMUSIC_SetOrder(info->mHMusic, offset);
    } else {
        if (!mFMod->FSOUND_IsPlaying(songId)) {
            mFMod->FSOUND_PlaySound(songId, info->mHSample);
            mFMod->FSOUND_SetLoopMode(songId, info->mRepeats ? 2 : 1);
        }
        SendVolume(songId, *info);
    }
}

void FModMusicInterface::FadeOut(int songId, bool stopSong, double speed) {
    FModMusicInfo* info = Find(songId);
    if (!info) return;
    info->mStopOnFade = stopSong;
    info->mVolumeAdd = -speed;
}

void FModMusicInterface::FadeOutAll(bool stopSongs, double speed) {
    if (!mFMod) return;
    for (auto& [id, info] : mMusicMap) {
        info.mStopOnFade = stopSongs;
        info.mVolumeAdd = -speed;
    }
}

void FModMusicInterface::SetSongVolume(int songId, double volume) {
    FModMusicInfo* info = Find(songId);
    if (!info) return;
    info->mVolume = volume;
    SendVolume(songId, *info);
}

bool FModMusicInterface::IsPlaying(int songId) {
    FModMusicInfo* info = Find(songId);
    return info && mFMod->FMUSIC_IsPlaying(info->mHMusic);
}

void FModMusicInterface::SetVolume(double volume) {
    mMasterVolume = VolumeInRange(volume);
    if (!mFMod) return;
    for (auto& [id, info] : mMusicMap)
        SendVolume(id, info);
}

void FModMusicInterface::Update() {
    if (!mFMod) return;
    for (auto& [id, info] : mMusicMap) {
        if (info.mVolumeAdd == 0.0) continue;
        if (StepMusicFade(info.mVolume, info.mVolumeAdd, info.mVolumeCap) && info.mStopOnFade) {
            if (info.mHMusic)
                mFMod->FMUSIC_StopSong(info.mHMusic);
            else
                mFMod->FSOUND_StopSound(id);
        }
        SendVolume(id, info);
    }
}

FSOUND_SAMPLE* FModMusicInterface::LoadCachedSample(const std::string& path) {
    if (!mFMod) return nullptr;
    std::string cachePath = GetAppDataFolder() + "cached\\" + CacheNameOf(path) + ".wav";
    MakeDirectories(GetFileDir(cachePath));
    std::string source = path + ".ogg";
    // A copy older than its source is not used: a replaced source (a content update) would otherwise
    // play its old sound for ever.
    uint64_t sourceTime = 0, copyTime = 0;
    bool haveSource = GetSourceFileTime(source, sourceTime);
    bool fresh = GetSourceFileTime(cachePath, copyTime) && (!haveSource || copyTime >= sourceTime);
    if (fresh)
        if (FSOUND_SAMPLE* cached = mFMod->FSOUND_Sample_Load(-1, cachePath.c_str(), 0, 0)) return cached;

    FSOUND_SAMPLE* sample = mFMod->FSOUND_Sample_Load(-1, source.c_str(), 0, 0);
    if (!sample) return nullptr;
    SampleShape shape = ShapeOf(mFMod, sample);
    uint64_t size = static_cast<uint64_t>(mFMod->FSOUND_Sample_GetLength(sample)) * shape.BlockAlign();
    void* region1 = nullptr;
    void* region2 = nullptr;
    unsigned length1 = 0, length2 = 0;
    if (size <= 0x7FFFFFFF && mFMod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(size), &region1, &region2,
                                                        &length1, &length2)) {
        std::vector<uint8_t> b;
        Platform::PcmFormat format;
        format.channels = static_cast<uint16_t>(shape.channels);
        format.samplesPerSec = static_cast<uint32_t>(shape.frequency);
        format.bitsPerSample = static_cast<uint16_t>(shape.bits);
        AppendWaveHeader(b, static_cast<uint32_t>(size) + 36, format);
        AppendTag(b, "data");
        AppendU32LE(b, static_cast<uint32_t>(size));
        const auto* pcm = static_cast<const uint8_t*>(region1);
        b.insert(b.end(), pcm, pcm + length1);
        Platform::WriteFileAtomically(Platform::MapToDiskPath(cachePath), b.data(), b.size());
        mFMod->FSOUND_Sample_Unlock(sample, region1, region2, length1, length2);
    }
    return sample;
}

bool FModMusicInterface::LoadSample(int songId, const std::string& path, bool loop) {
    FSOUND_SAMPLE* sample = LoadCachedSample(path);
    if (!sample) return false;
    FModMusicInfo info;
    info.mHSample = sample;
    info.mRepeats = loop;
    mMusicMap.emplace(songId, info);
    return true;
}

bool FModMusicInterface::LoadIntroAndLoop(int songId, const std::string& introPath,
                                          const std::string& loopPath, bool loop) {
    FSOUND_SAMPLE* a = LoadCachedSample(introPath);
    FSOUND_SAMPLE* b = a ? LoadCachedSample(loopPath) : nullptr;
    // Parts that are not used are freed; nothing else would ever reach them.
    if (!a || !b) {
        if (a) mFMod->FSOUND_Sample_Free(a);
        return false;
    }
    SampleShape sa = ShapeOf(mFMod, a), sb = ShapeOf(mFMod, b);
    unsigned modeA = mFMod->FSOUND_Sample_GetMode(a), modeB = mFMod->FSOUND_Sample_GetMode(b);
    if (sa.frequency != sb.frequency || modeA != modeB) {
        mFMod->FSOUND_Sample_Free(a);
        mFMod->FSOUND_Sample_Free(b);
        return false;
    }
    unsigned lengthA = mFMod->FSOUND_Sample_GetLength(a), lengthB = mFMod->FSOUND_Sample_GetLength(b);
    int frame = sa.BlockAlign();
    FSOUND_SAMPLE* n = mFMod->FSOUND_Sample_Alloc(-1, static_cast<int>(lengthA + lengthB), modeA | 2,
                                                  sa.frequency, 255, 128, 0);
    // A joined sample that cannot be made fails the load; locking a null sample would crash.
    if (!n) {
        mFMod->FSOUND_Sample_Free(a);
        mFMod->FSOUND_Sample_Free(b);
        return false;
    }
    void *n1 = nullptr, *n2 = nullptr, *p1 = nullptr, *p2 = nullptr;
    unsigned nl1 = 0, nl2 = 0, l1 = 0, l2 = 0;
    if (mFMod->FSOUND_Sample_Lock(n, 0, static_cast<int>((lengthA + lengthB) * frame), &n1, &n2, &nl1,
                                  &nl2)) {
        auto* out = static_cast<uint8_t*>(n1);
        if (mFMod->FSOUND_Sample_Lock(a, 0, static_cast<int>(lengthA * frame), &p1, &p2, &l1, &l2)) {
            std::memcpy(out, p1, std::min(l1, nl1));
            mFMod->FSOUND_Sample_Unlock(a, p1, p2, l1, l2);
        }
        uint32_t at = lengthA * static_cast<unsigned>(frame);
        if (mFMod->FSOUND_Sample_Lock(b, 0, static_cast<int>(lengthB * frame), &p1, &p2, &l1, &l2)) {
            if (at < nl1) std::memcpy(out + at, p1, std::min(l1, nl1 - at));
            mFMod->FSOUND_Sample_Unlock(b, p1, p2, l1, l2);
        }
        mFMod->FSOUND_Sample_Unlock(n, n1, n2, nl1, nl2);
    }
    mFMod->FSOUND_Sample_Free(a);
    mFMod->FSOUND_Sample_Free(b);
    // The loop runs from the first frame of the second part to the last of the whole. The second part's
    // length alone is no end: it lies before the start whenever that part is not longer than the first.
    mFMod->FSOUND_Sample_SetLoopPoints(n, static_cast<int>(lengthA), static_cast<int>(lengthA + lengthB - 1));
    FModMusicInfo info;
    info.mHSample = n;
    info.mRepeats = loop;
    mMusicMap.emplace(songId, info);
    return true;
}

} // namespace Sorvan
