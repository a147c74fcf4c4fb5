#pragma once
#include <string>

// Loading a library by name and finding its entry points by name. Names of libraries that this
// system provides itself ("bass.dll", "fmod.dll") resolve to built-in tables, matched on the file
// name alone, ignoring its folder and letter case; any other name is opened as a shared object.
namespace Sorvan::Platform {

// A built-in library: answers an entry point by its exact name, null when it has none.
class BuiltInLibrary {
public:
    virtual ~BuiltInLibrary() = default;
    virtual void* FindSymbol(const std::string& name) = 0;
};

// Installs the table that answers a library file name (null removes it); returns the previous one.
// Tests swap in recording tables with it.
BuiltInLibrary* SetBuiltInLibrary(const std::string& fileName, BuiltInLibrary* library);
BuiltInLibrary* FindBuiltInLibrary(const std::string& fileName);

struct LibraryModule;

// Null when the name resolves to nothing.
LibraryModule* OpenLibrary(const std::string& path);
void* FindLibrarySymbol(LibraryModule* module, const std::string& name);
void CloseLibrary(LibraryModule* module);

} // namespace Sorvan::Platform
