#pragma once
// Broad phase: a spatial hash of blocks holding body bounding boxes.
//
// Space is cut into cubic cells (cellSize) and the cells are grouped in 4 x 4 x 4
// blocks. Each grid entry (a body slot) is listed once in every block its box touches.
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
// Memory layout. A query's cost is mostly the branches whose way the predictor cannot
// guess (which items pass, how many a block holds) and then cache misses, so:
// - The hash table is an open-addressing array of 32-bit words (a hash print and the
//   block's index), small enough to stay in the core's cache; block headers
//   (coordinates and item run) sit densely in their own array, as small.
// - The items of all blocks share one pool of chunks; each block owns a contiguous run
//   of chunks. A chunk holds four items field by field (all min x, then all min y, ...),
//   so a query tests four boxes at once with vector instructions and no branches, and
//   only the passing items are handed over, together, at the end. A run that fills up
//   moves to the end of the pool with twice the room, and a block that empties gives
//   its run up; the holes left behind are squeezed out when they reach half the pool.
// - An item is a copy of the entry's box, its slot and the 32-bit tag the owner chooses
//   (the world packs layer and trigger flag into it), so candidates are filtered and
//   box-tested without touching any other array.
// - Box queries need no stamps: an entry is reported only from the block at the lowest
//   corner of the overlap between its block range and the query's. An item carries
//   three bits telling on which axes its block is the entry's lowest, which is all
//   that test needs; they share a word with the slot (slots stay below kMaxSlots).
//
// Change marks. Every block, and the large list, remembers when an item in it was last
// added, removed or given a new box or tag, by which entry, and its last few changes with
// the boxes they spanned. A caller that keeps the answer of a query asks changedSince()
// whether the answer for that box could differ now, leaving out its own entry's changes:
// a creature keeps what stands around it while only itself, or things out of reach,
// move there.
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
    static constexpr uint32_t kMaxSlots = 1u << 28;

    explicit Broadphase(float cellSize = 4.f, int largeCells = 64);

    // Slots must be below kMaxSlots (std::length_error otherwise).
    void insert(uint32_t slot, const Aabb& box, uint32_t tag = 0, uint32_t id = 0);
    void update(uint32_t slot, const Aabb& box, uint32_t tag = 0, uint32_t id = 0);
    void setTag(uint32_t slot, uint32_t tag);  // keeps the box and blocks
    void erase(uint32_t slot);
    bool contains(uint32_t slot) const { return slot < entries_.size() && entries_[slot].active; }
    // The blocks a query box covers at this moment, for changedSince.
    struct Watch {
        static constexpr uint32_t kBlocks = 4;
        uint64_t at = 0;
        uint32_t blocks[kBlocks] = {};
        uint32_t count = 0;
        bool wide = true;  // covers more blocks than a watch holds: always changed
        Aabb box{};
    };
    Watch watch(const Aabb& box) const;
    // Whether query(box) could report something other than it did when `w` was taken
    // (an entry added, removed, with another box or tag), counting no change of the entry
    // at slot `except`. May say true when nothing changed (wide boxes, blocks made or
    // renumbered since), never false when something did.
    bool changedSince(const Watch& w, uint32_t except) const;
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
    // Grid entries whose box the ray does not enter by `best` (RaySlabs) are left out.
    template <class F>
    void raycast(Vec3 origin, Vec3 dir, float maxT, F&& f) const;

