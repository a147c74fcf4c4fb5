#pragma once
#include "platform/music/BassTypes.h"

#include <cstddef>

// The built-in "bass.dll": music over one engine. Modules come from libxmp (played at 44100 Hz,
// stereo, 16-bit, with libxmp's default player settings: xmp_start_player(context, 44100, 0)) and
// render one tick at a time into the process-wide mixer; streams (WAV, Ogg Vorbis) play as mixer
// buffers. Every call sets the calling thread's error code (BASS_ErrorGetCode).
//
// Modules: the channel volume (BASS_ATTRIB_MUSIC_VOL_CHAN + n) is an independent multiplier per
// module channel, n below the module's channel count. The tempo (BASS_ATTRIB_MUSIC_BPM, 1..255)
// scales the module's own tempo and reads back as set until the module changes its tempo itself.
// AMPLIFY (0..100) is a gain on the module's output, 50 meaning unity. Output gain of a module:
// volume * music global volume / 10000 * amplify / 50; of a stream: volume * stream global / 10000.
//
// Syncs (BASS_SYNC_MUSICPOS, param: order in the low 16 bits and row in the next 16, 0xFFFF for
// any) fire on the mixing thread after the tick on which the order or row changed, with no engine
// lock held; a callback may play, stop, seek or set attributes, and that applies before the next
// tick. Freeing a channel waits until the render is done with it (unless called from a callback).
// BASS_CONFIG_BUFFER is kept but the render stays at most one tick ahead of the mixer.
namespace Sorvan::Platform::Bass {

BASS_DWORD GetVersion();
int ErrorGetCode();
BASS_BOOL SetConfig(BASS_DWORD option, BASS_DWORD value);
BASS_DWORD GetConfig(BASS_DWORD option);
BASS_BOOL Init(int device, BASS_DWORD freq, BASS_DWORD flags, void* window, const void* classId);
BASS_BOOL Free();
BASS_BOOL Start();
BASS_BOOL Stop();
HMUSIC MusicLoad(BASS_BOOL fromMemory, const void* file, BASS_QWORD offset, BASS_DWORD length,
                 BASS_DWORD flags, BASS_DWORD freq);
BASS_BOOL MusicFree(HMUSIC handle);
HSTREAM StreamCreateFile(BASS_BOOL fromMemory, const void* file, BASS_QWORD offset, BASS_QWORD length,
                         BASS_DWORD flags);
BASS_BOOL StreamFree(HSTREAM handle);
BASS_DWORD ChannelIsActive(BASS_DWORD handle);
BASS_DWORD ChannelFlags(BASS_DWORD handle, BASS_DWORD flags, BASS_DWORD mask);
BASS_BOOL ChannelPlay(BASS_DWORD handle, BASS_BOOL restart);
BASS_BOOL ChannelStop(BASS_DWORD handle);
BASS_BOOL ChannelPause(BASS_DWORD handle);
BASS_BOOL ChannelSetAttribute(BASS_DWORD handle, BASS_DWORD attribute, float value);
BASS_BOOL ChannelGetAttribute(BASS_DWORD handle, BASS_DWORD attribute, float* value);
BASS_QWORD ChannelGetLength(BASS_DWORD handle, BASS_DWORD mode);
BASS_BOOL ChannelSetPosition(BASS_DWORD handle, BASS_QWORD position, BASS_DWORD mode);
BASS_QWORD ChannelGetPosition(BASS_DWORD handle, BASS_DWORD mode);
HSYNC ChannelSetSync(BASS_DWORD handle, BASS_DWORD type, BASS_QWORD param, SYNCPROC* proc, void* user);
BASS_BOOL ChannelRemoveSync(BASS_DWORD handle, HSYNC sync);
// Every name the program binds but never calls: answers BASS_ERROR_NOTAVAIL.
BASS_BOOL NotAvailable();

// For the FMOD player, which plays its songs on the same engine: a module loaded from memory
// whether or not BASS_Init ran, and the engine's output started and stopped alongside.
HMUSIC LoadModuleFromMemory(const void* data, size_t size, BASS_DWORD flags);
void HoldOutput();
void ReleaseOutput();

} // namespace Sorvan::Platform::Bass
