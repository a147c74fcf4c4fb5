#include "tests/support/RecordingBass.h"

#include "platform/music/BassFunctions.h"
#include "platform/music/FmodFunctions.h"
#include "platform/music/MusicLibraries.h"

#include <cstdio>

namespace Sorvan::Test {

using namespace Platform;

namespace {

RecordingBass* gBass = nullptr;

std::string Fmt(const char* format, double a, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

BASS_DWORD Version() {
    return gBass ? gBass->mVersion : kBassVersion;
}
BASS_BOOL SetConfig(BASS_DWORD option, BASS_DWORD value) {
    RecordingBass::Log().push_back(Fmt("SetConfig %g %g", option, value));
    return Bass::SetConfig(option, value);
}
BASS_BOOL SetAttribute(BASS_DWORD handle, BASS_DWORD attribute, float value) {
    (void)handle;
    RecordingBass::Log().push_back(Fmt("SetAttribute %g %g", attribute, value));
    return Bass::ChannelSetAttribute(handle, attribute, value);
}
BASS_BOOL SetPosition(BASS_DWORD handle, BASS_QWORD position, BASS_DWORD mode) {
    RecordingBass::Log().push_back(Fmt("SetPosition %g %g", static_cast<double>(position), mode));
    return Bass::ChannelSetPosition(handle, position, mode);
}
BASS_BOOL Stop(BASS_DWORD handle) {
    RecordingBass::Log().push_back("ChannelStop");
    return Bass::ChannelStop(handle);
}
BASS_BOOL MusicFree(HMUSIC handle) {
    RecordingBass::Log().push_back("MusicFree");
    return Bass::MusicFree(handle);
}
HSTREAM StreamCreate(BASS_BOOL mem, const void* file, BASS_QWORD offset, BASS_QWORD length,
                     BASS_DWORD flags) {
    RecordingBass::Log().push_back("StreamCreateFile");
    return Bass::StreamCreateFile(mem, file, offset, length, flags);
}
HMUSIC MusicLoad(BASS_BOOL mem, const void* file, BASS_QWORD offset, BASS_DWORD length, BASS_DWORD flags,
                 BASS_DWORD f) {
    RecordingBass::Log().push_back(Fmt("MusicLoad %g", mem));
    return Bass::MusicLoad(mem, file, offset, length, flags, f);
}

template <typename T> void* Address(T* fn) {
    return reinterpret_cast<void*>(fn);
}

FMOD_BOOL FSetVolume(int channel, int volume) {
    RecordingFmod::Log().push_back(Fmt("FSOUND_SetVolume %g %g", channel, volume));
    return Fmod::Sound::SetVolume(channel, volume);
}
int FPlaySound(int channel, FSOUND_SAMPLE* sample) {
    int c = Fmod::Sound::PlaySound(channel, sample);
    RecordingFmod::Log().push_back(Fmt("FSOUND_PlaySound %g -> %g", channel, c));
    return c;
}
FMOD_BOOL FStopSound(int channel) {
    RecordingFmod::Log().push_back(Fmt("FSOUND_StopSound %g", channel));
    return Fmod::Sound::StopSound(channel);
}
FMOD_BOOL FSetLoopPoints(FSOUND_SAMPLE* sample, int a, int b) {
    RecordingFmod::Log().push_back(Fmt("FSOUND_Sample_SetLoopPoints %g %g", a, b));
    return Fmod::Sound::Sample_SetLoopPoints(sample, a, b);
}
FMOD_BOOL FMusicIsPlaying(FMUSIC_MODULE* module) {
    RecordingFmod::Log().push_back(module ? "FMUSIC_IsPlaying module" : "FMUSIC_IsPlaying null");
    return Fmod::Music::IsPlaying(module);
}
FMOD_BOOL FMusicStop(FMUSIC_MODULE* module) {
    RecordingFmod::Log().push_back("FMUSIC_StopSong");
    return Fmod::Music::StopSong(module);
}
FSOUND_SAMPLE* FSampleLoad(int index, const char* name, unsigned mode, int length) {
    FSOUND_SAMPLE* s = Fmod::Sound::Sample_Load(index, name, mode, length);
    RecordingFmod::Log().push_back(std::string("FSOUND_Sample_Load ") + (s ? "ok" : "failed"));
    return s;
}

} // namespace

RecordingBass::RecordingBass() : mPrevious(SetBuiltInLibrary("bass.dll", this)) {
    gBass = this;
    Log().clear();
}

RecordingBass::~RecordingBass() {
    SetBuiltInLibrary("bass.dll", mPrevious);
    gBass = nullptr;
}

std::vector<std::string>& RecordingBass::Log() {
    static std::vector<std::string> log;
    return log;
}

void* RecordingBass::FindSymbol(const std::string& name) {
    if (name == mMissing) return nullptr;
    if (name == "BASS_GetVersion") return Address(&Version);
    if (name == "BASS_SetConfig") return Address(&SetConfig);
    if (name == "BASS_ChannelSetAttribute") return Address(&SetAttribute);
    if (name == "BASS_ChannelSetPosition") return Address(&SetPosition);
    if (name == "BASS_ChannelStop") return Address(&Stop);
    if (name == "BASS_MusicFree") return Address(&MusicFree);
    if (name == "BASS_MusicLoad") return Address(&MusicLoad);
    if (name == "BASS_StreamCreateFile") return Address(&StreamCreate);
    return BassBuiltInLibrary().FindSymbol(name);
}

RecordingFmod::RecordingFmod() : mPrevious(SetBuiltInLibrary("fmod.dll", this)) {
    Log().clear();
}

RecordingFmod::~RecordingFmod() {
    SetBuiltInLibrary("fmod.dll", mPrevious);
}

std::vector<std::string>& RecordingFmod::Log() {
    static std::vector<std::string> log;
    return log;
}

void* RecordingFmod::FindSymbol(const std::string& name) {
    if (name == mMissing) return nullptr;
    if (name == "_FSOUND_SetVolume@8") return Address(&FSetVolume);
    if (name == "_FSOUND_PlaySound@8") return Address(&FPlaySound);
    if (name == "_FSOUND_StopSound@4") return Address(&FStopSound);
    if (name == "_FSOUND_Sample_SetLoopPoints@12") return Address(&FSetLoopPoints);
    if (name == "_FMUSIC_IsPlaying@4") return Address(&FMusicIsPlaying);
    if (name == "_FMUSIC_StopSong@4") return Address(&FMusicStop);
    if (name == "_FSOUND_Sample_Load@16") return Address(&FSampleLoad);
    return FmodBuiltInLibrary().FindSymbol(name);
}

} // namespace Sorvan::Test
