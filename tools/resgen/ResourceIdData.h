#pragma once
#include <map>
#include <string>
#include <vector>

namespace Sorvan {

// The game's resource-id list as its data file gives it, expanded: one entry per id.
struct ResourceIdEntry {
    std::string name;
    std::string group; // extraction group, empty for none
    bool allowMissing = false;
};

struct ResourceEffectEntry {
    std::string name;
    std::string file;
    int bytes = 0;
};

struct ResourceIdData {
    std::vector<ResourceIdEntry> ids;
    // Group name to its fetch order: ids, and -1 where the render-effect definitions are built.
    std::map<std::string, std::vector<int>> fetches;
    std::vector<ResourceEffectEntry> effects;
};

// False with a message naming the line on a malformed file.
bool ParseResourceIdData(const std::string& text, ResourceIdData* out, std::string* error);
// The counts the game relies on; false with the first difference.
bool CheckResourceIdData(const ResourceIdData& data, std::string* error);
// The kind of a name by its prefix ("IMAGE", "SOUND", ...), empty for none.
std::string ResourceKindOf(const std::string& name);

std::string GenerateResourceIdHeader(const ResourceIdData& data);
std::string GenerateResourceIdSource(const ResourceIdData& data);
// Written beside and renamed over, so a failed run leaves the old file whole.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

} // namespace Sorvan
