/*
 * Evaluates keyframed curves and builds common ones. A time outside the key range is first folded
 * or clamped into it, then a binary search finds the two keys around it and a cubic blends them.
 * The search relies on keys sorted by time.
 */
#include "engine/render/Curve.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace eng {

namespace {

// Needs a positive span. With start 1 and span 2, time 3.5 becomes 1.5 under Loop and 2.5 under
// PingPong.
float wrapTime(float t, float start, float span, WrapMode mode) {
    switch (mode) {
        case WrapMode::Loop: return start + mathf::repeat(t - start, span);
        case WrapMode::PingPong: return start + mathf::pingPong(t - start, span);
        case WrapMode::Clamp: break;
    }
    return mathf::clamp(t, start, start + span);
}

float hermite(const Keyframe& a, const Keyframe& b, float t) {
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    // A step holds the left value until the next key's time, where the search moves on.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are per second while s runs 0..1, hence the factor dt.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace

float AnimationCurve::evaluate(float t) const {
    if (keys.empty()) return 0;
    if (keys.size() == 1 || std::isnan(t)) return keys.front().value;
    float start = keys.front().time, end = keys.back().time, span = end - start;
    // All keys share one time, so there is no span to wrap over.
    if (span <= 0) return t < start ? keys.front().value : keys.back().value;
    if (t < start) t = wrapTime(t, start, span, preWrap);
    else if (t > end) t = wrapTime(t, start, span, postWrap);

    // Finds the first key strictly later than t, so among keys with equal times the last one wins.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    if (it == keys.begin()) return keys.front().value;
    if (it == keys.end()) return keys.back().value;
    return hermite(*(it - 1), *it, t);
}

int AnimationCurve::addKey(Keyframe k) {
    auto it =
        std::upper_bound(keys.begin(), keys.end(), k.time, [](float v, const Keyframe& key) { return v < key.time; });
    // Taken before the insert, which may invalidate the iterator.
    auto index = it - keys.begin();
    keys.insert(it, k);
    return static_cast<int>(index);
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    // A quarter of the way through time, the value has covered only 0.15625 of its change.
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

}  // namespace eng
