#pragma once
// A launcher for tests: loads a build of libnovaloft.so with dlopen, hands it
// transfers over libcurl and walks one update from check to apply, the way an
// outside launcher drives the library.
#include <chrono>
#include <string>

#include "novaloft/DynamicContent.h"

namespace NovaloftLauncher {

struct Outcome {
    bool loaded = false;
    bool listed = false;
    bool downloaded = false; // downloaded and verified
    bool applyStarted = false;
    bool applyEnded = false;
    std::string downloadPath; // as the library chose it
    bool downloadPathClearedAfterApply = false;
    std::string error;
};

struct Request {
    std::string library;
    std::string baseUrl;
    std::string product;
    std::string version;
    std::string language;
    std::string downloadDirectory;
    std::string targetDirectory;
    std::chrono::milliseconds timeout{20000};
};

Outcome RunUpdate(const Request& request);

} // namespace NovaloftLauncher
