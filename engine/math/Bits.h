#pragma once
// Comparing values by their bits: what a cache of a pure calculation needs to know that its
// inputs repeat (-0 and +0 differ, a NaN equals the same NaN). Plain words compared without
// a library call, for the small records (vectors, rotations, boxes) it is used on.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace eng {

namespace detail {
inline uint32_t wordAt(const void* p, size_t i) {
    uint32_t w;
    std::memcpy(&w, static_cast<const unsigned char*>(p) + i * sizeof w, sizeof w);
    return w;
}
// One load and compare per word, unrolled: no copy of either record on the stack.
template <class T, size_t... I>
bool sameWords(const T& a, const T& b, std::index_sequence<I...>) {
    return ((wordAt(&a, I) ^ wordAt(&b, I)) | ... | 0u) == 0;
}
}  // namespace detail

template <class T>
bool sameBits(const T& a, const T& b) {
    static_assert(sizeof(T) % sizeof(uint32_t) == 0, "a record of whole 32-bit words");
    return detail::sameWords(a, b, std::make_index_sequence<sizeof(T) / sizeof(uint32_t)>{});
}

}  // namespace eng
