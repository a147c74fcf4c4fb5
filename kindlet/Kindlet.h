#pragma once
// The install tool's decisions: which plug-in version is installed, whether it
// is old enough to need the installer, and the dialogue before running it.
// The outside world (message boxes, starting the installer, the machine
// settings) comes in through interfaces so that every path can be driven.

#include <cstdint>
#include <string>
#include <vector>

namespace Kindlet {

struct FlashVersion {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t revision = 0;
};

// Parses "a.b.c.d" part by part like the C runtime's wide atoi: leading blanks
// and a sign are accepted, each part stops at its first non-digit, missing
// parts are 0, and everything after the third dot is the revision.
FlashVersion ParseFlashVersion(const std::wstring& text);

// -1, 0 or 1 as installed is lower than, equal to or higher than required.
int CompareFlashVersions(const FlashVersion& installed, const FlashVersion& required);

// Reads a value below the machine hive; type, data and size may each be null
// (then it only tests that the value exists). True when the key and value exist
// and the value fits the buffer.
bool ReadRegistryString(const std::string& keyPath, const std::string& valueName, uint32_t* type, void* data,
                        uint32_t* size);

// The machine key under which the plug-in registers itself.
std::string PluginKeyPath();

enum class BoxKind { Ok, OkCancel, ErrorYesNoDefaultNo };
enum class BoxAnswer { Ok, Cancel, Yes, No, Closed };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual BoxAnswer Show(const std::wstring& text, const std::wstring& caption, BoxKind kind) = 0;
};

class InstallerRunner {
public:
    virtual ~InstallerRunner() = default;
    // Starts the installer and waits for it; false when it could not be started.
    virtual bool RunAndWait(const std::wstring& path) = 0;
};

// The program: arguments as the command line gives them (entry 0 is the
// program itself); the result is the exit code.
int wWinMain(const std::vector<std::wstring>& commandLine, MessageBoxes& boxes, InstallerRunner& runner);

extern const wchar_t* const kHelpText;

} // namespace Kindlet
