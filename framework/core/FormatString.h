#pragma once

// printf-style formatting into standard strings, and debug output.
// Texts shorter than 160 characters are formatted by the framework's engine (XPrintf.h) with
// all its extensions; longer ones by the standard library's formatter, which knows only the
// standard conversions (a format using the engine's extensions then gives an empty string).
// The built-in named fields are registered on first use:
//   %{vec3:spec}   an xprintf::Float3 by value, printed "(x, y, z)" each as %<spec>f
//   %{pvec3:spec}  a pointer to three floats, printed the same way
//   %{switch:a|b|c} an int choosing an option (the last one when out of range)
//   %{if:yes|no}   an int: the first option when it is not 0, else the second

#include "framework/core/XPrintf.h"

#include <cstdarg>
#include <string>

namespace Sorvan {

std::string FormatString(const char* theFormat, ...);
std::wstring FormatWString(const wchar_t* theFormat, ...);
std::string VFormatString(const char* theFormat, va_list theArgs);
std::wstring VFormatWString(const wchar_t* theFormat, va_list theArgs);

// Formats like FormatString and sends the text to the debugger output (DebugOutput.h).
void DebugPrint(const char* theFormat, ...);
void DebugPrintW(const wchar_t* theFormat, ...);

// Registers the built-in named fields once per process; FormatString and FormatWString call it.
void RegisterFormatFields();

int FormatVec3Field(xprintf::BufferWriter* theWriter, const char* theName, xprintf::ArgCursor* theArgs,
                    const char* theSpec);
int FormatChoiceField(xprintf::BufferWriter* theWriter, const char* theName, xprintf::ArgCursor* theArgs,
                      const char* theSpec);
int FormatChoiceFieldW(xprintf::WBufferWriter* theWriter, const wchar_t* theName, xprintf::ArgCursor* theArgs,
                       const wchar_t* theSpec);

} // namespace Sorvan
