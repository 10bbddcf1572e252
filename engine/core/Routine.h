#pragma once
// Timed sequences: C++20 coroutines bound to a component.
//
//   Routine Component::successwait() {
//       co_await Seconds(3.f);   // scaled game time; held while the time scale is 0
//       co_await NextFrame();
//   }
//
// A sequence starts running at once when started and goes on until its first wait.
// The scheduler resumes it at step 4 of a frame once its wait is over; it never runs
// again after its component's object is deactivated or destroyed. Waiting allocates
// nothing; coroutine frames come from a small pool.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Life.h"

namespace eng {

class Component;

class Routine {
public:
    struct promise_type {
        Component* owner = nullptr;
        LifeId ownerLife{};
        uint32_t epoch = 0;     // the owner's routine epoch at start; a newer epoch cancels
        double wakeTime = 0;    // scaled time at or after which it may resume
        int64_t wakeFrame = 0;  // frame number at or after which it may resume
        bool finished = false;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            finished = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception();

        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle release() {
        Handle h = h_;
        h_ = {};
        return h;
    }

private:
    Handle h_{};
};

// Waits `seconds` of scaled game time (at least until the next frame).
struct Seconds {
    float seconds;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Owns every running sequence; resumed once per frame by the world.
class RoutineScheduler {
public:
    ~RoutineScheduler();
    void start(Component& owner, Routine r);
    // Resumes every sequence whose wait is over.
    void resumeDue(double now, int64_t frame);
    // Drops finished and cancelled sequences (never while one is running).
    void collect();
    // Some sequence may have ended (stopped, owner gone); the next collect looks.
    void markDirty() { dirty_ = true; }
    void clear();
    size_t size() const { return handles_.size(); }
    size_t running() const;

private:
    static bool dead(Routine::Handle h);
    // The wake time is copied out of the coroutine frame after each suspension, so a
    // frame's pass over waiting sequences reads one flat array and touches a frame only
    // when its sequence is due.
    struct Entry {
        Routine::Handle h;
        double wakeTime;
        int64_t wakeFrame;
    };
    static Entry entryOf(Routine::Handle h) { return {h, h.promise().wakeTime, h.promise().wakeFrame}; }
    std::vector<Entry> handles_;
    bool resuming_ = false;
    bool dirty_ = false;
};

}  // namespace eng
