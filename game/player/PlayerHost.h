#pragma once
#include <cstdint>
#include <string>

namespace Sorvan {

class Buffer;
class Profile;

// What a note about the players' files tells of; the message box's header follows it.
enum class PlayerFileNote {
    Damaged,     // moved aside
    Unreadable,  // left in place and not written over while it cannot be read
    Newer,       // from a later version of the game: used as it is and never written over
    NotSaved,    // a save failed; the file keeps what it held
    ListedAgain, // players listed again from their folders under names that may not be theirs
};

// What the players' files and records need of the running game: its recorded file functions and
// settings, the demo (recorded or played back), the moment a score is entered, the current profile,
// the messages to the player, and the steps after a change of player. The game application implements
// it and installs itself with SetPlayerHost; tests install a host of their own. Without a host no
// player file is read or written, no folder is touched, nothing is shown and a score has no time.
class PlayerHost {
public:
    virtual ~PlayerHost() = default;

    // True while a demo plays back: the players' folders of this machine are then left alone.
    virtual bool PlaysBackDemo() = 0;
    // Recording: the buffer goes into the demo; playback: the recorded one replaces it.
    virtual void SyncThroughDemo(Buffer* buffer) = 0;
    // The application's recorded file functions.
    virtual bool ReadPlayerFileUpTo(const std::string& path, Buffer* buffer, int64_t maxBytes) = 0;
    // False when the file could not be replaced (it then keeps what it held); `error` gets the
    // system's error number, 0 when none is known (or while a demo plays back).
    virtual bool WritePlayerFile(const std::string& path, const Buffer* buffer, int* error) = 0;
    virtual bool PlayerFileExists(const std::string& path) = 0;
    // The application's stored settings.
    virtual bool ReadPlayerSetting(const std::string& name, std::wstring* value) = 0;
    virtual bool WritePlayerSetting(const std::string& name, const std::wstring& value) = 0;
    // Keeps a note about a player file until the game can show it (or, as the game ends, shows it).
    virtual void NotePlayerFile(PlayerFileNote kind, const std::wstring& text) = 0;
    // The moment a high score is entered.
    virtual int64_t GetTimeStamp() = 0;
    // The player at the machine, nullptr before there is one.
    virtual Profile* GetCurrentProfile() = 0;
    // Whether the game draws its own cursors; a profile starts with the game's choice.
    virtual bool UsesCustomCursors() = 0;
    // A modal message with one OK button.
    virtual void ShowPlayerMessage(const std::wstring& header, const std::wstring& text) = 0;
    // A modal error box after which the program goes on.
    virtual void ShowPlayerFileError(const std::wstring& text) = 0;
    // A text of the game's string table.
    virtual std::wstring GetPlayerString(const std::string& name, const std::wstring& defaultValue) = 0;
    // The current player changed (the profile tells of a rename).
    virtual void OnUserChanged() = 0;
    // The current player was deleted: the social browsers start again without that player's sign-in.
    virtual void ResetSocialBrowsers() = 0;
};

void SetPlayerHost(PlayerHost* host);
PlayerHost* GetPlayerHost();

} // namespace Sorvan
