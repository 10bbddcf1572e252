#pragma once
// Comparing values by their bits: what a cache of a pure calculation needs to know that its
// inputs repeat (-0 and +0 differ, a NaN equals the same NaN). Plain words compared without
// a library call, for the small records (vectors, rotations, boxes) it is used on.

#include <cstdint>
#include <cstring>

namespace eng {

template <class T>
bool sameBits(const T& a, const T& b) {
    static_assert(sizeof(T) % sizeof(uint32_t) == 0, "a record of whole 32-bit words");
    constexpr size_t kWords = sizeof(T) / sizeof(uint32_t);
    uint32_t x[kWords], y[kWords];
    std::memcpy(x, &a, sizeof(T));
    std::memcpy(y, &b, sizeof(T));
    uint32_t differ = 0;
    for (size_t i = 0; i < kWords; ++i) differ |= x[i] ^ y[i];
    return differ == 0;
}

}  // namespace eng