private:
    static constexpr int kBlockShift = 2;               // 4 cells a block along each axis
    static constexpr int32_t kRowShift[3] = {0, 2, 0};  // y rows shifted half a block
    static constexpr uint32_t kSlotBits = 28, kSlotMask = kMaxSlots - 1;
    static constexpr uint32_t kOnly = 8;  // start bit: the entry's only block
    static constexpr uint32_t kIndexBits = 26, kIndexMask = (1u << kIndexBits) - 1;
    static constexpr uint32_t kNone = ~0u;
    static constexpr uint32_t kFirstRun = 1;  // chunks a block has room for at first; runs grow by doubling

    struct Entry {
        Aabb box;
        uint32_t tag = 0;
        int32_t lo[3] = {0, 0, 0}, hi[3] = {-1, -1, -1};  // block range in the grid
        int32_t largeIndex = -1;
        // An entry in a single block: that block and its item's place among the block's
        // items, kept through the moves of items so that refreshing it needs no search
        // (kNone: not known; block indexes last until a rebuild).
        uint32_t homeBlock = kNone, homeItem = 0;
        bool active = false;
    };
    // Vectors of four lanes (GCC and Clang vector extensions; plain code where the
    // target has no vector unit). Comparisons give -1 in the lanes where they hold.
    using F4 = float __attribute__((vector_size(16)));
    using U4 = uint32_t __attribute__((vector_size(16)));
    using I4 = int32_t __attribute__((vector_size(16)));
    // Four items, field by field. A lane holds: box, slot in the low 28 bits of
    // slotStarts with the start bits above (bit i: the entry's lowest block along axis i;
    // kOnly: its only block), and the owner's tag.
    struct alignas(64) Chunk {
        F4 minX, minY, minZ, maxX, maxY, maxZ;
        U4 slotStarts, tag;
    };
    static_assert(sizeof(Chunk) == 128, "a chunk is two cache lines");
    // When the items of a block (or the large list) last changed, by which entry, and when
    // an entry other than that one last changed them.
    struct Mark {
        uint64_t last = 0, other = 0;
        uint32_t by = kNone;
        void touch(uint32_t slot, uint64_t t) {
            if (slot != by) {
                other = last;
                by = slot;
            }
            last = t;
        }
        bool changedSince(uint64_t t, uint32_t except) const { return (by == except ? other : last) > t; }
    };
    struct Block {
        int32_t x = 0, y = 0, z = 0;
        uint32_t first = 0;     // its run: chunks_[first, first + capacity)
        uint32_t count = 0;     // items, packed from the start of the run
        uint32_t capacity = 0;  // chunks; a block that empties gives its run up
        Mark mark;
    };

    // floor(v / cell) clamped to +-1e8. Clamping first keeps the conversion in range;
    // the truncate-and-correct floor avoids a library call on baseline x86-64.
    int32_t cellOf(float v) const {
        float f = v * inv_;
        f = f > -1e8f ? f : -1e8f;  // also catches NaN; both clamps and the floor compile without branches
        f = f < 1e8f ? f : 1e8f;
        int32_t i = int32_t(f);
        return i - int32_t(float(i) > f);
    }
    // Block index along `axis` of coordinate v; arithmetic shifts floor negative cells.
    int32_t blockOf(int axis, float v) const { return (cellOf(v) + kRowShift[axis]) >> kBlockShift; }
    // World coordinate of the low face of block b along `axis`.
    float blockStart(int axis, int32_t b) const { return float(b * (1 << kBlockShift) - kRowShift[axis]) * cell_; }
    static uint32_t blockHash(int32_t x, int32_t y, int32_t z) {
        uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ uint32_t(z) * 0xCB1AB31Fu;
        return h ^ h >> 15;
    }
    // Table words: 0 free, else the hash's top bits above the block index + 1.
    static uint32_t printOf(uint32_t h) { return h >> kIndexBits; }
    // The first block on the probe path of (x, y, z) whose print matches, judged by the
    // table alone (kNone: surely absent); the caller still compares the coordinates.
    uint32_t probe(int32_t x, int32_t y, int32_t z) const {
        uint32_t h = blockHash(x, y, z), want = printOf(h);
        for (uint32_t i = h & tableMask_;; i = (i + 1) & tableMask_) {
            uint32_t w = table_[i];
            if (w == 0) return kNone;
            if (w >> kIndexBits == want) return (w & kIndexMask) - 1;
        }
    }
    // Index of the block at (x, y, z) in blocks_, or kNone.
    uint32_t findBlock(int32_t x, int32_t y, int32_t z) const {
        uint32_t h = blockHash(x, y, z), want = printOf(h);
        for (uint32_t i = h & tableMask_;; i = (i + 1) & tableMask_) {
            uint32_t w = table_[i];
            if (w == 0) return kNone;
            if (w >> kIndexBits != want) continue;
            uint32_t b = (w & kIndexMask) - 1;
            if (isAt(b, x, y, z)) return b;
        }
    }
    bool isAt(uint32_t b, int32_t x, int32_t y, int32_t z) const {
        return blocks_[b].x == x && blocks_[b].y == y && blocks_[b].z == z;
    }
    static Aabb boxOf(const Chunk& c, uint32_t lane) {
        return {{c.minX[lane], c.minY[lane], c.minZ[lane]}, {c.maxX[lane], c.maxY[lane], c.maxZ[lane]}};
    }
    static uint32_t slotOf(const Chunk& c, uint32_t lane) { return c.slotStarts[lane] & kSlotMask; }
    static uint32_t startsOf(const Chunk& c, uint32_t lane) { return c.slotStarts[lane] >> kSlotBits; }
    static void setItem(Chunk& c, uint32_t lane, const Aabb& box, uint32_t slotStarts, uint32_t tag);
    static void copyItem(Chunk& to, uint32_t toLane, const Chunk& from, uint32_t fromLane);
    // The chunk holding item k of a block; the item is lane k & 3.
    Chunk& chunkOf(const Block& b, uint32_t k) { return chunks_[b.first + k / 4]; }
    uint32_t itemIndex(const Block& b, uint32_t slot) const;  // b.count when absent
    Ref refOf(uint32_t slot, const Entry& e) const { return {e.box, slot, e.tag, ids_[slot]}; }
    Ref refOf(const Chunk& c, uint32_t lane) const {
        uint32_t slot = slotOf(c, lane);
        return {boxOf(c, lane), slot, c.tag[lane], ids_[slot]};
    }
    void prefetchChunk(uint32_t index) const {
        prefetch(&chunks_[index]);
        prefetch(reinterpret_cast<const char*>(&chunks_[index]) + 64);
    }
    // Asks for every cache line of a block's items.
    void prefetchRun(const Block& b) const {
        for (uint32_t k = 0; k < b.count; k += 4) prefetchChunk(b.first + k / 4);
    }

    // A query box tested against four items at once. Which items pass is data the branch
    // predictor cannot guess, so the test has no branches: passing items (as chunk index
    // * 4 + lane) are appended in order and handed to the callback together.
    struct Sieve {
        static constexpr uint32_t kCapacity = 64;
        F4 minX, minY, minZ, maxX, maxY, maxZ;
        uint32_t pass[kCapacity];
        uint32_t count = 0;

        explicit Sieve(const Aabb& q)
            : minX(F4{} + q.min.x),
              minY(F4{} + q.min.y),
              minZ(F4{} + q.min.z),
              maxX(F4{} + q.max.x),
              maxY(F4{} + q.max.y),
              maxZ(F4{} + q.max.z) {}
        bool full() const { return count > kCapacity - 4; }
        // Lanes at `items` and beyond never pass; start bits as in the query.
        void test(const Chunk& c, uint32_t index, uint32_t items, U4 queryStarts) {
            const U4 lanes = {0, 1, 2, 3};
            I4 in = (c.minX <= maxX) & (c.maxX >= minX) & (c.minY <= maxY) & (c.maxY >= minY) & (c.minZ <= maxZ) &
                    (c.maxZ >= minZ) & (lanes < items) & ((((c.slotStarts >> kSlotBits) | queryStarts) & 7u) == 7u);
            pass[count] = index * 4;
            count += uint32_t(in[0]) & 1u;
            pass[count] = index * 4 + 1;
            count += uint32_t(in[1]) & 1u;
            pass[count] = index * 4 + 2;
            count += uint32_t(in[2]) & 1u;
            pass[count] = index * 4 + 3;
            count += uint32_t(in[3]) & 1u;
        }
    };

    // RaySlabs::hits for four items at once, with the same arithmetic, so it passes
    // exactly the boxes that would; lanes at `items` and beyond fail.
    struct RaySieve {
        F4 origin[3], inv[3];
        bool flat[3];

        RaySieve(Vec3 o, Vec3 d) {
            RaySlabs slabs(o, d);
            for (int i = 0; i < 3; ++i) {
                origin[i] = F4{} + o[i];
                inv[i] = F4{} + slabs.inv[i];
                flat[i] = slabs.flat[i];
            }
        }
        I4 test(const Chunk& c, uint32_t items, float maxT) const {
            const U4 lanes = {0, 1, 2, 3};
            const F4* mins[3] = {&c.minX, &c.minY, &c.minZ};
            const F4* maxs[3] = {&c.maxX, &c.maxY, &c.maxZ};
            I4 in = lanes < items;
            F4 t0 = F4{}, t1 = F4{} + maxT;
            for (int i = 0; i < 3; ++i) {
                if (flat[i]) {
                    in &= (origin[i] >= *mins[i]) & (origin[i] <= *maxs[i]);
                    continue;
                }
                F4 a = (*mins[i] - origin[i]) * inv[i], b = (*maxs[i] - origin[i]) * inv[i];
                F4 near = a > b ? b : a, far = a > b ? a : b;
                t0 = t0 < near ? near : t0;  // std::max(t0, near)
                t1 = far < t1 ? far : t1;    // std::min(t1, far)
            }
            return in & ~(t0 > t1);
        }
    };

    uint32_t blockAt(int32_t x, int32_t y, int32_t z);  // finds or adds
    void link(uint32_t block);
    uint32_t nextStamp() const;
    void addItems(uint32_t slot, Entry& e);
    void pushItem(uint32_t block, const Aabb& box, uint32_t slotStarts, uint32_t tag);
    void removeItems(uint32_t slot, Entry& e);
    void refreshItems(uint32_t slot, Entry& e);
    void place(uint32_t slot, Entry& e, const Aabb& box);
    void rebuild(size_t tableCapacity);
    void squeezeChunks();

    float cell_, inv_;
    int largeCells_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> ids_;    // by slot
    std::vector<uint32_t> table_;  // open addressing, linear probing, power-of-two size
    uint32_t tableMask_ = 0;
    std::vector<Block> blocks_;  // dense; blocks left empty stay until the next rebuild
    std::vector<Chunk> chunks_;  // the runs of all blocks, with holes
    size_t holes_ = 0;           // chunks in no block's run
    size_t gridCount_ = 0;
    std::vector<Ref> large_;  // box and tag kept current, like the items
    Aabb bounds_{};           // grows to cover every grid entry ever placed
    bool hasBounds_ = false;
    uint64_t clock_ = 0;          // counts the changes of items
    uint64_t layoutChanged_ = 0;  // the moment blocks were last added or renumbered
    Mark largeMark_;
    // The last changes of a block's items (or the large list's), each with the union of
    // the entry's boxes before and after: a watch is moved only by those reaching its box.
    struct Change {
        Aabb box;
        uint64_t at;
        uint32_t slot;
    };
    struct ChangeLog {
        static constexpr uint32_t kSize = 16;
        Change items[kSize] = {};
        uint32_t next = 0;
        uint64_t lost = 0;  // the latest change pushed out of the log
        void add(const Change& c) {
            Change& old = items[next];
            lost = old.at > lost ? old.at : lost;
            old = c;
            next = (next + 1) % kSize;
        }
        bool touches(const Watch& w, uint32_t except) const;
    };
    std::vector<ChangeLog> logs_;  // by block
    ChangeLog largeLog_;
    Aabb changeBox_{};  // of the entry being changed: its boxes before and after
    void touchBlock(uint32_t block, uint32_t slot) {
        const uint64_t t = ++clock_;
        blocks_[block].mark.touch(slot, t);
        logs_[block].add({changeBox_, t, slot});
    }
    void touchLarge(uint32_t slot) {
        const uint64_t t = ++clock_;
        largeMark_.touch(slot, t);
        largeLog_.add({changeBox_, t, slot});
    }
    mutable std::vector<uint32_t> stamp_;  // ray casts only
    mutable uint32_t stampCounter_ = 0;
};

