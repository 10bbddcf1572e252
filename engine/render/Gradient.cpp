/*
 * Keeps colour keys and alpha keys as two separate sorted lists and looks both up at the same t,
 * so their times need not match. setKeys leaves neither list empty, and evaluate relies on that
 * when sampling reads the first and last key.
 */
#include "engine/render/Gradient.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace eng {

namespace {

template <class Key, class Get>
auto sample(const std::vector<Key>& keys, float t, Gradient::Mode mode, Get get) {
    if (t <= keys.front().time) return get(keys.front());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& b = keys[i];
        if (t > b.time) continue;
        if (mode == Gradient::Mode::Fixed) return get(b);
        const Key& a = keys[i - 1];
        float span = b.time - a.time;
        // Keys at 0.2 and 0.6 with t = 0.3 give f = 0.25. Of two keys sharing a time, the first
        // answers at exactly that time and the last starts the next blend, which makes a hard
        // step.
        float f = span > 0 ? (t - a.time) / span : 1.f;
        return get(a) + (get(b) - get(a)) * f;
    }
    return get(keys.back());
}

template <class Key>
void tidy(std::vector<Key>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    // Cutting after the sort drops the latest times, whatever order the caller listed them in.
    if (keys.size() > Gradient::kMaxKeys) keys.resize(Gradient::kMaxKeys);
    for (Key& k : keys) k.time = mathf::clamp01(k.time);
}

}  // namespace

Gradient::Gradient() { setKeys({{Color::white(), 0}, {Color::white(), 1}}, {{1, 0}, {1, 1}}); }

void Gradient::setKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
    colors_ = std::move(colors);
    alphas_ = std::move(alphas);
    if (colors_.empty()) colors_.push_back({Color::white(), 0});
    if (alphas_.empty()) alphas_.push_back({1, 0});
    tidy(colors_);
    tidy(alphas_);
}

Color Gradient::evaluate(float t) const {
    // NaN fails every comparison in sample and would spread into the blended colour.
    t = std::isnan(t) ? 0.f : mathf::clamp01(t);
    Color c = sample(colors_, t, mode, [](const GradientColorKey& k) { return k.color; });
    c.a = sample(alphas_, t, mode, [](const GradientAlphaKey& k) { return k.alpha; });
    return c;
}

}  // namespace eng
