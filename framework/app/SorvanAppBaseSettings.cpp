// Settings in the registry store and the registry and file accesses whose
// results pass through demos: live on the machine, recorded while recording,
// taken from the demo while playing back.
#include "framework/app/SorvanAppBase.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/LittleEndian.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/resources/PakInterface.h"
#include "platform/os/FileSystem.h"
#include "platform/registry/RegistryStore.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Sorvan {

namespace {

constexpr int kRecRegistryRead = 11;
constexpr int kRecRegistryWrite = 12;
constexpr int kRecFileExists = 14;
constexpr int kRecFileRead = 15;
constexpr int kRecFileWrite = 16;
// The first try of a string read; a longer value costs a second read.
constexpr uint32_t kStringReadBytes = 2046;

} // namespace

// --- Key paths ---

namespace {

// "SOFTWARE\" + key (one trailing separator dropped), then the value name's
// subkey before its last '\'.
bool SplitRegistryName(const std::string& regKey, const std::string& name, std::string& path,
                       std::string& value) {
    std::string key = regKey;
    if (!key.empty() && (key.back() == '\\' || key.back() == '/')) key.pop_back();
    if (key.empty()) return false;
    path = "SOFTWARE\\" + key;
    size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        value = name;
    } else {
        path.append("\\").append(name, 0, slash);
        value = name.substr(slash + 1);
    }
    return true;
}

} // namespace

// --- Registry ---

bool SorvanAppBase::RegistryWrite(const std::string& name, uint32_t type, const uint8_t* data,
                                  uint32_t count) {
    std::string path, value;
    if (!SplitRegistryName(mRegKey, name, path, value)) return false;
    if (mPlayingDemo) {
        if (mClosedByUser || mDemoBroken) return true;
        if (!DemoTakeRecord(kRecRegistryWrite)) return true;
        return mDemoBuffer.ReadNumBits(1, false) != 0;
    }
    Sorvan::Platform::RegistryStore& store =
        Sorvan::Platform::RegistryStore::Hive(Sorvan::Platform::RegHive::CurrentUser);
    bool ok = store.CreateKey(path) == Sorvan::Platform::RegResult::Ok &&
              store.SetValue(path, value, type, data, count) == Sorvan::Platform::RegResult::Ok;
    if (mRecordingDemo) {
        DemoWriteDelta();
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(kRecRegistryWrite, 5);
        mDemoBuffer.WriteNumBits(ok ? 1 : 0, 1);
    }
    if (!ok) TellSettingsProblems();
    return ok;
}

void SorvanAppBase::TellSettingsProblems() {
    if (mPrimaryThreadId != std::thread::id() && std::this_thread::get_id() != mPrimaryThreadId) return;
    const std::string problem =
        Sorvan::Platform::RegistryStore::Hive(Sorvan::Platform::RegHive::CurrentUser).TakeNewProblem();
    if (problem.empty()) return;
    OutputDebugText(problem + "\r\n");
    ShowMessageBoxW(UTF8ToWString(problem), L"SETTINGS", MB_OK | MB_ICONWARNING);
}

bool SorvanAppBase::ReadLiveSetting(const std::string& name, std::string* value) {
    std::string path, entry;
    if (!SplitRegistryName(mRegKey, name, path, entry)) return false;
    Sorvan::Platform::RegistryStore& store =
        Sorvan::Platform::RegistryStore::Hive(Sorvan::Platform::RegHive::CurrentUser);
    uint32_t type = Sorvan::Platform::REG_NONE, size = 0;
    if (store.QueryValue(path, entry, &type, nullptr, &size) != Sorvan::Platform::RegResult::Ok ||
        type != Sorvan::Platform::REG_SZ || size > 4096)
        return false;
    std::vector<uint8_t> bytes(size);
    if (store.QueryValue(path, entry, &type, bytes.data(), &size) != Sorvan::Platform::RegResult::Ok)
        return false;
    *value = WStringToString(Platform::RegistryTextFromBytes(bytes.data(), size));
    return true;
}

bool SorvanAppBase::WriteLiveSetting(const std::string& name, const std::string& value) {
    std::string path, entry;
    if (!SplitRegistryName(mRegKey, name, path, entry)) return false;
    Sorvan::Platform::RegistryStore& store =
        Sorvan::Platform::RegistryStore::Hive(Sorvan::Platform::RegHive::CurrentUser);
    std::vector<uint8_t> bytes = Platform::RegistryTextBytes(StringToWString(value));
    const bool ok = store.CreateKey(path) == Sorvan::Platform::RegResult::Ok &&
                    store.SetValue(path, entry, Sorvan::Platform::REG_SZ, bytes.data(),
                                   static_cast<uint32_t>(bytes.size())) == Sorvan::Platform::RegResult::Ok;
    if (!ok) TellSettingsProblems();
    return ok;
}

