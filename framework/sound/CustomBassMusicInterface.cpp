#include "framework/sound/CustomBassMusicInterface.h"

#include "framework/core/FormatString.h"
#include "framework/core/StringUtil.h"
#include "framework/resources/XMLParser.h"
#include "framework/sound/SoundHost.h"
#include "platform/window/MessageIds.h"

#include <algorithm>
#include <cstdlib>

namespace Sorvan {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// atoi's reading: leading white space, a sign, decimal digits; 0 without digits.
int AtoiW(const std::wstring& text) {
    return std::atoi(TextToString(text).c_str());
}

void SetCurveText(CurvedVal& curve, const std::string& text) {
    if (text.empty()) return;
    if (text[0] >= 'a' && text[0] <= 'z')
        curve.SetDefinition(text, nullptr);
    else
        curve.SetFixed(std::atoi(text.c_str()));
}

} // namespace

std::vector<int> ParseMusicList(const std::wstring& text) {
    std::vector<int> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(L',', start);
        std::wstring item =
            text.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        size_t dash = item.find(L'-', item.find_first_not_of(L" \t") == std::wstring::npos
                                          ? 0
                                          : item.find_first_not_of(L" \t") + 1);
        if (dash != std::wstring::npos) {
            int a = AtoiW(item.substr(0, dash)), b = AtoiW(item.substr(dash + 1));
            if (a >= 1)
                for (int i = a; i <= b; ++i)
                    out.push_back(i - 1);
        } else {
            int n = AtoiW(item);
            if (n >= 1) out.push_back(n - 1);
        }
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return out;
}

void CustomBassMusicRowSync(HSYNC, BASS_DWORD, BASS_DWORD, void* user) {
    static_cast<CustomBassMusicInterface*>(user)->ProcessEvents();
}

CustomBassMusicInterface::CustomBassMusicInterface(Window* window) : BassMusicInterface(window) {}

CustomBassMusicInterface::~CustomBassMusicInterface() {
    // The modules go first, so that no row callback can reach this object any more.
    UnloadAllMusic();
    Lock lock(mMusicMutex);
    for (auto& [name, song] : mSongs)
        delete song;
    mSongs.clear();
    mFiles.clear();
    mDefaultEvents.clear();
    mEventQueue.clear();
}

bool CustomBassMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    Lock lock(mMusicMutex);
    return BassMusicInterface::LoadMusic(songId, fileName);
}
void CustomBassMusicInterface::PlayMusic(int songId, int offset, bool noLoop, int64_t startPos) {
    Lock lock(mMusicMutex);
    BassMusicInterface::PlayMusic(songId, offset, noLoop, startPos);
}
void CustomBassMusicInterface::StopMusic(int songId) {
    Lock lock(mMusicMutex);
    BassMusicInterface::StopMusic(songId);
}
void CustomBassMusicInterface::PauseMusic(int songId) {
    Lock lock(mMusicMutex);
    BassMusicInterface::PauseMusic(songId);
}
void CustomBassMusicInterface::ResumeMusic(int songId) {
    Lock lock(mMusicMutex);
    BassMusicInterface::ResumeMusic(songId);
}
void CustomBassMusicInterface::UnloadMusic(int songId) {
    Lock lock(mMusicMutex);
    BassMusicInterface::UnloadMusic(songId);
}
void CustomBassMusicInterface::UnloadAllMusic() {
    Lock lock(mMusicMutex);
    BassMusicInterface::UnloadAllMusic();
}
void CustomBassMusicInterface::PauseAllMusic() {
    Lock lock(mMusicMutex);
    BassMusicInterface::PauseAllMusic();
}
void CustomBassMusicInterface::ResumeAllMusic() {
    Lock lock(mMusicMutex);
    BassMusicInterface::ResumeAllMusic();
}
void CustomBassMusicInterface::SetSongMaxVolume(int songId, double maxVolume) {
    Lock lock(mMusicMutex);
    BassMusicInterface::SetSongMaxVolume(songId, maxVolume);
}
bool CustomBassMusicInterface::IsPlaying(int songId) {
    Lock lock(mMusicMutex);
    return BassMusicInterface::IsPlaying(songId);
}
void CustomBassMusicInterface::SetMusicAmplify(int songId, double amplify) {
    Lock lock(mMusicMutex);
    BassMusicInterface::SetMusicAmplify(songId, amplify);
}
void CustomBassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    Lock lock(mMusicMutex);
    BassMusicInterface::FadeIn(songId, offset, speed, noLoop);
}
void CustomBassMusicInterface::FadeOut(int songId, bool stopSong, double speed) {
    Lock lock(mMusicMutex);
    BassMusicInterface::FadeOut(songId, stopSong, speed);
}
void CustomBassMusicInterface::FadeOutAll(bool stopSongs, double speed) {
    Lock lock(mMusicMutex);
    BassMusicInterface::FadeOutAll(stopSongs, speed);
}
void CustomBassMusicInterface::SetSongVolume(int songId, double volume) {
    Lock lock(mMusicMutex);
    BassMusicInterface::SetSongVolume(songId, volume);
}

