#include "engine/core/Routine.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>

#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/log/Log.h"

namespace eng {

namespace {

// Coroutine frames of the game's sequences are small and short-lived; a free list
// per 64-byte size class makes starting one cheap and keeps the heap quiet.
constexpr size_t kClass = 64;
constexpr size_t kClasses = 16;  // frames up to 1 KiB are pooled

struct FreeNode {
    FreeNode* next;
};

FreeNode*& freeList(size_t cls) {
    static FreeNode* lists[kClasses] = {};
    return lists[cls];
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    size_t cls = (size + kClass - 1) / kClass;
    if (cls == 0 || cls > kClasses) return ::operator new(size);
    FreeNode*& head = freeList(cls - 1);
    if (head) {
        FreeNode* n = head;
        head = n->next;
        return n;
    }
    return ::operator new(cls* kClass);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    size_t cls = (size + kClass - 1) / kClass;
    if (cls == 0 || cls > kClasses) {
        ::operator delete(p);
        return;
    }
    FreeNode*& head = freeList(cls - 1);
    auto* n = static_cast<FreeNode*>(p);
    n->next = head;
    head = n;
}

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

void Seconds::await_suspend(Routine::Handle h) const noexcept {
    const Time& t = time();
    auto& p = h.promise();
    p.wakeTime = t.time + seconds;
    p.wakeFrame = t.frameCount + 1;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wakeTime = 0;
    p.wakeFrame = time().frameCount + 1;
}

RoutineScheduler::~RoutineScheduler() { clear(); }

bool RoutineScheduler::dead(Routine::Handle h) {
    auto& p = h.promise();
    return p.finished || !LifeTable::global().alive(p.ownerLife) || p.owner->routineEpoch() != p.epoch;
}

void RoutineScheduler::start(Component& owner, Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    auto& p = h.promise();
    p.owner = &owner;
    p.ownerLife = owner.life();
    p.epoch = owner.routineEpoch();
    size_t index = handles_.size();
    handles_.push_back({h, 0, 0});
    h.resume();
    handles_[index] = entryOf(h);
    if (h.promise().finished) dirty_ = true;
}

void RoutineScheduler::resumeDue(double now, int64_t frame) {
    resuming_ = true;
    size_t n = handles_.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = handles_[i];
        if (e.wakeFrame > frame || e.wakeTime > now) continue;
        Routine::Handle h = e.h;
        if (dead(h)) {
            handles_[i].wakeFrame = INT64_MAX;  // never looked at again; collected at frame end
            dirty_ = true;
            continue;
        }
        h.resume();
        handles_[i] = entryOf(h);
        if (h.promise().finished) dirty_ = true;
    }
    resuming_ = false;
}

void RoutineScheduler::collect() {
    if (resuming_ || !dirty_) return;
    dirty_ = false;
    auto keep = std::remove_if(handles_.begin(), handles_.end(), [](const Entry& e) {
        if (!dead(e.h)) return false;
        Routine::Handle h = e.h;  // destroy() is not const on every standard library's handle
        h.destroy();
        return true;
    });
    handles_.erase(keep, handles_.end());
}

void RoutineScheduler::clear() {
    for (auto& e : handles_) e.h.destroy();
    handles_.clear();
}

size_t RoutineScheduler::running() const {
    return static_cast<size_t>(
        std::count_if(handles_.begin(), handles_.end(), [](const Entry& e) { return !dead(e.h); }));
}

}  // namespace eng
