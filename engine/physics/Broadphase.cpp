// Broad phase bookkeeping: placing entries into hash cells or the large list, moving
// them when their cell range changes, and growing the bucket table with the load.

#include "engine/physics/Broadphase.h"

namespace eng::phys {

Broadphase::Broadphase(float cellSize, int largeCells)
    : cell_(cellSize > 0 ? cellSize : 4.f), inv_(1.f / cell_), largeCells_(std::max(largeCells, 1)) {
    buckets_.resize(1024);
    mask_ = uint32_t(buckets_.size() - 1);
    rebuildOcc(size_t(1) << 16);
}

void Broadphase::rebuildOcc(size_t bits) {
    occMask_ = uint32_t(bits - 1);
    occBits_.assign(bits / 64, 0);
    occCount_.assign(bits, 0);
    for (const auto& b : buckets_)
        for (const Item& it : b) occAdd(it.x, it.y, it.z);
}

void Broadphase::occAdd(int32_t x, int32_t y, int32_t z) {
    uint32_t i = hash32(x, y, z) & occMask_;
    if (occCount_[i]++ == 0) occBits_[i >> 6] |= uint64_t(1) << (i & 63);
}

void Broadphase::occRemove(int32_t x, int32_t y, int32_t z) {
    uint32_t i = hash32(x, y, z) & occMask_;
    if (--occCount_[i] == 0) occBits_[i >> 6] &= ~(uint64_t(1) << (i & 63));
}

uint32_t Broadphase::nextStamp() const {
    if (++stampCounter_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0u);
        stampCounter_ = 1;
    }
    return stampCounter_;
}

void Broadphase::addCells(uint32_t slot, Entry& e) {
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z) {
                buckets_[hash(x, y, z)].push_back({{e.box, slot, e.tag}, x, y, z});
                occAdd(x, y, z);
                ++cellRefs_;
            }
}

void Broadphase::removeCells(uint32_t slot, Entry& e) {
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z) {
                std::vector<Item>& b = buckets_[hash(x, y, z)];
                for (size_t i = 0; i < b.size(); ++i)
                    if (b[i].ref.slot == slot && b[i].x == x && b[i].y == y && b[i].z == z) {
                        b[i] = b.back();
                        b.pop_back();
                        occRemove(x, y, z);
                        --cellRefs_;
                        break;
                    }
            }
}

void Broadphase::grow() {
    std::vector<std::vector<Item>> old;
    old.swap(buckets_);
    buckets_.resize(old.size() * 2);
    mask_ = uint32_t(buckets_.size() - 1);
    for (auto& b : old)
        for (const Item& it : b) buckets_[hash(it.x, it.y, it.z)].push_back(it);
    // Keep the bit set about 16 times sparser than the references.
    if (cellRefs_ * 16 > occCount_.size()) rebuildOcc(occCount_.size() * 4);
}

void Broadphase::refreshItems(uint32_t slot, const Entry& e) {
    if (e.largeIndex >= 0) {
        large_[size_t(e.largeIndex)] = {e.box, slot, e.tag};
        return;
    }
    for (int32_t x = e.lo[0]; x <= e.hi[0]; ++x)
        for (int32_t y = e.lo[1]; y <= e.hi[1]; ++y)
            for (int32_t z = e.lo[2]; z <= e.hi[2]; ++z)
                for (Item& it : buckets_[hash(x, y, z)])
                    if (it.ref.slot == slot && it.x == x && it.y == y && it.z == z) it.ref = {e.box, slot, e.tag};
}

void Broadphase::place(uint32_t slot, Entry& e, const Aabb& box) {
    int32_t lo[3], hi[3];
    int64_t cells = 1;
    for (int i = 0; i < 3; ++i) {
        lo[i] = cellOf(box.min[i]);
        hi[i] = cellOf(box.max[i]);
        cells *= int64_t(hi[i]) - lo[i] + 1;
    }
    e.box = box;
    bool large = cells > largeCells_;
    bool wasLarge = e.largeIndex >= 0;
    if (large) {
        if (!wasLarge) {
            if (e.active) {
                removeCells(slot, e);
                --gridCount_;
            }
            e.largeIndex = int32_t(large_.size());
            large_.push_back({box, slot, e.tag});
        } else {
            large_[size_t(e.largeIndex)] = {box, slot, e.tag};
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
            refreshItems(slot, e);  // same cells: refresh the copies
            return;
        }
        removeCells(slot, e);
        --gridCount_;
    }
    for (int i = 0; i < 3; ++i) {
        e.lo[i] = lo[i];
        e.hi[i] = hi[i];
    }
    addCells(slot, e);
    ++gridCount_;
    bounds_ = hasBounds_ ? bounds_.merged(box) : box;
    hasBounds_ = true;
    if (cellRefs_ > buckets_.size()) grow();
}

void Broadphase::insert(uint32_t slot, const Aabb& box, uint32_t tag) {
    if (slot >= entries_.size()) {
        entries_.resize(slot + 1);
        stamp_.resize(slot + 1, 0u);
    }
    Entry& e = entries_[slot];
    if (e.active) {
        update(slot, box, tag);
        return;
    }
    e = Entry{};
    e.tag = tag;
    place(slot, e, box);
    e.active = true;
}

void Broadphase::update(uint32_t slot, const Aabb& box, uint32_t tag) {
    if (!contains(slot)) {
        insert(slot, box, tag);
        return;
    }
    Entry& e = entries_[slot];
    e.tag = tag;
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
        removeCells(slot, e);
        --gridCount_;
    }
    e = Entry{};
}

}  // namespace eng::phys
