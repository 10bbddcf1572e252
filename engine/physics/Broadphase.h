#pragma once
// Broad phase: a spatial hash of uniform cubic cells holding body bounding boxes.
//
// Each entry (a body slot) is listed in every cell its box touches. Cells hash into a
// fixed power-of-two table of flat buckets; a bucket item carries its cell coordinates
// so hash collisions are skipped without touching the entry. Entries spanning more
// than `largeCells` cells (ground, huge boxes) sit in a separate list that every query
// visits. Queries stamp entries so each is reported at most once, and allocate nothing.
// Ray casts walk the cells along the ray (3-D DDA) and stop as soon as the best hit so
// far is nearer than the next cell. Queries are const but reuse the stamps, so a
// broad phase must not be queried from two threads at once.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/physics/Shapes.h"

namespace eng::phys {

class Broadphase {
public:
    explicit Broadphase(float cellSize = 4.f, int largeCells = 64);

    void insert(uint32_t slot, const Aabb& box);
    void update(uint32_t slot, const Aabb& box);
    void erase(uint32_t slot);
    bool contains(uint32_t slot) const { return slot < entries_.size() && entries_[slot].active; }
    const Aabb& aabb(uint32_t slot) const { return entries_[slot].box; }
    float cellSize() const { return cell_; }
    size_t largeCount() const { return large_.size(); }

    // Calls f(slot) once for every entry whose box overlaps `box`.
    template <class F>
    void query(const Aabb& box, F&& f) const;
    // Calls f(slot, best) for entries whose cells the ray crosses, nearest cells first;
    // f lowers `best` when it finds a hit, which ends the walk early. `dir` is unit length.
    template <class F>
    void raycast(Vec3 origin, Vec3 dir, float maxT, F&& f) const;

private:
    struct Entry {
        Aabb box;
        int32_t lo[3] = {0, 0, 0}, hi[3] = {-1, -1, -1};  // cell range in the grid
        int32_t largeIndex = -1;
        bool active = false;
    };
    struct Item {
        Aabb box;  // a copy, so candidates are rejected without touching the entry
        uint32_t slot;
        int32_t x, y, z;
    };

    int32_t cellOf(float v) const {
        float f = std::floor(v * inv_);
        if (!(f >= -1e8f)) f = -1e8f;  // also catches NaN
        if (f > 1e8f) f = 1e8f;
        return int32_t(f);
    }
    static uint32_t hash32(int32_t x, int32_t y, int32_t z) {
        uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ uint32_t(z) * 0xCB1AB31Fu;
        return h ^ (h >> 15);
    }
    uint32_t hash(int32_t x, int32_t y, int32_t z) const { return hash32(x, y, z) & mask_; }
    // Most visited cells are empty; a small bit set answers that without touching buckets.
    bool maybeOccupied(int32_t x, int32_t y, int32_t z) const {
        uint32_t i = hash32(x, y, z) & occMask_;
        return occBits_[i >> 6] >> (i & 63) & 1u;
    }
    void occAdd(int32_t x, int32_t y, int32_t z);
    void occRemove(int32_t x, int32_t y, int32_t z);
    void rebuildOcc(size_t bits);
    uint32_t nextStamp() const;
    void addCells(uint32_t slot, Entry& e);
    void removeCells(uint32_t slot, Entry& e);
    void place(uint32_t slot, Entry& e, const Aabb& box);
    void grow();
    template <class F>
    void visitCell(int32_t x, int32_t y, int32_t z, uint32_t stamp, const Aabb* filter, F&& f) const;

    float cell_, inv_;
    int largeCells_;
    std::vector<Entry> entries_;
    std::vector<std::vector<Item>> buckets_;
    uint32_t mask_ = 0;
    std::vector<uint64_t> occBits_;
    std::vector<uint32_t> occCount_;
    uint32_t occMask_ = 0;
    size_t cellRefs_ = 0, gridCount_ = 0;
    std::vector<uint32_t> large_;
    Aabb bounds_{};  // grows to cover every grid entry ever placed
    bool hasBounds_ = false;
    mutable std::vector<uint32_t> stamp_;
    mutable uint32_t stampCounter_ = 0;
};

template <class F>
void Broadphase::visitCell(int32_t x, int32_t y, int32_t z, uint32_t stamp, const Aabb* filter, F&& f) const {
    if (!maybeOccupied(x, y, z)) return;
    const std::vector<Item>& b = buckets_[hash(x, y, z)];
    for (const Item& it : b) {
        if (it.x != x || it.y != y || it.z != z || (filter && !it.box.overlaps(*filter))) continue;
        if (stamp_[it.slot] == stamp) continue;
        stamp_[it.slot] = stamp;
        f(it.slot);
    }
}

template <class F>
void Broadphase::query(const Aabb& box, F&& f) const {
    for (uint32_t s : large_)
        if (entries_[s].box.overlaps(box)) f(s);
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
            if (e.active && e.largeIndex < 0 && e.box.overlaps(box)) f(s);
        }
        return;
    }
    uint32_t stamp = nextStamp();
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t z = lo[2]; z <= hi[2]; ++z)
            for (int32_t y = lo[1]; y <= hi[1]; ++y)
                visitCell(x, y, z, stamp, &box, f);
}

template <class F>
void Broadphase::raycast(Vec3 origin, Vec3 dir, float maxT, F&& f) const {
    float best = maxT;
    for (uint32_t s : large_) f(s, best);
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
        visitCell(c[0], c[1], c[2], stamp, nullptr, [&](uint32_t s) { f(s, best); });
        int ax = tMax[0] < tMax[1] ? (tMax[0] < tMax[2] ? 0 : 2) : (tMax[1] < tMax[2] ? 1 : 2);
        float tNext = tMax[ax];
        if (tNext > best || tNext > t1) break;
        c[ax] += step[ax];
        if (c[ax] < lo[ax] || c[ax] > hi[ax]) break;
        tMax[ax] += tDelta[ax];
    }
}

}  // namespace eng::phys
