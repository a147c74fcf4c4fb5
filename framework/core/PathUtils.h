#pragma once

#include <string>

// Paths and files. Paths are narrow strings and take '\' and '/' alike; on
// disk they map to '/' and, where a name does not exist with its exact case,
// to the entry that matches it ignoring case.
namespace Sorvan {

std::string GetFileName(const std::string& path, bool stripExtension = false);
std::wstring GetFileNameNoExtensionW(const std::wstring& path);
std::string GetFileDir(const std::string& path, bool keepSeparator = false);
std::string RemoveTrailingSlash(const std::string& path);
std::string AddTrailingSlash(const std::string& path);

// Joins a relative path to a base directory, resolving only its leading "."
// and ".." components; a path with a drive ("x:") is returned unchanged.
std::string GetPathFrom(const std::string& relativePath, const std::string& baseDirectory);
std::string GetCurDir();
std::string GetFullPath(const std::string& relativePath);
std::string GetPathFromAppDirectory(const std::string& relativePath);

// The path as it lies on disk (see above); what every file access opens.
std::string GetDiskPath(const std::string& path);

// True when the entry exists; '*' and '?' in the last component match any
// entry of that folder.
bool FileExists(const std::string& path);
// Creates every folder along the path; failures (existing folders) are ignored.
void MakeDirectories(const std::string& path);
// Deletes the folder with everything in it. Refuses (false, nothing deleted)
// a path shorter than two characters, the root of the file system and a
// symbolic link; links inside are removed, never followed.
bool DeleteDirectoryTree(const std::string& directory);

std::string GetAppDataFolder();
// Stores the folder with '\' appended unless it ends in a separator.
void SetAppDataFolder(const std::string& folder);

} // namespace Sorvan
