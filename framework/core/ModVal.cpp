#include "framework/core/ModVal.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace Sorvan {

namespace {

struct Registry {
    std::mutex lock;
    // By address for the common case, by text so that two copies of one
    // marker (literals need not be merged) share their record. An address
    // entry keeps the text it was made for: a marker built in a buffer that is
    // freed afterwards leaves its address behind, and a later marker of other
    // text at that address must not find its record.
    struct AddressEntry {
        ModValRecord* record;
        const char* text; // the byText key's characters
    };
    std::unordered_map<const char*, AddressEntry> byAddress;
    std::unordered_map<std::string, std::unique_ptr<ModValRecord>> byText;
    std::string firstMarker;
    bool anyRegistered = false;
    std::map<std::string, bool> sourcePaths;
    std::set<std::string> curveTexts; // node-based: element addresses stay put
    // Records forgotten by a reset: curve objects may still hold the address of their text pointer.
    std::vector<std::unique_ptr<ModValRecord>> retired;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry(); // lives until the process ends
    return *registry;
}

// The source path of a marker: the text after the prefix without its
// trailing "index,line"; the whole text when the tail does not read so.
std::string SourcePathOf(const std::string& text) {
    size_t n = text.size();
    if (n == 0) return text;
    bool comma = false;
    size_t i = n - 1;
    for (; i >= 1; --i) {
        char ch = text[i];
        if (ch >= '0' && ch <= '9') continue;
        if (ch == ',' && !comma) {
            comma = true;
            continue;
        }
        break;
    }
    if (i == 0 || i == n - 1) return text;
    int index = 0, line = 0;
    char extra = 0;
    if (std::sscanf(text.c_str() + i + 1, "%d,%d%c", &index, &line, &extra) != 2) return text;
    return text.substr(0, i + 1);
}

ModValRecord* RecordLocked(Registry& r, const char* marker) {
    auto hit = r.byAddress.find(marker);
    if (hit != r.byAddress.end() && std::strcmp(hit->second.text, marker) == 0) return hit->second.record;
    std::string text(marker);
    auto [at, added] = r.byText.try_emplace(text);
    auto& slot = at->second;
    if (added) {
        if (!r.anyRegistered) {
            r.anyRegistered = true;
            r.firstMarker = text;
        }
        std::string tail = text.compare(0, sizeof kModValPrefix - 1, kModValPrefix) == 0
                               ? text.substr(sizeof kModValPrefix - 1)
                               : text;
        r.sourcePaths[SourcePathOf(tail)] = true;
        slot = std::make_unique<ModValRecord>();
    }
    r.byAddress.insert_or_assign(marker, Registry::AddressEntry{slot.get(), at->first.c_str()});
    return slot.get();
}

// Runs f(registry, record of marker) under the registry's lock and returns what it returns.
template <typename F> auto WithRecord(const char* marker, F f) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return f(r, *RecordLocked(r, marker));
}

} // namespace

int GetModValInt(const char* marker, int defaultValue) {
    return WithRecord(
        marker, [&](Registry&, ModValRecord& rec) { return rec.overridden ? rec.intValue : defaultValue; });
}

double GetModValDouble(const char* marker, double defaultValue) {
    return WithRecord(marker, [&](Registry&, ModValRecord& rec) {
        return rec.overridden ? rec.doubleValue : defaultValue;
    });
}

float GetModValFloat(const char* marker, float defaultValue) {
    return static_cast<float>(GetModValDouble(marker, static_cast<double>(defaultValue)));
}

const char* GetModValString(const char* marker, const char* defaultValue) {
    return WithRecord(marker, [&](Registry&, ModValRecord& rec) {
        return rec.overridden ? rec.textValue.c_str() : defaultValue;
    });
}

const char* const* GetModValCurve(const char* defaultDefinition, const char* marker) {
    return WithRecord(marker, [&](Registry& r, ModValRecord& rec) {
        if (rec.curveText == nullptr) {
            rec.textValue = defaultDefinition ? defaultDefinition : "";
            rec.curveText = r.curveTexts.insert(rec.textValue).first->c_str();
        }
        return &rec.curveText;
    });
}

bool IsModValRegistered(const char* marker) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.byText.count(marker) != 0;
}

std::string GetFirstModValMarker() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.firstMarker;
}

std::map<std::string, bool> GetModValSourcePaths() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.sourcePaths;
}

void SetModValInt(const char* marker, int value) {
    WithRecord(marker, [&](Registry&, ModValRecord& rec) {
        rec.intValue = value;
        rec.overridden = 1;
    });
}

void SetModValDouble(const char* marker, double value) {
    WithRecord(marker, [&](Registry&, ModValRecord& rec) {
        rec.doubleValue = value;
        rec.overridden = 1;
    });
}

void SetModValString(const char* marker, const std::string& value) {
    WithRecord(marker, [&](Registry&, ModValRecord& rec) {
        rec.textValue = value;
        rec.overridden = 1;
    });
}

void SetModValCurve(const char* marker, const std::string& definition) {
    WithRecord(marker, [&](Registry& r, ModValRecord& rec) {
        rec.textValue = definition;
        rec.curveText = r.curveTexts.insert(definition).first->c_str();
        rec.overridden = 1;
    });
}

void ClearModValOverride(const char* marker) {
    WithRecord(marker, [](Registry&, ModValRecord& rec) { rec.overridden = 0; });
}

} // namespace Sorvan

namespace Sorvan {

void ResetModValRegistry() {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto& [text, record] : r.byText)
        r.retired.push_back(std::move(record));
    r.byText.clear();
    r.byAddress.clear();
    r.firstMarker.clear();
    r.anyRegistered = false;
    r.sourcePaths.clear();
}

} // namespace Sorvan
