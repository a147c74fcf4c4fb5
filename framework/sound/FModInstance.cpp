#include "framework/sound/FModInstance.h"

#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"
#include "framework/sound/SoundHost.h"
#include "platform/music/MusicLibraries.h"
#include "platform/os/ProcessExit.h"
#include "platform/window/MessageIds.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Sorvan {

namespace {

std::atomic<int> gFModRefs{0};
FMOD_INSTANCE* gFModInstance = nullptr;
std::mutex gFModMutex;

// Ends with code 1 where 0 might be expected: the program cannot run without its music library, and a
// code of 0 would tell whoever started it that all went well.
void BindingFailed(const std::string& text) {
    ShowSoundMessageBox(StringToWString(text), L"Error", MB_ICONERROR);
    Platform::EndProcess(1);
}

} // namespace

FMOD_INSTANCE::FMOD_INSTANCE() {
    Platform::InstallMusicLibraries();
    mModule = Platform::OpenLibrary("fmod.dll");
    if (!mModule) return;
    void** slots[Platform::kFmodEntryPointCount] = {
        reinterpret_cast<void**>(&FSOUND_SetBufferSize),
        reinterpret_cast<void**>(&FSOUND_SetHWND),
        reinterpret_cast<void**>(&FSOUND_Init),
        reinterpret_cast<void**>(&FSOUND_Close),
        reinterpret_cast<void**>(&FSOUND_Sample_Load),
        reinterpret_cast<void**>(&FSOUND_Sample_Alloc),
        reinterpret_cast<void**>(&FSOUND_Sample_Free),
        reinterpret_cast<void**>(&FSOUND_Sample_Lock),
        reinterpret_cast<void**>(&FSOUND_Sample_Unlock),
        reinterpret_cast<void**>(&FSOUND_Sample_SetLoopPoints),
        reinterpret_cast<void**>(&FSOUND_Sample_GetLength),
        reinterpret_cast<void**>(&FSOUND_Sample_GetDefaults),
        reinterpret_cast<void**>(&FSOUND_Sample_GetMode),
        reinterpret_cast<void**>(&FSOUND_PlaySound),
        reinterpret_cast<void**>(&FSOUND_StopSound),
        reinterpret_cast<void**>(&FSOUND_SetVolume),
        reinterpret_cast<void**>(&FSOUND_SetPaused),
        reinterpret_cast<void**>(&FSOUND_SetLoopMode),
        reinterpret_cast<void**>(&FSOUND_IsPlaying),
        reinterpret_cast<void**>(&FSOUND_Stream_OpenFile),
        reinterpret_cast<void**>(&FSOUND_Stream_Close),
        reinterpret_cast<void**>(&FSOUND_Stream_Play),
        reinterpret_cast<void**>(&FMUSIC_LoadSong),
        reinterpret_cast<void**>(&FMUSIC_PlaySong),
        reinterpret_cast<void**>(&FMUSIC_StopSong),
        reinterpret_cast<void**>(&FMUSIC_SetLooping),
        reinterpret_cast<void**>(&FMUSIC_SetOrder),
        reinterpret_cast<void**>(&FMUSIC_SetPaused),
        reinterpret_cast<void**>(&FMUSIC_SetMasterVolume),
        reinterpret_cast<void**>(&FMUSIC_IsPlaying),
    };
    for (int i = 0; i < Platform::kFmodEntryPointCount; ++i) {
        *slots[i] = Platform::FindLibrarySymbol(mModule, Platform::kFmodEntryPointNames[i]);
        if (!*slots[i]) {
            mFailure =
                FormatString("\"%s\" function not found in fmod.dll", Platform::kFmodEntryPointNames[i]);
            return;
        }
    }
}

FMOD_INSTANCE::~FMOD_INSTANCE() {
    if (mModule) Platform::CloseLibrary(mModule);
}

FMOD_INSTANCE* TakeFModBinding() {
    std::lock_guard<std::mutex> lock(gFModMutex);
    if (!gFModInstance) {
        std::unique_ptr<FMOD_INSTANCE> made(new FMOD_INSTANCE());
        if (!made->mModule) BindingFailed("Can't find fmod.dll.");
        if (!made->mFailure.empty()) BindingFailed(made->mFailure);
        // Only a test's trapped exit comes back here.
        if (!made->mModule || !made->mFailure.empty()) return nullptr;
        gFModInstance = made.release();
    }
    ++gFModRefs;
    return gFModInstance;
}

void DropFModBinding() {
    std::lock_guard<std::mutex> lock(gFModMutex);
    if (!gFModInstance) return;
    if (--gFModRefs <= 0) {
        delete gFModInstance;
        gFModInstance = nullptr;
        gFModRefs = 0;
    }
}

FMOD_INSTANCE* FModBinding() {
    std::lock_guard<std::mutex> lock(gFModMutex);
    return gFModInstance;
}

} // namespace Sorvan
