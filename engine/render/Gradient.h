#pragma once
// Colour gradients over 0..1: up to 8 colour keys (rgb) and up to 8 alpha keys, blended
// linearly between neighbouring keys, or in Fixed mode stepping to each key's value over
// the stretch that leads up to it. A default gradient is opaque white throughout.

#include <vector>

#include "engine/math/Vec.h"

namespace eng {

struct GradientColorKey {
    Color color;  // alpha ignored
    float time = 0;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};

class Gradient {
public:
    static constexpr std::size_t kMaxKeys = 8;
    enum class Mode { Blend, Fixed } mode = Mode::Blend;

    Gradient();
    Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        setKeys(std::move(colors), std::move(alphas));
    }

    // Sorts by time and keeps the first kMaxKeys of each; an empty list becomes a single
    // white / opaque key.
    void setKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    const std::vector<GradientColorKey>& colorKeys() const { return colors_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphas_; }

    Color evaluate(float t) const;  // t clamped to [0, 1]

private:
    std::vector<GradientColorKey> colors_;
    std::vector<GradientAlphaKey> alphas_;
};

}  // namespace eng
