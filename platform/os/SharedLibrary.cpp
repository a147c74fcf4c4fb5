#include "platform/os/SharedLibrary.h"

#include "platform/os/FileSystem.h"

#include <dlfcn.h>

#include <filesystem>

namespace Sorvan::Platform {

SharedLibrary::~SharedLibrary() {
    Close();
}

bool SharedLibrary::Open(const std::string& absolutePath) {
    Close();
    if (absolutePath.empty() || absolutePath[0] != '/') {
        mError = "not an absolute path: \"" + absolutePath + "\"";
        return false;
    }
    dlerror();
    mHandle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char* text = dlerror();
        mError = text ? text : "cannot open \"" + absolutePath + "\"";
        return false;
    }
    mPath = absolutePath;
    mError.clear();
    return true;
}

void* SharedLibrary::Find(const std::string& name) {
    if (!mHandle) {
        mError = "no library is open";
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(mHandle, name.c_str());
    if (!symbol) {
        const char* text = dlerror();
        mError = text ? text : "\"" + name + "\" is null in " + mPath;
        return nullptr;
    }
    mError.clear();
    return symbol;
}

void SharedLibrary::Close() {
    if (mHandle) dlclose(mHandle);
    mHandle = nullptr;
    mPath.clear();
}

std::vector<std::string> LibraryCandidatesBesideExecutable(const std::string& fileName) {
    std::string exe = ExecutablePath();
    if (exe.empty() || exe[0] != '/') return {};
    std::filesystem::path folder = std::filesystem::path(exe).parent_path();
    return {(folder / fileName).lexically_normal().string(),
            (folder / ".." / "lib" / fileName).lexically_normal().string()};
}

} // namespace Sorvan::Platform
