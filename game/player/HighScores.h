#pragma once
#include "framework/resources/Buffer.h"
#include "game/player/PlayerFiles.h"

#include <cstdint>
#include <string>

namespace Sorvan {

// The machine's top ten of final scores, shared by all local players, kept in users\hiscores.dat. Each
// entry's score is tied to its stored name by a check value, so an edited score is cut down on loading.
// A file that is not whole (or holds a cut score, or entries out of order) is moved aside and told of
// before the table is saved again; one that cannot be moved aside, or cannot be read, is never written
// over. A save that fails is told once, until a save works again. The table is written only when it
// differs from what the file held when it was read or last saved (none: the fresh table), and never over a
// table that another copy of the game saved after this one read it (PlayerFiles.h).
class HighScores {
public:
    static constexpr int kSize = 10;
    static constexpr uint32_t kMagic = 0xB9E7E3F9;
    // The check value: the score xor kCheckSeed, then xor each stored name byte (signed) times
    // kCheckFactor. Old files carry these; never change them.
    static constexpr uint32_t kCheckSeed = 0x5A17C3E9;
    static constexpr int kCheckFactor = 7;

    // A fresh table, then the file's.
    HighScores();
    // A fresh table that reads and writes no file.
    struct Detached {};
    explicit HighScores(Detached);
    // Saves.
    virtual ~HighScores();

    // Enters the current player's score when it earns a place and saves (when it took one): the place 1
    // to 10, or 0.
    // The table index is always 0.
    virtual int AddScore(int table, int score);
    // The place the score would take (below any equal score), 1 to 10, or 0.
    int FindPlace(int table, int score) const;
    void Load();
    void Save();

    // The file's bytes for this table, and the table of given bytes (what Load does with the file).
    void Write(Buffer& out) const;
    // True for a whole file whose every check value holds and whose entries are best first. Otherwise
    // the entries read before the damage are kept (a score whose check fails cut as described) and `why`
    // says what is wrong. Either way the table is left best first.
    bool Read(const uint8_t* data, size_t size, std::string* why = nullptr);
    void Reset();
    static uint32_t CheckValue(int score, const std::string& nameBytes);
    static std::string FilePath();

    std::wstring names[kSize];
    int scores[kSize] = {};
    int64_t times[kSize] = {}; // seconds since 1970 (UTC)
    int lastPlace = -1;        // where the last offered score went, -1 when it did not enter

private:
    bool ReadEntries(const uint8_t* data, size_t size, std::string* why);
    // True when the table is what the file holds as last read or saved by this object.
    bool AsSeen(const Buffer& table) const;

    bool mDetached = false;
    bool mKeepFile = false;    // the file could not be read, or is damaged and could not be moved aside
    bool mSaveFailing = false; // the last save failed (and was told)
    PlayerFileSeen mSeen;      // what the file held when this object read or last saved it
};

} // namespace Sorvan
