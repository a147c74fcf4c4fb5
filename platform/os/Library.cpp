#include "platform/os/Library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace Sorvan::Platform {

struct LibraryModule {
    BuiltInLibrary* builtIn = nullptr;
    void* shared = nullptr;
};

namespace {

std::mutex gMutex;

std::map<std::string, BuiltInLibrary*>& Tables() {
    static auto* tables = new std::map<std::string, BuiltInLibrary*>;
    return *tables;
}

std::string KeyOf(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

} // namespace

BuiltInLibrary* SetBuiltInLibrary(const std::string& fileName, BuiltInLibrary* library) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto& tables = Tables();
    std::string key = KeyOf(fileName);
    BuiltInLibrary* previous = tables.count(key) ? tables[key] : nullptr;
    if (library)
        tables[key] = library;
    else
        tables.erase(key);
    return previous;
}

BuiltInLibrary* FindBuiltInLibrary(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto& tables = Tables();
    auto it = tables.find(KeyOf(fileName));
    return it == tables.end() ? nullptr : it->second;
}

LibraryModule* OpenLibrary(const std::string& path) {
    if (BuiltInLibrary* table = FindBuiltInLibrary(path)) return new LibraryModule{table, nullptr};
    std::string diskPath = path;
    std::replace(diskPath.begin(), diskPath.end(), '\\', '/');
    void* shared = dlopen(diskPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!shared) return nullptr;
    return new LibraryModule{nullptr, shared};
}

void* FindLibrarySymbol(LibraryModule* module, const std::string& name) {
    if (!module) return nullptr;
    if (module->builtIn) return module->builtIn->FindSymbol(name);
    return dlsym(module->shared, name.c_str());
}

void CloseLibrary(LibraryModule* module) {
    if (!module) return;
    if (module->shared) dlclose(module->shared);
    delete module;
}

} // namespace Sorvan::Platform
