#pragma once
// Animation curves: keyframes with in/out tangents, evaluated with cubic Hermite
// interpolation between neighbouring keys. Outside the key range the pre/post wrap
// modes apply: Clamp holds the end value, Loop repeats the key span, PingPong mirrors
// it back and forth. Keys must be sorted by time; addKey keeps them so.

#include <vector>

namespace eng {

struct Keyframe {
    float time = 0, value = 0;
    float inTangent = 0, outTangent = 0;  // slopes (value per second); infinite = step
};

enum class WrapMode { Clamp, Loop, PingPong };

class AnimationCurve {
public:
    std::vector<Keyframe> keys;
    WrapMode preWrap = WrapMode::Clamp, postWrap = WrapMode::Clamp;

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {}

    // 0 without keys; the key's value with one key.
    float evaluate(float t) const;
    // Inserts in time order and returns the key's index.
    int addKey(Keyframe k);
    int addKey(float time, float value) { return addKey(Keyframe{time, value}); }
    float startTime() const { return keys.empty() ? 0.f : keys.front().time; }
    float endTime() const { return keys.empty() ? 0.f : keys.back().time; }

    // A straight line (tangents = slope); t0 == t1 gives a constant.
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    static AnimationCurve constant(float t0, float t1, float value);
    // Flat tangents at both ends: slow in, slow out.
    static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);
};

}  // namespace eng
