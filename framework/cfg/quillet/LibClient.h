#pragma once

#include <cstddef>
#include <new>

namespace Quillet {

// Every allocation and every fatal report of the library goes through the current
// client, so a host can route memory and errors its own way.
class ILibClient {
public:
    virtual void* Alloc(size_t size) = 0;
    virtual void* Realloc(void* block, size_t size) = 0;
    virtual void Free(void* block) = 0;
    // Reports a fatal condition; must not return (throwing or ending the process).
    virtual void Error(const char* message) = 0;

protected:
    ~ILibClient() = default;
};

// The default client: system allocation; a fatal error prints and ends the process.
class CLibClient : public ILibClient {
public:
    void* Alloc(size_t size) override;
    void* Realloc(void* block, size_t size) override;
    void Free(void* block) override;
    void Error(const char* message) override;
};

// The only exception type of the library; it travels from token callbacks through
// the scanner into the parse driver, whose error text becomes GetText().
class XLibException {
public:
    virtual ~XLibException() = default;
    virtual const char* GetText() const { return ""; }
};

// The client is process-wide and may be read and set from any thread; the library keeps no other
// state outside its objects, so compilers on different threads run side by side.
ILibClient* GetLibClient();
ILibClient* SetLibClient(ILibClient* client);

void* LibAlloc(size_t size);
void* LibRealloc(void* block, size_t size);
void LibFree(void* block);
[[noreturn]] void LibError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Object construction over LibAlloc, so library objects return to the client that made them.
template <typename T, typename... Args> T* LibNew(Args&&... args) {
    void* mem = LibAlloc(sizeof(T));
    return new (mem) T(static_cast<Args&&>(args)...);
}
template <typename T> void LibDelete(T* object) {
    if (object == nullptr) return;
    object->~T();
    LibFree(object);
}

// Copy of a zero-terminated text in library memory (null for null).
char* LibStrDup(const char* text);

// Allocator for the library's standard containers.
template <typename T> struct LibAllocator {
    using value_type = T;
    LibAllocator() = default;
    template <typename U> LibAllocator(const LibAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(LibAlloc(n * sizeof(T))); }
    void deallocate(T* p, size_t) { LibFree(p); }
    template <typename U> bool operator==(const LibAllocator<U>&) const { return true; }
};

} // namespace Quillet
