#pragma once
// Weak references to objects and components.
//
// Designer-set fields that point at other objects are Refs: once the target is
// destroyed the reference reads as empty (`if (followTarget)` is false) instead of
// dangling. A Ref is two words and a pointer; reading it is one table look-up.

#include <type_traits>

#include "engine/core/Life.h"

namespace eng {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.raw()), life_(o.life()) {}

    void reset(T* p = nullptr) {
        ptr_ = p;
        life_ = p ? p->life() : LifeId{};
    }
    T* get() const { return ptr_ && LifeTable::global().alive(life_) ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }

    // The pointer as stored, without the liveness check (for remapping during clones).
    T* raw() const { return ptr_; }
    LifeId life() const { return life_; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    T* ptr_ = nullptr;
    LifeId life_{};
};

}  // namespace eng
