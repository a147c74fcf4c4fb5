#include "game/resources/ResourceIds.h"

#include "framework/core/CriticalSection.h"
#include "framework/core/DebugOutput.h"
#include "framework/display/DDInterface.h"
#include "framework/display/EffectDefinition.h"
#include "framework/resources/PakInterface.h"
#include "framework/manager/ResourceManager.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>
#include <unordered_map>

namespace Sorvan {

namespace {

CriticalSection& ObjectMapLock() {
    static CriticalSection lock;
    return lock;
}

// Objects by address and sounds by id value share one map: addresses are never small numbers.
std::map<uintptr_t, int>& ObjectMap() {
    static std::map<uintptr_t, int> map;
    return map;
}

// Records the object a getter returned against its id, and hands it on.
template <class T> T Recorded(T object, int id) {
    uintptr_t key;
    if constexpr (std::is_pointer_v<T>)
        key = reinterpret_cast<uintptr_t>(object);
    else
        key = static_cast<uintptr_t>(object);
    ScopedLock lock(ObjectMapLock());
    ObjectMap()[key] = id;
    return object;
}

const ResourceFetchOrder* FindFetchOrder(const char* group) {
    for (const ResourceFetchOrder& order : kResourceFetchOrders)
        if (std::strcmp(order.group, group) == 0) return &order;
    return nullptr;
}

// The content's compiled definition of each effect; where the content holds none, the fixed block, which
// reads as an effect without a technique.
void BuildRenderEffects(DDInterface* display) {
    for (const ResourceEffectInfo& info : kResourceEffects) {
        std::vector<uint8_t> bytes;
        if (!PakReadWholeFile(CompiledEffectFileName(info.file), &bytes) || bytes.empty()) {
            const std::string block = MakeRenderEffectDefinition(info.bytes);
            bytes.assign(block.begin(), block.end());
        }
        *static_cast<RenderEffectDefinition**>(kResourceGlobals[info.id]) =
            display->AddRenderEffectDefinition(static_cast<int>(bytes.size()), bytes.data(), info.file);
    }
}

bool Extract(ResourceManager* manager, const char* group, DDInterface* display) {
    // The loading thread extracts while the main thread reads records: the manager's lock keeps them apart.
    ScopedLock lock(manager->GetLock());
    BindResourceGlobals(manager);
    const ResourceFetchOrder* order = FindFetchOrder(group);
    if (!order) return false;
    bool ok = true;
    for (int i = 0; i < order->count; i++) {
        const ResourceFetch& fetch = order->fetches[i];
        if (fetch.id < 0) {
            if (display) BuildRenderEffects(display);
            continue;
        }
        const char* name = kResourceNames[fetch.id];
        void* global = kResourceGlobals[fetch.id];
        try {
            switch (kResourceKinds[fetch.id]) {
            case ResourceKind_Image:
                *static_cast<MemoryImage**>(global) =
                    GetImageById(manager, name, fetch.id, fetch.allowMissing);
                break;
            case ResourceKind_Sound:
                *static_cast<int*>(global) = GetSoundById(manager, name, fetch.id);
                break;
            case ResourceKind_Font:
                *static_cast<Font**>(global) = GetFontById(manager, name, fetch.id);
                break;
            case ResourceKind_PIEffect:
                *static_cast<PIEffect**>(global) = GetPIEffectById(manager, name, fetch.id);
                break;
            case ResourceKind_QivAnim:
                *static_cast<QivAnim**>(global) = GetQivAnimById(manager, name, fetch.id);
                break;
            case ResourceKind_Effect:
                break;
            }
        } catch (const ResourceManagerException& e) {
            // Carry on, so one missing resource does not leave every later global unset.
            OutputDebugText(std::string("Resource missing in group ") + group + ": " + name + "\n");
            ok = false;
        }
    }
    return ok;
}

} // namespace

std::string GetResourceNameById(int id) {
    if (id < 0 || id >= RESOURCE_ID_MAX) return std::string();
    return kResourceNames[id];
}

int GetResourceIdByName(const std::string& name) {
    static const std::unordered_map<std::string, int> names = [] {
        std::unordered_map<std::string, int> map;
        for (int id = 0; id < RESOURCE_ID_MAX; id++)
            map[kResourceNames[id]] = id;
        return map;
    }();
    auto it = names.find(name);
    return it == names.end() ? RESOURCE_ID_MAX : it->second;
}

int GetResourceIdByPointer(const void* object) {
    ScopedLock lock(ObjectMapLock());
    auto it = ObjectMap().find(reinterpret_cast<uintptr_t>(object));
    return it == ObjectMap().end() ? RESOURCE_ID_MAX : it->second;
}

int GetResourceIdBySound(int soundId) {
    return GetResourceIdByPointer(reinterpret_cast<const void*>(static_cast<uintptr_t>(soundId)));
}

int GetSoundIdByName(const std::string& name) {
    int id = GetResourceIdByName(name);
    if (id >= RESOURCE_ID_MAX || kResourceKinds[id] != ResourceKind_Sound) return -1;
    return *static_cast<const int*>(kResourceGlobals[id]);
}

Point GetImageLayoutPosition(const MemoryImage* image) {
    int id = GetResourceIdByPointer(image);
    return Point{GetImageOffsetX(id), GetImageOffsetY(id)};
}

void BindResourceGlobals(ResourceManager* manager) {
    for (int id = 0; id < RESOURCE_ID_MAX; id++) {
        manager->SetResourceGlobalPtr(kResourceNames[id], kResourceGlobals[id]);
        // Written only when it changes: the main loop reads the table while the loading thread binds.
        int* offsets = manager->GetImageOffsetPtr(kResourceNames[id]);
        if (gResourceImageOffsets[id] != offsets) gResourceImageOffsets[id] = offsets;
    }
}

void UnbindResourceGlobals() {
    for (int id = 0; id < RESOURCE_ID_MAX; id++) {
        gResourceImageOffsets[id] = nullptr;
        if (kResourceKinds[id] == ResourceKind_Sound)
            *static_cast<int*>(kResourceGlobals[id]) = 0;
        else
            *static_cast<void**>(kResourceGlobals[id]) = nullptr;
    }
    ScopedLock lock(ObjectMapLock());
    ObjectMap().clear();
}

int GetImageOffsetX(int id) {
    if (id < 0 || id >= RESOURCE_ID_MAX || !gResourceImageOffsets[id]) return 0;
    return gResourceImageOffsets[id][0];
}

int GetImageOffsetY(int id) {
    if (id < 0 || id >= RESOURCE_ID_MAX || !gResourceImageOffsets[id]) return 0;
    return gResourceImageOffsets[id][1];
}

MemoryImage* GetImageById(ResourceManager* manager, const std::string& name, int id, bool allowMissing) {
    return Recorded(manager->GetImageThrow(name, allowMissing).GetMemoryImage(), id);
}

Font* GetFontById(ResourceManager* manager, const std::string& name, int id) {
    return Recorded(manager->GetFontThrow(name), id);
}

int GetSoundById(ResourceManager* manager, const std::string& name, int id) {
    return Recorded(manager->GetSoundThrow(name), id);
}

QivAnim* GetQivAnimById(ResourceManager* manager, const std::string& name, int id) {
    return Recorded(manager->GetQivAnimThrow(name), id);
}

PIEffect* GetPIEffectById(ResourceManager* manager, const std::string& name, int id) {
    return Recorded(manager->GetPIEffectThrow(name), id);
}

bool ExtractResources2DOnly(ResourceManager* manager) {
    return Extract(manager, "2DOnly", nullptr);
}
bool ExtractResourcesInit(ResourceManager* manager, DDInterface* display) {
    return Extract(manager, "Init", display);
}
bool ExtractResourcesLoader(ResourceManager* manager) {
    return Extract(manager, "Loader", nullptr);
}
bool ExtractResourcesLoadingThread(ResourceManager* manager) {
    return Extract(manager, "LoadingThread", nullptr);
}

RenderEffectDefinition* GetRenderEffectDefinitionById(int id) {
    for (const ResourceEffectInfo& info : kResourceEffects)
        if (info.id == id) return *static_cast<RenderEffectDefinition**>(kResourceGlobals[info.id]);
    return nullptr;
}

std::string MakeRenderEffectDefinition(int bytes) {
    std::string out(static_cast<size_t>(bytes > 12 ? bytes : 12), '\0');
    auto put = [&](size_t at, uint32_t value, int width) {
        for (int i = 0; i < width; i++)
            out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(0, 0x1234FFFF, 4); // magic
    put(4, 1, 2);          // version
    put(6, 0, 2);          // no technique
    put(8, 0xFFFF5678, 4); // end marker
    return out;
}

} // namespace Sorvan
