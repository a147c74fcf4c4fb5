#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Files and folders on the local disk. Paths handed to these functions are
// already in disk form ('/' separators); MapToDiskPath produces that form from
// the program's own paths, which may use '\' and the wrong letter case.
namespace Sorvan::Platform {

// Turns '\' into '/' and, where a component does not exist with its exact
// case, takes the one entry of its folder that matches it ignoring ASCII case.
// Components that exist in neither form are kept as given, so the result is
// also the path to create.
std::string MapToDiskPath(std::string_view path);

// True when the entry exists (a dangling symbolic link counts: it is an entry).
bool EntryExists(const std::string& diskPath);
bool IsDirectory(const std::string& diskPath);

// True when the folder of the pattern holds an entry whose name matches the
// pattern's last component ('*' and '?', ASCII case ignored).
bool WildcardMatchExists(const std::string& diskPattern);

// One mkdir; false when it fails (an existing folder among the reasons).
bool MakeDirectory(const std::string& diskPath);

// Deletes a folder and everything below it. Symbolic links are removed as
// links and never followed, neither below the folder nor as the folder itself
// (a link given as the folder is refused). Goes on after a failure and returns
// false when anything could not be deleted or the folder could not be opened.
bool RemoveTree(const std::string& diskPath);

// True when the path names the root of the file system, through any spelling
// ("/", "//", "/./..", a link to it ...).
bool IsFileSystemRoot(const std::string& diskPath);

std::string CurrentDirectory();
std::string ExecutablePath();

// Opens a file for reading without ever blocking on an entry that is not a
// regular file: a named pipe, a device or a folder is refused as missing
// (errno EINVAL). Returns the descriptor, or -1 with errno set.
int OpenRegularFile(const std::string& diskPath);
// The same as a stdio stream. Modes that write refuse an existing entry that is
// not a regular file, and otherwise open as std::fopen does.
std::FILE* OpenRegularFileStream(const std::string& diskPath, const char* mode);

bool ReadWholeFile(const std::string& diskPath, std::string& out);
// Writes to a temporary file beside the target, flushes it and renames it over
// the target, so a reader never sees a half-written file. Temporaries are named
// kTemporaryPrefix, the writer's process id, "-" and a counter; those that
// writers killed on the way left behind are removed from the folder at its next
// write (and by RemoveStaleTemporaries). False, with errno set by the step that
// failed, when the target could not be replaced; the old target is then whole.
bool WriteFileAtomically(const std::string& diskPath, const void* data, size_t size, unsigned mode = 0666);
bool RemoveFile(const std::string& diskPath);
// Renames an entry to a name that must not exist yet: an existing entry there is never replaced (false,
// errno EEXIST). On a file system without such a rename, a regular file is linked and then unlinked.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Moves a file (or folder) that must not be written over to a name of its own beside it: the path and the
// suffix (".damaged"), else the suffix and ".2", ".3" ..., never over an earlier one. Returns the new
// path, empty when it could not be moved.
std::string MoveAside(const std::string& diskPath, const std::string& suffix);

inline constexpr char kTemporaryPrefix[] = ".sorvan-tmp-";
// A temporary whose writer's process id is in use (perhaps by another program)
// counts as left behind once it has not changed for this long.
inline constexpr long kStaleTemporarySeconds = 600;
// Removes from a folder the temporaries that writers left behind: entries named
// exactly as WriteFileAtomically names them whose writer no longer runs, or
// that are older than kStaleTemporarySeconds, and that no writer holds. Any
// other entry, and a temporary a live writer holds, stays.
void RemoveStaleTemporaries(const std::string& folder);

} // namespace Sorvan::Platform
