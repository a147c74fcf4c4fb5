#pragma once
// Reference counting and QueryInterface over a per-class interface table.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

#include "novaloft/DynamicContent.h"

namespace DynamicContent {

struct InterfaceEntry {
    const GUID* iid;
    ptrdiff_t offset; // of the interface within the object
};

struct InterfaceTable {
    InterfaceEntry* entries;
    size_t count;
    std::once_flag sorted; // the one-time sort is race-free
};

// Orders identifiers as four little-endian 32-bit words in memory order.
int CompareIID(const GUID& a, const GUID& b);
HRESULT QueryInterfaceTable(void* object, int32_t referenceCount, InterfaceTable& table, const GUID& iid,
                            void** out);

// Implements IUnknown for a class with a one-entry table (its own interface
// at offset 0). The creator takes the first reference.
template <class Interface, const GUID* Iid> class ComObject : public Interface {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        static InterfaceEntry entries[1] = {{Iid, 0}};
        static InterfaceTable table{entries, 1, {}};
        return QueryInterfaceTable(static_cast<Interface*>(this), mRefCount.load(), table, iid, out);
    }
    ULONG AddRef() override { return ULONG(++mRefCount); }
    ULONG Release() override {
        int32_t left = --mRefCount;
        if (left == 0) {
            delete this;
            return 0;
        }
        return ULONG(left);
    }
    int32_t RefCount() const { return mRefCount.load(); }

protected:
    ComObject() = default;

private:
    std::atomic<int32_t> mRefCount{0};
};

} // namespace DynamicContent
