#pragma once
// Broad phase: a spatial hash of uniform cubic cells holding body bounding boxes.
//
// Each entry (a body slot) is listed in every cell its box touches. Cells hash into a
// fixed power-of-two table of flat buckets; a bucket item carries its cell coordinates
// so hash collisions are skipped without touching the entry. Entries spanning more
// than `largeCells` cells (ground, huge boxes) sit in a separate list that every query
// visits. Queries report each entry at most once and allocate nothing. Ray casts walk
// the cells along the ray (3-D DDA) and stop as soon as the best hit so far is nearer
// than the next cell. Queries are const but ray casts reuse the stamps, so a broad
// phase must not be queried from two threads at once.
//
// Memory layout (queries are bound by cache misses, not arithmetic):
// - Every item holds a Ref: a copy of the entry's box, its slot and a 32-bit tag the
//   owner chooses (the world packs layer and trigger flag into it). Callbacks get the
//   Ref, so candidates are filtered and box-tested without touching any other array.
// - Cells are grouped in 4 x 4 x 4 blocks. The hash is taken of the block and the
//   cell's place inside the block fills the low 6 bits, so the 64 cells of a block
//   share one word of the occupancy bit set and sit in 64 neighbouring buckets. A
//   query or ray visiting neighbouring cells then reads a few cache lines instead of
//   one per cell.
// - Box queries need no stamps: an entry is reported only from the lowest corner cell
//   of the overlap between its cell range and the query's, computed from the box copy
//   in the item.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/physics/Shapes.h"

namespace eng::phys {

class Broadphase {
public:
    // What a query hands its callback for each candidate.
    struct Ref {
        Aabb box;
        uint32_t slot;
        uint32_t tag;  // owner data given to insert/update/setTag
    };

    explicit Broadphase(float cellSize = 4.f, int largeCells = 64);

    void insert(uint32_t slot, const Aabb& box, uint32_t tag = 0);
    void update(uint32_t slot, const Aabb& box, uint32_t tag = 0);
    void setTag(uint32_t slot, uint32_t tag);  // keeps the box and cells
    void erase(uint32_t slot);
    bool contains(uint32_t slot) const { return slot < entries_.size() && entries_[slot].active; }
    const Aabb& aabb(uint32_t slot) const { return entries_[slot].box; }
    float cellSize() const { return cell_; }
    size_t largeCount() const { return large_.size(); }

    // Calls f(ref) once for every entry whose box overlaps `box`: large entries first,
    // then the grid entries in an unspecified order.
    template <class F>
    void query(const Aabb& box, F&& f) const;
    // Calls f(ref, best) for entries whose cells the ray crosses, nearest cells first;
    // f lowers `best` when it finds a hit, which ends the walk early. `dir` is unit length.
    template <class F>
    void raycast(Vec3 origin, Vec3 dir, float maxT, F&& f) const;

private:
    struct Entry {
        Aabb box;
        uint32_t tag = 0;
        int32_t lo[3] = {0, 0, 0}, hi[3] = {-1, -1, -1};  // cell range in the grid
        int32_t largeIndex = -1;
        bool active = false;
    };
    struct Item {
        Ref ref;
        int32_t x, y, z;
    };

