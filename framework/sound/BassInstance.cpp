#include "framework/sound/BassInstance.h"

#include "framework/core/FormatString.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/sound/SoundHost.h"
#include "platform/music/MusicLibraries.h"
#include "platform/os/ProcessExit.h"
#include "platform/window/MessageIds.h"

#include <atomic>
#include <memory>
#include <cstring>
#include <mutex>

namespace Sorvan {

void* gBassEntryPoints[Platform::kBassEntryPointCount];
Platform::BASS_GetVersionFn* BASS_GetVersion = nullptr;
Platform::BASS_ErrorGetCodeFn* BASS_ErrorGetCode = nullptr;
Platform::BASS_SetConfigFn* BASS_SetConfig = nullptr;
Platform::BASS_GetConfigFn* BASS_GetConfig = nullptr;
Platform::BASS_InitFn* BASS_Init = nullptr;
Platform::BASS_FreeFn* BASS_Free = nullptr;
Platform::BASS_StartFn* BASS_Start = nullptr;
Platform::BASS_StopFn* BASS_Stop = nullptr;
Platform::BASS_MusicLoadFn* BASS_MusicLoad = nullptr;
Platform::BASS_MusicFreeFn* BASS_MusicFree = nullptr;
Platform::BASS_StreamCreateFileFn* BASS_StreamCreateFile = nullptr;
Platform::BASS_StreamFreeFn* BASS_StreamFree = nullptr;
Platform::BASS_ChannelIsActiveFn* BASS_ChannelIsActive = nullptr;
Platform::BASS_ChannelFlagsFn* BASS_ChannelFlags = nullptr;
Platform::BASS_ChannelPlayFn* BASS_ChannelPlay = nullptr;
Platform::BASS_ChannelStopFn* BASS_ChannelStop = nullptr;
Platform::BASS_ChannelPauseFn* BASS_ChannelPause = nullptr;
Platform::BASS_ChannelSetAttributeFn* BASS_ChannelSetAttribute = nullptr;
Platform::BASS_ChannelGetAttributeFn* BASS_ChannelGetAttribute = nullptr;
Platform::BASS_ChannelGetLengthFn* BASS_ChannelGetLength = nullptr;
Platform::BASS_ChannelSetPositionFn* BASS_ChannelSetPosition = nullptr;
Platform::BASS_ChannelGetPositionFn* BASS_ChannelGetPosition = nullptr;
Platform::BASS_ChannelSetSyncFn* BASS_ChannelSetSync = nullptr;
Platform::BASS_ChannelRemoveSyncFn* BASS_ChannelRemoveSync = nullptr;

namespace {

std::atomic<int> gBassRefs{0};
BASS_INSTANCE* gBassInstance = nullptr;
std::mutex gBassMutex;

// Ends with code 1 where 0 might be expected: the program cannot run without its music library, and a
// code of 0 would tell whoever started it that all went well.
void BindingFailed(const std::string& text) {
    ShowSoundMessageBox(StringToWString(text), L"Error", MB_ICONERROR);
    Platform::EndProcess(1);
}

template <typename Fn> void Bind(Fn*& pointer, const char* name) {
    for (int i = 0; i < Platform::kBassEntryPointCount; ++i)
        if (std::strcmp(Platform::kBassEntryPointNames[i], name) == 0)
            pointer = reinterpret_cast<Fn*>(gBassEntryPoints[i]);
}

} // namespace

BASS_INSTANCE::BASS_INSTANCE(const std::string& path) {
    Platform::InstallMusicLibraries();
    mModule = Platform::OpenLibrary(path);
    if (!mModule) return;
    for (int i = 0; i < Platform::kBassEntryPointCount; ++i) {
        const char* name = Platform::kBassEntryPointNames[i];
        gBassEntryPoints[i] = Platform::FindLibrarySymbol(mModule, name);
        if (!gBassEntryPoints[i]) {
            mFailure = FormatString("%s function not found in bass.dll", name);
            return;
        }
        if (std::strcmp(name, "BASS_GetVersion") == 0) {
            auto version = reinterpret_cast<Platform::BASS_GetVersionFn*>(gBassEntryPoints[i])();
            if ((version >> 16) != 0x204) {
                mFailure = "Incompatible version of bass.dll";
                return;
            }
        }
    }
    Bind(BASS_GetVersion, "BASS_GetVersion");
    Bind(BASS_ErrorGetCode, "BASS_ErrorGetCode");
    Bind(BASS_SetConfig, "BASS_SetConfig");
    Bind(BASS_GetConfig, "BASS_GetConfig");
    Bind(BASS_Init, "BASS_Init");
    Bind(BASS_Free, "BASS_Free");
    Bind(BASS_Start, "BASS_Start");
    Bind(BASS_Stop, "BASS_Stop");
    Bind(BASS_MusicLoad, "BASS_MusicLoad");
    Bind(BASS_MusicFree, "BASS_MusicFree");
    Bind(BASS_StreamCreateFile, "BASS_StreamCreateFile");
    Bind(BASS_StreamFree, "BASS_StreamFree");
    Bind(BASS_ChannelIsActive, "BASS_ChannelIsActive");
    Bind(BASS_ChannelFlags, "BASS_ChannelFlags");
    Bind(BASS_ChannelPlay, "BASS_ChannelPlay");
    Bind(BASS_ChannelStop, "BASS_ChannelStop");
    Bind(BASS_ChannelPause, "BASS_ChannelPause");
    Bind(BASS_ChannelSetAttribute, "BASS_ChannelSetAttribute");
    Bind(BASS_ChannelGetAttribute, "BASS_ChannelGetAttribute");
    Bind(BASS_ChannelGetLength, "BASS_ChannelGetLength");
    Bind(BASS_ChannelSetPosition, "BASS_ChannelSetPosition");
    Bind(BASS_ChannelGetPosition, "BASS_ChannelGetPosition");
    Bind(BASS_ChannelSetSync, "BASS_ChannelSetSync");
    Bind(BASS_ChannelRemoveSync, "BASS_ChannelRemoveSync");
}

BASS_INSTANCE::~BASS_INSTANCE() {
    if (mModule) Platform::CloseLibrary(mModule);
}

BASS_INSTANCE* TakeBassBinding() {
    std::lock_guard<std::mutex> lock(gBassMutex);
    if (!gBassInstance) {
        std::unique_ptr<BASS_INSTANCE> made(new BASS_INSTANCE(GetFullPath(".\\bass.dll")));
        if (!made->mModule) BindingFailed("Can't find bass.dll.");
        if (!made->mFailure.empty()) BindingFailed(made->mFailure);
        // Only a test's trapped exit comes back here.
        if (!made->mModule || !made->mFailure.empty()) return nullptr;
        gBassInstance = made.release();
    }
    ++gBassRefs;
    return gBassInstance;
}

void DropBassBinding() {
    std::lock_guard<std::mutex> lock(gBassMutex);
    if (!gBassInstance) return;
    if (--gBassRefs <= 0) {
        delete gBassInstance;
        gBassInstance = nullptr;
        gBassRefs = 0;
    }
}

} // namespace Sorvan
