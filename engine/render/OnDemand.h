#pragma once
// Visual contents that are computed when they are read, not every frame.
//
// Some per-frame work only a picture needs: a water surface's heights and normals, a
// material's colour drift. A component doing such work records each frame what it needs
// (its game time) and marks the mesh or material it drives as waiting for it; whoever
// reads that mesh or material settles it first, which lets each waiting producer write
// its latest result, oldest first. A run without a picture then never pays for them.
//
// The result is the one the producers would have written every frame as long as a
// producer's output depends only on what it recorded: producers run in the order of
// their latest mark, so of two that write the same property the later one wins, as it
// would have. A copy of a mesh or material does not inherit its waiting producers.

#include <algorithm>
#include <vector>

namespace eng {

template <class T>
class Producer {
public:
    // Writes this producer's latest result into `target`.
    virtual void produce(T& target) = 0;

protected:
    ~Producer() = default;
};

template <class T>
class OnDemand {
public:
    OnDemand() = default;
    OnDemand(const OnDemand&) {}
    OnDemand& operator=(const OnDemand&) { return *this; }

    // `p` has a newer result for the target; it runs after every producer marked before.
    void mark(Producer<T>* p) {
        if (!waiting_.empty() && waiting_.back() == p) return;
        forget(p);
        waiting_.push_back(p);
    }
    // Drops `p` without running it (it is going away).
    void forget(const Producer<T>* p) {
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), p), waiting_.end());
    }
    bool waiting() const { return !waiting_.empty(); }
    // Runs the waiting producers into `target`, oldest first, and clears the list.
    void settle(T& target) {
        if (waiting_.empty() || settling_) return;
        settling_ = true;  // a producer reading its own target must not run itself again
        for (size_t i = 0; i < waiting_.size(); ++i) waiting_[i]->produce(target);
        waiting_.clear();
        settling_ = false;
    }

private:
    std::vector<Producer<T>*> waiting_;  // keeps its room: marking allocates nothing after the first frame
    bool settling_ = false;
};

}  // namespace eng
