// A settings hive file of outside bytes, opened read-only (so nothing is set aside) and walked
// through every key and value name the fuzzer's bytes may spell.
#include "fuzz/resources/FuzzFile.h"
#include "platform/registry/RegistryStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = SorvanFuzz::WriteInput(".reg", data, size);
    Sorvan::Platform::RegistryStore store(path, true);
    // A damaged hive starts empty (one that only had values left out keeps the rest).
    if (store.LoadProblem().find(" is damaged") != std::string::npos && store.KeyExists("")) std::abort();
    for (const char* key : {"", "K", "SOFTWARE\\Tarnwick", "A\\B"}) {
        for (const std::string& name : store.ValueNames(key)) {
            uint32_t type = 0, bytes = 0;
            if (store.QueryValue(key, name, &type, nullptr, &bytes) != Sorvan::Platform::RegResult::Ok)
                std::abort();
            std::string buffer(bytes, '\0');
            if (store.QueryValue(key, name, &type, buffer.data(), &bytes) != Sorvan::Platform::RegResult::Ok)
                std::abort();
        }
    }
    if (store.SetDword("K", "V", 1) != Sorvan::Platform::RegResult::ReadOnly) std::abort();
    return 0;
}
