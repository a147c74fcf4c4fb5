#pragma once
#include "platform/os/Library.h"

#include <string>
#include <vector>

namespace Sorvan::Test {

// Installed as "bass.dll" for its lifetime: forwards every entry point to the built-in library and
// logs the calls that change what is heard ("SetConfig 6 5000", "SetAttribute 2 0.5", ...). A name
// can be taken away and the version replaced, to see the binding fail.
class RecordingBass : public Platform::BuiltInLibrary {
public:
    RecordingBass();
    ~RecordingBass() override;
    void* FindSymbol(const std::string& name) override;

    static std::vector<std::string>& Log();
    std::string mMissing;
    unsigned mVersion = 0x02040000;

private:
    Platform::BuiltInLibrary* mPrevious;
};

// The same for "fmod.dll", logging every FSOUND and FMUSIC call that plays, stops, loops or sets a
// volume, and counting live samples through the built-in library.
class RecordingFmod : public Platform::BuiltInLibrary {
public:
    RecordingFmod();
    ~RecordingFmod() override;
    void* FindSymbol(const std::string& name) override;

    static std::vector<std::string>& Log();
    std::string mMissing;

private:
    Platform::BuiltInLibrary* mPrevious;
};

} // namespace Sorvan::Test
