// Update manifests arrive from the update server as text.
#include <cstddef>
#include <cstdint>

#include "novaloft/ContentUpdateManifestParser.h"
#include "novaloft/common/Helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    DynamicContent::ContentUpdateManifestParser parser;
    parser.Parse(SorvanCommon::Utf8ToUtf16(bytes));
    std::vector<DynamicContent::IContentVersionInformation*> entries;
    parser.GetPlatforms(entries, u"Windows");
    for (auto* entry : entries)
        entry->Release();
    return 0;
}
