#pragma once
#include <cstdint>

// The shapes of the "bass.dll" entry points the program looks up by name: value types, the
// numbers it passes, and the signatures of the entry points it calls.
namespace Sorvan::Platform {

using BASS_DWORD = uint32_t;
using BASS_QWORD = uint64_t;
using BASS_BOOL = int;
using HMUSIC = uint32_t;
using HSTREAM = uint32_t;
using HSYNC = uint32_t;
using HCHANNEL = uint32_t;
using SYNCPROC = void(HSYNC handle, BASS_DWORD channel, BASS_DWORD data, void* user);

constexpr BASS_DWORD kBassVersion = 0x02040000;

// Error codes (BASS_ErrorGetCode).
enum : int {
    BASS_OK = 0,
    BASS_ERROR_MEM = 1,
    BASS_ERROR_FILEOPEN = 2,
    BASS_ERROR_HANDLE = 5,
    BASS_ERROR_FORMAT = 6,
    BASS_ERROR_POSITION = 7,
    BASS_ERROR_INIT = 8,
    BASS_ERROR_ALREADY = 14,
    BASS_ERROR_ILLTYPE = 19,
    BASS_ERROR_ILLPARAM = 20,
    BASS_ERROR_NOTAVAIL = 37,
    BASS_ERROR_FILEFORM = 41,
    BASS_ERROR_UNKNOWN = -1,
};

enum : BASS_DWORD {
    BASS_CONFIG_BUFFER = 0,
    BASS_CONFIG_GVOL_SAMPLE = 4,
    BASS_CONFIG_GVOL_STREAM = 5,
    BASS_CONFIG_GVOL_MUSIC = 6,

    BASS_SAMPLE_LOOP = 0x4,
    BASS_MUSIC_RAMP = 0x200,
    BASS_MUSIC_PRESCAN = 0x20000,
    BASS_MUSIC_POSRESETEX = 0x400000,

    BASS_ATTRIB_VOL = 2,
    BASS_ATTRIB_MUSIC_AMPLIFY = 0x100,
    BASS_ATTRIB_MUSIC_BPM = 0x103,
    BASS_ATTRIB_MUSIC_VOL_CHAN = 0x200,

    BASS_POS_BYTE = 0,
    BASS_POS_MUSIC_ORDER = 1,

    BASS_SYNC_MUSICPOS = 10,
    BASS_SYNC_MIXTIME = 0x40000000,

    BASS_ACTIVE_STOPPED = 0,
    BASS_ACTIVE_PLAYING = 1,
    BASS_ACTIVE_STALLED = 2,
    BASS_ACTIVE_PAUSED = 3,
};

// Entry points the program calls.
using BASS_GetVersionFn = BASS_DWORD();
using BASS_ErrorGetCodeFn = int();
using BASS_SetConfigFn = BASS_BOOL(BASS_DWORD option, BASS_DWORD value);
using BASS_GetConfigFn = BASS_DWORD(BASS_DWORD option);
using BASS_InitFn = BASS_BOOL(int device, BASS_DWORD freq, BASS_DWORD flags, void* window,
                              const void* classId);
using BASS_FreeFn = BASS_BOOL();
using BASS_StartFn = BASS_BOOL();
using BASS_StopFn = BASS_BOOL();
using BASS_MusicLoadFn = HMUSIC(BASS_BOOL fromMemory, const void* file, BASS_QWORD offset, BASS_DWORD length,
                                BASS_DWORD flags, BASS_DWORD freq);
using BASS_MusicFreeFn = BASS_BOOL(HMUSIC handle);
using BASS_StreamCreateFileFn = HSTREAM(BASS_BOOL fromMemory, const void* file, BASS_QWORD offset,
                                        BASS_QWORD length, BASS_DWORD flags);
using BASS_StreamFreeFn = BASS_BOOL(HSTREAM handle);
using BASS_ChannelIsActiveFn = BASS_DWORD(BASS_DWORD handle);
using BASS_ChannelFlagsFn = BASS_DWORD(BASS_DWORD handle, BASS_DWORD flags, BASS_DWORD mask);
using BASS_ChannelPlayFn = BASS_BOOL(BASS_DWORD handle, BASS_BOOL restart);
using BASS_ChannelStopFn = BASS_BOOL(BASS_DWORD handle);
using BASS_ChannelPauseFn = BASS_BOOL(BASS_DWORD handle);
using BASS_ChannelSetAttributeFn = BASS_BOOL(BASS_DWORD handle, BASS_DWORD attribute, float value);
using BASS_ChannelGetAttributeFn = BASS_BOOL(BASS_DWORD handle, BASS_DWORD attribute, float* value);
using BASS_ChannelGetLengthFn = BASS_QWORD(BASS_DWORD handle, BASS_DWORD mode);
using BASS_ChannelSetPositionFn = BASS_BOOL(BASS_DWORD handle, BASS_QWORD position, BASS_DWORD mode);
using BASS_ChannelGetPositionFn = BASS_QWORD(BASS_DWORD handle, BASS_DWORD mode);
using BASS_ChannelSetSyncFn = HSYNC(BASS_DWORD handle, BASS_DWORD type, BASS_QWORD param, SYNCPROC* proc,
                                    void* user);
using BASS_ChannelRemoveSyncFn = BASS_BOOL(BASS_DWORD handle, HSYNC sync);

// The 94 names, in the order the program looks them up.
constexpr int kBassEntryPointCount = 94;
extern const char* const kBassEntryPointNames[kBassEntryPointCount];

} // namespace Sorvan::Platform
