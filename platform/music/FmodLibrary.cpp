#include "platform/music/FmodFunctions.h"
#include "platform/music/MusicLibraries.h"

namespace Sorvan::Platform {

const char* const kFmodEntryPointNames[kFmodEntryPointCount] = {
    "_FSOUND_SetBufferSize@4",
    "_FSOUND_SetHWND@4",
    "_FSOUND_Init@12",
    "_FSOUND_Close@0",
    "_FSOUND_Sample_Load@16",
    "_FSOUND_Sample_Alloc@28",
    "_FSOUND_Sample_Free@4",
    "_FSOUND_Sample_Lock@28",
    "_FSOUND_Sample_Unlock@20",
    "_FSOUND_Sample_SetLoopPoints@12",
    "_FSOUND_Sample_GetLength@4",
    "_FSOUND_Sample_GetDefaults@20",
    "_FSOUND_Sample_GetMode@4",
    "_FSOUND_PlaySound@8",
    "_FSOUND_StopSound@4",
    "_FSOUND_SetVolume@8",
    "_FSOUND_SetPaused@8",
    "_FSOUND_SetLoopMode@8",
    "_FSOUND_IsPlaying@4",
    "_FSOUND_Stream_OpenFile@12",
    "_FSOUND_Stream_Close@4",
    "_FSOUND_Stream_Play@8",
    "_FMUSIC_LoadSong@4",
    "_FMUSIC_PlaySong@4",
    "_FMUSIC_StopSong@4",
    "_FMUSIC_SetLooping@8",
    "_FMUSIC_SetOrder@8",
    "_FMUSIC_SetPaused@8",
    "_FMUSIC_SetMasterVolume@8",
    "_FMUSIC_IsPlaying@4",
};

namespace {

struct FmodEntry {
    const char* name;
    void* address;
};

const FmodEntry kEntries[] = {
    {kFmodEntryPointNames[0], reinterpret_cast<void*>(&Fmod::Sound::SetBufferSize)},
    {kFmodEntryPointNames[1], reinterpret_cast<void*>(&Fmod::Sound::SetHWND)},
    {kFmodEntryPointNames[2], reinterpret_cast<void*>(&Fmod::Sound::Init)},
    {kFmodEntryPointNames[3], reinterpret_cast<void*>(&Fmod::Sound::Close)},
    {kFmodEntryPointNames[4], reinterpret_cast<void*>(&Fmod::Sound::Sample_Load)},
    {kFmodEntryPointNames[5], reinterpret_cast<void*>(&Fmod::Sound::Sample_Alloc)},
    {kFmodEntryPointNames[6], reinterpret_cast<void*>(&Fmod::Sound::Sample_Free)},
    {kFmodEntryPointNames[7], reinterpret_cast<void*>(&Fmod::Sound::Sample_Lock)},
    {kFmodEntryPointNames[8], reinterpret_cast<void*>(&Fmod::Sound::Sample_Unlock)},
    {kFmodEntryPointNames[9], reinterpret_cast<void*>(&Fmod::Sound::Sample_SetLoopPoints)},
    {kFmodEntryPointNames[10], reinterpret_cast<void*>(&Fmod::Sound::Sample_GetLength)},
    {kFmodEntryPointNames[11], reinterpret_cast<void*>(&Fmod::Sound::Sample_GetDefaults)},
    {kFmodEntryPointNames[12], reinterpret_cast<void*>(&Fmod::Sound::Sample_GetMode)},
    {kFmodEntryPointNames[13], reinterpret_cast<void*>(&Fmod::Sound::PlaySound)},
    {kFmodEntryPointNames[14], reinterpret_cast<void*>(&Fmod::Sound::StopSound)},
    {kFmodEntryPointNames[15], reinterpret_cast<void*>(&Fmod::Sound::SetVolume)},
    {kFmodEntryPointNames[16], reinterpret_cast<void*>(&Fmod::Sound::SetPaused)},
    {kFmodEntryPointNames[17], reinterpret_cast<void*>(&Fmod::Sound::SetLoopMode)},
    {kFmodEntryPointNames[18], reinterpret_cast<void*>(&Fmod::Sound::IsPlaying)},
    {kFmodEntryPointNames[19], reinterpret_cast<void*>(&Fmod::Sound::Stream_OpenFile)},
    {kFmodEntryPointNames[20], reinterpret_cast<void*>(&Fmod::Sound::Stream_Close)},
    {kFmodEntryPointNames[21], reinterpret_cast<void*>(&Fmod::Sound::Stream_Play)},
    {kFmodEntryPointNames[22], reinterpret_cast<void*>(&Fmod::Music::LoadSong)},
    {kFmodEntryPointNames[23], reinterpret_cast<void*>(&Fmod::Music::PlaySong)},
    {kFmodEntryPointNames[24], reinterpret_cast<void*>(&Fmod::Music::StopSong)},
    {kFmodEntryPointNames[25], reinterpret_cast<void*>(&Fmod::Music::SetLooping)},
    {kFmodEntryPointNames[26], reinterpret_cast<void*>(&Fmod::Music::SetOrder)},
    {kFmodEntryPointNames[27], reinterpret_cast<void*>(&Fmod::Music::SetPaused)},
    {kFmodEntryPointNames[28], reinterpret_cast<void*>(&Fmod::Music::SetMasterVolume)},
    {kFmodEntryPointNames[29], reinterpret_cast<void*>(&Fmod::Music::IsPlaying)},
};

class FmodTable : public BuiltInLibrary {
public:
    void* FindSymbol(const std::string& name) override {
        for (const FmodEntry& e : kEntries)
            if (name == e.name) return e.address;
        return nullptr;
    }
};

} // namespace

BuiltInLibrary& FmodBuiltInLibrary() {
    static FmodTable table;
    return table;
}

} // namespace Sorvan::Platform
