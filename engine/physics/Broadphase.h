#pragma once
// Broad phase: a spatial hash of blocks holding body bounding boxes.
//
// Space is cut into cubic cells (cellSize) and the cells are grouped in 4 x 4 x 4
// blocks. Each grid entry (a body slot) is listed once in every block its box touches;
// the blocks sit in an open-addressing table with one control byte per slot, so a
// query skips empty and missing blocks without touching the (larger) block records.
// Entries spanning more than `largeCells` cells (ground, huge boxes) sit in a separate
// list that every query visits. Block rows are shifted half a block down in y so the
// ground plane y = 0 runs through the middle of a row: a query around a creature on
// flat ground then reads one row of blocks instead of two.
//
// Queries report each entry at most once and allocate nothing. Ray casts walk the
// blocks along the ray (3-D DDA) and stop as soon as the best hit so far is nearer
// than the next block. Queries are const but ray casts reuse the stamps, so a broad
// phase must not be queried from two threads at once.
//
// Memory layout (queries are bound by cache misses, not arithmetic):
// - Every item holds a Ref: a copy of the entry's box, its slot and a 32-bit tag the
//   owner chooses (the world packs layer and trigger flag into it). Callbacks get the
//   Ref, so candidates are filtered and box-tested without touching any other array.
// - Box queries need no stamps: an entry is reported only from the block at the lowest
//   corner of the overlap between its block range and the query's. An item carries
//   three bits telling on which axes its block is the entry's lowest, which is all
//   that test needs.
#include <algorithm>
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
        uint32_t id;   // owner's name for the entry given to insert/update (the world: body id)
    };

    explicit Broadphase(float cellSize = 4.f, int largeCells = 64);

    void insert(uint32_t slot, const Aabb& box, uint32_t tag = 0, uint32_t id = 0);
    void update(uint32_t slot, const Aabb& box, uint32_t tag = 0, uint32_t id = 0);
    void setTag(uint32_t slot, uint32_t tag);  // keeps the box and blocks
    void erase(uint32_t slot);
    bool contains(uint32_t slot) const { return slot < entries_.size() && entries_[slot].active; }
    const Aabb& aabb(uint32_t slot) const { return entries_[slot].box; }
    float cellSize() const { return cell_; }
    size_t largeCount() const { return large_.size(); }

    // Asks the cache for the line at p ahead of use (a hint; does nothing elsewhere).
    static void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(p);
#else
        (void)p;
#endif
    }

    // Calls f(ref) once for every entry whose box overlaps `box`: large entries first,
    // then the grid entries in an unspecified order.
    template <class F>
    void query(const Aabb& box, F&& f) const;
    // Calls f(ref, best) for entries whose blocks the ray crosses, nearest blocks first;
    // f lowers `best` when it finds a hit, which ends the walk early. `dir` is unit length.
    template <class F>
    void raycast(Vec3 origin, Vec3 dir, float maxT, F&& f) const;

