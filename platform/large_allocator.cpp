/*
 * Serves large_allocator: blocks under 2 MiB come from aligned operator new, larger ones are
 * rounded up to whole 2 MiB units, aligned to 2 MiB and advised for huge pages, so 3 MiB takes 4
 * MiB.
 */
#include "platform/large_allocator.h"

#include <cstdlib>
#include <limits>

#include <sys/mman.h>

namespace pb {

namespace {
constexpr std::size_t huge = std::size_t{2} << 20;
}

void* allocate_large(std::size_t bytes, std::size_t alignment) {
    if (bytes < huge) return ::operator new (bytes, std::align_val_t{alignment});
    // Rounding up would wrap past the largest size.
    if (bytes > std::numeric_limits<std::size_t>::max() - huge) throw std::bad_alloc();
    const std::size_t rounded = (bytes + huge - 1) / huge * huge;
    void* p = std::aligned_alloc(huge, rounded);
    if (!p) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void free_large(void* p, std::size_t bytes, std::size_t alignment) noexcept {
    if (bytes < huge)
        ::operator delete (p, std::align_val_t{alignment});
    else
        std::free(p);
}

} // namespace pb
