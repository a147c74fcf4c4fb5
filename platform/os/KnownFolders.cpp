#include "platform/os/KnownFolders.h"

#include "platform/os/FileSystem.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace Sorvan::Platform {

namespace {

std::string Trimmed(std::string s) {
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// XDG: a variable that is unset, empty or not absolute is ignored.
std::string FromEnvironment(const char* name, const char* fallbackBelowHome) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return Trimmed(v);
    return HomeFolder() + "/" + fallbackBelowHome;
}

} // namespace

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return Trimmed(home);
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return Trimmed(pw->pw_dir);
    return "/tmp";
}

std::string UserDataHome() {
    return FromEnvironment("XDG_DATA_HOME", ".local/share");
}

std::string UserConfigHome() {
    return FromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::string DesktopFolder() {
    std::string home = HomeFolder();
    std::string text;
    if (ReadWholeFile(UserConfigHome() + "/user-dirs.dirs", text)) {
        // Lines look like XDG_DESKTOP_DIR="$HOME/Desktop".
        size_t at = 0;
        while (at < text.size()) {
            size_t eol = text.find('\n', at);
            std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
            at = eol == std::string::npos ? text.size() : eol + 1;
            const std::string key = "XDG_DESKTOP_DIR=\"";
            if (line.compare(0, key.size(), key) != 0) continue;
            std::string value = line.substr(key.size());
            size_t quote = value.find('"');
            if (quote == std::string::npos) continue;
            value.resize(quote);
            if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
            if (!value.empty() && value[0] == '/') return Trimmed(value);
        }
    }
    return home + "/Desktop";
}

} // namespace Sorvan::Platform