void CustomBassMusicInterface::StopAllMusic() {
    Lock lock(mMusicMutex);
    mCurrentSong.clear();
    BassMusicInterface::StopAllMusic();
}

void CustomBassMusicInterface::Update() {
    {
        Lock lock(mMusicMutex);
        BassMusicInterface::Update();
    }
    ProcessEvents();
    bool stop;
    {
        Lock lock(mMusicMutex);
        stop = mStopRequested;
        mStopRequested = false;
    }
    if (stop) StopAllMusic();
}

void CustomBassMusicInterface::QueueEvent(const std::wstring& eventName, const std::wstring& songName,
                                          bool restart) {
    Lock lock(mMusicMutex);
    mEventQueue.push_back({songName, eventName, restart});
}

MusicSongState* CustomBassMusicInterface::FindSong(const std::wstring& name) {
    Lock lock(mMusicMutex);
    auto it = mSongs.find(name);
    return it == mSongs.end() ? nullptr : it->second;
}

void CustomBassMusicInterface::SetCurrentSongTempo(int tempo) {
    Lock lock(mMusicMutex);
    MusicSongState* song = FindSong(mCurrentSong);
    if (!song) return;
    BassMusicInfo* info = Find(song->mSongId);
    if (!info) return;
    SetTempo(info->GetHandle(), static_cast<unsigned>(std::clamp(tempo, 0, 255)));
}

bool CustomBassMusicInterface::ReportError(const std::wstring& text) {
    if (mErrorShown) return false;
    mErrorShown = true;
    std::wstring message = text;
    if (mParser)
        message += StringToWString(FormatString(" in\r\n %s line: %d", mParser->GetFileName().c_str(),
                                                mParser->GetCurrentLineNum()));
    ShowSoundMessageBox(message, L"MUSIC ERROR", MB_ICONERROR);
    return false;
}

bool CustomBassMusicInterface::Unexpected(const XMLElement& e) {
    if (e.mType == XMLElement::XML_START_TAG) return ReportError(L"Invalid Section '" + e.mValue + L"'");
    return ReportError(L"Element Not Expected '" + e.mValue + L"'");
}

bool CustomBassMusicInterface::LoadMusicDefinitions() {
    return LoadMusicDefinitions("properties\\music.xml");
}

bool CustomBassMusicInterface::LoadMusicDefinitions(const std::string& fileName) {
    Lock lock(mMusicMutex);
    XMLParser parser;
    mParser = &parser;
    if (parser.OpenFile(fileName) && !parser.HasFailed()) {
        XMLElement e;
        while (parser.NextElement(&e)) {
            if (e.mType == XMLElement::XML_START_TAG) {
                if (e.mValue != L"Music") {
                    Unexpected(e);
                    break;
                }
                if (!ReadMusicSection()) break;
            } else if (e.mType == XMLElement::XML_TEXT) {
                Unexpected(e);
                break;
            }
        }
    }
    if (parser.HasFailed()) ReportError(parser.GetErrorText());
    mParser = nullptr;
    return !mErrorShown;
}

bool CustomBassMusicInterface::ReadMusicSection() {
    XMLElement e;
    while (mParser->NextElement(&e)) {
        if (e.mType == XMLElement::XML_START_TAG) {
            if (e.mValue == L"DefaultEvents") {
                if (!ReadEvents(L"DefaultEvents", mDefaultEvents)) return false;
            } else if (e.mValue == L"Song") {
                if (!ReadSong(e)) return false;
            } else {
                return Unexpected(e);
            }
        } else if (e.mType == XMLElement::XML_TEXT) {
            return Unexpected(e);
        } else if (e.mType == XMLElement::XML_END_TAG && e.mValue == L"Music") {
            return true;
        }
    }
    return !mParser->HasFailed();
}

bool CustomBassMusicInterface::ReadEvents(const std::wstring& section,
                                          std::multimap<std::wstring, MusicEvent>& events) {
    XMLElement e;
    while (mParser->NextElement(&e)) {
        if (e.mType == XMLElement::XML_START_TAG) {
            if (e.mValue != L"Event") return Unexpected(e);
            MusicEvent event;
            if (!ReadEvent(e, event)) return false;
            events.emplace(event.mName, event);
        } else if (e.mType == XMLElement::XML_TEXT) {
            return Unexpected(e);
        } else if (e.mType == XMLElement::XML_END_TAG && e.mValue == section) {
            return true;
        }
    }
    return !mParser->HasFailed();
}

