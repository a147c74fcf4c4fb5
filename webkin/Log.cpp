#include "webkin/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace Webkin {

namespace {

std::mutex gLock;
LogSink* gSink = nullptr;
std::set<std::string> gOnce;

} // namespace

void SetLogSink(LogSink* sink) {
    std::lock_guard<std::mutex> hold(gLock);
    gSink = sink;
}

void LogLine(const std::string& line) {
    std::lock_guard<std::mutex> hold(gLock);
    if (gSink) {
        gSink->WriteLine(line);
        return;
    }
    std::fprintf(stderr, "webkin: %s\n", line.c_str());
}

void LogOnce(const std::string& key, const std::string& line) {
    {
        std::lock_guard<std::mutex> hold(gLock);
        if (!gOnce.insert(key).second) return;
    }
    LogLine(line);
}

} // namespace Webkin
