#include "novaloft/ComObject.h"
#include "novaloft/common/LittleEndian.h"

#include <algorithm>

namespace DynamicContent {

int CompareIID(const GUID& a, const GUID& b) {
    const auto* pa = reinterpret_cast<const uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const uint8_t*>(&b);
    for (int w = 0; w < 4; ++w) {
        uint32_t x = SorvanCommon::LoadLE32(pa + w * 4);
        uint32_t y = SorvanCommon::LoadLE32(pb + w * 4);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

HRESULT QueryInterfaceTable(void* object, int32_t referenceCount, InterfaceTable& table, const GUID& iid,
                            void** out) {
    if (referenceCount == 0) return E_UNEXPECTED;
    // Once, under a guard: a second thread would otherwise search the table while it is being sorted.
    std::call_once(table.sorted, [&table] {
        std::sort(
            table.entries, table.entries + table.count,
            [](const InterfaceEntry& a, const InterfaceEntry& b) { return CompareIID(*a.iid, *b.iid) < 0; });
    });
    if (table.count == 0) return E_NOINTERFACE;
    const InterfaceEntry* hit = nullptr;
    if (iid == IID_IUnknown) {
        hit = &table.entries[0];
    } else {
        ptrdiff_t low = 0, high = ptrdiff_t(table.count) - 1;
        while (low <= high) {
            ptrdiff_t mid = low + (high - low) / 2;
            const InterfaceEntry& entry = table.entries[mid];
            int order = entry.iid == &iid ? 0 : CompareIID(iid, *entry.iid);
            if (order == 0) {
                hit = &entry;
                break;
            }
            if (order < 0)
                high = mid - 1;
            else
                low = mid + 1;
        }
    }
    if (!hit) return E_NOINTERFACE;
    // Writing the answer through a null pointer would crash the launcher.
    if (!out) return E_POINTER;
    auto* found = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + hit->offset);
    found->AddRef();
    *out = found;
    return S_OK;
}

} // namespace DynamicContent
