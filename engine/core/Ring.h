#pragma once
// The last N records of something that happens every frame (clips asked to play, sounds
// played, state changes), oldest first. A fixed ring: room for its N slots is made with the
// ring and the slots are then written over in turn, so keeping the history allocates
// nothing while the game runs. A record is written into its slot in place (next()), which lets a slot's
// string keep its buffer from one record to the next.

#include <cstddef>
#include <iterator>
#include <vector>

namespace eng {

template <class T, std::size_t N>
class Ring {
    static_assert(N > 0, "a ring holds at least one record");

public:
    Ring() { slots_.reserve(N); }

    static constexpr std::size_t capacity() { return N; }
    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }

    // The slot of a new record, the newest from now on: a fresh one while the ring fills,
    // then the oldest one's, to be written over.
    T& next() {
        if (slots_.size() < N) return slots_.emplace_back();
        T& slot = slots_[oldest_];
        oldest_ = (oldest_ + 1) % N;
        return slot;
    }
    void push(const T& record) { next() = record; }
    void clear() {
        slots_.clear();
        oldest_ = 0;
    }

    // i = 0 is the oldest record.
    const T& operator[](std::size_t i) const { return slots_[(oldest_ + i) % slots_.size()]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const Ring* ring, std::size_t i) : ring_(ring), i_(i) {}
        const T& operator*() const { return (*ring_)[i_]; }
        const T* operator->() const { return &(*ring_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const Ring* ring_ = nullptr;
        std::size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::vector<T> slots_;
    std::size_t oldest_ = 0;  // once full: the slot of the oldest record
};

}  // namespace eng
