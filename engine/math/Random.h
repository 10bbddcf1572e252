#pragma once
// The game's one seeded random generator. Integers come from [low, high) with
// high excluded; reals from [low, high] with both ends included. Same seed, same
// draws, so a headless run is reproducible.

#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { setSeed(seed); }

    void setSeed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    // Integer in [low, high); returns low when high <= low.
    int range(int low, int high);
    // Real in [low, high], both ends reachable.
    float range(float low, float high);
    // Real in [0, 1].
    float value();
    uint32_t nextU32();
    uint64_t state() const { return state_; }
    // Puts the generator back where seed() and state() said it was.
    void restore(uint64_t seed, uint64_t state) {
        seed_ = seed;
        state_ = state;
    }

    // The process-wide generator that game code draws from.
    static Random& global();

private:
    uint64_t seed_ = 1;
    uint64_t state_ = 0;
};

}  // namespace eng
