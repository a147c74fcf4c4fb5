// Demo files: recording a run's input and environment into a bit stream and
// feeding them back, update for update, during playback.
#include "framework/app/CommandLine.h"
#include "framework/app/SorvanAppBase.h"

#include "framework/core/DebugOutput.h"
#include "framework/app/DemoFile.h"
#include "framework/core/HTTPTransfer.h"
#include "framework/core/LittleEndian.h"
#include "framework/core/MersenneTwister.h"
#include "framework/core/PathUtils.h"
#include "framework/widget/WidgetManager.h"
#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"
#include "platform/window/MessageIds.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace Sorvan {

namespace {

constexpr uint32_t kDemoMagic = 0x42BEEF78;
constexpr uint32_t kDemoVersion = 2;

enum ShortRecord { kShortPointerStep = 0, kShortButton = 1 };
enum LongRecord {
    kRecPointer = 0,
    kRecActivation = 1,
    kRecMinimized = 2,
    kRecKeyDown = 3,
    kRecKeyUp = 4,
    kRecChar = 5,
    kRecClose = 6,
    kRecPointerEntered = 7,
    kRecPointerLeft = 8,
    kRecLoadingTaken = 9,
    // Not in the program's own format: the loading thread's counts, which the main menu waits on and
    // which would otherwise differ between a recording and its playback.
    kRecLoadingProgress = 10,
    kRecHTTPResult = 17,
    kRecBuffer = 18,
    kRecWheel = 21,
    kRecDisplayMode = 23,
    kRecFiller = 31,
};

// HTTP bodies travel as an int16-counted string; longer ones are cut there.
constexpr size_t kMaxDemoString = 0x7FFF;

// Transfers meet the running application's demo through this.
class AppHTTPDemoHost : public HTTPDemoHost {
public:
    bool IsPlayingDemo() override { return gSorvanAppBase && gSorvanAppBase->mPlayingDemo; }
    bool IsRecordingDemo() override { return gSorvanAppBase && gSorvanAppBase->mRecordingDemo; }
    int GetUpdateCount() override { return gSorvanAppBase ? int(gSorvanAppBase->mUpdateCount) : 0; }

    bool TakeTransferRecord(int transferId, int& result, std::string& content) override {
        SorvanAppBase* app = gSorvanAppBase;
        if (!app || !app->mPlayingDemo || app->mClosedByUser) return false;
        if (app->mDemoBroken) {
            // No record will come: end the transfer rather than leave its owner waiting.
            result = HTTP_RESULT_ABORTED;
            content.clear();
            return true;
        }
        if (!app->DemoReadHeader() || app->mDemoIsShortForm || app->mDemoRecordType != kRecHTTPResult)
            return false;
        Buffer& b = app->mDemoBuffer;
        int64_t at = b.GetReadBitPos();
        if (b.ReadNumBits(32, false) != transferId) {
            b.SetReadBitPos(at); // another transfer's record
            return false;
        }
        result = b.ReadNumBits(8, false);
        content = b.ReadString();
        app->mDemoNeedHeader = true;
        return true;
    }

