#pragma once
#include "platform/music/FmodTypes.h"
#include "platform/os/Library.h"

#include <string>

namespace Sorvan {

using Platform::FMUSIC_MODULE;
using Platform::FSOUND_SAMPLE;
using Platform::FSOUND_STREAM;

// The alternative music library "fmod.dll", found through the library search and bound by its
// decorated names. One instance per process, shared by reference count.
class FMOD_INSTANCE {
public:
    FMOD_INSTANCE();
    virtual ~FMOD_INSTANCE();
    FMOD_INSTANCE(const FMOD_INSTANCE&) = delete;
    FMOD_INSTANCE& operator=(const FMOD_INSTANCE&) = delete;

    Platform::LibraryModule* mModule = nullptr;
    // Why binding failed (a missing entry point, another version); empty when it did not.
    std::string mFailure;
    Platform::FSOUND_SetBufferSizeFn* FSOUND_SetBufferSize = nullptr;
    Platform::FSOUND_SetHWNDFn* FSOUND_SetHWND = nullptr;
    Platform::FSOUND_InitFn* FSOUND_Init = nullptr;
    Platform::FSOUND_CloseFn* FSOUND_Close = nullptr;
    Platform::FSOUND_Sample_LoadFn* FSOUND_Sample_Load = nullptr;
    Platform::FSOUND_Sample_AllocFn* FSOUND_Sample_Alloc = nullptr;
    Platform::FSOUND_Sample_FreeFn* FSOUND_Sample_Free = nullptr;
    Platform::FSOUND_Sample_LockFn* FSOUND_Sample_Lock = nullptr;
    Platform::FSOUND_Sample_UnlockFn* FSOUND_Sample_Unlock = nullptr;
    Platform::FSOUND_Sample_SetLoopPointsFn* FSOUND_Sample_SetLoopPoints = nullptr;
    Platform::FSOUND_Sample_GetLengthFn* FSOUND_Sample_GetLength = nullptr;
    Platform::FSOUND_Sample_GetDefaultsFn* FSOUND_Sample_GetDefaults = nullptr;
    Platform::FSOUND_Sample_GetModeFn* FSOUND_Sample_GetMode = nullptr;
    Platform::FSOUND_PlaySoundFn* FSOUND_PlaySound = nullptr;
    Platform::FSOUND_StopSoundFn* FSOUND_StopSound = nullptr;
    Platform::FSOUND_SetVolumeFn* FSOUND_SetVolume = nullptr;
    Platform::FSOUND_SetPausedFn* FSOUND_SetPaused = nullptr;
    Platform::FSOUND_SetLoopModeFn* FSOUND_SetLoopMode = nullptr;
    Platform::FSOUND_IsPlayingFn* FSOUND_IsPlaying = nullptr;
    Platform::FSOUND_Stream_OpenFileFn* FSOUND_Stream_OpenFile = nullptr;
    Platform::FSOUND_Stream_CloseFn* FSOUND_Stream_Close = nullptr;
    Platform::FSOUND_Stream_PlayFn* FSOUND_Stream_Play = nullptr;
    Platform::FMUSIC_LoadSongFn* FMUSIC_LoadSong = nullptr;
    Platform::FMUSIC_PlaySongFn* FMUSIC_PlaySong = nullptr;
    Platform::FMUSIC_StopSongFn* FMUSIC_StopSong = nullptr;
    Platform::FMUSIC_SetLoopingFn* FMUSIC_SetLooping = nullptr;
    Platform::FMUSIC_SetOrderFn* FMUSIC_SetOrder = nullptr;
    Platform::FMUSIC_SetPausedFn* FMUSIC_SetPaused = nullptr;
    Platform::FMUSIC_SetMasterVolumeFn* FMUSIC_SetMasterVolume = nullptr;
    Platform::FMUSIC_IsPlayingFn* FMUSIC_IsPlaying = nullptr;
};

// Takes the binding: a missing library or entry point shows its box and ends the process with
// exit code 1.
FMOD_INSTANCE* TakeFModBinding();
void DropFModBinding();
// The instance while anyone holds the binding.
FMOD_INSTANCE* FModBinding();

} // namespace Sorvan
