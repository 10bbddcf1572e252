// Broad phase bookkeeping: placing entries into blocks or the large list, moving them
// when their block range changes, keeping the item runs packed and growing the block
// table with the load.

#include "engine/physics/Broadphase.h"

#include <stdexcept>
#include <string>

#include "engine/math/Bits.h"

namespace eng::phys {

// Each change to an entry goes first into changeBox_, then into the item copies in its blocks or
// the large list. insert() and update() go through place(), which picks grid or large list and
// adds, moves or refreshes the copies; setTag() only refreshes them. Touching a block or the large
// list advances clock_ and logs changeBox_, and changedSince() compares that log with a watch.
// Adding a block can rebuild the table and renumber blocks, so a block index is good only until
// then.
Broadphase::Broadphase(float cellSize, int largeCells)
    : cell_(cellSize > 0 ? cellSize : 4.f), inv_(1.f / cell_), largeCells_(std::max(largeCells, 1)) {
    rebuild(1024);
}

// The capacity must be a power of two, since probing masks the hash with capacity - 1, and must
// exceed the number of filled blocks, or link() would find no free word.
void Broadphase::rebuild(size_t capacity) {
    // Blocks left empty are dropped here; they are the only way blocks ever go away.
    size_t kept = 0;
    // Compacting in place works because kept never runs ahead of the block being read. It comes
    // before squeezeChunks(), which keeps the run of every block still listed.
    for (const Block& b : blocks_)
        if (b.count) blocks_[kept++] = b;
    blocks_.resize(kept);
    squeezeChunks();
    table_.assign(capacity, 0u);
    tableMask_ = uint32_t(capacity - 1);
    for (uint32_t b = 0; b < blocks_.size(); ++b) link(b);
    for (Entry& e : entries_) e.homeBlock = kNone;  // the blocks were renumbered
    // This puts the layout mark after every earlier watch, so changedSince() returns true for them
    // before using their old block indexes.
    layoutChanged_ = ++clock_;
    logs_.assign(blocks_.size(), ChangeLog{});  // every watch taken before is void anyway
}

// There is no check for a duplicate, so a block is linked once per table.
void Broadphase::link(uint32_t block) {
    const Block& b = blocks_[block];
    uint32_t h = blockHash(b.x, b.y, b.z);
    uint32_t i = h & tableMask_;
    while (table_[i]) i = (i + 1) & tableMask_;
    // The index is stored one higher so that block 0 never looks like a free word: print 5 and
    // block 0 give 5 << 26 | 1.
    table_[i] = printOf(h) << kIndexBits | (block + 1);
}

// Runs are copied whole, spare room included, in block order. Each block's first changes, so chunk
// indexes and references taken earlier are stale afterwards.
void Broadphase::squeezeChunks() {
    size_t room = 0;
    for (const Block& b : blocks_) room += b.capacity;
    std::vector<Chunk> packed;
    packed.reserve(room);
    for (Block& b : blocks_) {
        uint32_t first = uint32_t(packed.size());
        packed.insert(packed.end(), chunks_.begin() + b.first, chunks_.begin() + b.first + b.capacity);
        b.first = first;
    }
    chunks_.swap(packed);
    holes_ = 0;
}

void Broadphase::setItem(Chunk& c, uint32_t lane, const Aabb& box, uint32_t slotStarts, uint32_t tag) {
    c.minX[lane] = box.min.x;
    c.minY[lane] = box.min.y;
    c.minZ[lane] = box.min.z;
    c.maxX[lane] = box.max.x;
    c.maxY[lane] = box.max.y;
    c.maxZ[lane] = box.max.z;
    c.slotStarts[lane] = slotStarts;
    c.tag[lane] = tag;
}

// The box and words are read out before being written, so copying an item onto itself is harmless;
// removeItems() does that when the removed item is the last.
void Broadphase::copyItem(Chunk& to, uint32_t toLane, const Chunk& from, uint32_t fromLane) {
    setItem(to, toLane, boxOf(from, fromLane), from.slotStarts[fromLane], from.tag[fromLane]);
}

// May rebuild, so callers must not hold a Block reference or block index across this call.
uint32_t Broadphase::blockAt(int32_t x, int32_t y, int32_t z) {
    uint32_t found = findBlock(x, y, z);
    if (found != kNone) return found;
    // Keep the table at most half full, counting empty blocks still linked.
    if ((blocks_.size() + 1) * 2 > table_.size()) {
        size_t filled = 0;
        for (const Block& b : blocks_) filled += b.count != 0;
        // Only filled blocks survive the rebuild, so they alone set the size. At 512 blocks in
        // 1024 words, 100 filled keep 1024 (101 * 4 = 404), while 512 filled need 4096 (513 * 4 =
        // 2052, just over 2048).
        size_t capacity = table_.size();
        while ((filled + 1) * 4 > capacity) capacity *= 2;
        rebuild(capacity);
    }
    uint32_t block = uint32_t(blocks_.size());
    Block& b = blocks_.emplace_back();
    b.x = x;
    b.y = y;
    b.z = z;
    b.first = uint32_t(chunks_.size());
    // logs_ is indexed by block, so it grows in step with blocks_.
    logs_.emplace_back();
    link(block);
    layoutChanged_ = ++clock_;
    return block;
}

void Broadphase::pushItem(uint32_t block, const Aabb& box, uint32_t slotStarts, uint32_t tag) {
    Block& b = blocks_[block];
    // Also true for a block with no run, new or emptied, as 0 == 0 * 4. Runs grow through 1, 2, 4
    // chunks, which hold 4, 8, 16 items.
    if (b.count == b.capacity * 4) {
        uint32_t capacity = b.capacity ? b.capacity * 2 : kFirstRun;
        // Only the run at the very end of the pool can grow without overwriting a neighbour.
        if (b.first + b.capacity != chunks_.size()) {
            if (holes_ * 2 > chunks_.size() && chunks_.size() >= 1024) squeezeChunks();
            // Move the run to the end of the pool, where it can grow in place.
            uint32_t first = uint32_t(chunks_.size());
            // The pool grows before the iterators for the copy are taken, because resizing may
            // reallocate it.
            chunks_.resize(first + b.capacity);
            std::copy_n(chunks_.begin() + b.first, b.capacity, chunks_.begin() + first);
            holes_ += b.capacity;
            b.first = first;
        }
        chunks_.resize(b.first + capacity);
        b.capacity = capacity;
    }
    setItem(chunkOf(b, b.count), b.count & 3u, box, slotStarts, tag);
    ++b.count;
    touchBlock(block, slotStarts & kSlotMask);
}

// Stamp 0 means never visited. When the counter wraps, old stamps are wiped and counting restarts
// at 1, or an entry stamped long ago could pass as already seen.
uint32_t Broadphase::nextStamp() const {
    if (++stampCounter_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        stampCounter_ = 1;
    }
    return stampCounter_;
}

void Broadphase::addItems(uint32_t slot, Entry& e) {
    uint32_t only = e.lo[0] == e.hi[0] && e.lo[1] == e.hi[1] && e.lo[2] == e.hi[2] ? kOnly : 0u;
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z) {
                // An entry over x blocks 2 to 3 has bit 0 set in block 2 only. One in a single
                // block gets all four bits, so slot 5 is stored as 0xF0000005.
                uint32_t starts =
                    only | uint32_t(x == e.lo[0]) | uint32_t(y == e.lo[1]) << 1 | uint32_t(z == e.lo[2]) << 2;
                const uint32_t block = blockAt(x, y, z);
                pushItem(block, e.box, slot | starts << kSlotBits, e.tag);
                // Set after blockAt(), since a rebuild there clears every homeBlock.
                e.homeBlock = only ? block : kNone;
                e.homeItem = blocks_[block].count - 1;
            }
}

