#pragma once
#include <set>
#include <string>

namespace Sorvan {

// What a fixture leaves out or spoils, by resource name.
struct ResourceFixtureOptions {
    std::set<std::string> omit;     // neither an element in the manifest nor a file
    std::set<std::string> truncate; // images whose PNG files are cut in half
};

// Writes a pak holding "properties\resources.xml" with every id of the resource-id data file in its
// extraction group (ids of none in "OnDemand", which nothing loads whole) and a tiny file for each:
// PNGs under images\600\ (2 x 2) and images\1200\ (4 x 4), WAVs, system fonts with a size and one
// tagged image font (FONT_LOADER_TIP) with its descriptor, ".ppf" effects and ".qan" animations. Every
// element carries its full path. False with a message when a file cannot be written.
bool WriteResourceFixture(const std::string& dataFile, const std::string& pakPath,
                          const ResourceFixtureOptions& options, std::string* error);

// The manifest path of an id's file as the fixture writes it.
std::string ResourceFixturePath(const std::string& name);

} // namespace Sorvan
