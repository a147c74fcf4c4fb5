#pragma once
#include "platform/os/Library.h"

// The built-in "bass.dll" and "fmod.dll" tables.
namespace Sorvan::Platform {

BuiltInLibrary& BassBuiltInLibrary();
BuiltInLibrary& FmodBuiltInLibrary();

// Installs both under their names, each only where no other table (a test's) is installed.
void InstallMusicLibraries();

} // namespace Sorvan::Platform