// Linear search over the packed items; the result must be compared with b.count before use.
uint32_t Broadphase::itemIndex(const Block& b, uint32_t slot) const {
    uint32_t k = 0;
    while (k < b.count && slotOf(chunks_[b.first + k / 4], k & 3u) != slot) ++k;
    return k;
}

void Broadphase::removeItems(uint32_t slot, Entry& e) {
    // Cleared first so that, if this entry's own item is the last one, the homeItem fix-up below
    // skips it.
    e.homeBlock = kNone;
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z) {
                uint32_t block = findBlock(x, y, z);
                if (block == kNone) continue;
                Block& b = blocks_[block];
                uint32_t k = itemIndex(b, slot);
                if (k == b.count) continue;
                touchBlock(block, slot);
                --b.count;  // the last item fills the gap
                // The moved item's owner must learn its new position, or its next refresh would
                // miss the shortcut and search.
                const uint32_t moved = slotOf(chunkOf(b, b.count), b.count & 3u);
                if (entries_[moved].homeBlock == block) entries_[moved].homeItem = k;
                copyItem(chunkOf(b, k), k & 3u, chunkOf(b, b.count), b.count & 3u);
                if (b.count == 0) {
                    // An empty block keeps no room: crowds walking through leave no big runs behind.
                    holes_ += b.capacity;
                    // The block stays linked in the table with a stale first; its next item moves
                    // it to the end of the pool.
                    b.capacity = 0;
                }
            }
}

