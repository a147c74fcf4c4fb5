#pragma once
// File, path and string helpers shared by the whole library. Texts and paths
// are 16-bit unit strings; file-system calls go through UTF-8 native paths.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "novaloft/common/Bstr.h"

namespace SorvanCommon {

using WString = std::u16string;

// The piece in which files are read, hashed and copied.
inline constexpr size_t kCopyBlock = 65536;

bool FileExists(const WString& path);
void MakeDirectoryPath(const WString& path);
// Writes all n bytes to fd, going on after interruptions; false on an error.
bool WriteAll(int fd, const void* data, size_t n);
// Copies one regular file (native paths) with the given permission bits,
// through a temporary name beside the target; durable: flushed to the disk
// before the rename.
bool CopyRegularFile(const std::string& from, const std::string& to, unsigned mode, bool durable);
// Copies a directory tree. Symbolic links and special files make it fail:
// links are never followed, on either side.
bool CopyDirectoryTree(const WString& source, const WString& target);

// printf-style formatting: %d %i %u %x %X %c %s (%s takes a zero-terminated
// char16_t text) with flags, width and precision; %% for a percent sign.
WString WStrFormatV(const char16_t* format, va_list args);
WString WStrFormat(const char16_t* format, ...);

WString WStringToUpper(const WString& text);
WString StringToWString(const std::string& text);
std::string WStringToString(const WString& text);
bool StringToIntW(const WString& text, int& value);
WString MakeAbsolutePath(const WString& relative, const WString& base);
WString RemoveTrailingSlash(const WString& path);
WString GetFileDir(const WString& path);
WString XMLDecodeString(const WString& text);
bool SetBSTR(BSTR* field, const char16_t* text);
// The value of one hexadecimal digit (either case), or -1 for any other unit.
int HexDigitValue(char16_t c);

// UTF-8 <-> UTF-16 (unpaired surrogates become U+FFFD on the way out).
std::string Utf16ToUtf8(const WString& text);
WString Utf8ToUtf16(const std::string& text);
// The native form of a path: UTF-8 with every "\" turned into "/". A path
// holding a zero unit gives the empty string, which no file call accepts.
std::string NativePath(const WString& path);
// Joins a relative name below a directory with "/" only (both kinds of
// separator in the name are normalised first).
WString JoinPath(const WString& directory, const WString& name);
// A relative name that stays inside whatever directory it is joined to: not
// empty, not absolute, no ":", no zero or control units, no empty, "." or ".."
// component (either separator counts).
bool IsSafeRelativeName(const WString& name);
// The folder for temporary files: $TMPDIR when set, else /tmp.
std::string GetTempFolder();

// Opens a native path for reading without blocking on anything but a regular
// file: a pipe, device or folder is refused as missing. Null on failure.
std::FILE* OpenRegularFileNative(const std::string& native);
// Deletes a native tree without following links; false when anything stayed.
bool RemoveTreeNative(const std::string& native);
// A new folder "<prefix>-<process id>-XXXXXX" in the temporary folder; empty on
// failure. Folders of this form whose process no longer runs are stale.
std::string MakeWorkFolder(const char* prefix);
// Removes the working folders of the given prefix that dead processes left.
void RemoveStaleWorkFolders(const char* prefix);

} // namespace SorvanCommon
