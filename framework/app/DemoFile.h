#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace Sorvan {

// A named position of a recorded run.
struct DemoFileMarker {
    std::string mName;
    int mUpdate = 0;
};

// What a demo file holds besides its record stream's meaning.
struct DemoFileContents {
    uint32_t mVersion = 0;
    uint32_t mSeed = 0;
    std::string mProductVersion;
    std::list<DemoFileMarker> mMarkers;
    uint32_t mLength = 0;         // updates of the recorded run
    std::vector<uint8_t> mStream; // the record bit stream
};

// Checks and splits a whole demo file. False with the text to show when the
// file is damaged, foreign or made for another product version.
bool ParseDemoFile(const std::vector<uint8_t>& file, const std::string& productVersion, DemoFileContents& out,
                   std::string& errorText);

} // namespace Sorvan