// Rewrites box and tag in place and keeps the start bits, so it is valid only while the entry's
// block range is unchanged.
void Broadphase::refreshItems(uint32_t slot, Entry& e) {
    if (e.largeIndex >= 0) {
        large_[size_t(e.largeIndex)] = refOf(slot, e);
        touchLarge(slot);
        return;
    }
    if (e.homeBlock != kNone) {
        Block& b = blocks_[e.homeBlock];
        const uint32_t k = e.homeItem;
        // The remembered place is checked against the slot before use; if it doesn't match, the
        // search below does the work.
        if (k < b.count && slotOf(chunks_[b.first + k / 4], k & 3u) == slot) {
            Chunk& c = chunkOf(b, k);
            setItem(c, k & 3u, e.box, c.slotStarts[k & 3u], e.tag);
            touchBlock(e.homeBlock, slot);
            return;
        }
    }
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z) {
                uint32_t block = findBlock(x, y, z);
                if (block == kNone) continue;
                Block& b = blocks_[block];
                uint32_t k = itemIndex(b, slot);
                if (k == b.count) continue;
                Chunk& c = chunkOf(b, k);
                setItem(c, k & 3u, e.box, c.slotStarts[k & 3u], e.tag);
                touchBlock(block, slot);
            }
}

void Broadphase::place(uint32_t slot, Entry& e, const Aabb& box) {
    int32_t lo[3], hi[3];
    double cells = 1, blocks = 1;  // in doubles: a huge box spans more than 64 bits count
    for (int i = 0; i < 3; ++i) {
        int32_t a = cellOf(box.min[i]), b = cellOf(box.max[i]);
        cells *= double(b) - a + 1;
        // The shift floors negatives. Cells -1 to 1 touch two blocks along x (-1 and 0), but one
        // along y, where the shift of 2 makes them 1 to 3.
        lo[i] = (a + kRowShift[i]) >> kBlockShift;
        hi[i] = (b + kRowShift[i]) >> kBlockShift;
        blocks *= double(hi[i]) - lo[i] + 1;
    }
    e.box = box;
    // The table words name at most 2^26 - 1 blocks; past that, entries go to the large list.
    bool large = cells > largeCells_ || double(blocks_.size()) + blocks >= double(kIndexMask);
    bool wasLarge = e.largeIndex >= 0;
    if (large) {
        if (!wasLarge) {
            if (e.active) {
                // Uses the old e.lo and e.hi, which is why the new range is stored only after
                // removal.
                removeItems(slot, e);
                --gridCount_;
            }
            e.largeIndex = int32_t(large_.size());
            large_.push_back(refOf(slot, e));
        } else {
            large_[size_t(e.largeIndex)] = refOf(slot, e);
        }
        touchLarge(slot);
        return;
    }
    if (wasLarge) {
        Ref moved = large_.back();
        large_[size_t(e.largeIndex)] = moved;
        // If this entry is itself the last in the list, this writes its own index back, so the
        // reset to -1 has to follow.
        entries_[moved.slot].largeIndex = e.largeIndex;
        large_.pop_back();
        e.largeIndex = -1;
        touchLarge(slot);
    } else if (e.active) {
        if (lo[0] == e.lo[0] && lo[1] == e.lo[1] && lo[2] == e.lo[2] && hi[0] == e.hi[0] && hi[1] == e.hi[1] &&
            hi[2] == e.hi[2]) {
            refreshItems(slot, e);  // same blocks: refresh the copies
            return;
        }
        removeItems(slot, e);
        --gridCount_;
    }
    for (int i = 0; i < 3; ++i) {
        e.lo[i] = lo[i];
        e.hi[i] = hi[i];
    }
    addItems(slot, e);
    ++gridCount_;
    bounds_ = hasBounds_ ? bounds_.merged(box) : box;
    hasBounds_ = true;
}