bool SorvanAppBase::RegistryWriteString(const std::string& name, const std::string& value) {
    return RegistryWriteWString(name, StringToWString(value));
}

bool SorvanAppBase::RegistryWriteWString(const std::string& name, const std::wstring& value) {
    std::vector<uint8_t> bytes = Platform::RegistryTextBytes(value);
    return RegistryWrite(name, Sorvan::Platform::REG_SZ, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool SorvanAppBase::RegistryWriteInteger(const std::string& name, int value) {
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
    return RegistryWrite(name, Sorvan::Platform::REG_DWORD, bytes, 4);
}

bool SorvanAppBase::RegistryWriteBoolean(const std::string& name, bool value) {
    return RegistryWriteInteger(name, value ? 1 : 0);
}

bool SorvanAppBase::RegistryWriteData(const std::string& name, const uint8_t* data, uint32_t count) {
    return RegistryWrite(name, Sorvan::Platform::REG_BINARY, data, count);
}

bool SorvanAppBase::RegistryRead(Sorvan::Platform::RegHive root, const std::string& name, uint32_t* type,
                                 uint8_t* data, uint32_t* count) {
    std::string path, value;
    if (!SplitRegistryName(mRegKey, name, path, value)) return false;
    uint32_t capacity = count ? *count : 0;
    if (mPlayingDemo) {
        if (mClosedByUser || mDemoBroken) return false;
        if (!DemoTakeRecord(kRecRegistryRead)) return false;
        if (mDemoBuffer.ReadNumBits(1, false) == 0) return false;
        uint32_t recordedType = static_cast<uint32_t>(mDemoBuffer.ReadNumBits(32, false));
        uint32_t length = static_cast<uint32_t>(mDemoBuffer.ReadNumBits(32, false));
        // The recorded bytes must fit both the caller's buffer and what the stream holds.
        int64_t bitsLeft = mDemoBuffer.GetDataBitSize() - mDemoBuffer.GetReadBitPos();
        if (length > capacity || static_cast<int64_t>(length) * 8 > bitsLeft) {
            DemoPlaybackFailed("a registry value of " + std::to_string(length) + " bytes for '" + name +
                               "' does not fit");
            return false;
        }
        for (uint32_t i = 0; i < length; ++i) {
            uint8_t b = static_cast<uint8_t>(mDemoBuffer.ReadNumBits(8, false));
            if (data) data[i] = b;
        }
        if (type) *type = recordedType;
        if (count) *count = length;
        return true;
    }
    Sorvan::Platform::RegistryStore& store = Sorvan::Platform::RegistryStore::Hive(root);
    uint32_t size = capacity;
    Sorvan::Platform::RegResult r = store.QueryValue(path, value, type, data, &size);
    bool ok = r == Sorvan::Platform::RegResult::Ok;
    if (count && (ok || r == Sorvan::Platform::RegResult::MoreData)) *count = size;
    if (mRecordingDemo) {
        DemoWriteDelta();
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(kRecRegistryRead, 5);
        mDemoBuffer.WriteNumBits(ok ? 1 : 0, 1);
        if (ok) {
            mDemoBuffer.WriteNumBits(static_cast<int32_t>(type ? *type : 0), 32);
            mDemoBuffer.WriteNumBits(static_cast<int32_t>(size), 32);
            for (uint32_t i = 0; i < size; ++i)
                mDemoBuffer.WriteNumBits(data ? data[i] : 0, 8);
        }
    }
    return ok;
}

bool SorvanAppBase::RegistryReadValue(const std::string& name, uint32_t* type, uint8_t* data,
                                      uint32_t* count) {
    return RegistryRead(Sorvan::Platform::RegHive::CurrentUser, name, type, data, count);
}

namespace {

// Whether the record due next is a string read's second try: a found REG_SZ
// longer than the first try could take. Playback cannot learn that from the
// first try's record, which holds only "not found".
bool PeekLongStringRecord(Buffer& stream, bool needHeader, bool shortForm, int recordType, int updateCount,
                          int nextUpdate, uint32_t* length) {
    int64_t at = stream.GetReadBitPos();
    bool match = false;
    if (needHeader) {
        nextUpdate += stream.ReadNumBits(4, false);
        shortForm = stream.ReadNumBits(1, false) == 1;
        recordType = stream.ReadNumBits(shortForm ? 1 : 5, false);
    }
    if (nextUpdate == updateCount && !shortForm && recordType == kRecRegistryRead &&
        stream.ReadNumBits(1, false) == 1 &&
        static_cast<uint32_t>(stream.ReadNumBits(32, false)) == Sorvan::Platform::REG_SZ) {
        *length = static_cast<uint32_t>(stream.ReadNumBits(32, false));
        match = *length > kStringReadBytes;
    }
    stream.SetReadBitPos(at);
    return match;
}

} // namespace

bool SorvanAppBase::RegistryReadWString(const std::string& name, std::wstring* value) {
    std::vector<uint8_t> data(kStringReadBytes);
    uint32_t type = Sorvan::Platform::REG_NONE;
    uint32_t count = kStringReadBytes;
    if (RegistryReadValue(name, &type, data.data(), &count)) {
        if (type != Sorvan::Platform::REG_SZ) return false;
        *value = Platform::RegistryTextFromBytes(data.data(), count);
        return true;
    }
    uint32_t needed = 0;
    if (mPlayingDemo) {
        if (mClosedByUser || mDemoBroken ||
            !PeekLongStringRecord(mDemoBuffer, mDemoNeedHeader, mDemoIsShortForm, mDemoRecordType,
                                  mUpdateCount, mDemoNextRecordUpdate, &needed))
            return false;
    } else {
        if (type != Sorvan::Platform::REG_SZ) return false;
        needed = count;
    }
    // Nothing larger is a setting (the store leaves such values out): a recording that claims one is not
    // trusted with the memory.
    if (needed > Platform::kMaxRegistryValueBytes) {
        std::string why = "a text setting of " + std::to_string(needed) + " bytes for '" + name +
                          "' is larger than any setting";
        if (mPlayingDemo)
            DemoPlaybackFailed(why);
        else
            OutputDebugText(why + "; it is not read\n");
        return false;
    }
    count = needed & ~1u;
    data.assign(count, 0);
    type = Sorvan::Platform::REG_NONE;
    if (!RegistryReadValue(name, &type, data.data(), &count) || type != Sorvan::Platform::REG_SZ)
        return false;
    *value = Platform::RegistryTextFromBytes(data.data(), count);
    return true;
}

bool SorvanAppBase::RegistryReadString(const std::string& name, std::string* value) {
    std::wstring wide;
    if (!RegistryReadWString(name, &wide)) return false;
    *value = WStringToString(wide);
    return true;
}

bool SorvanAppBase::RegistryReadInteger(const std::string& name, int* value) {
    uint8_t bytes[4] = {};
    uint32_t type = Sorvan::Platform::REG_NONE;
    uint32_t count = 4;
    if (!RegistryReadValue(name, &type, bytes, &count)) return false;
    if (type != Sorvan::Platform::REG_DWORD || count != 4) return false;
    *value = static_cast<int>(LoadLE32(bytes));
    return true;
}

namespace {

int BroughtInto(const std::string& name, int value, int low, int high) {
    int kept = std::clamp(value, low, high);
    if (kept != value)
        OutputDebugText("setting " + name + " = " + std::to_string(value) + " is outside " +
                        std::to_string(low) + ".." + std::to_string(high) + "; " + std::to_string(kept) +
                        " is used\n");
    return kept;
}

} // namespace

bool SorvanAppBase::RegistryReadIntegerIn(const std::string& name, int low, int high, int* value) {
    int stored = 0;
    if (!RegistryReadInteger(name, &stored)) return false;
    *value = BroughtInto(name, stored, low, high);
    return true;
}

bool SorvanAppBase::RegistryReadBoolean(const std::string& name, bool* value) {
    int v = 0;
    if (!RegistryReadInteger(name, &v)) return false;
    *value = v != 0;
    return true;
}

bool SorvanAppBase::RegistryEraseValue(const std::wstring& name) {
    std::string path, value;
    if (!SplitRegistryName(mRegKey, WStringToString(name), path, value)) return false;
    const Sorvan::Platform::RegResult result =
        Sorvan::Platform::RegistryStore::Hive(Sorvan::Platform::RegHive::CurrentUser)
            .DeleteValue(path, value);
    if (result == Sorvan::Platform::RegResult::IoError) TellSettingsProblems();
    return result == Sorvan::Platform::RegResult::Ok;
}

// --- Files ---

bool SorvanAppBase::WriteBytesToFile(const std::string& path, const void* data, int count) {
    if (mPlayingDemo) {
        if (mClosedByUser || mDemoBroken) return true;
        if (!DemoTakeRecord(kRecFileWrite)) return true;
        return mDemoBuffer.ReadNumBits(1, false) != 0;
    }
    MakeDirectories(GetFileDir(path, true));
    // Written beside the target and renamed over it, so that a failed write
    // leaves the previous file whole.
    bool ok =
        Platform::WriteFileAtomically(GetDiskPath(path), data, count > 0 ? static_cast<size_t>(count) : 0);
    if (mRecordingDemo) {
        DemoWriteDelta();
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(kRecFileWrite, 5);
        mDemoBuffer.WriteNumBits(ok ? 1 : 0, 1);
    }
    return ok;
}

bool SorvanAppBase::WriteBufferToFile(const std::string& path, const Buffer* buffer) {
    return WriteBytesToFile(path, buffer->GetDataPtr(), buffer->GetDataLen());
}

// The font code's file access goes through the demo-recorded versions.
bool SorvanAppBase::ReadBufferFromFile(const std::string& path, std::vector<uint8_t>* out, bool liveOnly) {
    out->clear();
    Buffer buffer;
    if (!ReadBufferFromFile(path, &buffer, liveOnly)) return false;
    const uint8_t* data = buffer.GetDataPtr();
    if (data) out->assign(data, data + buffer.GetDataLen());
    return true;
}

// The font cache: never recorded into or played from a demo (its reads are live too), since the loading
// thread writes it at whatever update the loading has reached. During playback nothing is written, as no
// write of a played-back run touches a file; the write answers true, as a played-back write does.
bool SorvanAppBase::WriteBytesToFile(const std::string& path, const void* data, size_t size) {
    if (mPlayingDemo) return true;
    if (size > static_cast<size_t>(INT_MAX)) return false;
    MakeDirectories(GetFileDir(path, true));
    return Platform::WriteFileAtomically(GetDiskPath(path), data, size);
}

bool SorvanAppBase::ReadBufferFromFile(const std::string& path, Buffer* buffer, bool liveOnly) {
    return ReadFileIntoBuffer(path, buffer, liveOnly, INT_MAX);
}

bool SorvanAppBase::ReadBufferFromFileUpTo(const std::string& path, Buffer* buffer, int64_t maxBytes) {
    return ReadFileIntoBuffer(path, buffer, false, std::min<int64_t>(maxBytes, INT_MAX));
}

bool SorvanAppBase::ReadFileIntoBuffer(const std::string& path, Buffer* buffer, bool liveOnly,
                                       int64_t maxBytes) {
    if (mPlayingDemo && !liveOnly) {
        if (mClosedByUser || mDemoBroken) return false;
        if (!DemoTakeRecord(kRecFileRead)) return false;
        if (mDemoBuffer.ReadNumBits(1, false) == 0) return false;
        uint32_t length = static_cast<uint32_t>(mDemoBuffer.ReadNumBits(32, false));
        int64_t bitsLeft = mDemoBuffer.GetDataBitSize() - mDemoBuffer.GetReadBitPos();
        if (static_cast<int64_t>(length) * 8 > bitsLeft || length > 0x7FFFFFFFu) {
            DemoPlaybackFailed("the recorded file '" + path + "' is longer than the stream");
            return false;
        }
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; ++i)
            bytes[i] = static_cast<uint8_t>(mDemoBuffer.ReadNumBits(8, false));
        buffer->Clear();
        buffer->SetData(bytes.data(), static_cast<int>(length));
        return true;
    }
    bool record = mRecordingDemo && !liveOnly;
    PakFileHandle* f = PakFOpen(path.c_str(), "rb");
    int64_t size = -1;
    if (f && PakFSeek(f, 0, SEEK_END) == 0) size = PakFTell(f);
    // A file a Buffer cannot hold (or longer than the caller allows) fails whole; it is never read
    // as empty or cut.
    bool ok = f && size >= 0 && size <= maxBytes && PakFSeek(f, 0, SEEK_SET) == 0;
    std::vector<uint8_t> bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        // A short read (an I/O error) fails as well: a cut file is not handed on as the whole one.
        ok = bytes.empty() ||
             PakFRead(bytes.data(), 1, static_cast<int>(bytes.size()), f) == static_cast<size_t>(size);
    }
    if (f) PakFClose(f);
    if (!ok) {
        if (record) {
            DemoWriteDelta();
            mDemoBuffer.WriteNumBits(0, 1);
            mDemoBuffer.WriteNumBits(kRecFileRead, 5);
            mDemoBuffer.WriteNumBits(0, 1);
        }
        return false;
    }
    buffer->Clear();
    buffer->SetData(bytes.data(), static_cast<int>(bytes.size()));
    if (record) {
        DemoWriteDelta();
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(kRecFileRead, 5);
        mDemoBuffer.WriteNumBits(1, 1);
        mDemoBuffer.WriteNumBits(static_cast<int32_t>(bytes.size()), 32);
        for (uint8_t b : bytes)
            mDemoBuffer.WriteNumBits(b, 8);
    }
    return true;
}

