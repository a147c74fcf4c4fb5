#pragma once

#include <string>

namespace Sorvan::Testing {

// A fresh empty folder under the system's temporary folder, deleted with
// everything in it when the object goes away.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return mPath; } // no trailing '/'
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

    // Creates a file with the given bytes, making the folders along the way.
    void WriteFile(const std::string& relative, const std::string& bytes = std::string()) const;
    void MakeFolder(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    // The file's bytes; empty when it cannot be read.
    std::string Read(const std::string& relative) const;

private:
    std::string mPath;
};

} // namespace Sorvan::Testing
