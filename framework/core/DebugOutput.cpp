#include "framework/core/DebugOutput.h"

#include "framework/core/StringUtil.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Sorvan {

namespace {

std::mutex& SinkLock() {
    static std::mutex lock;
    return lock;
}

DebugOutputSink& Sink() {
    static DebugOutputSink sink;
    return sink;
}

void DefaultOutput(const std::string& theText) {
    static const bool enabled = std::getenv("SORVAN_DEBUG_OUTPUT") != nullptr;
    if (enabled) std::fwrite(theText.data(), 1, theText.size(), stderr);
}

} // namespace

DebugOutputSink SetDebugOutputSink(DebugOutputSink theSink) {
    std::lock_guard<std::mutex> lock(SinkLock());
    DebugOutputSink previous = std::move(Sink());
    Sink() = std::move(theSink);
    return previous;
}

void OutputDebugText(const std::string& theText) {
    std::lock_guard<std::mutex> lock(SinkLock());
    if (Sink())
        Sink()(theText);
    else
        DefaultOutput(theText);
}

void OutputDebugTextW(const std::wstring& theText) {
    OutputDebugText(WStringToUTF8(theText));
}

} // namespace Sorvan
