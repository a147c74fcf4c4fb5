#pragma once

#include <string>

// The per-user folders where a program keeps its files. Each result is an
// absolute path without a trailing '/'; an unset or relative environment value
// falls back to the default under the home folder.
namespace Sorvan::Platform {

std::string HomeFolder();
std::string UserDataHome();   // $XDG_DATA_HOME, default ~/.local/share
std::string UserConfigHome(); // $XDG_CONFIG_HOME, default ~/.config
std::string DesktopFolder();  // XDG_DESKTOP_DIR from user-dirs.dirs, default ~/Desktop

// The desktop folder named by the text of a user-dirs.dirs file, for the given
// home folder; empty when the text names none. The file's own rules apply: the
// value is double-quoted, starts with "/" or with "$HOME" followed by "/" or the
// closing quote, and a backslash takes the next character as it is. A result
// that is not an absolute path in or below the home folder is ignored.
std::string DesktopFolderFromUserDirs(const std::string& text, const std::string& home);

} // namespace Sorvan::Platform