    // floor(v / cell) clamped to +-1e8. Clamping first keeps the conversion in range;
    // the truncate-and-correct floor avoids a library call on baseline x86-64.
    int32_t cellOf(float v) const {
        float f = v * inv_;
        if (!(f >= -1e8f)) f = -1e8f;  // also catches NaN
        if (f > 1e8f) f = 1e8f;
        int32_t i = int32_t(f);
        return float(i) > f ? i - 1 : i;
    }
    // Hash of the cell's 4 x 4 x 4 block shifted up by 6 bits, plus the cell's index in
    // the block (see the top of this file). Arithmetic shifts floor negative cells. The
    // per-axis parts are separate so the query loops can hoist the outer axes:
    // hash32 = finish(hx(x) ^ hy(y) ^ hz(z), lx(x) | ly(y) | lz(z)).
    static uint32_t hx(int32_t x) { return uint32_t(x >> 2) * 0x8DA6B343u; }
    static uint32_t hy(int32_t y) { return uint32_t(y >> 2) * 0xD8163841u; }
    static uint32_t hz(int32_t z) { return uint32_t(z >> 2) * 0xCB1AB31Fu; }
    static uint32_t lx(int32_t x) { return uint32_t(x & 3); }
    static uint32_t ly(int32_t y) { return uint32_t(y & 3) << 2; }
    static uint32_t lz(int32_t z) { return uint32_t(z & 3) << 4; }
    static uint32_t finish(uint32_t blockBits, uint32_t local) { return (blockBits ^ blockBits >> 15) << 6 | local; }
    static uint32_t hash32(int32_t x, int32_t y, int32_t z) {
        return finish(hx(x) ^ hy(y) ^ hz(z), lx(x) | ly(y) | lz(z));
    }
    uint32_t hash(int32_t x, int32_t y, int32_t z) const { return hash32(x, y, z) & mask_; }
    // Most visited cells are empty; a small bit set answers that without touching
    // buckets. The word of hash h covers h's whole block (occMask_ >= 63).
    uint64_t occWord(uint32_t h) const { return occBits_[(h & occMask_) >> 6]; }
    // Occupancy-word masks for one axis of a block: which of its 4 local coordinates
    // lie in the cell range [lo, hi], spread to the bit positions of the block-local
    // index (x: bits 0-1, y: bits 2-3, z: bits 4-5). A block's mask is xMask & yMask & zMask.
    static uint32_t localBits(int32_t lo, int32_t hi, int32_t blockStart) {
        int32_t a = std::max(lo - blockStart, 0), b = std::min(hi - blockStart, 3);
        return (2u << b) - (1u << a);  // bits a..b
    }
    static uint64_t xMask(uint32_t bits) { return uint64_t(bits) * 0x1111111111111111ull; }
    static uint64_t yMask(uint32_t bits) {
        uint64_t m = 0;  // each local y owns 4 bits in every 16-bit group
        for (int y = 0; y < 4; ++y)
            if (bits >> y & 1u) m |= 0xFull << (4 * y);
        return m * 0x0001000100010001ull;
    }
    static uint64_t zMask(uint32_t bits) {
        uint64_t m = 0;  // each local z owns a 16-bit group
        for (int z = 0; z < 4; ++z)
            if (bits >> z & 1u) m |= 0xFFFFull << (16 * z);
        return m;
    }
    void occAdd(int32_t x, int32_t y, int32_t z);
    void occRemove(int32_t x, int32_t y, int32_t z);
    void rebuildOcc(size_t bits);
    uint32_t nextStamp() const;
    void addCells(uint32_t slot, Entry& e);
    void removeCells(uint32_t slot, Entry& e);
    void refreshItems(uint32_t slot, const Entry& e);
    void place(uint32_t slot, Entry& e, const Aabb& box);
    void grow();

