#pragma once
#include "platform/music/FmodTypes.h"

// The built-in "fmod.dll" over the same engine as the music: samples are lockable PCM buffers of
// the process-wide mixer (Sample_Load decodes WAV or Ogg Vorbis from disk; ".mp3" fails), a channel
// is one of 64 fixed slots, SetVolume takes 0..255; loop mode FSOUND_LOOP_OFF (1) plays once and
// FSOUND_LOOP_NORMAL (2) repeats between the sample's loop points, which are inclusive frames.
// FMUSIC songs are modules of the music engine: SetLooping 2 loops and any other value plays once,
// SetMasterVolume takes 0..256. Init, SetHWND, SetBufferSize and Close keep bookkeeping.
namespace Sorvan::Platform::Fmod {

namespace Sound {
FMOD_BOOL SetBufferSize(int milliseconds);
FMOD_BOOL SetHWND(void* window);
FMOD_BOOL Init(int mixRate, int maxChannels, unsigned flags);
void Close();
FSOUND_SAMPLE* Sample_Load(int index, const char* name, unsigned mode, int memoryLength);
FSOUND_SAMPLE* Sample_Alloc(int index, int length, unsigned mode, int frequency, int volume, int pan,
                            int priority);
void Sample_Free(FSOUND_SAMPLE* sample);
FMOD_BOOL Sample_Lock(FSOUND_SAMPLE* sample, int offset, int length, void** region1, void** region2,
                      unsigned* length1, unsigned* length2);
FMOD_BOOL Sample_Unlock(FSOUND_SAMPLE* sample, void* region1, void* region2, unsigned length1,
                        unsigned length2);
FMOD_BOOL Sample_SetLoopPoints(FSOUND_SAMPLE* sample, int loopStart, int loopEnd);
unsigned Sample_GetLength(FSOUND_SAMPLE* sample);
FMOD_BOOL Sample_GetDefaults(FSOUND_SAMPLE* sample, int* frequency, int* volume, int* pan, int* priority);
unsigned Sample_GetMode(FSOUND_SAMPLE* sample);
int PlaySound(int channel, FSOUND_SAMPLE* sample);
FMOD_BOOL StopSound(int channel);
FMOD_BOOL SetVolume(int channel, int volume);
FMOD_BOOL SetPaused(int channel, FMOD_BOOL paused);
FMOD_BOOL SetLoopMode(int channel, unsigned loopMode);
FMOD_BOOL IsPlaying(int channel);
FSOUND_STREAM* Stream_OpenFile(const char* name, unsigned mode, int size);
FMOD_BOOL Stream_Close(FSOUND_STREAM* stream);
int Stream_Play(int channel, FSOUND_STREAM* stream);
// Samples alive now (tests count leaks with it).
int LiveSampleCount();
} // namespace Sound

namespace Music {
FMUSIC_MODULE* LoadSong(const char* name);
FMOD_BOOL PlaySong(FMUSIC_MODULE* module);
FMOD_BOOL StopSong(FMUSIC_MODULE* module);
FMOD_BOOL SetLooping(FMUSIC_MODULE* module, unsigned char looping);
FMOD_BOOL SetOrder(FMUSIC_MODULE* module, int order);
FMOD_BOOL SetPaused(FMUSIC_MODULE* module, FMOD_BOOL paused);
FMOD_BOOL SetMasterVolume(FMUSIC_MODULE* module, int volume);
FMOD_BOOL IsPlaying(FMUSIC_MODULE* module);
} // namespace Music

} // namespace Sorvan::Platform::Fmod
