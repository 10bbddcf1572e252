#pragma once
// Generation-checked lifetimes for objects and components.
//
// Every object and component takes a slot in one process-wide table when it is
// created. Destroying it bumps the slot's generation, so every weak reference that
// still names the old generation reads as empty from then on, even after the slot
// is reused.

#include <cstdint>
#include <vector>

namespace eng {

struct LifeId {
    uint32_t slot = 0;
    uint32_t gen = 0;
};

class LifeTable {
public:
    LifeId acquire() {
        uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = static_cast<uint32_t>(gens_.size());
            gens_.push_back(1);
        }
        return {slot, gens_[slot]};
    }
    void release(LifeId id) {
        if (id.slot < gens_.size() && gens_[id.slot] == id.gen) {
            ++gens_[id.slot];
            free_.push_back(id.slot);
        }
    }
    bool alive(LifeId id) const { return id.gen != 0 && id.slot < gens_.size() && gens_[id.slot] == id.gen; }

    static LifeTable& global() {
        static LifeTable t;
        return t;
    }

private:
    std::vector<uint32_t> gens_;
    std::vector<uint32_t> free_;
};

}  // namespace eng
