// The game's own settings, the installation's client identifier and the queue of statistics calls.
#include "framework/app/SettingsBatch.h"
#include "framework/core/DebugOutput.h"
#include "framework/core/MD5.h"
#include "framework/core/PathUtils.h"
#include "framework/core/StringUtil.h"
#include "framework/resources/Buffer.h"
#include "game/app/ClientId.h"
#include "game/app/Quor3App.h"
#include "game/app/StatsTransport.h"
#include "game/player/GameData.h"
#include "game/player/Profile.h"
#include "platform/os/MachineIdentity.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace Sorvan {

namespace {

constexpr size_t kStatsQueueLimit = 4096;
// The longest queue there can be: calls join it while it is shorter than kStatsQueueLimit, and a call is a
// line of a few hundred characters. A stored queue beyond this was not written by the game (it would be
// held, sent and written back at every settings write), so it is refused, and a call that would take the
// queue past it is dropped.
constexpr size_t kStatsQueueMaxChars = 65536;
constexpr int kMaxAdapters = 16;

StatsTransport& TransportOf(Quor3App& app) {
    static NoStatsTransport none;
    return app.mStatsTransport ? *app.mStatsTransport : none;
}

// What MakeClientId makes: a digest as 32 lowercase hexadecimal digits. The identifier goes into the
// service's requests and the comma-separated metrics record as it stands.
bool IsClientId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The text before the first LF, or the whole queue.
std::string FirstLine(const std::string& queue) {
    return queue.substr(0, queue.find('\n'));
}

} // namespace

void CollectAdapterAddresses(const std::vector<AdapterAddress>& found, int* count, AdapterAddress* out) {
    int room = *count;
    int kept = 0;
    for (const AdapterAddress& a : found) {
        if (kept >= room) break;
        if (std::any_of(a.begin(), a.end(), [](uint8_t v) { return v != 0; })) out[kept++] = a;
    }
    *count = kept;
}

void ReadAdapterAddresses(int* count, AdapterAddress* out) {
    CollectAdapterAddresses(Platform::ListHardwareAddresses(), count, out);
}

std::string MakeClientIdFrom(const AdapterAddress* addresses, int count, uint32_t volumeSerial,
                             uint32_t ticks, uint32_t seconds, uint32_t freeClusters) {
    Buffer b;
    for (int i = 0; i < count; ++i)
        b.WriteBytes(addresses[i].data(), 8);
    for (uint32_t v : {volumeSerial, ticks, seconds, freeClusters})
        b.WriteLong(static_cast<int32_t>(v));
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, b.GetDataPtr(), static_cast<size_t>(b.GetDataLen()));
    uint8_t digest[16];
    MD5Final(digest, &context);
    return MD5ToHex(digest);
}

std::string MakeClientId() {
    AdapterAddress addresses[kMaxAdapters];
    int count = kMaxAdapters;
    ReadAdapterAddresses(&count, addresses);
    uint32_t serial = 0, freeClusters = 0;
    Platform::ReadVolumeNumbers(GetAppDataFolder(), &serial, &freeClusters);
    auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    uint32_t ticks =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
    uint32_t seconds = static_cast<uint32_t>(std::time(nullptr));
    return MakeClientIdFrom(addresses, count, serial, ticks, seconds, freeClusters);
}

void Quor3App::SaveSettings() {
    SorvanApp::SaveSettings();
    if (mProfile) {
        std::vector<uint8_t> summary = MakeGameData(*mProfile);
        RegistryWriteData("GameData", summary.data(), static_cast<uint32_t>(summary.size()));
        RegistryWriteWString("LastUser", mProfile->currentUser);
    }
    if (mArtResChanged) RegistryWriteInteger("ArtRes", mArtRes);
    RegistryWriteInteger("VoiceVolume", static_cast<int>(mVoiceVolume * 100));
    RegistryWriteString("ClientId", mClientId);
    RegistryWriteInteger("TipIdx", mTipIndex);
    RegistryWriteString("QueuedStatsCalls", mStatsCalls);
}

void Quor3App::LoadSettings() {
    SorvanApp::LoadSettings();
    if (!mArtResFromCommandLine) {
        int stored = 0;
        if (RegistryReadInteger("ArtRes", &stored)) {
            if (stored == 600 || stored == 768 || stored == 1200)
                SetArtResolution(stored); // a set the archive lacks falls back
            else
                OutputDebugText("ArtRes " + std::to_string(stored) + " is no art resolution; kept " +
                                std::to_string(mArtRes) + "\n");
        }
        mWidth = mArtRes * 4 / 3;
        mHeight = mArtRes;
    }
    // Each value is brought into its range after its (recorded) read: the store is a file anyone may edit.
    int volume = 0;
    if (RegistryReadIntegerIn("VoiceVolume", 0, 100, &volume)) mVoiceVolume = volume / 100.0;
    std::string id;
    if (RegistryReadString("ClientId", &id)) {
        if (IsClientId(id))
            mClientId = id;
        else if (!id.empty())
            OutputDebugText(
                "setting ClientId is no client identifier (32 lowercase hexadecimal digits); a new "
                "one is made\n");
    }
    // Counted on by one at every shutdown, which must not overflow; the menu takes it modulo its tips.
    RegistryReadIntegerIn("TipIdx", 0, INT_MAX - 1, &mTipIndex);
    std::string calls;
    if (RegistryReadString("QueuedStatsCalls", &calls)) {
        if (calls.size() <= kStatsQueueMaxChars)
            mStatsCalls = std::move(calls);
        else
            OutputDebugText("setting QueuedStatsCalls holds " + std::to_string(calls.size()) +
                            " characters, more than a queue of calls can (" +
                            std::to_string(kStatsQueueMaxChars) + "); the queue starts empty\n");
    }
    // Saved only once everything stored was read, so that no stored value is overwritten by a default.
    if (mClientId.empty()) {
        mClientId = MakeClientId();
        SettingsBatch batch;
        SaveSettings();
    }
}

void Quor3App::QueueStatsCall(const std::string& call) {
    if (mStatsCalls.size() < kStatsQueueLimit && mStatsCalls.size() + 1 + call.size() <= kStatsQueueMaxChars)
        mStatsCalls += "\n" + call;
}

void Quor3App::PumpStatsCalls() {
    StatsTransport& transport = TransportOf(*this);
    if (mStatsCallHandle != -1) {
        StatsTransport::State state = transport.GetState(mStatsCallHandle);
        if (state == StatsTransport::Pending) return;
        if (state == StatsTransport::Delivered) {
            size_t lf = mStatsCalls.find('\n');
            mStatsCalls.erase(0, lf == std::string::npos ? std::string::npos : lf + 1);
        } else {
            mStatsTransportFailed = true;
        }
        CancelStatsCall();
    }
    if (!mStatsTransportFailed && mStatsCallHandle == -1 && !mStatsCalls.empty())
        mStatsCallHandle = transport.Start(FirstLine(mStatsCalls));
}

void Quor3App::CancelStatsCall() {
    if (mStatsCallHandle == -1) return;
    TransportOf(*this).Drop(mStatsCallHandle);
    mStatsCallHandle = -1;
}

} // namespace Sorvan
