#include "engine/core/Pool.h"

#include <algorithm>
#include <new>

namespace eng::pool {

namespace {

constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 64;  // up to 4 KiB (a skill's sequence frame takes over 1 KiB)
constexpr std::size_t kSlabBytes = 4096;

struct FreeNode {
    FreeNode* next;
};

FreeNode*& freeList(std::size_t cls) {
    static FreeNode* lists[kClasses] = {};
    return lists[cls];
}

std::size_t classOf(std::size_t size) { return (size + kClass - 1) / kClass; }

}  // namespace

// Under AddressSanitizer every block comes from the heap, so a use after release is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

void* allocate(std::size_t size) {
    const std::size_t cls = classOf(size);
    if (!kPooled) return ::operator new(size);
    if (cls == 0 || cls > kClasses) return ::operator new(size);
    FreeNode*& head = freeList(cls - 1);
    if (!head) {
        // A slab of blocks at once, each on a line of its own: a block of one line is
        // read with one cache line, and neighbours made together sit together.
        const std::size_t block = cls * kClass;
        const std::size_t count = std::max<std::size_t>(1, kSlabBytes / block);
        char* slab = static_cast<char*>(::operator new(block* count, std::align_val_t(kClass)));
        for (std::size_t i = count; i-- > 0;) {
            auto* n = reinterpret_cast<FreeNode*>(slab + i * block);
            n->next = head;
            head = n;
        }
    }
    FreeNode* n = head;
    head = n->next;
    return n;
}

void release(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t cls = classOf(size);
    if (!kPooled) {
        ::operator delete(p);
        return;
    }
    if (cls == 0 || cls > kClasses) {
        ::operator delete(p);
        return;
    }
    FreeNode*& head = freeList(cls - 1);
    auto* n = static_cast<FreeNode*>(p);
    n->next = head;
    head = n;
}

}  // namespace eng::pool