template <class F>
void Broadphase::query(const Aabb& box, F&& f) const {
    for (const Ref& r : large_)
        if (r.box.overlaps(box)) f(r);
    if (gridCount_ == 0) return;
    const int32_t lo[3] = {blockOf(0, box.min.x), blockOf(1, box.min.y), blockOf(2, box.min.z)};
    const int32_t hi[3] = {blockOf(0, box.max.x), blockOf(1, box.max.y), blockOf(2, box.max.z)};
    // Counted in doubles: a huge box spans more blocks than 64 bits hold.
    double blocks = (double(hi[0]) - lo[0] + 1) * (double(hi[1]) - lo[1] + 1) * (double(hi[2]) - lo[2] + 1);
    if (blocks > double(gridCount_) * 2) {
        // A query this big is cheaper as a scan.
        for (uint32_t s = 0; s < entries_.size(); ++s) {
            const Entry& e = entries_[s];
            if (e.active && e.largeIndex < 0 && e.box.overlaps(box)) f(refOf(s, e));
        }
        return;
    }
    Sieve sieve(box);
    auto handOver = [&] {
        for (uint32_t i = 0; i < sieve.count; ++i) f(refOf(chunks_[sieve.pass[i] / 4], sieve.pass[i] % 4));
        sieve.count = 0;
    };
    // Tests the first `count` items of a block; count is above 0, so the block has room.
    auto sift = [&](const Block& b, uint32_t count, uint32_t queryStarts) {
        U4 starts = U4{} + queryStarts;
        uint32_t index = b.first;
        sieve.test(chunks_[index], index, count, starts);
        for (uint32_t k = 4; k < count; k += 4) {
            if (sieve.full()) handOver();
            ++index;
            sieve.test(chunks_[index], index, count - k, starts);
        }
        if (sieve.full()) handOver();
    };
    // The start bits of a block: on each axis, whether the query starts there.
    auto queryStarts = [&](int32_t x, int32_t y, int32_t z) {
        return uint32_t(x == lo[0]) | uint32_t(y == lo[1]) << 1 | uint32_t(z == lo[2]) << 2;
    };

    if (hi[1] == lo[1] && hi[0] - lo[0] <= 1 && hi[2] - lo[2] <= 1) {
        // The usual query (a creature's surroundings) covers at most 2 x 1 x 2 blocks. All
        // four are looked up, and their items asked for, before any is sifted; one named
        // twice (the box fits a single block along x or z) counts as empty. The order is
        // that of the loops further down: x, then z.
        uint32_t found[4];
        for (uint32_t k = 0; k < 4; ++k) {
            found[k] = findBlock(k & 2 ? hi[0] : lo[0], lo[1], k & 1 ? hi[2] : lo[2]);
            if (found[k] != kNone) prefetchChunk(blocks_[found[k]].first);
        }
        const bool oneX = hi[0] == lo[0], oneZ = hi[2] == lo[2];
        for (uint32_t k = 0; k < 4; ++k) {
            bool skip = found[k] == kNone || (k & 2 && oneX) || (k & 1 && oneZ);
            const Block& b = blocks_[skip ? 0 : found[k]];
            uint32_t count = skip ? 0 : b.count;
            if (count) sift(b, count, (k & 2 ? 0u : 1u) | 2u | (k & 1 ? 0u : 4u));
        }
        handOver();
        return;
    }
    // Larger boxes: blocks go in batches. The table picks each block's likely header, all
    // headers of the batch are requested, then all their items, and only then are items
    // sifted, so the cache misses overlap instead of queueing.
    constexpr int kBatch = 16;
    struct Pending {
        int32_t x, y, z;
        uint32_t block;
    } batch[kBatch];
    int n = 0;
    auto flush = [&] {
        for (int i = 0; i < n; ++i) {
            Pending& p = batch[i];
            // The print matched; a different block with the same print needs the full search.
            if (!isAt(p.block, p.x, p.y, p.z)) p.block = findBlock(p.x, p.y, p.z);
            if (p.block != kNone) prefetchRun(blocks_[p.block]);
        }
        for (int i = 0; i < n; ++i) {
            const Pending& p = batch[i];
            if (p.block != kNone && blocks_[p.block].count)
                sift(blocks_[p.block], blocks_[p.block].count, queryStarts(p.x, p.y, p.z));
        }
        n = 0;
    };
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t z = lo[2]; z <= hi[2]; ++z)
            for (int32_t y = lo[1]; y <= hi[1]; ++y) {
                uint32_t block = probe(x, y, z);
                if (block == kNone) continue;
                prefetch(&blocks_[block]);
                batch[n] = {x, y, z, block};
                if (++n == kBatch) flush();
            }
    flush();
    handOver();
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
    RaySieve sieve(origin, dir);
    uint32_t stamp = nextStamp();
    for (;;) {
        uint32_t block = findBlock(c[0], c[1], c[2]);
        if (block != kNone) {
            const Block& b = blocks_[block];
            for (uint32_t k = 0; k < b.count; k += 4) {
                const Chunk& chunk = chunks_[b.first + k / 4];
                // An entry whose box the ray misses now misses it in later blocks too
                // (best only shrinks), so only the ones it enters need a stamp.
                I4 in = sieve.test(chunk, b.count - k, best);
                for (uint32_t lane = 0; lane < 4; ++lane) {
                    if (!in[lane]) continue;
                    uint32_t slot = slotOf(chunk, lane);
                    // Entries in a single block cannot come up twice and need no stamp.
                    if (!(startsOf(chunk, lane) & kOnly)) {
                        if (stamp_[slot] == stamp) continue;
                        stamp_[slot] = stamp;
                    }
                    f(refOf(chunk, lane), best);
                }
            }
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
