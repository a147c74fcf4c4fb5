#include "framework/core/PathUtils.h"
#include "framework/resources/SorvanCache.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModInstance.h"
#include "framework/sound/SoundFile.h"
#include "platform/os/FileSystem.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace Sorvan {

using Platform::PcmFormat;

namespace {

// A relative path of more than two characters: only those have a copy in the disk cache.
bool IsCacheablePath(const std::string& path) {
    return path.size() > 2 && path[0] != '\\' && path[0] != '/' && path[1] != ':';
}

template <typename Reader> bool LoadThroughPak(const std::string& file, DecodedSound& sound, Reader read) {
    PakFileHandle* f = PakFOpen(file.c_str(), "rb");
    if (!f) return false;
    PakByteSource source(f);
    bool ok = read(source, sound);
    PakFClose(f);
    return ok;
}

// The 18-byte header of a cache-service entry.
constexpr size_t kCacheEntryHeader = 18;

} // namespace

bool GetSourceFileTime(const std::string& fileName, uint64_t& fileTime) {
    fileTime = 0;
    struct stat st;
    if (fileName.empty() || stat(Platform::MapToDiskPath(fileName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    fileTime = (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
               static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
    return true;
}

int DSoundManager::LoadSound(const std::string& path) {
    int id = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
        for (unsigned i = 0; i < kMaxSounds; ++i)
            if (mSourceFileNames[i] == path) return static_cast<int>(i);
        for (int i = static_cast<int>(kMaxSounds) - 1; i >= 0; --i)
            if (!mSourceSounds[static_cast<size_t>(i)]) {
                id = i;
                break;
            }
    }
    if (id < 0) return -1;
    return LoadSoundWithId(static_cast<unsigned>(id), path) ? id : -1;
}

bool DSoundManager::LoadSoundWithId(unsigned id, const std::string& path) {
    if (id >= kMaxSounds) return false;
    ReleaseSound(static_cast<int>(id));
    if (!mHasOutput) return true;
    {
        std::lock_guard<std::recursive_mutex> lock(mSlotMutex);
        mSourceFileNames[id] = path;
    }
    if (LoadSoundFromCache(path, id)) return true;

    std::string cachePath;
    if (IsCacheablePath(path)) {
        cachePath = GetAppDataFolder() + "cached\\" + path + ".wav";
        if (LoadWAVSound(id, cachePath)) {
            StoreSoundInCache(id, path);
            return true;
        }
        MakeDirectories(GetFileDir(cachePath));
    }
    if (LoadWAVSound(id, path + ".wav")) return true;

    std::string source;
    if (mShareFModBinding && LoadFModSound(id, path + ".mp3"))
        source = path + ".mp3";
    else if (LoadOGGSound(id, path + ".ogg"))
        source = path + ".ogg";
    else if (LoadAUSound(id, path + ".au"))
        source = path + ".au";
    else
        return false;
    StoreSoundInCache(id, path);
    WriteCachedSound(cachePath, source, id);
    return true;
}

bool DSoundManager::LoadWAVSound(unsigned id, const std::string& file) {
    DecodedSound sound;
    if (!LoadThroughPak(file, sound, ReadWaveSound)) return false;
    return SetSlot(id, sound.format, sound.data.data(), sound.data.size());
}

bool DSoundManager::LoadOGGSound(unsigned id, const std::string& file) {
    DecodedSound sound;
    if (!LoadThroughPak(file, sound, ReadOggSound)) return false;
    return SetSlot(id, sound.format, sound.data.data(), sound.data.size());
}

bool DSoundManager::LoadAUSound(unsigned id, const std::string& file) {
    DecodedSound sound;
    if (!LoadThroughPak(file, sound, ReadAuSound)) return false;
    return SetSlot(id, sound.format, sound.data.data(), sound.data.size());
}

bool DSoundManager::LoadFModSound(unsigned id, const std::string& file) {
    FMOD_INSTANCE* fmod = FModBinding();
    if (!fmod) return false;
    FSOUND_SAMPLE* sample = fmod->FSOUND_Sample_Load(-1, file.c_str(), 0, 0);
    if (!sample) return false;
    unsigned mode = fmod->FSOUND_Sample_GetMode(sample);
    PcmFormat format;
    format.channels = (mode & 0x20) ? 1 : 2;
    format.bitsPerSample = (mode & 0x8) ? 8 : 16;
    int frequency = 0;
    fmod->FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
    format.samplesPerSec = static_cast<uint32_t>(frequency);
    uint64_t size = static_cast<uint64_t>(fmod->FSOUND_Sample_GetLength(sample)) * format.BlockAlign();
    void* region1 = nullptr;
    void* region2 = nullptr;
    unsigned length1 = 0, length2 = 0;
    // A sample that cannot be locked is a failed load, and the next format is tried: answering true would
    // leave the slot a buffer whose samples were never copied, a failure reported as success.
    bool ok = false;
    if (size > 0 && size <= 0x7FFFFFFF &&
        fmod->FSOUND_Sample_Lock(sample, 0, static_cast<int>(size), &region1, &region2, &length1, &length2)) {
        ok = SetSlot(id, format, static_cast<const uint8_t*>(region1), length1);
        fmod->FSOUND_Sample_Unlock(sample, region1, region2, length1, length2);
    }
    fmod->FSOUND_Sample_Free(sample);
    return ok;
}

bool DSoundManager::WriteCachedSound(const std::string& cachePath, const std::string& source, unsigned id) {
    if (cachePath.empty() || id >= kMaxSounds) return false;
    auto buffer = GetSoundBuffer(id);
    if (!buffer) return false;
    uint32_t size = GetDataSize(id);
    void* region;
    uint32_t bytes;
    if (!buffer->Lock(0, size, &region, &bytes)) return false;
    PcmFormat format = buffer->GetFormat();
    uint64_t fileTime = 0;
    GetSourceFileTime(source, fileTime);
    std::string name = source.substr(0, 0xFFFF);

    std::vector<uint8_t> b;
    b.reserve(71 + name.size() + bytes);
    AppendWaveHeader(b, bytes + 36, format);
    AppendTag(b, "dep ");
    AppendU32LE(b, static_cast<uint32_t>(name.size()) + 10);
    AppendU16LE(b, static_cast<uint32_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    AppendU32LE(b, static_cast<uint32_t>(fileTime));
    AppendU32LE(b, static_cast<uint32_t>(fileTime >> 32));
    AppendTag(b, "xor ");
    AppendU32LE(b, 1);
    b.push_back(kSoundCacheXorByte);
    AppendTag(b, "data");
    AppendU32LE(b, bytes);
    const auto* pcm = static_cast<const uint8_t*>(region);
    for (uint32_t i = 0; i < bytes; ++i)
        b.push_back(pcm[i] ^ kSoundCacheXorByte);
    // A reader never meets a half-written copy.
    bool written = Platform::WriteFileAtomically(Platform::MapToDiskPath(cachePath), b.data(), b.size());
    bool unlocked = buffer->Unlock(region, bytes);
    return written && unlocked;
}

bool DSoundManager::StoreSoundInCache(unsigned id, const std::string& path) {
    if (!SorvanCacheIsConnected() || path.empty() || id >= kMaxSounds) return false;
    auto buffer = GetSoundBuffer(id);
    if (!buffer) return false;
    uint32_t size = GetDataSize(id);
    std::string name = GetFullPath(path);
    uint8_t* block = SorvanCacheAllocData(name, "Sound", size + kCacheEntryHeader);
    if (!block) return false;
    void* region;
    uint32_t bytes;
    if (!buffer->Lock(0, size, &region, &bytes)) {
        SorvanCacheFreeData(block);
        return false;
    }
    PcmFormat format = buffer->GetFormat();
    std::vector<uint8_t> header;
    AppendU32LE(header, size);
    AppendU16LE(header, format.channels);
    AppendU32LE(header, format.samplesPerSec);
    AppendU16LE(header, format.bitsPerSample);
    AppendU16LE(header, format.BlockAlign());
    AppendU32LE(header, format.BytesPerSec());
    uint8_t* cursor = block;
    SorvanCacheWriteBytes(header.data(), cursor, header.size());
    SorvanCacheWriteBytes(region, cursor, bytes);
    SorvanCacheSubmitData(block);
    SorvanCacheFreeData(block);
    if (!buffer->Unlock(region, bytes)) return false;
    SorvanCacheSetString(name + ".*", name, "Sound");
    return true;
}

bool DSoundManager::LoadSoundFromCache(const std::string& path, unsigned id) {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!SorvanCacheGetData(GetFullPath(path), "Sound", &data, &length) || !data) return false;
    const uint8_t* cursor = data;
    const uint8_t* end = data + length;
    uint32_t size = 0, rate = 0, bytesPerSec = 0;
    uint16_t channels = 0, bits = 0, blockAlign = 0;
    bool ok = SorvanCacheReadBytes(&size, cursor, end, 4) &&
              SorvanCacheReadBytes(&channels, cursor, end, 2) &&
              SorvanCacheReadBytes(&rate, cursor, end, 4) && SorvanCacheReadBytes(&bits, cursor, end, 2) &&
              SorvanCacheReadBytes(&blockAlign, cursor, end, 2) &&
              SorvanCacheReadBytes(&bytesPerSec, cursor, end, 4) && size <= static_cast<size_t>(end - cursor);
    if (ok) {
        PcmFormat format;
        format.channels = channels;
        format.samplesPerSec = rate;
        format.bitsPerSample = bits;
        ok = SetSlot(id, format, cursor, size);
    }
    SorvanCacheReleaseData(data);
    return ok;
}

bool DSoundManager::HasCachedSound(const std::string& path) {
    return SorvanCacheHasData(GetFullPath(path), "*");
}

bool DSoundManager::RequestCachedSound(const std::string& path) {
    return SorvanCacheDiscardData(GetFullPath(path), "*");
}

} // namespace Sorvan
