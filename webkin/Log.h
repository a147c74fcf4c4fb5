#pragma once
// The library's log: one line per event on standard error, or to a sink
// that tests install.

#include <string>

namespace Webkin {

class LogSink {
public:
    virtual void WriteLine(const std::string& line) = 0;

protected:
    ~LogSink() = default;
};

// Null restores standard error.
void SetLogSink(LogSink* sink);
void LogLine(const std::string& line);
// Logs the line the first time `key` is seen in this process.
void LogOnce(const std::string& key, const std::string& line);

} // namespace Webkin