    float cell_, inv_;
    int largeCells_;
    std::vector<Entry> entries_;
    std::vector<std::vector<Item>> buckets_;
    uint32_t mask_ = 0;
    std::vector<uint64_t> occBits_;
    std::vector<uint32_t> occCount_;
    uint32_t occMask_ = 0;
    size_t cellRefs_ = 0, gridCount_ = 0;
    std::vector<Ref> large_;  // box and tag kept current, like the items
    Aabb bounds_{};  // grows to cover every grid entry ever placed
    bool hasBounds_ = false;
    mutable std::vector<uint32_t> stamp_;  // ray casts only
    mutable uint32_t stampCounter_ = 0;
};

template <class F>
void Broadphase::query(const Aabb& box, F&& f) const {
    for (const Ref& r : large_)
        if (r.box.overlaps(box)) f(r);
    if (gridCount_ == 0) return;
    int32_t lo[3], hi[3];
    int64_t cells = 1;
    for (int i = 0; i < 3; ++i) {
        lo[i] = cellOf(box.min[i]);
        hi[i] = cellOf(box.max[i]);
        cells *= int64_t(hi[i]) - lo[i] + 1;
    }
    if (cells > int64_t(gridCount_) * 2) {
        // A query this big is cheaper as a scan.
        for (uint32_t s = 0; s < entries_.size(); ++s) {
            const Entry& e = entries_[s];
            if (e.active && e.largeIndex < 0 && e.box.overlaps(box)) f(Ref{e.box, s, e.tag});
        }
        return;
    }
    // Walk the 4 x 4 x 4 blocks the range touches; one occupancy word answers a whole
    // block, and only its occupied cells inside the range are looked up.
    for (int32_t x0 = lo[0] & ~3; x0 <= hi[0]; x0 += 4) {
        uint64_t mx = xMask(localBits(lo[0], hi[0], x0));
        for (int32_t z0 = lo[2] & ~3; z0 <= hi[2]; z0 += 4) {
            uint64_t mxz = mx & zMask(localBits(lo[2], hi[2], z0));
            uint32_t hxz = hx(x0) ^ hz(z0);
            for (int32_t y0 = lo[1] & ~3; y0 <= hi[1]; y0 += 4) {
                uint32_t blockHash = finish(hxz ^ hy(y0), 0);
                uint64_t bits = occWord(blockHash) & mxz & yMask(localBits(lo[1], hi[1], y0));
                while (bits) {
                    uint32_t local = uint32_t(std::countr_zero(bits));
                    bits &= bits - 1;
                    int32_t x = x0 + int32_t(local & 3), y = y0 + int32_t(local >> 2 & 3), z = z0 + int32_t(local >> 4);
                    for (const Item& it : buckets_[(blockHash | local) & mask_]) {
                        if (it.x != x || it.y != y || it.z != z || !it.ref.box.overlaps(box)) continue;
                        // The boxes overlap, so the entry is listed in every cell from
                        // max(its low cell, lo) up; report it only from that corner cell.
                        const Aabb& eb = it.ref.box;
                        if (x != std::max(cellOf(eb.min.x), lo[0]) || y != std::max(cellOf(eb.min.y), lo[1]) ||
                            z != std::max(cellOf(eb.min.z), lo[2]))
                            continue;
                        f(it.ref);
                    }
                }
            }
        }
    }
}

template <class F>
void Broadphase::raycast(Vec3 origin, Vec3 dir, float maxT, F&& f) const {
    float best = maxT;
    for (const Ref& r : large_) f(r, best);
    if (gridCount_ == 0) return;
    // Clip the ray to the occupied region so an endless ray walks a bounded number of cells.
    float t0 = 0, t1 = best;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(dir[i]) < 1e-12f) {
            if (origin[i] < bounds_.min[i] || origin[i] > bounds_.max[i]) return;
            continue;
        }
        float a = (bounds_.min[i] - origin[i]) / dir[i], b = (bounds_.max[i] - origin[i]) / dir[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    if (t0 > t1) return;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    Vec3 p = origin + dir * t0;
    int32_t c[3], step[3], lo[3], hi[3];
    float tMax[3], tDelta[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = cellOf(bounds_.min[i]);
        hi[i] = cellOf(bounds_.max[i]);
        c[i] = std::clamp(cellOf(p[i]), lo[i], hi[i]);
        if (dir[i] > 1e-12f) {
            step[i] = 1;
            tMax[i] = (float(c[i] + 1) * cell_ - origin[i]) / dir[i];
            tDelta[i] = cell_ / dir[i];
        } else if (dir[i] < -1e-12f) {
            step[i] = -1;
            tMax[i] = (float(c[i]) * cell_ - origin[i]) / dir[i];
            tDelta[i] = -cell_ / dir[i];
        } else {
            step[i] = 0;
            tMax[i] = kInf;
            tDelta[i] = kInf;
        }
    }
    uint32_t stamp = nextStamp();
    for (;;) {
        uint32_t h = hash32(c[0], c[1], c[2]);
        if (occWord(h) >> (h & 63) & 1u)
            for (const Item& it : buckets_[h & mask_]) {
                if (it.x != c[0] || it.y != c[1] || it.z != c[2] || stamp_[it.ref.slot] == stamp) continue;
                stamp_[it.ref.slot] = stamp;
                f(it.ref, best);
            }
        int ax = tMax[0] < tMax[1] ? (tMax[0] < tMax[2] ? 0 : 2) : (tMax[1] < tMax[2] ? 1 : 2);
        float tNext = tMax[ax];
        if (tNext > best || tNext > t1) break;
        c[ax] += step[ax];
        if (c[ax] < lo[ax] || c[ax] > hi[ax]) break;
        tMax[ax] += tDelta[ax];
    }
}

}  // namespace eng::phys
