#pragma once

#include <cstddef>
#include <new>

namespace pb {

// Blocks of 2 MiB and more come aligned and marked for huge pages: a row set of 100,000 rows
// then costs a few dozen page faults instead of thousands, and a look-up misses the TLB less.
void* allocate_large(std::size_t bytes, std::size_t alignment);
void free_large(void* p, std::size_t bytes, std::size_t alignment) noexcept;

template <class T> struct large_allocator {
    using value_type = T;

    large_allocator() = default;
    template <class U> large_allocator(const large_allocator<U>&) {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(allocate_large(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { free_large(p, n * sizeof(T), alignof(T)); }
    template <class U> bool operator==(const large_allocator<U>&) const { return true; }
};

} // namespace pb