bool CustomBassMusicInterface::ReadEvent(const XMLElement& element, MusicEvent& event) {
    const std::wstring* name = element.GetAttribute(L"Name");
    if (!name) return ReportError(L"'Name' not specified on Event");
    event.mName = UpperCaseW(*name);
    if (const std::wstring* v = element.GetAttribute(L"Volume")) event.mVolume = TextToString(*v);
    if (const std::wstring* v = element.GetAttribute(L"Tempo")) event.mTempo = TextToString(*v);
    if (const std::wstring* v = element.GetAttribute(L"Offset")) event.mOffset = TextToString(*v);
    event.mMultVolume = element.GetAttribute(L"MultVolume") != nullptr;
    if (const std::wstring* v = element.GetAttribute(L"Tracks")) event.mTracks = ParseMusicList(*v);
    if (const std::wstring* v = element.GetAttribute(L"RowSync")) event.mRowSync = ParseMusicList(*v);
    XMLElement e;
    while (mParser->NextElement(&e)) {
        if (e.mType == XMLElement::XML_START_TAG || e.mType == XMLElement::XML_TEXT) return Unexpected(e);
        if (e.mType == XMLElement::XML_END_TAG) return true;
    }
    return !mParser->HasFailed();
}

bool CustomBassMusicInterface::ReadSong(const XMLElement& element) {
    auto song = std::make_unique<MusicSongState>();
    song->mVolumeCurve.SetFixed(1.0);
    const std::wstring* name = element.GetAttribute(L"Name");
    if (!name) return ReportError(L"'Name' not specified on Song");
    if (element.GetAttribute(L"NoLoop")) song->mLoop = false;
    if (const std::wstring* v = element.GetAttribute(L"Offset")) song->mOffset = AtoiW(*v);
    const std::wstring* file = element.GetAttribute(L"File");
    if (!file) return ReportError(L"'File' not specified on Song");
    if (const std::wstring* v = element.GetAttribute(L"Volume"))
        song->mVolume = static_cast<float>(std::atof(TextToString(*v).c_str()));

    std::wstring fileKey = UpperCaseW(*file);
    auto known = mFiles.find(fileKey);
    int songId;
    if (known == mFiles.end()) {
        songId = static_cast<int>(mMusicMap.size());
        if (!LoadMusic(songId, TextToString(*file))) return ReportError(L"Unable to load music: " + *file);
        mFiles[fileKey] = songId;
        BassMusicInfo* info = Find(songId);
        if (info && info->mHMusic)
            BASS_ChannelSetSync(info->mHMusic, Platform::BASS_SYNC_MIXTIME | Platform::BASS_SYNC_MUSICPOS,
                                0xFFFFFFFFFFFFFFFFull, &CustomBassMusicRowSync, this);
    } else {
        songId = known->second;
    }
    song->mSongId = songId;
    BassMusicInfo* info = Find(songId);
    if (const std::wstring* v = element.GetAttribute(L"Tempo"))
        song->mBaseTempo = AtoiW(*v);
    else if (info)
        song->mBaseTempo = GetTempo(info->GetHandle());
    if (info && info->mHMusic)
        for (int channel = 0;; ++channel) {
            int percent = GetChannelVolume(info->mHMusic, channel);
            if (percent < 0) break;
            MusicChannelState state;
            state.mBaseVolume = static_cast<float>(percent) / 100.0f;
            song->mChannels.push_back(state);
        }
    if (mSongs.count(*name)) ReportError(L"Song with name " + *name + L" already specified!");
    if (!ReadEvents(L"Song", song->mEvents)) return false;
    if (!mSongs.count(*name)) mSongs[*name] = song.release();
    return true;
}

void CustomBassMusicInterface::RestartSong(MusicSongState& song, BassMusicInfo& info) {
    BASS_DWORD handle = info.GetHandle();
    for (size_t i = 0; i < song.mChannels.size(); ++i) {
        song.mChannels[i].mVolumeCurve.SetFixed(song.mChannels[i].mBaseVolume);
        SetChannelVolume(handle, static_cast<int>(i), 0);
    }
    song.mTempoCurve.SetFixed(song.mBaseTempo);
    SetTempo(handle, static_cast<unsigned>(song.mBaseTempo));
    song.mVolumeCurve.SetFixed(1.0);
    info.mVolume = std::min(1.0 * song.mVolume, info.mVolumeCap);
    info.mVolumeAdd = 0;
    info.mStopOnFade = !song.mLoop;
    SendVolume(info);
    BASS_ChannelStop(handle);
    if (info.mHMusic)
        MusicStart(handle, song.mOffset,
                   (song.mLoop ? static_cast<BASS_DWORD>(Platform::BASS_SAMPLE_LOOP) : 0u) |
                       Platform::BASS_MUSIC_POSRESETEX | Platform::BASS_MUSIC_RAMP,
                   0);
    else
        StartStream(info, song.mOffset, !song.mLoop);
}

