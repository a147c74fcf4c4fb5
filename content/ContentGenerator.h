#pragma once
#include "content/ContentFonts.h"

#include <set>
#include <string>
#include <vector>

namespace Sorvan::Content {

struct ContentOptions {
    std::string dataFile;          // the game's resource-id data file
    std::vector<int> arts = {600}; // art resolutions built; the first is the one NonResize files use
    int workers = 2;
    std::set<std::string> only; // when not empty: these ids only (and the files every set holds)
    std::string scratchFolder;  // the speech synthesiser's output files
    bool printTimes = true;     // one timing line per stage on standard output
};

struct StageTime {
    std::string stage;
    double seconds = 0;
    size_t files = 0;
};

// Every file of the default content set, sorted by path, with the manifest properties\resources.xml
// naming every id of the data file. False with a message (a missing face or speech program names its
// Debian package).
bool GenerateContentFiles(const ContentOptions& options, std::vector<ContentFile>* files,
                          std::vector<StageTime>* times, std::string* error);

// The archive of the files: sorted entries, one fixed file time.
std::string PackContent(const std::vector<ContentFile>& files);

// The manifest group of an id the game's extraction fetches in none.
std::string OwnGroupOf(const std::string& name);

} // namespace Sorvan::Content
