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

} // namespace Sorvan::Platform