void Broadphase::insert(uint32_t slot, const Aabb& box, uint32_t tag, uint32_t id) {
    if (slot >= kMaxSlots) throw std::length_error("broad phase: slot " + std::to_string(slot) + " out of range");
    if (slot >= entries_.size()) {
        entries_.resize(slot + 1);
        ids_.resize(slot + 1, 0u);
        stamp_.resize(slot + 1, 0u);
    }
    Entry& e = entries_[slot];
    if (e.active) {
        update(slot, box, tag, id);
        return;
    }
    // A fresh entry is inactive with largeIndex -1, so place() takes nothing out before adding it.
    e = Entry{};
    e.tag = tag;
    ids_[slot] = id;
    changeBox_ = box;
    place(slot, e, box);
    e.active = true;
}

void Broadphase::update(uint32_t slot, const Aabb& box, uint32_t tag, uint32_t id) {
    if (!contains(slot)) {
        insert(slot, box, tag, id);
        return;
    }
    Entry& e = entries_[slot];
    // The same box to the bit, tag and id change nothing (a body turning about an axis its
    // box does not see, a pose set twice).
    if (e.tag == tag && ids_[slot] == id && sameBits(e.box, box)) return;
    e.tag = tag;
    // Tag and id are stored before place(), because refOf() copies both into the large list.
    ids_[slot] = id;
    // The union makes a watch on either the old or the new position notice the move.
    changeBox_ = e.box.merged(box);
    place(slot, e, box);
}

void Broadphase::setTag(uint32_t slot, uint32_t tag) {
    if (!contains(slot) || entries_[slot].tag == tag) return;
    entries_[slot].tag = tag;
    changeBox_ = entries_[slot].box;
    refreshItems(slot, entries_[slot]);
}

Broadphase::Watch Broadphase::watch(const Aabb& box) const {
    Watch w;
    w.at = clock_;
    w.box = box;
    int32_t lo[3], hi[3];
    int64_t blocks = 1;
    for (int i = 0; i < 3; ++i) {
        lo[i] = blockOf(i, box.min[i]);
        hi[i] = blockOf(i, box.max[i]);
        blocks *= int64_t(hi[i]) - lo[i] + 1;  // at most 2e8 / 4 per axis: no overflow in 64 bits
        // Leaves wide set, so the watch always counts as changed: 2 x 1 x 2 blocks fit, 3 x 1 x 2
        // do not.
        if (blocks > int64_t(Watch::kBlocks)) return w;
    }
    w.wide = false;
    // A block missing now can only appear by being made, which moves the layout mark.
    for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
            for (int32_t z = lo[2]; z <= hi[2]; ++z)
                if (uint32_t b = findBlock(x, y, z); b != kNone) w.blocks[w.count++] = b;
    return w;
}

bool Broadphase::ChangeLog::touches(const Watch& w, uint32_t except) const {
    // The log keeps 16 changes and lost holds no slot, so a forgotten change counts even if it was
    // made by `except`.
    if (lost > w.at) return true;  // changes of the watch's time are forgotten
    for (const Change& c : items)
        if (c.at > w.at && c.slot != except && c.box.overlaps(w.box)) return true;
    return false;
}

bool Broadphase::changedSince(const Watch& w, uint32_t except) const {
    // Must come first: after a rebuild the watch's block indexes may name other blocks or lie past
    // the end.
    if (w.wide || layoutChanged_ > w.at) return true;
    if (largeMark_.changedSince(w.at, except) && largeLog_.touches(w, except)) return true;
    for (uint32_t i = 0; i < w.count; ++i) {
        const uint32_t b = w.blocks[i];
        // The mark is a cheap first test that already leaves out `except`; the log is searched
        // only when another entry changed the block.
        if (blocks_[b].mark.changedSince(w.at, except) && logs_[b].touches(w, except)) return true;
    }
    return false;
}

void Broadphase::erase(uint32_t slot) {
    if (!contains(slot)) return;
    Entry& e = entries_[slot];
    changeBox_ = e.box;
    if (e.largeIndex >= 0) {
        Ref moved = large_.back();
        large_[size_t(e.largeIndex)] = moved;
        // When the erased entry is the last one, this only rewrites its own index, and the reset
        // below clears it.
        entries_[moved.slot].largeIndex = e.largeIndex;
        large_.pop_back();
        touchLarge(slot);
    } else {
        removeItems(slot, e);
        --gridCount_;
    }
    e = Entry{};
}

}  // namespace eng::phys
