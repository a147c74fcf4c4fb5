#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/resources/PakInterface.h"

namespace Sorvan {

// Builds an archive in memory in the layout PakInterface reads: header,
// directory, terminator, then the entries' data in directory order, every
// byte scrambled.
class PakWriter {
public:
    struct File {
        std::string name; // folders separated by '\'
        std::string data;
        PakFileTime fileTime;
    };

    // False when the name does not fit the one-byte length field.
    bool Add(const std::string& name, const std::string& data, PakFileTime fileTime = {});
    // With `withCheck`, the archive ends in its own check (kPakCheckEntry), so that the program can tell
    // any damaged byte from the archive as written.
    std::string Build(bool withCheck = false) const;
    bool WriteTo(const std::string& path, bool withCheck = false) const;

    // Adds every regular file under the folder, named by its path relative
    // to the folder with '\' between folders; files in name order.
    bool AddFolder(const std::string& folder, std::string* error = nullptr);

    const std::vector<File>& Files() const { return mFiles; }

private:
    std::vector<File> mFiles;
};

// Lists an archive's directory (names and sizes) from its bytes; false when
// the header or directory is damaged.
bool ReadPakDirectory(const std::string& bytes, std::vector<std::pair<std::string, uint32_t>>& out);

} // namespace Sorvan
