#pragma once
// Memory for the small things the game makes and drops all the time (timed sequences'
// frames, objects and components spawned and destroyed): a free list per 64-byte size
// class, so after the first of its size a new one reuses the memory of one that went
// away instead of asking the heap. Blocks above 4 KiB go to the heap as usual, and so
// does everything in a build with AddressSanitizer (which then sees a use after release).
// Memory in the lists is kept for the next use, never handed back. One thread uses the pool.

#include <cstddef>

namespace eng::pool {

void* allocate(std::size_t size);
// `size` must be the size given to allocate.
void release(void* p, std::size_t size) noexcept;

// A standard allocator drawing from the pool: for the small arrays that come and go with
// spawned objects (an object's list of components), so a copy of a template takes its
// room from memory an earlier copy gave back.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace eng::pool
