#pragma once
#include "tests/support/TestApp.h"

#include "platform/registry/RegistryStore.h"
#include "tests/support/ScopedHive.h"

namespace Sorvan::Test {

// An application test whose settings store lives in the test's folder.
class SettingsTest : public AppTest {
protected:
    SettingsTest() = default;
    static Sorvan::Platform::RegistryStore& User() {
        return Sorvan::Platform::RegistryStore::Hive(Sorvan::Platform::RegHive::CurrentUser);
    }
    // The raw bytes of a value in the user hive; empty when absent.
    static std::vector<uint8_t> Raw(const std::string& key, const std::string& name,
                                    uint32_t* type = nullptr) {
        uint32_t size = 0;
        if (User().QueryValue(key, name, type, nullptr, &size) != Sorvan::Platform::RegResult::Ok) return {};
        std::vector<uint8_t> data(size);
        User().QueryValue(key, name, type, data.data(), &size);
        return data;
    }
    std::string userHive = (folder / "user.reg").string(), machineHive = (folder / "machine.reg").string();
    Testing::ScopedHive userHiveFile{Sorvan::Platform::RegHive::CurrentUser, userHive};
    Testing::ScopedHive machineHiveFile{Sorvan::Platform::RegHive::LocalMachine, machineHive};
};

} // namespace Sorvan::Test
