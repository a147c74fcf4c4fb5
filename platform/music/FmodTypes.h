#pragma once
#include <cstdint>

// The shapes of the "fmod.dll" entry points the program looks up by their decorated names.
namespace Sorvan::Platform {

struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;
using FMOD_BOOL = signed char;

enum : unsigned {
    FSOUND_LOOP_OFF = 0x1,
    FSOUND_LOOP_NORMAL = 0x2,
    FSOUND_8BITS = 0x8,
    FSOUND_16BITS = 0x10,
    FSOUND_MONO = 0x20,
    FSOUND_STEREO = 0x40,
};

constexpr int kFmodChannelCount = 64;
constexpr int FSOUND_FREE = -1;

using FSOUND_SetBufferSizeFn = FMOD_BOOL(int milliseconds);
using FSOUND_SetHWNDFn = FMOD_BOOL(void* window);
using FSOUND_InitFn = FMOD_BOOL(int mixRate, int maxChannels, unsigned flags);
using FSOUND_CloseFn = void();
using FSOUND_Sample_LoadFn = FSOUND_SAMPLE*(int index, const char* name, unsigned mode, int memoryLength);
using FSOUND_Sample_AllocFn = FSOUND_SAMPLE*(int index, int length, unsigned mode, int frequency, int volume,
                                             int pan, int priority);
using FSOUND_Sample_FreeFn = void(FSOUND_SAMPLE* sample);
using FSOUND_Sample_LockFn = FMOD_BOOL(FSOUND_SAMPLE* sample, int offset, int length, void** region1,
                                       void** region2, unsigned* length1, unsigned* length2);
using FSOUND_Sample_UnlockFn = FMOD_BOOL(FSOUND_SAMPLE* sample, void* region1, void* region2,
                                         unsigned length1, unsigned length2);
using FSOUND_Sample_SetLoopPointsFn = FMOD_BOOL(FSOUND_SAMPLE* sample, int loopStart, int loopEnd);
using FSOUND_Sample_GetLengthFn = unsigned(FSOUND_SAMPLE* sample);
using FSOUND_Sample_GetDefaultsFn = FMOD_BOOL(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan,
                                              int* priority);
using FSOUND_Sample_GetModeFn = unsigned(FSOUND_SAMPLE* sample);
using FSOUND_PlaySoundFn = int(int channel, FSOUND_SAMPLE* sample);
using FSOUND_StopSoundFn = FMOD_BOOL(int channel);
using FSOUND_SetVolumeFn = FMOD_BOOL(int channel, int volume);
using FSOUND_SetPausedFn = FMOD_BOOL(int channel, FMOD_BOOL paused);
using FSOUND_SetLoopModeFn = FMOD_BOOL(int channel, unsigned loopMode);
using FSOUND_IsPlayingFn = FMOD_BOOL(int channel);
using FSOUND_Stream_OpenFileFn = FSOUND_STREAM*(const char* name, unsigned mode, int size);
using FSOUND_Stream_CloseFn = FMOD_BOOL(FSOUND_STREAM* stream);
using FSOUND_Stream_PlayFn = int(int channel, FSOUND_STREAM* stream);
using FMUSIC_LoadSongFn = FMUSIC_MODULE*(const char* name);
using FMUSIC_PlaySongFn = FMOD_BOOL(FMUSIC_MODULE* module);
using FMUSIC_StopSongFn = FMOD_BOOL(FMUSIC_MODULE* module);
using FMUSIC_SetLoopingFn = FMOD_BOOL(FMUSIC_MODULE* module, unsigned char looping);
using FMUSIC_SetOrderFn = FMOD_BOOL(FMUSIC_MODULE* module, int order);
using FMUSIC_SetPausedFn = FMOD_BOOL(FMUSIC_MODULE* module, FMOD_BOOL paused);
using FMUSIC_SetMasterVolumeFn = FMOD_BOOL(FMUSIC_MODULE* module, int volume);
using FMUSIC_IsPlayingFn = FMOD_BOOL(FMUSIC_MODULE* module);

// The 30 decorated names, in the order the program looks them up ("_FSOUND_Init@12", ...).
constexpr int kFmodEntryPointCount = 30;
extern const char* const kFmodEntryPointNames[kFmodEntryPointCount];

} // namespace Sorvan::Platform
