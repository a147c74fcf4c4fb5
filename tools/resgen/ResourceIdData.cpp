#include "tools/resgen/ResourceIdData.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace Sorvan {

namespace {

const char* const kEllipsis = "\xE2\x80\xA6";

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Splits a name into the text before its final number and that number; false without one.
bool SplitFinalNumber(const std::string& name, std::string* prefix, int* number) {
    size_t end = name.size();
    size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        start--;
    if (start == end || end - start > 6) return false;
    *prefix = name.substr(0, start);
    *number = std::atoi(name.c_str() + start);
    return true;
}

bool ParseRange(const std::string& text, int* first, int* last) {
    return std::sscanf(text.c_str(), "%d-%d", first, last) == 2;
}

// "154-188, 598, effects" into ids, -1 standing for the render-effect definitions.
bool ParseFetchList(const std::string& text, std::vector<int>* out) {
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) {
        item = Trim(item);
        if (item == "effects") {
            out->push_back(-1);
            continue;
        }
        int first = 0, last = 0;
        if (ParseRange(item, &first, &last)) {
            if (last < first) return false;
        } else if (std::sscanf(item.c_str(), "%d", &first) == 1) {
            last = first;
        } else {
            return false;
        }
        for (int id = first; id <= last; id++)
            out->push_back(id);
    }
    return true;
}

std::string Identifier(const std::string& group) {
    std::string id;
    for (char c : group)
        id += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return id;
}

const char* GlobalType(const std::string& kind) {
    if (kind == "IMAGE") return "MemoryImage*";
    if (kind == "SOUND") return "int";
    if (kind == "FONT") return "Font*";
    if (kind == "PIEFFECT") return "PIEffect*";
    if (kind == "QIVANIM") return "QivAnim*";
    return "RenderEffectDefinition*";
}

const char* KindEnum(const std::string& kind) {
    if (kind == "IMAGE") return "ResourceKind_Image";
    if (kind == "SOUND") return "ResourceKind_Sound";
    if (kind == "FONT") return "ResourceKind_Font";
    if (kind == "PIEFFECT") return "ResourceKind_PIEffect";
    if (kind == "QIVANIM") return "ResourceKind_QivAnim";
    return "ResourceKind_Effect";
}

} // namespace

std::string ResourceKindOf(const std::string& name) {
    for (const char* kind : {"IMAGE", "SOUND", "FONT", "PIEFFECT", "QIVANIM", "EFFECT"}) {
        std::string prefix = std::string(kind) + "_";
        if (name.compare(0, prefix.size(), prefix) == 0) return kind;
    }
    return "";
}

bool ParseResourceIdData(const std::string& text, ResourceIdData* out, std::string* error) {
    std::stringstream s(text);
    std::string line;
    int lineNum = 0;
    std::string group;
    bool allowMissing = false;
    int rangeFirst = 0, rangeLast = -1;
    auto fail = [&](const std::string& message) {
        *error = "line " + std::to_string(lineNum) + ": " + message;
        return false;
    };
    auto closeRange = [&]() {
        if (rangeLast < rangeFirst) return true;
        return static_cast<int>(out->ids.size()) == rangeLast + 1;
    };
    while (std::getline(s, line)) {
        lineNum++;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::stringstream words(line);
        std::string word;
        words >> word;
        if (word == "range") {
            if (!closeRange()) return fail("the range before this one does not hold its ids");
            std::string span, groupWord, flag;
            words >> span >> groupWord >> flag;
            if (!ParseRange(span, &rangeFirst, &rangeLast) ||
                rangeFirst != static_cast<int>(out->ids.size()) || rangeLast < rangeFirst)
                return fail("a range must start at the next id: " + span);
            group = groupWord == "-" ? "" : groupWord;
            if (groupWord.empty()) return fail("a range needs a group or \"-\"");
            allowMissing = flag == "missing-allowed";
            if (!flag.empty() && !allowMissing) return fail("unknown flag " + flag);
        } else if (word == "fetch") {
            std::string name;
            words >> name;
            std::string rest;
            std::getline(words, rest);
            if (name.empty() || !ParseFetchList(rest, &out->fetches[name]))
                return fail("malformed fetch order");
        } else if (word == "effect") {
            ResourceEffectEntry effect;
            words >> effect.name >> effect.file >> effect.bytes;
            if (effect.bytes <= 0) return fail("malformed effect");
            out->effects.push_back(effect);
        } else {
            if (rangeLast < rangeFirst) return fail("a name outside any range");
            size_t dots = line.find(kEllipsis);
            std::vector<std::string> names;
            if (dots == std::string::npos) {
                names.push_back(line);
            } else {
                std::string first = Trim(line.substr(0, dots));
                std::string last = Trim(line.substr(dots + std::string(kEllipsis).size()));
                std::string p1, p2;
                int n1 = 0, n2 = 0;
                if (!SplitFinalNumber(first, &p1, &n1) || !SplitFinalNumber(last, &p2, &n2) || p1 != p2 ||
                    n2 < n1)
                    return fail("the names of a span must differ only in their final number");
                for (int n = n1; n <= n2; n++)
                    names.push_back(p1 + std::to_string(n));
            }
            for (const std::string& name : names) {
                if (name.find_first_of(" ,") != std::string::npos)
                    return fail("a name holds a blank or comma");
                out->ids.push_back({name, group, allowMissing});
            }
            if (static_cast<int>(out->ids.size()) > rangeLast + 1)
                return fail("more names than the range holds");
        }
    }
    if (!closeRange()) return fail("the last range does not hold its ids");
    return true;
}