bool SorvanAppBase::FileExists(const std::string& path) {
    if (mPlayingDemo) {
        if (mClosedByUser || mDemoBroken) return true;
        if (!DemoTakeRecord(kRecFileExists)) return true;
        return mDemoBuffer.ReadNumBits(1, false) != 0;
    }
    PakFileHandle* f = PakFOpen(path.c_str(), "rb");
    bool exists = f != nullptr;
    if (f) PakFClose(f);
    if (mRecordingDemo) {
        DemoWriteDelta();
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(kRecFileExists, 5);
        mDemoBuffer.WriteNumBits(exists ? 1 : 0, 1);
    }
    return exists;
}

// --- The framework's own settings ---

void SorvanAppBase::SaveSettings() {
    RegistryWriteInteger("MusicVolume", static_cast<int>(mMusicVolume * 100));
    RegistryWriteInteger("SfxVolume", static_cast<int>(mSfxVolume * 100));
    RegistryWriteInteger("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    RegistryWriteInteger("ScreenMode", mIsWindowed ? 0 : 1);
    RegistryWriteInteger("PreferredX", mPreferredX);
    RegistryWriteInteger("PreferredY", mPreferredY);
    RegistryWriteInteger("PreferredWidth", mPreferredWidth);
    RegistryWriteInteger("PreferredHeight", mPreferredHeight);
    RegistryWriteInteger("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    RegistryWriteInteger("InProgress", 0);
    RegistryWriteBoolean("WaitForVSync", mWaitForVSync);
}

void SorvanAppBase::TakeRegistryKey() {
    mRegKey = WStringToString(GetString("RegistryKey", StringToWString(mRegKey)));
}

void SorvanAppBase::LoadSettings() {
    mReadFromRegistry = true;
    TakeRegistryKey();
    if (mRegKey.empty()) return;

    // Every value is brought into its range after its (recorded) read: the store is a file anyone may edit.
    int v = 0;
    std::string toolPath;
    if (RegistryReadString("ResourceToolPath", &toolPath)) {
        if (toolPath.size() < PATH_MAX)
            mResourceToolPath = toolPath;
        else
            OutputDebugText("setting ResourceToolPath is longer than any path; not used\n");
    }
    // Volumes are stored in hundredths; what the sound and music libraries take is 0..1.
    if (RegistryReadIntegerIn("MusicVolume", 0, 100, &v)) mMusicVolume = v / 100.0;
    if (RegistryReadIntegerIn("SfxVolume", 0, 100, &v)) mSfxVolume = v / 100.0;
    // Only 0 and 1 are ever saved; a larger count would need as many unmutes, and could overflow.
    if (RegistryReadIntegerIn("Muted", 0, 1, &v)) mMuteCount = v;
    if (RegistryReadInteger("ScreenMode", &v)) mIsWindowed = (v == 0) && !mForceFullscreen;
    // The window goes within the screen (the window code then keeps it inside the work area). -1 says
    // "never placed" or "no size chosen" and stays; a size of nothing or less means the same.
    const WinRect screen = WindowSystem::VirtualScreen();
    auto position = [&](const char* name, int low, int high, int& out) {
        if (RegistryReadInteger(name, &v)) out = v == -1 ? -1 : BroughtInto(name, v, low, high);
    };
    auto size = [&](const char* name, int extent, int& out) {
        if (!RegistryReadInteger(name, &v)) return;
        if (v < 1 && v != -1) {
            OutputDebugText("setting " + std::string(name) + " = " + std::to_string(v) +
                            " is no size; -1 is used\n");
            v = -1;
        }
        out = v == -1 ? -1 : BroughtInto(name, v, 1, extent);
    };
    position("PreferredX", screen.left, screen.right, mPreferredX);
    position("PreferredY", screen.top, screen.bottom, mPreferredY);
    size("PreferredWidth", screen.Width(), mPreferredWidth);
    size("PreferredHeight", screen.Height(), mPreferredHeight);
    if (RegistryReadInteger("CustomCursors", &v)) EnableCustomCursors(v != 0);
    if (RegistryReadInteger("WaitForVSync", &v)) mWaitForVSync = v != 0;
    if (RegistryReadInteger("InProgress", &v)) mLastShutdownWasGraceful = (v == 0);
    if (!mIsScreenSaver) RegistryWriteInteger("InProgress", 1);
}

} // namespace Sorvan
