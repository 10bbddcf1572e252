#pragma once
// A short list of boxes tested against one box four at a time: four boxes to a chunk,
// stored field by field, compared without a branch per box (which boxes pass is data the
// branch predictor cannot guess). For lists of a few dozen boxes, where a broad-phase
// query would cost more than looking at all of them. Internal to the physics library.

#include <cstddef>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics/Shapes.h"

namespace eng::phys::detail {

class BoxRow {
public:
    size_t size() const { return n_; }
    void push_back(const Aabb& b) {
        if (n_ % 4 == 0) chunks_.emplace_back();
        set(n_++, b);
    }
    void pop_back() { --n_; }  // the lane is left as it is: lanes at size() and beyond never pass
    void set(size_t i, const Aabb& b) {
        Chunk& c = chunks_[i / 4];
        const size_t l = i % 4;
        c.minX[l] = b.min.x;
        c.minY[l] = b.min.y;
        c.minZ[l] = b.min.z;
        c.maxX[l] = b.max.x;
        c.maxY[l] = b.max.y;
        c.maxZ[l] = b.max.z;
    }
    Aabb get(size_t i) const {
        const Chunk& c = chunks_[i / 4];
        const size_t l = i % 4;
        return {{c.minX[l], c.minY[l], c.minZ[l]}, {c.maxX[l], c.maxY[l], c.maxZ[l]}};
    }
    void clear() {
        chunks_.clear();
        n_ = 0;
    }

    // Calls f(i) for every box i that overlaps q (Aabb::overlaps), in index order.
    template <class F>
    void overlapping(const Aabb& q, F&& f) const {
        const F4 qMinX = F4{} + q.min.x, qMinY = F4{} + q.min.y, qMinZ = F4{} + q.min.z;
        const F4 qMaxX = F4{} + q.max.x, qMaxY = F4{} + q.max.y, qMaxZ = F4{} + q.max.z;
        const I4 lanes = {0, 1, 2, 3};
        for (size_t k = 0; k * 4 < n_; ++k) {
            const Chunk& c = chunks_[k];
            const I4 in = (c.minX <= qMaxX) & (c.maxX >= qMinX) & (c.minY <= qMaxY) & (c.maxY >= qMinY) &
                          (c.minZ <= qMaxZ) & (c.maxZ >= qMinZ) & (lanes < int32_t(n_ - k * 4));
            uint32_t mask = passing(in);
            while (mask) {
                const uint32_t lane = uint32_t(__builtin_ctz(mask));
                mask &= mask - 1;
                f(k * 4 + lane);
            }
        }
    }

private:
    using F4 = float __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    // Bit i set when lane i of a comparison result holds.
    static uint32_t passing(I4 in) {
#if defined(__SSE2__)
        return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(__m128i(in))));
#else
        return (uint32_t(in[0]) & 1u) | (uint32_t(in[1]) & 2u) | (uint32_t(in[2]) & 4u) | (uint32_t(in[3]) & 8u);
#endif
    }
    struct Chunk {
        F4 minX, minY, minZ, maxX, maxY, maxZ;
    };
    std::vector<Chunk> chunks_;
    size_t n_ = 0;
};

}  // namespace eng::phys::detail
