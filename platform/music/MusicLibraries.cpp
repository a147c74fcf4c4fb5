#include "platform/music/MusicLibraries.h"

#include <mutex>

namespace Sorvan::Platform {

void InstallMusicLibraries() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (!FindBuiltInLibrary("bass.dll")) SetBuiltInLibrary("bass.dll", &BassBuiltInLibrary());
    if (!FindBuiltInLibrary("fmod.dll")) SetBuiltInLibrary("fmod.dll", &FmodBuiltInLibrary());
}

} // namespace Sorvan::Platform
