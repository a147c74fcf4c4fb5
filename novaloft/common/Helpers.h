#pragma once
// File, path and string helpers shared by the whole library. Texts and paths
// are 16-bit unit strings; file-system calls go through UTF-8 native paths.
#include <cstdarg>
#include <string>

#include "novaloft/common/Bstr.h"

namespace SorvanCommon {

using WString = std::u16string;

bool FileExists(const WString& path);
void MakeDirectoryPath(const WString& path);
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

} // namespace SorvanCommon
