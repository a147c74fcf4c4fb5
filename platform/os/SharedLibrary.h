#pragma once
#include <string>
#include <vector>

// Loading one of our own shared objects by absolute path: no search order, so a library of the same
// name elsewhere on the system or in the current folder is never picked up.
namespace Sorvan::Platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary(); // closes the library
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens with every symbol bound now and none shared with later libraries. A relative path is
    // refused. False with Error() set when it cannot be opened; an open library is closed first.
    bool Open(const std::string& absolutePath);
    // Null with Error() set when the library is not open or has no such symbol.
    void* Find(const std::string& name);
    void Close();
    bool IsOpen() const { return mHandle != nullptr; }
    const std::string& Path() const { return mPath; }
    // Why the last Open or Find failed; empty after a success.
    const std::string& Error() const { return mError; }

private:
    void* mHandle = nullptr;
    std::string mPath;
    std::string mError;
};

// Where a library that ships with the program is looked for, in order: the executable's folder,
// then "../lib" beside it (the build tree keeps executables and libraries apart). Empty when the
// executable's path cannot be read.
std::vector<std::string> LibraryCandidatesBesideExecutable(const std::string& fileName);

} // namespace Sorvan::Platform
