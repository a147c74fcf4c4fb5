#pragma once
// Points a process-wide settings hive at a file the test owns for the life of the object, and back at its
// usual file afterwards. Without the way back, a settings write later in the same test program would
// recreate the test's deleted folder.
#include "platform/registry/RegistryStore.h"

#include <string>

namespace Sorvan::Testing {

class ScopedHive {
public:
    ScopedHive(Platform::RegHive hive, const std::string& file)
        : mHive(hive), mReadOnly(hive == Platform::RegHive::LocalMachine) {
        Point(file);
    }
    // The hive's usual file, read anew now (under a configuration home the test has just set) and again
    // afterwards: the store otherwise keeps the folder it was first read from.
    explicit ScopedHive(Platform::RegHive hive) : ScopedHive(hive, std::string()) {}
    ~ScopedHive() { Platform::RegistryStore::SetHiveFile(mHive, "", false); }
    ScopedHive(const ScopedHive&) = delete;
    ScopedHive& operator=(const ScopedHive&) = delete;

    // Another file (say a fresh store for a second start); the next Hive() call reads it.
    void Point(const std::string& file) const {
        Platform::RegistryStore::SetHiveFile(mHive, file, mReadOnly);
    }

private:
    Platform::RegHive mHive;
    bool mReadOnly;
};

} // namespace Sorvan::Testing