void CustomBassMusicInterface::ProcessEvents() {
    std::unique_lock<std::recursive_mutex> lock(mMusicMutex, std::try_to_lock);
    if (!lock.owns_lock() || mBusy) return;
    mBusy = true;

    if (mIdle && !mEventQueue.empty()) {
        QueuedMusicEvent e = mEventQueue.front();
        std::wstring target = e.mSongName.empty() ? mCurrentSong : e.mSongName;
        bool restart = target != mCurrentSong || e.mRestart;
        mCurrentSong = target;
        MusicSongState* song = FindSong(target);
        if (!song) {
            mStopRequested = true;
            mEventQueue.erase(mEventQueue.begin());
        } else {
            BassMusicInfo* info = Find(song->mSongId);
            if (restart && info) RestartSong(*song, *info);
            std::wstring name = UpperCaseW(e.mEventName);
            bool held = false;
            for (auto [it, end] = mDefaultEvents.equal_range(name); it != end; ++it)
                if (!ApplyEvent(*song, it->second)) held = true;
            for (auto [it, end] = song->mEvents.equal_range(name); it != end; ++it)
                if (!ApplyEvent(*song, it->second)) held = true;
            if (!held) mEventQueue.erase(mEventQueue.begin());
            mEventApplied = true;
        }
    }

    mIdle = true;
    MusicSongState* song = FindSong(mCurrentSong);
    BassMusicInfo* info = song ? Find(song->mSongId) : nullptr;
    if (song && info) {
        BASS_DWORD handle = info->GetHandle();
        auto step = [this](CurvedVal& curve) {
            bool apply =
                mEventApplied || (curve.mCurveType == CurvedVal::CURVE_DEFINITION && !curve.IsFinished());
            if (curve.Step()) mIdle = false;
            return apply;
        };
        if (step(song->mTempoCurve))
            SetTempo(handle, static_cast<unsigned>(static_cast<int>(song->mTempoCurve.GetValue())));
        if (step(song->mVolumeCurve)) {
            info->mVolume = std::min(song->mVolumeCurve.GetValue() * song->mVolume, info->mVolumeCap);
            SendVolume(*info);
        }
        for (size_t i = 0; i < song->mChannels.size(); ++i) {
            CurvedVal& curve = song->mChannels[i].mVolumeCurve;
            if (step(curve))
                SetChannelVolume(handle, static_cast<int>(i), static_cast<int>(curve.GetValue() * 100));
        }
    }
    if (song) mEventApplied = false;
    mBusy = false;
}

bool CustomBassMusicInterface::ApplyEvent(MusicSongState& song, const MusicEvent& event) {
    BassMusicInfo* info = Find(song.mSongId);
    HMUSIC module = info ? info->mHMusic : 0;
    if (!event.mRowSync.empty()) {
        BASS_QWORD position = BASS_ChannelGetPosition(module, Platform::BASS_POS_MUSIC_ORDER);
        int row = static_cast<int>((position >> 16) & 0xFFFF);
        if (std::find(event.mRowSync.begin(), event.mRowSync.end(), row) == event.mRowSync.end())
            return false;
    }
    SetCurveText(song.mTempoCurve, event.mTempo);
    if (event.mTracks.empty()) {
        SetCurveText(song.mVolumeCurve, event.mVolume);
    } else {
        song.mVolumeCurve.SetFixed(1.0);
        for (int track : event.mTracks) {
            if (track < 0 || track >= static_cast<int>(song.mChannels.size())) continue;
            CurvedVal& curve = song.mChannels[static_cast<size_t>(track)].mVolumeCurve;
            double before = curve.GetValue();
            SetCurveText(curve, event.mVolume);
            if (event.mMultVolume) curve.mValue1 = before;
        }
    }
    if (!event.mOffset.empty())
        BASS_ChannelSetPosition(module, static_cast<BASS_QWORD>(std::atoi(event.mOffset.c_str())),
                                Platform::BASS_POS_MUSIC_ORDER);
    return true;
}

} // namespace Sorvan
