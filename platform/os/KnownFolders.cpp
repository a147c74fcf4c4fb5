#include "platform/os/KnownFolders.h"

#include "platform/os/FileSystem.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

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

namespace {

// The value of one line "XDG_DESKTOP_DIR=..." with $HOME replaced; false for any other line.
bool DesktopLineValue(const std::string& line, const std::string& home, std::string* value) {
    size_t p = line.find_first_not_of(" \t");
    const std::string key = "XDG_DESKTOP_DIR";
    if (p == std::string::npos || line.compare(p, key.size(), key) != 0) return false;
    p = line.find_first_not_of(" \t", p + key.size());
    if (p == std::string::npos || line[p] != '=') return false;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line[p] != '"') return false;
    ++p;
    std::string out;
    if (line.compare(p, 5, "$HOME") == 0 && p + 5 < line.size() &&
        (line[p + 5] == '/' || line[p + 5] == '"')) {
        out = home;
        p += 5;
    } else if (p >= line.size() || line[p] != '/') {
        return false;
    }
    for (; p < line.size(); ++p) {
        char c = line[p];
        if (c == '"') {
            *value = out;
            return true;
        }
        if (c == '\\' && p + 1 < line.size()) c = line[++p];
        if (c == '\0') return false;
        out += c;
    }
    return false; // no closing quote
}

// The path with "//", "." and ".." resolved by its text.
std::string Normalised(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

} // namespace

std::string DesktopFolderFromUserDirs(const std::string& text, const std::string& home) {
    std::string found;
    bool any = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? text.size() : eol + 1;
        // As the file's own reader does, a later line replaces an earlier one.
        any = DesktopLineValue(line, home, &found) || any;
    }
    if (!any || found.empty() || found[0] != '/') return std::string();
    std::string path = Normalised(found);
    std::string base = Normalised(home);
    bool below = path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
                                  (base == "/" || path[base.size()] == '/'));
    return below ? path : std::string();
}

std::string DesktopFolder() {
    std::string home = HomeFolder();
    std::string text;
    if (ReadWholeFile(UserConfigHome() + "/user-dirs.dirs", text)) {
        std::string desktop = DesktopFolderFromUserDirs(text, home);
        if (!desktop.empty()) return desktop;
    }
    return home + "/Desktop";
}

} // namespace Sorvan::Platform