bool CheckResourceIdData(const ResourceIdData& data, std::string* error) {
    if (data.ids.size() != 807) {
        *error = "807 ids expected, " + std::to_string(data.ids.size()) + " found";
        return false;
    }
    std::set<std::string> names;
    std::map<std::string, int> kinds;
    for (const ResourceIdEntry& id : data.ids) {
        if (!names.insert(id.name).second) {
            *error = "the name " + id.name + " is given twice";
            return false;
        }
        std::string kind = ResourceKindOf(id.name);
        if (kind.empty()) {
            *error = "the name " + id.name + " has no kind prefix";
            return false;
        }
        kinds[kind]++;
    }
    const std::map<std::string, int> expected = {{"IMAGE", 602},   {"SOUND", 98},   {"FONT", 50},
                                                 {"PIEFFECT", 34}, {"QIVANIM", 15}, {"EFFECT", 8}};
    if (kinds != expected) {
        *error = "the ids by kind are not 602 images, 98 sounds, 50 fonts, 34 effects, 15 animations and 8 "
                 "render effects";
        return false;
    }
    std::set<std::string> groups;
    for (const ResourceIdEntry& id : data.ids)
        if (!id.group.empty()) groups.insert(id.group);
    for (const std::string& group : groups)
        if (!data.fetches.count(group)) {
            *error = "the group " + group + " has no fetch order";
            return false;
        }
    for (const auto& [group, order] : data.fetches) {
        std::vector<int> seen(data.ids.size(), 0);
        int effects = 0;
        for (int id : order) {
            if (id == -1) {
                effects++;
                continue;
            }
            if (id < 0 || id >= static_cast<int>(data.ids.size()) || data.ids[id].group != group ||
                seen[id]++) {
                *error = "the fetch order of " + group + " names id " + std::to_string(id) +
                         " outside its group or twice";
                return false;
            }
        }
        for (size_t id = 0; id < data.ids.size(); id++)
            if (data.ids[id].group == group && !seen[id]) {
                *error = "the fetch order of " + group + " misses id " + std::to_string(id);
                return false;
            }
        if (effects > 1 || (effects == 1 && data.effects.size() != 8)) {
            *error = "the render-effect definitions are built once, all eight";
            return false;
        }
    }
    for (const ResourceEffectEntry& effect : data.effects) {
        if (!names.count(effect.name) || ResourceKindOf(effect.name) != "EFFECT") {
            *error = "the render effect " + effect.name + " is not an EFFECT_ id";
            return false;
        }
    }
    return true;
}

