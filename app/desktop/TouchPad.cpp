/*
 * Places the on-screen stick and buttons, counts the touches holding each, and turns points into a
 * control index or a stick direction. Before layout runs, hit finds nothing and stickValue is
 * zero.
 */
#include "app/desktop/TouchPad.h"

#include <algorithm>
#include <cmath>

namespace desk {

void TouchPad::layout(int width, int height, float scale) {
    float w = static_cast<float>(width), h = static_cast<float>(height), s = scale;
    controls_ = {
        {"", "", {150 * s, h - 150 * s}, 95 * s},
        {"Fire3", "Attack", {w - 115 * s, h - 115 * s}, 60 * s},
        {"Jump", "Jump", {w - 245 * s, h - 80 * s}, 42 * s},
        {"Fire1", "Skill 1", {w - 115 * s, h - 250 * s}, 42 * s},
        {"Fire2", "Skill 2", {w - 230 * s, h - 205 * s}, 42 * s},
        {"Run", "Run", {w - 360 * s, h - 70 * s}, 36 * s},
        {"LeftShift", "Dodge", {w - 75 * s, h - 370 * s}, 36 * s},
    };
    // Resizing keeps existing counts, so a new layout doesn't drop held controls.
    held_.resize(controls_.size(), 0);
}

void TouchPad::hold(size_t i, bool down) {
    if (i >= held_.size()) return;
    // A count rather than a flag: with two fingers on a button, lifting one leaves it held.
    held_[i] = down ? held_[i] + 1 : std::max(0, held_[i] - 1);
}

int TouchPad::hit(eng::Vec2 p) const {
    for (size_t i = 0; i < controls_.size(); ++i) {
        const Control& c = controls_[i];
        if ((p - c.centre).magnitude() <= c.radius * (c.input.empty() ? 1.3f : 1.f)) return static_cast<int>(i);
    }
    return -1;
}

eng::Vec2 TouchPad::stickValue(eng::Vec2 p) const {
    if (controls_.empty()) return {};
    const Control& c = controls_[0];
    eng::Vec2 d = (p - c.centre) / c.radius;
    float len = d.magnitude();
    if (len > 1) d = d / len;
    // Screen y grows downwards, so it is negated to make up positive.
    return {d.x, -d.y};
}

}  // namespace desk
