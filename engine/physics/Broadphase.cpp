// Broad phase bookkeeping: placing entries into blocks or the large list, moving them
// when their block range changes, and growing the block table with the load.

#include "engine/physics/Broadphase.h"

namespace eng::phys {

Broadphase::Broadphase(float cellSize, int largeCells)
    : cell_(cellSize > 0 ? cellSize : 4.f), inv_(1.f / cell_), largeCells_(std::max(largeCells, 1)) {
    rehash(1024);
}

void Broadphase::rehash(size_t capacity) {
    std::vector<Block> old;
    old.swap(blocks_);
    std::vector<uint8_t> oldCtrl;
    oldCtrl.swap(ctrl_);
    blocks_.resize(capacity);
    ctrl_.assign(capacity, 0);
    blockMask_ = uint32_t(capacity - 1);
    usedBlocks_ = 0;
    // Blocks left empty are dropped here; they are the only way blocks ever go away.
    for (size_t i = 0; i < old.size(); ++i) {
        if (!(oldCtrl[i] & kFilled)) continue;
        Block& b = old[i];
        uint32_t h = blockHash(b.x, b.y, b.z);
        uint32_t j = h & blockMask_;
        while (ctrl_[j]) j = (j + 1) & blockMask_;
        ctrl_[j] = kUsed | kFilled | printOf(h);
        blocks_[j] = std::move(b);
        ++usedBlocks_;
    }
}

uint32_t Broadphase::blockSlot(int32_t x, int32_t y, int32_t z) {
    uint32_t h = blockHash(x, y, z);
    uint8_t print = printOf(h);
    uint32_t i = h & blockMask_;
    for (;; i = (i + 1) & blockMask_) {
        uint8_t c = ctrl_[i];
        if (c == 0) break;
        if ((c & kPrint) == print && blocks_[i].x == x && blocks_[i].y == y && blocks_[i].z == z) return i;
    }
    // Keep the table at most half full, counting empty blocks still linked.
    if ((usedBlocks_ + 1) * 2 > blocks_.size()) {
        size_t filled = 0;
        for (uint8_t c : ctrl_) filled += (c & kFilled) != 0;
        size_t capacity = blocks_.size();
        while ((filled + 1) * 4 > capacity) capacity *= 2;
        rehash(capacity);
        return blockSlot(x, y, z);
    }
    ctrl_[i] = kUsed | print;
    Block& b = blocks_[i];
    b.x = x;
    b.y = y;
    b.z = z;
    b.items.clear();
    ++usedBlocks_;
    return i;
}

uint32_t Broadphase::nextStamp() const {
    if (++stampCounter_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        stampCounter_ = 1;
    }
    return stampCounter_;
}

void Broadphase::addItems(uint32_t slot, const Entry& e) {
    uint32_t only = e.lo[0] == e.hi[0] && e.lo[1] == e.hi[1] && e.lo[2] == e.hi[2] ? kOnly : 0u;
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z) {
                uint32_t starts = only | uint32_t(x == e.lo[0]) | uint32_t(y == e.lo[1]) << 1 |
                                  uint32_t(z == e.lo[2]) << 2;
                uint32_t i = blockSlot(x, y, z);
                blocks_[i].items.push_back({{e.box, slot, e.tag, e.id}, starts});
                ctrl_[i] |= kFilled;
            }
}

void Broadphase::removeItems(uint32_t slot, const Entry& e) {
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z) {
                uint32_t i = blockSlot(x, y, z);
                std::vector<Item>& items = blocks_[i].items;
                for (size_t k = 0; k < items.size(); ++k)
                    if (items[k].ref.slot == slot) {
                        items[k] = items.back();
                        items.pop_back();
                        break;
                    }
                if (items.empty()) ctrl_[i] &= uint8_t(~kFilled);
            }
}

void Broadphase::refreshItems(uint32_t slot, const Entry& e) {
    if (e.largeIndex >= 0) {
        large_[size_t(e.largeIndex)] = {e.box, slot, e.tag, e.id};
        return;
    }
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z)
                for (Item& it : blocks_[blockSlot(x, y, z)].items)
                    if (it.ref.slot == slot) {
                        it.ref = {e.box, slot, e.tag, e.id};
                        break;
                    }
}

void Broadphase::place(uint32_t slot, Entry& e, const Aabb& box) {
    int32_t lo[3], hi[3];
    int64_t cells = 1;
    for (int i = 0; i < 3; ++i) {
        int32_t a = cellOf(box.min[i]), b = cellOf(box.max[i]);
        cells *= int64_t(b) - a + 1;
        lo[i] = (a + kRowShift[i]) >> kBlockShift;
        hi[i] = (b + kRowShift[i]) >> kBlockShift;
    }
    e.box = box;
    bool large = cells > largeCells_;
    bool wasLarge = e.largeIndex >= 0;
    if (large) {
        if (!wasLarge) {
            if (e.active) {
                removeItems(slot, e);
                --gridCount_;
            }
            e.largeIndex = int32_t(large_.size());
            large_.push_back({box, slot, e.tag, e.id});
        } else {
            large_[size_t(e.largeIndex)] = {box, slot, e.tag, e.id};
        }
        return;
    }
    if (wasLarge) {
        Ref moved = large_.back();
        large_[size_t(e.largeIndex)] = moved;
        entries_[moved.slot].largeIndex = e.largeIndex;
        large_.pop_back();
        e.largeIndex = -1;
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
    if (slot >= entries_.size()) {
        entries_.resize(slot + 1);
        stamp_.resize(slot + 1, 0u);
    }
    Entry& e = entries_[slot];
    if (e.active) {
        update(slot, box, tag, id);
        return;
    }
    e = Entry{};
    e.tag = tag;
    e.id = id;
    place(slot, e, box);
    e.active = true;
}

void Broadphase::update(uint32_t slot, const Aabb& box, uint32_t tag, uint32_t id) {
    if (!contains(slot)) {
        insert(slot, box, tag, id);
        return;
    }
    Entry& e = entries_[slot];
    e.tag = tag;
    e.id = id;
    place(slot, e, box);
}

void Broadphase::setTag(uint32_t slot, uint32_t tag) {
    if (!contains(slot) || entries_[slot].tag == tag) return;
    entries_[slot].tag = tag;
    refreshItems(slot, entries_[slot]);
}

void Broadphase::erase(uint32_t slot) {
    if (!contains(slot)) return;
    Entry& e = entries_[slot];
    if (e.largeIndex >= 0) {
        Ref moved = large_.back();
        large_[size_t(e.largeIndex)] = moved;
        entries_[moved.slot].largeIndex = e.largeIndex;
        large_.pop_back();
    } else {
        removeItems(slot, e);
        --gridCount_;
    }
    e = Entry{};
}

}  // namespace eng::phys
