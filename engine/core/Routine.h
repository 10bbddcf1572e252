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
//
// A wait only notes its length in the sequence's promise; the scheduler, which knows
// the time, turns that into the wake-up time when the sequence suspends, so a wait is
// a single store inside the sequence.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Life.h"

namespace eng {

class Component;

class Routine {
public:
    struct promise_type {
        Component* owner = nullptr;
        LifeId ownerLife{};
        // The owner's routine epoch at start (its low 31 bits); a newer epoch cancels. It
        // shares a word with `finished`, which keeps the promise at 24 bytes: the frame of
        // a short sequence then fits one 64-byte line of the pool.
        uint32_t epoch : 31 = 0;
        uint32_t finished : 1 = 0;
        // Scaled seconds the current wait lasts from the frame it began in (it also
        // lasts at least until the next frame); minus infinity waits for the next frame only.
        float wait = 0;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            finished = 1;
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
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = seconds; }
    void await_resume() const noexcept {}
};

// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = -std::numeric_limits<float>::infinity(); }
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
    // Some sequence may have been cancelled (stopped, owner gone); until the next
    // collect every due sequence is checked before it resumes.
    void markDirty() { dirty_ = cancelled_ = true; }
    void clear();
    size_t size() const { return handles_.size(); }
    size_t running() const;

private:
    static bool dead(Routine::Handle h);
    // The wake-up times live in a flat array, so a frame's pass over waiting sequences
    // touches a coroutine frame only when its sequence is due. A sequence waits at least
    // until the frame after the one it suspended in: those resumed in a pass are not
    // visited again in it, and those started since the frame began sit at the end of the
    // array, from `freshFrom_` on, which the pass leaves alone.
    struct Entry {
        Routine::Handle h;
        double wakeTime;  // scaled time at or after which it may resume; +infinity: never
    };
    static constexpr double kNever = std::numeric_limits<double>::infinity();
    static constexpr float kNextFrame = -std::numeric_limits<float>::infinity();
    // The wake-up time after the sequence ran up to a wait (or its end) at time `now`.
    // A wait for the next frame gives minus infinity whatever the time, without the sum.
    static double wakeAfter(const Routine::promise_type& p, double now) {
        if (p.finished) [[unlikely]]
            return kNever;
        return p.wait == kNextFrame ? double(kNextFrame) : now + p.wait;
    }
    std::vector<Entry> handles_;
    size_t freshFrom_ = 0;  // first entry started in frame `freshFrame_`
    int64_t freshFrame_ = -1;
    bool resuming_ = false;
    bool dirty_ = false;      // some sequence may be over: collect looks
    bool cancelled_ = false;  // some sequence may have been cancelled since the last collect
};

}  // namespace eng