private:
    static constexpr int kBlockShift = 2;             // 4 cells a block along each axis
    static constexpr int32_t kRowShift[3] = {0, 2, 0};  // y rows shifted half a block
    static constexpr uint8_t kUsed = 0x80, kFilled = 0x40, kPrint = 0x3F;
    static constexpr uint32_t kOnly = 8;

    struct Entry {
        Aabb box;
        uint32_t tag = 0, id = 0;
        int32_t lo[3] = {0, 0, 0}, hi[3] = {-1, -1, -1};  // block range in the grid
        int32_t largeIndex = -1;
        bool active = false;
    };
    struct Item {
        Ref ref;
        uint32_t starts;  // bit i: this block is the entry's lowest along axis i; kOnly: its only block
    };
    struct Block {
        int32_t x = 0, y = 0, z = 0;
        std::vector<Item> items;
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
    // Block index along `axis` of coordinate v; arithmetic shifts floor negative cells.
    int32_t blockOf(int axis, float v) const { return (cellOf(v) + kRowShift[axis]) >> kBlockShift; }
    // World coordinate of the low face of block b along `axis`.
    float blockStart(int axis, int32_t b) const { return float(b * (1 << kBlockShift) - kRowShift[axis]) * cell_; }
    // Blocks x = 2k and 2k + 1 hash to neighbouring table slots, so the two records
    // often share a cache line; queries mostly read such pairs.
    static uint32_t blockHash(int32_t x, int32_t y, int32_t z) {
        uint32_t h = uint32_t(x >> 1) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ uint32_t(z) * 0xCB1AB31Fu;
        return (h ^ h >> 15) << 1 | uint32_t(x & 1);
    }
    static uint8_t printOf(uint32_t h) { return uint8_t(h >> 26) & kPrint; }
    // The block at (x, y, z) when it holds items, else null.
    const Block* findFilled(int32_t x, int32_t y, int32_t z) const {
        uint32_t h = blockHash(x, y, z);
        uint8_t want = kUsed | kFilled | printOf(h);
        for (uint32_t i = h & blockMask_;; i = (i + 1) & blockMask_) {
            uint8_t c = ctrl_[i];
            if (c == 0) return nullptr;
            if ((c & (kUsed | kPrint)) != (want & (kUsed | kPrint))) continue;
            const Block& b = blocks_[i];
            if (b.x == x && b.y == y && b.z == z) return c == want ? &b : nullptr;
        }
    }
    // The first table slot on the probe path of (x, y, z) whose print matches, judged by
    // the control bytes alone; false when the block surely is not in the table.
    bool probe(int32_t x, int32_t y, int32_t z, uint32_t& slot) const {
        uint32_t h = blockHash(x, y, z);
        uint8_t want = kUsed | printOf(h);
        for (uint32_t i = h & blockMask_;; i = (i + 1) & blockMask_) {
            uint8_t c = ctrl_[i];
            if (c == 0) return false;
            if ((c & (kUsed | kPrint)) == want) {
                slot = i;
                return true;
            }
        }
    }
    uint32_t blockSlot(int32_t x, int32_t y, int32_t z);  // finds or adds
    uint32_t nextStamp() const;
    void addItems(uint32_t slot, const Entry& e);
    void removeItems(uint32_t slot, const Entry& e);
    void refreshItems(uint32_t slot, const Entry& e);
    void place(uint32_t slot, Entry& e, const Aabb& box);
    void rehash(size_t capacity);

    float cell_, inv_;
    int largeCells_;
    std::vector<Entry> entries_;
    std::vector<Block> blocks_;  // open addressing, linear probing; blocks are never unlinked
    std::vector<uint8_t> ctrl_;  // per table slot: 0 free, else kUsed | kFilled (has items) | hash print
    uint32_t blockMask_ = 0;
    size_t usedBlocks_ = 0, gridCount_ = 0;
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
    int64_t blocks = 1;
    for (int i = 0; i < 3; ++i) {
        lo[i] = blockOf(i, box.min[i]);
        hi[i] = blockOf(i, box.max[i]);
        blocks *= int64_t(hi[i]) - lo[i] + 1;
    }
    if (blocks > int64_t(gridCount_) * 2) {
        // A query this big is cheaper as a scan.
        for (uint32_t s = 0; s < entries_.size(); ++s) {
            const Entry& e = entries_[s];
            if (e.active && e.largeIndex < 0 && e.box.overlaps(box)) f(Ref{e.box, s, e.tag, e.id});
        }
        return;
    }
    // Blocks go in batches: the control bytes (small, usually cached) pick each block's
    // likely record, all records of the batch are requested, then all their item lists,
    // and only then are items tested, so the cache misses overlap instead of queueing.
    constexpr int kBatch = 16;
    struct Pending {
        int32_t x, y, z;
        uint32_t slot;
        const Block* block;
    } batch[kBatch];
    int n = 0;
    auto flush = [&] {
        for (int i = 0; i < n; ++i) {
            Pending& p = batch[i];
            const Block& b = blocks_[p.slot];
            // The print matched; a different block with the same print needs the full probe.
            p.block = b.x == p.x && b.y == p.y && b.z == p.z ? ((ctrl_[p.slot] & kFilled) ? &b : nullptr)
                                                             : findFilled(p.x, p.y, p.z);
            if (p.block) prefetch(p.block->items.data());
        }
        for (int i = 0; i < n; ++i) {
            const Pending& p = batch[i];
            if (!p.block) continue;
            // Report an entry only from the block at the low corner of the overlap of
            // the two block ranges: on each axis that is where the entry or the query starts.
            uint32_t queryStarts = uint32_t(p.x == lo[0]) | uint32_t(p.y == lo[1]) << 1 | uint32_t(p.z == lo[2]) << 2;
            for (const Item& it : p.block->items)
                if (((it.starts | queryStarts) & 7u) == 7u && it.ref.box.overlaps(box)) f(it.ref);
        }
        n = 0;
    };
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t z = lo[2]; z <= hi[2]; ++z)
            for (int32_t y = lo[1]; y <= hi[1]; ++y) {
                uint32_t slot;
                if (!probe(x, y, z, slot)) continue;
                prefetch(&blocks_[slot]);
                batch[n] = {x, y, z, slot, nullptr};
                if (++n == kBatch) flush();
            }
    flush();
}

template <class F>
void Broadphase::raycast(Vec3 origin, Vec3 dir, float maxT, F&& f) const {
    float best = maxT;
    for (const Ref& r : large_) f(r, best);
    if (gridCount_ == 0) return;
    // Clip the ray to the occupied region so an endless ray walks a bounded number of blocks.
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
    const float size = cell_ * float(1 << kBlockShift);
    Vec3 p = origin + dir * t0;
    int32_t c[3], step[3], lo[3], hi[3];
    float tMax[3], tDelta[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = blockOf(i, bounds_.min[i]);
        hi[i] = blockOf(i, bounds_.max[i]);
        c[i] = std::clamp(blockOf(i, p[i]), lo[i], hi[i]);
        if (dir[i] > 1e-12f) {
            step[i] = 1;
            tMax[i] = (blockStart(i, c[i] + 1) - origin[i]) / dir[i];
            tDelta[i] = size / dir[i];
        } else if (dir[i] < -1e-12f) {
            step[i] = -1;
            tMax[i] = (blockStart(i, c[i]) - origin[i]) / dir[i];
            tDelta[i] = -size / dir[i];
        } else {
            step[i] = 0;
            tMax[i] = kInf;
            tDelta[i] = kInf;
        }
    }
    uint32_t stamp = nextStamp();
    for (;;) {
        if (const Block* b = findFilled(c[0], c[1], c[2]))
            for (const Item& it : b->items) {
                // Entries in a single block cannot come up twice and need no stamp.
                if (!(it.starts & kOnly)) {
                    if (stamp_[it.ref.slot] == stamp) continue;
                    stamp_[it.ref.slot] = stamp;
                }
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
