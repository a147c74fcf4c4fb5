#pragma once

// The debugger output channel. Text goes to the installed sink; without one it goes to the
// standard error stream when the environment variable SORVAN_DEBUG_OUTPUT is set, and nowhere
// otherwise (as when no debugger listens).

#include <functional>
#include <string>

namespace Sorvan {

using DebugOutputSink = std::function<void(const std::string& theUTF8Text)>;

// Replaces the sink (an empty function restores the default); returns the previous one.
DebugOutputSink SetDebugOutputSink(DebugOutputSink theSink);

void OutputDebugText(const std::string& theText);
// Wide text reaches the sink as UTF-8.
void OutputDebugTextW(const std::wstring& theText);

} // namespace Sorvan
