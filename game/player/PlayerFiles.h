#pragma once
// The players' own files (the player list, the profiles, the high scores) read and written so that
// damage costs nothing: a file that cannot be trusted is moved aside under a new name, never written
// over or deleted; a file that is there but cannot be read is left where it is and not written over;
// a save that fails leaves the old file whole. Each is told to the player once, in the log and in a
// message box. Every decision that depends on the disk rather than on the recorded file contents goes
// through the demo, so that a demo plays back the same messages and saves without touching the files
// of the machine it plays on.

#include <cstdint>
#include <string>
#include <vector>

namespace Sorvan {

class Buffer;
class PlayerHost;

// Player files are small; a longer one is damage and is refused before anything is read.
inline constexpr int64_t kMaxPlayerFileBytes = 16 << 20;

// The host through which player files are read and written, or nullptr without a host or while the
// application knows no data folder (the paths would fall into the working folder).
PlayerHost* PlayerFileHost();

// Unreadable: there is an entry that could not be opened or read (no permission, a folder in its
// place, an input error); nothing is known of its contents, so it is not damaged.
enum class PlayerFileState { Read, Missing, Damaged, Unreadable };

// What this copy of the game last found in a player file, or left there: nothing known (a file it never
// read), no file, or these bytes. Another copy of the game on the same data folder (one the data folder's
// lock could not keep out) may save the file meanwhile; a save first compares the disk with this, so that
// no copy saves over the other's games what it read before.
struct PlayerFileSeen {
    enum class State { Unknown, Absent, Bytes };
    State state = State::Unknown;
    std::string bytes;

    static PlayerFileSeen Absent() { return {State::Absent, {}}; }
    static PlayerFileSeen Of(const Buffer& buffer);
    // True for the same state and bytes.
    bool operator==(const PlayerFileSeen&) const = default;
};

struct PlayerFileRead {
    PlayerFileState state = PlayerFileState::Missing;
    std::string reason; // for a damaged or unreadable file: what is wrong, as "<file> <reason>" reads
    // Read: the bytes; Missing: no file; otherwise unknown until the caller knows (a file moved aside
    // leaves none).
    PlayerFileSeen seen;
};

// Reads a player file whole through the application's recorded file functions.
PlayerFileRead ReadPlayerFile(PlayerHost& host, const std::string& path, Buffer& out);

// Renames the file to "<name>.damaged", else "<name>.damaged.2" and on, never over an existing entry.
// Answers the file's new name, or empty when it could not be moved. While a demo plays back no file is
// touched: the answer recorded with the demo comes back.
std::string SetPlayerFileAside(PlayerHost& host, const std::string& path);

// Tells of one damaged file: the log at once, the message box once the game can show one. `outcome` is
// what follows for the player ("Ann starts with a new profile.").
void ReportDamagedPlayerFile(PlayerHost& host, const std::string& path, const std::string& reason,
                             const std::string& asideName, const std::wstring& outcome);
// The same for a file that could not be read, which stays where it is.
void ReportUnreadablePlayerFile(PlayerHost& host, const std::string& path, const std::string& reason,
                                const std::wstring& outcome);
// The same for a file of a later version than this game writes, which stays as it is.
void ReportNewerPlayerFile(PlayerHost& host, const std::string& path, int version,
                           const std::wstring& outcome);

// What a save finds on disk: the bytes it would write (nothing to write), the file as this copy last saw
// it (or nothing known of it: the save goes ahead), or a file that another copy changed since.
enum class PlayerFileOnDisk { HoldsThese, AsSeen, ChangedElsewhere };
// Reads the file again through the application's recorded file functions and compares.
PlayerFileOnDisk CheckPlayerFileBeforeSave(PlayerHost& host, const std::string& path, const Buffer& buffer,
                                           const PlayerFileSeen& seen);
// The log's line for a file that another copy changed; `keptQuiet` when this copy had nothing new for it.
void LogPlayerFileChangedElsewhere(const std::string& path, bool keptQuiet);

// Writes a player file through the application's recorded file functions, unless it holds these bytes
// already (nothing is written then, and that counts as a save that worked), and never over a file that
// another copy of the game changed since `seen` (this copy's bytes are then not written: quietly when they
// hold nothing new, else told as a failure). `seen` follows what the file holds after a save that worked.
// A failure is told once for a run of failures of one file: `failing` is true while the run lasts, and a
// write that works ends it. `lost` says what the old file lacks.
struct PlayerFileLoss {
    // After a failed write, which a later save tries again ("Ann's latest progress is not in it yet.").
    std::wstring notYet;
    // After another copy changed the file, which this copy then never saves over ("Ann's latest progress
    // in this copy will not be saved."): no later save is promised that will not come.
    std::wstring forGood;
};
bool WritePlayerFileTellingFailure(PlayerHost& host, const std::string& path, const Buffer& buffer,
                                   PlayerFileSeen& seen, bool& failing, const PlayerFileLoss& lost);

// Removes the temporaries that killed writers left in the data folder, in "users" and in each
// player's folder (Platform::RemoveStaleTemporaries); nothing while a demo plays back.
void RemovePlayerTemporaries(PlayerHost& host);
// The same below a data folder on disk.
void RemovePlayerTemporariesBelow(const std::string& diskDataFolder);

// Whether a folder exists.
bool PlayerFolderExists(PlayerHost& host, const std::string& folder);

// The names of the folders in `folder` that hold an entry named `file`, sorted.
std::vector<std::string> FoldersHolding(PlayerHost& host, const std::string& folder, const std::string& file);

} // namespace Sorvan
