#include "game/player/HighScores.h"

#include "framework/core/DebugOutput.h"
#include "framework/core/PathUtils.h"
#include "game/player/PlayerHost.h"
#include "game/player/PlayerFiles.h"
#include "game/player/Profile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Sorvan {

namespace {

// The reader takes at most this many bytes of a name; the writer stores no more, so that the check
// value read back is the one written.
constexpr size_t kMaxNameBytes = 255;

// Little-endian reads that never pass the end; a failed read leaves the reader spent.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool Read(void* out, size_t count) {
        if (!mData || count > mSize - mPos) {
            mPos = mSize;
            return false;
        }
        std::memcpy(out, mData + mPos, count);
        mPos += count;
        return true;
    }
    template <typename T> bool ReadLE(T* out) {
        uint8_t bytes[sizeof(T)];
        if (!Read(bytes, sizeof(T))) return false;
        uint64_t v = 0;
        for (size_t i = sizeof(T); i-- > 0;)
            v = (v << 8) | bytes[i];
        *out = static_cast<T>(v);
        return true;
    }
    bool AtEnd() const { return mPos == mSize; }
    bool Skip(size_t count) {
        if (count > mSize - mPos) {
            mPos = mSize;
            return false;
        }
        mPos += count;
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

void WriteLE(Buffer& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.WriteByte(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

HighScores::HighScores() {
    Load();
}

HighScores::HighScores(Detached) : mDetached(true) {}

HighScores::~HighScores() {
    Save();
}

std::string HighScores::FilePath() {
    return GetAppDataFolder() + "users\\hiscores.dat";
}

void HighScores::Reset() {
    for (int i = 0; i < kSize; ++i) {
        names[i].clear();
        scores[i] = 0;
        times[i] = 0;
    }
    lastPlace = -1;
}

uint32_t HighScores::CheckValue(int score, const std::string& nameBytes) {
    uint32_t check = static_cast<uint32_t>(score) ^ kCheckSeed;
    for (char c : nameBytes)
        check ^= static_cast<uint32_t>(static_cast<int>(static_cast<int8_t>(c)) * kCheckFactor);
    return check;
}

int HighScores::FindPlace(int table, int score) const {
    (void)table;
    for (int p = 1; p <= kSize; ++p)
        if (scores[p - 1] < score) return p;
    return 0;
}

int HighScores::AddScore(int table, int score) {
    int place = FindPlace(table, score);
    lastPlace = place - 1;
    if (place != 0) {
        // The moment goes through the demo, so that a played-back game enters the same entry.
        PlayerHost* host = GetPlayerHost();
        int64_t now = host ? host->GetTimeStamp() : 0;
        if (host) {
            Buffer sync;
            WriteLE(sync, static_cast<uint64_t>(now), 8);
            host->SyncThroughDemo(&sync);
            ByteReader reader(sync.GetDataPtr(), static_cast<size_t>(sync.GetDataLen()));
            reader.ReadLE(&now);
        }
        for (int i = kSize - 1; i > place - 1; --i) {
            names[i] = names[i - 1];
            scores[i] = scores[i - 1];
            times[i] = times[i - 1];
        }
        Profile* profile = host ? host->GetCurrentProfile() : nullptr;
        names[place - 1] = profile ? profile->currentUser : std::wstring();
        scores[place - 1] = score;
        times[place - 1] = now;
    }
    Save();
    return place;
}

void HighScores::Write(Buffer& out) const {
    WriteLE(out, kMagic, 4);
    for (int i = 0; i < kSize; ++i) {
        std::string bytes;
        for (wchar_t ch : names[i])
            bytes.push_back(static_cast<char>(static_cast<uint32_t>(ch) & 0xFF));
        if (bytes.size() > kMaxNameBytes) bytes.resize(kMaxNameBytes);
        WriteLE(out, bytes.size(), 2);
        if (!bytes.empty()) out.WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
        WriteLE(out, static_cast<uint32_t>(scores[i]), 4);
        WriteLE(out, CheckValue(scores[i], bytes), 4);
        WriteLE(out, static_cast<uint64_t>(times[i]), 8);
    }
}

bool HighScores::Read(const uint8_t* data, size_t size, std::string* why) {
    const bool read = ReadEntries(data, size, why);
    // A cut score (or an edited file) may stand above better ones; the table is kept best first, equal
    // scores in their stored order, so that a new score finds its place.
    struct Entry {
        std::wstring name;
        int score;
        int64_t time;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < kSize; ++i)
        entries.push_back({std::move(names[i]), scores[i], times[i]});
    const auto better = [](const Entry& a, const Entry& b) { return a.score > b.score; };
    const bool inOrder = std::is_sorted(entries.begin(), entries.end(), better);
    std::stable_sort(entries.begin(), entries.end(), better);
    for (int i = 0; i < kSize; ++i) {
        names[i] = std::move(entries[i].name);
        scores[i] = entries[i].score;
        times[i] = entries[i].time;
    }
    if (read && !inOrder) {
        if (why) *why = "holds its entries out of order";
        return false;
    }
    return read;
}

bool HighScores::ReadEntries(const uint8_t* data, size_t size, std::string* why) {
    Reset();
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    ByteReader reader(data, size);
    uint32_t magic = 0;
    if (!reader.ReadLE(&magic) || magic != kMagic)
        return fail(size == 0 ? "is empty" : "is not a table of high scores");
    bool checked = true;
    for (int i = 0; i < kSize; ++i) {
        uint16_t length = 0;
        char bytes[kMaxNameBytes];
        int32_t score = 0;
        uint32_t check = 0;
        int64_t time = 0;
        bool whole = reader.ReadLE(&length);
        size_t kept = length > kMaxNameBytes ? kMaxNameBytes : length;
        whole = whole && reader.Read(bytes, kept) && reader.Skip(length - kept) && reader.ReadLE(&score) &&
                reader.ReadLE(&check) && reader.ReadLE(&time);
        if (!whole) return fail("ends inside entry " + std::to_string(i + 1));
        std::string nameBytes(bytes, kept);
        names[i].clear();
        for (char c : nameBytes)
            names[i].push_back(static_cast<wchar_t>(static_cast<uint8_t>(c)));
        const bool holds = CheckValue(score, nameBytes) == check;
        checked = checked && holds;
        scores[i] = holds ? score : score % 256;
        times[i] = time;
    }
    if (!reader.AtEnd()) return fail("holds bytes beyond its tenth entry");
    if (!checked) return fail("holds a score that does not match its check value");
    return true;
}

void HighScores::Load() {
    Reset();
    mSeen = PlayerFileSeen();
    PlayerHost* host = mDetached ? nullptr : PlayerFileHost();
    if (!host) return;
    Buffer buffer;
    PlayerFileRead read = ReadPlayerFile(*host, FilePath(), buffer);
    mSeen = read.seen;
    if (read.state == PlayerFileState::Missing) return;
    std::string why = read.reason;
    if (read.state == PlayerFileState::Unreadable) {
        mKeepFile = true;
        ReportUnreadablePlayerFile(*host, FilePath(), why,
                                   L"The high scores start empty meanwhile, and are not saved.");
        return;
    }
    if (read.state == PlayerFileState::Read &&
        Read(buffer.GetDataPtr(), static_cast<size_t>(buffer.GetDataLen()), &why))
        return;
    // What could be read stays in the table; the file itself is kept as it was.
    const std::string aside = SetPlayerFileAside(*host, FilePath());
    mKeepFile = aside.empty();
    if (!mKeepFile) mSeen = PlayerFileSeen::Absent();
    ReportDamagedPlayerFile(*host, FilePath(), why, aside,
                            L"The high scores keep the entries that could be read.");
}

bool HighScores::AsSeen(const Buffer& table) const {
    if (mSeen.state == PlayerFileSeen::State::Bytes) return PlayerFileSeen::Of(table) == mSeen;
    if (mSeen.state == PlayerFileSeen::State::Unknown) return false;
    // No file reads as the fresh table.
    Buffer fresh;
    HighScores{Detached{}}.Write(fresh);
    return PlayerFileSeen::Of(table) == PlayerFileSeen::Of(fresh);
}

void HighScores::Save() {
    PlayerHost* host = mDetached ? nullptr : PlayerFileHost();
    if (!host) return;
    if (mKeepFile) {
        OutputDebugText("hiscores.dat could not be read or moved aside: it is not written over\n");
        return;
    }
    Buffer buffer;
    Write(buffer);
    // Only a table with something new is written: a quit or a game that entered no score wears no disk
    // and, on a full or read-only one, tells of no failure.
    if (AsSeen(buffer)) return;
    switch (CheckPlayerFileBeforeSave(*host, FilePath(), buffer, mSeen)) {
    case PlayerFileOnDisk::HoldsThese:
        mSeen = PlayerFileSeen::Of(buffer);
        mSaveFailing = false;
        return;
    case PlayerFileOnDisk::ChangedElsewhere:
        // The other copy's table stays: this one's came from what it read before, and would take the
        // other's scores away. Told once; nothing more is saved over it.
        LogPlayerFileChangedElsewhere(FilePath(), false);
        if (mSaveFailing) return;
        mSaveFailing = true;
        host->ShowPlayerFileError(L"The high scores were changed by another copy of the game after this one "
                                  L"read them.\nThey keep what the other copy saved: this copy does not save "
                                  L"over them, so its latest scores are not in them.");
        return;
    case PlayerFileOnDisk::AsSeen:
        break;
    }
    // Written beside the old file and renamed over it: a read-only or half-written file never stays.
    int error = 0;
    if (host->WritePlayerFile(FilePath(), &buffer, &error)) {
        mSeen = PlayerFileSeen::Of(buffer);
        mSaveFailing = false;
        return;
    }
    OutputDebugText("hiscores.dat could not be saved (" +
                    std::string(error ? std::strerror(error) : "no reason") + ")\n");
    // Told once for a run of failed saves; a save that works ends the run.
    if (mSaveFailing) return;
    mSaveFailing = true;
    // Without a support address the sentence that would name one is left out.
    const std::wstring support = host->GetPlayerString("SupportURL", L"");
    host->ShowPlayerFileError(
        L"Failed to create high score file!" +
        (support.empty() ? std::wstring() : L"\nPlease contact Customer Suppport at " + support + L"."));
}

} // namespace Sorvan