    void WriteTransferRecord(int transferId, int result, const std::string& content) override {
        SorvanAppBase* app = gSorvanAppBase;
        if (!app || !app->mRecordingDemo) return;
        app->DemoWriteDelta();
        Buffer& b = app->mDemoBuffer;
        b.WriteNumBits(0, 1);
        b.WriteNumBits(kRecHTTPResult, 5);
        b.WriteNumBits(transferId, 32);
        b.WriteNumBits(result, 8);
        size_t n = std::min(content.size(), kMaxDemoString);
        b.WriteShort(static_cast<int16_t>(n));
        b.WriteBytes(content.data(), static_cast<int>(n));
    }
};

AppHTTPDemoHost gHTTPDemoHost;

void PutLong(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Little-endian reads from a whole file image; false once the bytes run out.
class FileReader {
public:
    explicit FileReader(const std::vector<uint8_t>& data) : mData(data) {}
    bool U32(uint32_t& v) {
        if (Left() < 4) return false;
        v = LoadLE32(mData.data() + mPos);
        mPos += 4;
        return true;
    }
    bool U16(uint16_t& v) {
        if (Left() < 2) return false;
        v = LoadLE16(mData.data() + mPos);
        mPos += 2;
        return true;
    }
    bool Bytes(size_t n, std::string& out) {
        if (Left() < n) return false;
        out.assign(reinterpret_cast<const char*>(mData.data() + mPos), n);
        mPos += n;
        return true;
    }
    size_t Left() const { return mData.size() - mPos; }
    size_t Pos() const { return mPos; }

private:
    const std::vector<uint8_t>& mData;
    size_t mPos = 0;
};

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::string bytes;
    if (!Platform::ReadWholeFile(GetDiskPath(path), bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

// --- The file ---

bool ParseDemoFile(const std::vector<uint8_t>& file, const std::string& productVersion, DemoFileContents& out,
                   std::string& errorText) {
    const std::string invalid = "Invalid demo file.";
    FileReader in(file);
    uint32_t magic = 0;
    if (!in.U32(magic) || magic != kDemoMagic || !in.U32(out.mVersion) || !in.U32(out.mSeed)) {
        errorText = invalid;
        return false;
    }
    uint16_t versionLength = 0;
    if (!in.U16(versionLength) || !in.Bytes(std::min<uint16_t>(versionLength, 255), out.mProductVersion)) {
        errorText = invalid;
        return false;
    }
    if (out.mProductVersion != productVersion) {
        errorText = "This demo file appears to be for '" + out.mProductVersion + "'";
        return false;
    }

    int64_t remaining = static_cast<int64_t>(in.Left());
    if (out.mVersion >= 2) {
        uint32_t markerBytes = 0;
        if (!in.U32(markerBytes)) {
            errorText = invalid;
            return false;
        }
        remaining -= 4;
        std::string block;
        if (static_cast<int64_t>(markerBytes) >= remaining || !in.Bytes(markerBytes, block)) {
            errorText = invalid;
            return false;
        }
        Buffer markers;
        markers.SetData(block.data(), static_cast<int>(block.size()));
        int32_t count = markers.ReadLong();
        int32_t read = 0;
        while (read < count && !markers.AtEnd()) {
            DemoFileMarker m;
            m.mName = markers.ReadString();
            m.mUpdate = markers.ReadLong();
            out.mMarkers.push_back(m);
            ++read;
        }
        if (read != count) {
            errorText = invalid;
            return false;
        }
        remaining -= markerBytes;
    }
    if (!in.U32(out.mLength) || remaining - 4 <= 0 || in.Left() == 0) {
        errorText = invalid;
        return false;
    }
    out.mStream.assign(file.begin() + static_cast<long>(in.Pos()), file.end());
    return true;
}

bool SorvanAppBase::ReadDemoFile(std::string& errorText) {
    std::vector<uint8_t> file;
    if (!ReadFileBytes(mDemoFileName, file)) {
        errorText = "Demo file not found: " + mDemoFileName;
        return false;
    }
    DemoFileContents demo;
    if (!ParseDemoFile(file, mProductVersion, demo, errorText)) return false;
    mRandSeed = demo.mSeed;
    SeedRand(demo.mSeed);
    mDemoMarkerList = std::move(demo.mMarkers);
    mDemoLastUpdateNum = static_cast<int>(demo.mLength);
    mDemoBuffer.Clear();
    mDemoBuffer.SetData(demo.mStream.data(), static_cast<int>(demo.mStream.size()));
    mDemoBuffer.SeekFront();
    mDemoNextRecordUpdate = 0;
    mDemoNeedHeader = true;
    mDemoLoadingComplete = false;
    mDemoBroken = false;
    return true;
}

std::vector<uint8_t> SorvanAppBase::DemoFileHeader() const {
    std::vector<uint8_t> out;
    PutLong(out, kDemoMagic);
    PutLong(out, kDemoVersion);
    PutLong(out, mRandSeed);
    // The reader takes at most 255 bytes of the version.
    std::string version = mProductVersion.substr(0, 255);
    out.push_back(static_cast<uint8_t>(version.size()));
    out.push_back(0);
    out.insert(out.end(), version.begin(), version.end());
    Buffer markers;
    markers.WriteLong(static_cast<int32_t>(mDemoMarkerList.size()));
    for (const DemoMarker& m : mDemoMarkerList) {
        markers.WriteString(m.mName);
        markers.WriteLong(m.mUpdate);
    }
    PutLong(out, static_cast<uint32_t>(markers.GetDataLen()));
    if (markers.GetDataLen() > 0)
        out.insert(out.end(), markers.GetDataPtr(), markers.GetDataPtr() + markers.GetDataLen());
    return out;
}

void SorvanAppBase::WriteDemoFile() {
    if (!mRecordingDemo) return;
    std::vector<uint8_t> out = DemoFileHeader();
    PutLong(out, static_cast<uint32_t>(mUpdateCount));
    if (mDemoBuffer.GetDataLen() > 0)
        out.insert(out.end(), mDemoBuffer.GetDataPtr(), mDemoBuffer.GetDataPtr() + mDemoBuffer.GetDataLen());

    MakeDirectories(GetFileDir(mDemoFileName, true));
    Platform::WriteFileAtomically(GetDiskPath(mDemoFileName), out.data(), out.size());
}

void SorvanAppBase::StartDemo() {
    mRandSeed = GetTickCount();
    SeedRand(mRandSeed);
    SetHTTPDemoHost(&gHTTPDemoHost);
    mDemoNextRecordUpdate = 0;
    mDemoNeedHeader = true;
    mDemoBroken = false;
    if (mRecordingDemo || mPlayingDemo) ResetHTTPTransferIds();
    if (mRecordingDemo) mDemoBuffer.Clear();
    if (mRecordingDemo && mNumberedDemosKept > 0)
        GetDemoFileNumber(mNumberedDemoPrefix, mNumberedDemosKept, true);
    if (!mPlayingDemo) return;
    std::string error;
    if (!ReadDemoFile(error)) {
        mPlayingDemo = false;
        ShowFatalError(error);
        // A failure status, not the 0 the original gives: a demo that could not be played must not read
        // as one played to its end.
        ExitProgram(1);
    }
}

// --- The record stream ---

void SorvanAppBase::DemoWriteDelta() {
    while (mUpdateCount - mDemoNextRecordUpdate > 15) {
        mDemoBuffer.WriteNumBits(15, 4);
        mDemoBuffer.WriteNumBits(0, 1);
        mDemoBuffer.WriteNumBits(kRecFiller, 5);
        mDemoNextRecordUpdate += 15;
    }
    mDemoBuffer.WriteNumBits(mUpdateCount - mDemoNextRecordUpdate, 4);
    mDemoNextRecordUpdate = mUpdateCount;
}

bool SorvanAppBase::DemoReadHeader() {
    if (mDemoNeedHeader) {
        mDemoNextRecordUpdate += mDemoBuffer.ReadNumBits(4, false);
        mDemoIsShortForm = mDemoBuffer.ReadNumBits(1, false) == 1;
        mDemoRecordType = mDemoBuffer.ReadNumBits(mDemoIsShortForm ? 1 : 5, false);
        mDemoNeedHeader = false;
    }
    return mUpdateCount == mDemoNextRecordUpdate;
}

// The record an environment read takes must be of its type: a run that left its recording stops here
// with a message, rather than reading every later field out of step.
bool SorvanAppBase::DemoTakeRecord(int type) {
    bool atEnd = mDemoNeedHeader && mDemoBuffer.AtEnd();
    bool due = DemoReadHeader();
    if (atEnd || !due || mDemoIsShortForm || mDemoRecordType != type) {
        DemoPlaybackFailed(atEnd
                               ? "the recording ended before a record of type " + std::to_string(type)
                               : "a record of type " + std::to_string(type) + " was expected at update " +
                                     std::to_string(mUpdateCount.load()) + ", the recording holds type " +
                                     std::to_string(mDemoRecordType) + (mDemoIsShortForm ? " (short)" : "") +
                                     " at update " + std::to_string(mDemoNextRecordUpdate));
        return false;
    }
    mDemoNeedHeader = true;
    return true;
}

void SorvanAppBase::DemoPlaybackFailed(const std::string& why) {
    if (mDemoBroken) return;
    mDemoBroken = true;
    mDemoError = "The demo does not match this run: " + why + ".";
    OutputDebugText(mDemoError + "\r\n");
    // Nothing further is read from the stream and no update runs past this point.
    mDemoBuffer.SetReadBitPos(mDemoBuffer.GetDataBitSize());
    mDemoNeedHeader = true;
    mDemoNextRecordUpdate = mUpdateCount;
    ShowFatalError(mDemoError);
    // The program ends with a failure status after the box, as for a demo it cannot read: with no update
    // running past this point the window would stay black and deaf to every key, click and close.
    ExitProgram(1);
}

void SorvanAppBase::DemoFeedInput() {
    ProcessDemo();
}

void SorvanAppBase::ProcessDemo() {
    WidgetManager* wm = mWidgetManager;
    while (mPlayingDemo && !mShutdown && !mDemoBroken) {
        if (mUpdateCount != mDemoNextRecordUpdate) return;
        if (mDemoNeedHeader && mDemoBuffer.AtEnd()) return;
        if (!DemoReadHeader()) return;
        mDemoNeedHeader = true;
        Buffer& b = mDemoBuffer;
        if (mDemoIsShortForm) {
            if (mDemoRecordType == kShortPointerStep) {
                mDemoMouseX += b.ReadNumBits(6, true);
                mDemoMouseY += b.ReadNumBits(6, true);
                if (wm) wm->MouseMove(mDemoMouseX, mDemoMouseY);
            } else {
                bool down = b.ReadNumBits(1, false) != 0;
                int button = b.ReadNumBits(3, true);
                if (wm) {
                    if (down)
                        wm->MouseDown(mDemoMouseX, mDemoMouseY, button);
                    else
                        wm->MouseUp(mDemoMouseX, mDemoMouseY, button);
                }
            }
            continue;
        }
        switch (mDemoRecordType) {
        case kRecPointer:
            mDemoMouseX = b.ReadNumBits(12, false);
            mDemoMouseY = b.ReadNumBits(12, false);
            if (wm) wm->MouseMove(mDemoMouseX, mDemoMouseY);
            break;
        case kRecActivation:
            mActive = b.ReadNumBits(1, false) != 0;
            SetFocusState();
            if (mActive && !mIsWindowed && wm) wm->MarkAllDirty();
            if (mIsOpeningURL && !mActive) OpenURLSucceeded(mOpeningURL);
            break;
        case kRecMinimized: {
            bool minimized = b.ReadNumBits(8, false) != 0;
            if (mShutdown || minimized == mMinimized) break;
            mMinimized = minimized;
            if (minimized) {
                Mute(true);
            } else {
                Unmute(true);
                if (wm) wm->MarkAllDirty();
            }
            SetFocusState();
            break;
        }
        case kRecKeyDown: {
            int key = b.ReadNumBits(8, false);
            if (wm) wm->KeyDown(key);
            break;
        }
        case kRecKeyUp: {
            int key = b.ReadNumBits(8, false);
            if (wm) wm->KeyUp(key);
            break;
        }
        case kRecChar: {
            bool wide = b.ReadNumBits(1, false) != 0;
            wchar_t c = static_cast<wchar_t>(b.ReadNumBits(wide ? 16 : 8, false));
            if (wm) wm->KeyChar(c);
            break;
        }
        case kRecClose:
            Shutdown();
            break;
        case kRecPointerEntered:
            mMouseIn = true;
            RefreshCursor();
            break;
        case kRecPointerLeft:
            if (wm) wm->MouseExit();
            mMouseIn = false;
            RefreshCursor();
            break;
        case kRecLoadingTaken:
            mDemoLoadingComplete = true;
            break;
        case kRecLoadingProgress:
            mDemoLoadingDone = b.ReadNumBits(32, true);
            mDemoLoadingTotal = b.ReadNumBits(32, true);
            break;
        case kRecWheel: {
            int notches = b.ReadNumBits(8, true);
            if (wm) wm->MouseWheel(notches);
            break;
        }
        case kRecDisplayMode:
            mIsWindowed = b.ReadNumBits(8, false) != 0;
            mRefreshRate = b.ReadNumBits(8, false);
            break;
        case kRecFiller:
            break;
        default:
            // An environment record nothing consumed, or a type never written:
            // the run has left its recording, and reading on would be out of step.
            mDemoNeedHeader = false;
            DemoPlaybackFailed("a record of type " + std::to_string(mDemoRecordType) + " at update " +
                               std::to_string(mDemoNextRecordUpdate) + " was not consumed");
            return;
        }
    }
}

void SorvanAppBase::ReadDemoDisplayMode() {
    if (!mPlayingDemo || mDemoBroken) return;
    if (!DemoTakeRecord(kRecDisplayMode)) return;
    mIsWindowed = mDemoBuffer.ReadNumBits(8, false) != 0;
    mRefreshRate = mDemoBuffer.ReadNumBits(8, false);
}

// --- Recording ---

namespace {

void LongHeader(Buffer& b, int type) {
    b.WriteNumBits(0, 1);
    b.WriteNumBits(type, 5);
}

} // namespace

void SorvanAppBase::DemoRecordMessage(const DeferredMessage& m) {
    Buffer& b = mDemoBuffer;
    uint32_t msg = m.mMessage;
    switch (msg) {
    case WM_ACTIVATEAPP:
        if (m.mWindow != mHWnd) return;
        DemoWriteDelta();
        LongHeader(b, kRecActivation);
        b.WriteNumBits(m.mWParam != 0 ? 1 : 0, 1);
        return;
    case WM_SIZE:
        DemoWriteDelta();
        LongHeader(b, kRecMinimized);
        b.WriteNumBits(m.mWParam == SIZE_MINIMIZED ? 1 : 0, 8);
        return;
    case WM_CLOSE:
        if (m.mWindow != mHWnd && m.mWindow != mInvisHWnd) return;
        DemoWriteDelta();
        LongHeader(b, kRecClose);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        DemoWriteDelta();
        LongHeader(b, (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) ? kRecKeyDown : kRecKeyUp);
        b.WriteNumBits(static_cast<int32_t>(m.mWParam & 0xFF), 8);
        return;
    case WM_CHAR:
        DemoWriteDelta();
        LongHeader(b, kRecChar);
        b.WriteNumBits(1, 1);
        b.WriteNumBits(static_cast<int32_t>(m.mWParam & 0xFFFF), 16);
        return;
    case WM_MOUSEWHEEL:
        DemoWriteDelta();
        LongHeader(b, kRecWheel);
        b.WriteNumBits(static_cast<int16_t>(HighWord(m.mWParam)) / WHEEL_DELTA, 8);
        return;
    default:
        break;
    }
    if (msg < WM_MOUSEMOVE || msg > WM_MBUTTONUP) return;

    // The widget manager sees scaled positions; the demo keeps what it saw.
    int x = LowWordSigned(m.mLParam), y = HighWordSigned(m.mLParam);
    if (mWidgetManager) mWidgetManager->ScaleMouseCoords(x, y);
    int dx = x - mDemoMouseX, dy = y - mDemoMouseY;
    if (dx != 0 || dy != 0) {
        DemoWriteDelta();
        if (std::abs(dx) < 32 && std::abs(dy) < 32) {
            b.WriteNumBits(1, 1);
            b.WriteNumBits(kShortPointerStep, 1);
            b.WriteNumBits(dx, 6);
            b.WriteNumBits(dy, 6);
        } else {
            LongHeader(b, kRecPointer);
            b.WriteNumBits(x, 12);
            b.WriteNumBits(y, 12);
        }
        mDemoMouseX = x;
        mDemoMouseY = y;
    }
    int button = 0;
    bool down = false;
    switch (msg) {
    case WM_LBUTTONDOWN:
        button = 1, down = true;
        break;
    case WM_LBUTTONUP:
        button = 1;
        break;
    case WM_LBUTTONDBLCLK:
        button = 2, down = true;
        break;
    case WM_RBUTTONDOWN:
        button = -1, down = true;
        break;
    case WM_RBUTTONUP:
        button = -1;
        break;
    case WM_RBUTTONDBLCLK:
        button = -2, down = true;
        break;
    case WM_MBUTTONDOWN:
        button = 3, down = true;
        break;
    case WM_MBUTTONUP:
        button = 3;
        break;
    default:
        return;
    }
    DemoWriteDelta();
    b.WriteNumBits(1, 1);
    b.WriteNumBits(kShortButton, 1);
    b.WriteNumBits(down ? 1 : 0, 1);
    b.WriteNumBits(button, 3);
}

void SorvanAppBase::DemoRecordLoadingFinished() {
    DemoWriteDelta();
    LongHeader(mDemoBuffer, kRecLoadingTaken);
}

void SorvanAppBase::DemoRecordLoadingProgress() {
    if (mDemoLoadingNotedUpdate == mUpdateCount) return;
    mDemoLoadingNotedUpdate = mUpdateCount;
    const int done = mCompletedLoadingThreadTasks, total = mNumLoadingThreadTasks;
    if (done == mDemoLoadingDone && total == mDemoLoadingTotal) return;
    mDemoLoadingDone = done;
    mDemoLoadingTotal = total;
    DemoWriteDelta();
    LongHeader(mDemoBuffer, kRecLoadingProgress);
    mDemoBuffer.WriteNumBits(done, 32);
    mDemoBuffer.WriteNumBits(total, 32);
}

void SorvanAppBase::DemoRecordDisplayMode() {
    DemoWriteDelta();
    LongHeader(mDemoBuffer, kRecDisplayMode);
    mDemoBuffer.WriteNumBits(mIsWindowed ? 1 : 0, 8);
    mDemoBuffer.WriteNumBits(mRefreshRate, 8);
}

void SorvanAppBase::DemoRecordMouseIn(bool inside) {
    DemoWriteDelta();
    LongHeader(mDemoBuffer, inside ? kRecPointerEntered : kRecPointerLeft);
}

// --- Values passed through the demo ---

void SorvanAppBase::DemoSyncBuffer(Buffer* buffer) {
    if (mPlayingDemo) {
        if (mClosedByUser || mDemoBroken) return;
        if (!DemoTakeRecord(kRecBuffer)) return;
        uint32_t length = static_cast<uint32_t>(mDemoBuffer.ReadNumBits(32, false));
        int64_t bitsLeft = mDemoBuffer.GetDataBitSize() - mDemoBuffer.GetReadBitPos();
        if (static_cast<int64_t>(length) * 8 > bitsLeft || length > 0x7FFFFFFFu) {
            DemoPlaybackFailed("a synchronised value is longer than the stream");
            return;
        }
        std::vector<uint8_t> bytes(length);
        for (uint32_t i = 0; i < length; ++i)
            bytes[i] = static_cast<uint8_t>(mDemoBuffer.ReadNumBits(8, false));
        buffer->Clear();
        buffer->SetData(bytes.data(), static_cast<int>(length));
    } else if (mRecordingDemo) {
        DemoWriteDelta();
        LongHeader(mDemoBuffer, kRecBuffer);
        int n = buffer->GetDataLen();
        mDemoBuffer.WriteNumBits(n, 32);
        const uint8_t* p = buffer->GetDataPtr();
        for (int i = 0; i < n; ++i)
            mDemoBuffer.WriteNumBits(p[i], 8);
    }
}

void SorvanAppBase::DemoSyncString(std::string* text) {
    Buffer b;
    b.WriteString(text->substr(0, kMaxDemoString));
    DemoSyncBuffer(&b);
    b.SeekFront();
    *text = b.ReadString();
}

void SorvanAppBase::DemoSyncBool(bool* value) {
    Buffer b;
    b.WriteBoolean(*value);
    DemoSyncBuffer(&b);
    b.SeekFront();
    *value = b.ReadBoolean();
}

} // namespace Sorvan
