#include "engine/core/Routine.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

#include "engine/core/Component.h"
#include "engine/core/Pool.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"

namespace eng {

namespace {
constexpr uint32_t kEpochMask = 0x7fffffffu;  // the bits of an epoch a promise keeps
}  // namespace

// Coroutine frames of the game's sequences are small and short-lived: they come from the
// engine's pool, which makes starting one cheap and keeps the heap quiet.
void* Routine::promise_type::operator new(std::size_t size) { return pool::allocate(size); }

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept { pool::release(p, size); }

void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::error(std::string("timed sequence failed: ") + e.what());
    } catch (...) {
        Log::error("timed sequence failed");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

RoutineScheduler::~RoutineScheduler() { clear(); }

bool RoutineScheduler::dead(Routine::Handle h) {
    auto& p = h.promise();
    return p.finished || !LifeTable::global().alive(p.ownerLife) || (p.owner->routineEpoch() & kEpochMask) != p.epoch;
}

void RoutineScheduler::start(Component& owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    auto& p = h.promise();
    p.owner = &owner;
    p.ownerLife = owner.life();
    p.epoch = owner.routineEpoch() & kEpochMask;
    const Time& t = time();
    size_t index = handles_.size();
    if (t.frameCount != freshFrame_) {
        freshFrame_ = t.frameCount;
        freshFrom_ = index;
    }
    handles_.push_back({h, kNever});
    h.resume();
    handles_[index].wakeTime = wakeAfter(h.promise(), t.time);
    if (h.promise().finished) dirty_ = true;
}

void RoutineScheduler::resumeDue(double now, int64_t frame) {
    resuming_ = true;
    // Sequences started in this frame wait for the next one.
    const size_t n = freshFrame_ == frame ? freshFrom_ : handles_.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = handles_[i];
        if (e.wakeTime > now) continue;
        Routine::Handle h = e.h;  // resume() is not const on every standard library's handle
        // Without a cancellation since the last collect every waiting sequence is alive:
        // finished ones never come due again.
        if (cancelled_ && dead(h)) [[unlikely]] {
            handles_[i].wakeTime = kNever;  // collected at frame end
            dirty_ = true;
            continue;
        }
        h.resume();
        const auto& p = h.promise();
        if (p.finished) [[unlikely]]
            dirty_ = true;
        const double wake = wakeAfter(p, now);
        // The sequence may have started others, which can move the array. A sequence
        // waiting frame after frame keeps its time, and its entry is left unwritten.
        if (Entry& after = handles_[i]; after.wakeTime != wake) after.wakeTime = wake;
    }
    resuming_ = false;
}

void RoutineScheduler::collect() {
    if (resuming_ || !dirty_) return;
    dirty_ = cancelled_ = false;
    // Squeezes out the dead ones in place, keeping the order and where this frame's
    // starts begin.
    size_t kept = 0, freshKept = 0;
    for (size_t i = 0; i < handles_.size(); ++i) {
        if (dead(handles_[i].h)) {
            handles_[i].h.destroy();
            continue;
        }
        if (i < freshFrom_) ++freshKept;
        handles_[kept++] = handles_[i];
    }
    handles_.resize(kept);
    freshFrom_ = freshKept;
}

void RoutineScheduler::clear() {
    for (auto& e : handles_) e.h.destroy();
    handles_.clear();
    freshFrom_ = 0;
    dirty_ = cancelled_ = false;
}

size_t RoutineScheduler::running() const {
    return static_cast<size_t>(
        std::count_if(handles_.begin(), handles_.end(), [](const Entry& e) { return !dead(e.h); }));
}

}  // namespace eng