std::string GenerateResourceIdHeader(const ResourceIdData& data) {
    std::string h =
        "// Generated by sorvan-resgen from game/resources/ResourceIds.txt; do not edit.\n#pragma once\n\n"
        "namespace Sorvan {\n\nclass MemoryImage;\nclass Font;\nclass PIEffect;\nclass QivAnim;\n"
        "struct RenderEffectDefinition;\n\nenum ResourceId {\n";
    for (size_t i = 0; i < data.ids.size(); i++)
        h += "    " + data.ids[i].name + "_ID = " + std::to_string(i) + ",\n";
    h += "    RESOURCE_ID_MAX = " + std::to_string(data.ids.size()) + "\n};\n\n";
    h += "enum ResourceKind {\n    ResourceKind_Image,\n    ResourceKind_Sound,\n    ResourceKind_Font,\n"
         "    ResourceKind_PIEffect,\n    ResourceKind_QivAnim,\n    ResourceKind_Effect\n};\n\n";
    for (const ResourceIdEntry& id : data.ids)
        h += std::string("extern ") + GlobalType(ResourceKindOf(id.name)) + " " + id.name + ";\n";
    h += "\n// One fetch of an extraction; the id -1 builds the render-effect definitions.\n"
         "struct ResourceFetch {\n    int id;\n    bool allowMissing;\n};\n\n"
         "struct ResourceFetchOrder {\n    const char* group;\n    const ResourceFetch* fetches;\n    int "
         "count;\n};\n\n"
         "struct ResourceEffectInfo {\n    int id;\n    const char* file;\n    int bytes;\n};\n\n";
    h += "extern const char* const kResourceNames[RESOURCE_ID_MAX];\n"
         "extern const ResourceKind kResourceKinds[RESOURCE_ID_MAX];\n"
         "extern void* const kResourceGlobals[RESOURCE_ID_MAX];\n"
         "// Each id's x and y offset pair once the globals are bound; null before.\n"
         "extern int* gResourceImageOffsets[RESOURCE_ID_MAX];\n";
    h += "constexpr int kNumResourceFetchOrders = " + std::to_string(data.fetches.size()) +
         ";\n"
         "extern const ResourceFetchOrder kResourceFetchOrders[kNumResourceFetchOrders];\n";
    h += "constexpr int kNumResourceEffects = " + std::to_string(data.effects.size()) +
         ";\n"
         "extern const ResourceEffectInfo kResourceEffects[kNumResourceEffects];\n\n} // namespace Sorvan\n";
    return h;
}

std::string GenerateResourceIdSource(const ResourceIdData& data) {
    std::string c = "// Generated by sorvan-resgen from game/resources/ResourceIds.txt; do not edit.\n"
                    "#include \"game/resources/ResourceIdTable.h\"\n\nnamespace Sorvan {\n\n";
    for (const ResourceIdEntry& id : data.ids) {
        std::string kind = ResourceKindOf(id.name);
        c += std::string(GlobalType(kind)) + " " + id.name + (kind == "SOUND" ? " = 0;\n" : " = nullptr;\n");
    }
    c += "\nconst char* const kResourceNames[RESOURCE_ID_MAX] = {\n";
    for (const ResourceIdEntry& id : data.ids)
        c += "    \"" + id.name + "\",\n";
    c += "};\n\nconst ResourceKind kResourceKinds[RESOURCE_ID_MAX] = {\n";
    for (const ResourceIdEntry& id : data.ids)
        c += std::string("    ") + KindEnum(ResourceKindOf(id.name)) + ",\n";
    c += "};\n\nvoid* const kResourceGlobals[RESOURCE_ID_MAX] = {\n";
    for (const ResourceIdEntry& id : data.ids)
        c += "    &" + id.name + ",\n";
    c += "};\n\nint* gResourceImageOffsets[RESOURCE_ID_MAX] = {};\n\n";
    for (const auto& [group, order] : data.fetches) {
        c += "static const ResourceFetch kFetch_" + Identifier(group) + "[] = {\n";
        for (int id : order) {
            bool missing =
                id >= 0 && data.ids[id].allowMissing && ResourceKindOf(data.ids[id].name) == "IMAGE";
            c += "    {" + std::to_string(id) + ", " + (missing ? "true" : "false") + "},\n";
        }
        c += "};\n";
    }
    c += "\nconst ResourceFetchOrder kResourceFetchOrders[kNumResourceFetchOrders] = {\n";
    for (const auto& [group, order] : data.fetches)
        c += "    {\"" + group + "\", kFetch_" + Identifier(group) + ", " + std::to_string(order.size()) +
             "},\n";
    c += "};\n\nconst ResourceEffectInfo kResourceEffects[kNumResourceEffects] = {\n";
    for (const ResourceEffectEntry& effect : data.effects) {
        std::string file;
        for (char ch : effect.file)
            file += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        c += "    {" + effect.name + "_ID, \"" + file + "\", " + std::to_string(effect.bytes) + "},\n";
    }
    c += "};\n\n} // namespace Sorvan\n";
    return c;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace Sorvan
