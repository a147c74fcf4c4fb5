#pragma once
#include "platform/music/BassTypes.h"
#include "platform/os/Library.h"

#include <string>

namespace Sorvan {

using Platform::BASS_BOOL;
using Platform::BASS_DWORD;
using Platform::BASS_QWORD;
using Platform::HMUSIC;
using Platform::HSTREAM;
using Platform::HSYNC;

// The music library "bass.dll", loaded from the current directory and bound by name. One instance
// per process, shared by reference count; the entry points are process-wide pointers, filled by
// the constructor in the order of Platform::kBassEntryPointNames.
class BASS_INSTANCE {
public:
    explicit BASS_INSTANCE(const std::string& path);
    virtual ~BASS_INSTANCE();
    BASS_INSTANCE(const BASS_INSTANCE&) = delete;
    BASS_INSTANCE& operator=(const BASS_INSTANCE&) = delete;

    Platform::LibraryModule* mModule = nullptr;
    // Why binding failed (a missing entry point, another version); empty when it did not.
    std::string mFailure;
};

// Takes the binding: a missing library, a missing entry point or another version than 2.4 shows
// its box and ends the process with exit code 1.
BASS_INSTANCE* TakeBassBinding();
void DropBassBinding();

// Every entry point, in lookup order.
extern void* gBassEntryPoints[Platform::kBassEntryPointCount];

extern Platform::BASS_GetVersionFn* BASS_GetVersion;
extern Platform::BASS_ErrorGetCodeFn* BASS_ErrorGetCode;
extern Platform::BASS_SetConfigFn* BASS_SetConfig;
extern Platform::BASS_GetConfigFn* BASS_GetConfig;
extern Platform::BASS_InitFn* BASS_Init;
extern Platform::BASS_FreeFn* BASS_Free;
extern Platform::BASS_StartFn* BASS_Start;
extern Platform::BASS_StopFn* BASS_Stop;
extern Platform::BASS_MusicLoadFn* BASS_MusicLoad;
extern Platform::BASS_MusicFreeFn* BASS_MusicFree;
extern Platform::BASS_StreamCreateFileFn* BASS_StreamCreateFile;
extern Platform::BASS_StreamFreeFn* BASS_StreamFree;
extern Platform::BASS_ChannelIsActiveFn* BASS_ChannelIsActive;
extern Platform::BASS_ChannelFlagsFn* BASS_ChannelFlags;
extern Platform::BASS_ChannelPlayFn* BASS_ChannelPlay;
extern Platform::BASS_ChannelStopFn* BASS_ChannelStop;
extern Platform::BASS_ChannelPauseFn* BASS_ChannelPause;
extern Platform::BASS_ChannelSetAttributeFn* BASS_ChannelSetAttribute;
extern Platform::BASS_ChannelGetAttributeFn* BASS_ChannelGetAttribute;
extern Platform::BASS_ChannelGetLengthFn* BASS_ChannelGetLength;
extern Platform::BASS_ChannelSetPositionFn* BASS_ChannelSetPosition;
extern Platform::BASS_ChannelGetPositionFn* BASS_ChannelGetPosition;
extern Platform::BASS_ChannelSetSyncFn* BASS_ChannelSetSync;
extern Platform::BASS_ChannelRemoveSyncFn* BASS_ChannelRemoveSync;

} // namespace Sorvan
