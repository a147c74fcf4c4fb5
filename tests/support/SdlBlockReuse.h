#pragma once
// SDL's allocations handed back the way the C library's usually are: a block that SDL frees is the next
// one it gets for a request of the same size. A window made after another is gone then sits at the gone
// window's address every time, which otherwise happens only now and then (and never under a sanitizer,
// which keeps freed memory aside), so whatever still holds the gone window's address shows at once.
#include <cstddef>

namespace Sorvan::Test {

class SdlBlockReuse {
public:
    // SDL keeps the allocator in force from here on; blocks it had before still go back to the C library.
    SdlBlockReuse();
    // The allocator SDL had is put back; the blocks kept for reuse are freed.
    ~SdlBlockReuse();
    SdlBlockReuse(const SdlBlockReuse&) = delete;
    SdlBlockReuse& operator=(const SdlBlockReuse&) = delete;
};

} // namespace Sorvan::Test
